/*
 * Narrows ValidPlusGenList by overriding its filter with a test for the segment generator as
 * command source; comparison and storage defer to the base class and add a class check and a
 * version number.
 */
#include "core/objects/SGOnlyGenList.h"

#include "core/objects/ControlModeKind.h"
#include "core/objects/PolledControlChannel.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SGOnlyGenList, ValidPlusGenList)

SGOnlyGenList::~SGOnlyGenList()
{
    setDeletingFlag();
}

int SGOnlyGenList::acceptsObject(KRMValidObject* obj)
{
    // isA is asked only of a non-null object, and a cast that fails leaves mode null, so the
    // result is 0 rather than a call through null.
    auto* mode = obj && obj->isA("ControlMode") ? dynamic_cast<ControlModeKind*>(obj) : nullptr;
    return mode && mode->getCommandSourceKind() == ControlModeKind::SourceSegmentGenerator ? 1 : 0;
}

int SGOnlyGenList::isEqual(const VObject* other) const
{
    const SGOnlyGenList* o = cvCast<SGOnlyGenList>(other);
    return o && (o == this || ValidPlusGenList::isEqual(other));
}

void SGOnlyGenList::putTo(VArchiver& archiver)
{
    ValidPlusGenList::putTo(archiver);
    archiver.putLong(1);
}

void SGOnlyGenList::getFrom(VArchiver& archiver)
{
    ValidPlusGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, SGOnlyGenList::classInfo());
}

/*
 * Narrows ValidORGenList by overriding its filter with a test of the mode's command source;
 * comparison and storage defer to the base class and add a class check and a version number.
 */
#include "core/objects/RSKValOGenList.h"

#include "core/objects/ControlModeKind.h"
#include "core/objects/PolledControlChannel.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(RSKValOGenList, ValidORGenList)

RSKValOGenList::~RSKValOGenList()
{
    setDeletingFlag();
}

int RSKValOGenList::acceptsObject(KRMValidObject* obj)
{
    // Null, an object of another kind and a failed cast all end as a null mode, which the next
    // line turns into 0.
    auto* mode = obj && obj->isA("ControlMode") ? dynamic_cast<ControlModeKind*>(obj) : nullptr;
    return mode && mode->getCommandSourceKind() == ControlModeKind::SourcePod ? 1 : 0;
}

int RSKValOGenList::isEqual(const VObject* other) const
{
    const RSKValOGenList* o = cvCast<RSKValOGenList>(other);
    return o && (o == this || ValidORGenList::isEqual(other));
}

void RSKValOGenList::putTo(VArchiver& archiver)
{
    ValidORGenList::putTo(archiver);
    archiver.putLong(1);
}

void RSKValOGenList::getFrom(VArchiver& archiver)
{
    ValidORGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, RSKValOGenList::classInfo());
}

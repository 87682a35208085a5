/*
 * Compares and archives a name and object pair; equality asks for the same object, not an equal
 * one.
 */
#include "platform/parameters/ListItem.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ListItem, VObject)

int ListItem::isEqual(const VObject* other) const
{
    const ListItem* o = cvCast<ListItem>(other);
    return o && (o == this || (o->name_ == name_ && o->object_ == object_));
}

void ListItem::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putString(name_.str());
    archiver.putObject(object_);
}

void ListItem::getFrom(VArchiver& archiver)
{
    // A refused version leaves the name and object as they were.
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    name_ = Text(archiver.getString());
    object_ = archiver.getObject();
}

#include "platform/parameters/ListItem.h"

CV_REGISTER(ListItem, VObject)

int ListItem::isEqual(const VObject* other) const
{
    const ListItem* o = cvCast<ListItem>(other);
    return o && (o == this || (o->name_ == name_ && o->object_ == object_));
}

/*
 * Keeps an ordered list of child parameters it does not own and answers questions about their
 * modified state. It connects to the setup-change callbacks of its children, so a child that is
 * deleted first drops out of the list. Ordinary changes of a child are not passed on to the
 * group's own followers.
 */
#include "platform/parameters/ParmGroup.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

CV_REGISTER(ParmGroup, Parameter)

ParmGroup::~ParmGroup()
{
    // Followers are told while the list is still intact. The children may outlive the group, so
    // their callbacks to it must then be removed.
    setDeletingFlag();
    for (Parameter* child : children_)
        child->disconSetupChangeCB(this, &ParmGroup::childChangedCB);
}

int ParmGroup::addChild(Parameter* child)
{
    // A second entry for the same child would leave a dangling pointer, since removeChild erases
    // only one.
    if (!child || child == this || std::find(children_.begin(), children_.end(), child) != children_.end())
        return 0;
    children_.push_back(child);
    // Follows the child only to forget it when it is deleted first.
    child->conSetupChangeCB(this, &ParmGroup::childChangedCB);
    return 1;
}

int ParmGroup::removeChild(Parameter* child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return 0;
    children_.erase(it);
    child->disconSetupChangeCB(this, &ParmGroup::childChangedCB);
    return 1;
}

Parameter* ParmGroup::getChildAt(int index) const
{
    return index >= 0 && index < getChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

int ParmGroup::childChangedCB(Parameter& child, MStatus*)
{
    // Other changes also arrive here and are ignored.
    if (child.isDeleting())
        removeChild(&child);
    return 1;
}

int ParmGroup::isAChildModified() const
{
    for (Parameter* child : children_)
        if (child->isModified() || child->isAChildModified())
            return 1;
    return 0;
}

// The group's own modified flag is left as it is.
void ParmGroup::clearModifiedInChildren()
{
    for (Parameter* child : children_) {
        child->setModified(0);
        child->clearModifiedInChildren();
    }
}

int ParmGroup::isEqual(const VObject* other) const
{
    return Parameter::isEqual(other);
}

void ParmGroup::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
}

void ParmGroup::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
}

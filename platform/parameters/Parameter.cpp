/*
 * Holds the name, description and flags shared by the parameter classes, and tells followers when
 * they change. A setter stores the new value first, then notifies the text face if one exists,
 * then marks the parameter modified and fires the setup-change callbacks. Text typed into a face
 * comes back through the same setters, so both routes behave alike. Deletion runs in a fixed
 * order: flag, callbacks, then references.
 */
#include "platform/parameters/Parameter.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/TextParm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(Parameter, VObject)

Parameter::Parameter() = default;

Parameter::Parameter(const Text& name) : name_(name) {}

Parameter::Parameter(const Text& name, const Text& description) : name_(name), description_(description) {}

Parameter::~Parameter()
{
    // Does nothing if a subclass destructor has already made the call; for a plain Parameter the
    // callbacks fire here.
    setDeletingFlag();
    clearReferences();
}

const Text& Parameter::getParmName() const
{
    return name_;
}

void Parameter::setParmName(const Text& name)
{
    // An equal name is no change: nothing fires and the modified flag stays as it was.
    if (name == name_)
        return;
    name_ = name;
    // name_ is already new, so a listener that reads the face through nameTextGetCB gets the new
    // name.
    if (nameParm_)
        nameParm_->dispatchSetupChanges();
    changed();
}

TextParm* Parameter::getNameTextParm()
{
    if (!nameParm_) {
        nameParm_ = std::make_unique<TextParm>(name_);
        // The face works through these two callbacks, so an edit in it reaches setParmName and a
        // read gives the current name_.
        nameParm_->mapSetTextCB(this, &Parameter::nameTextSetCB);
        nameParm_->mapGetTextCB(this, &Parameter::nameTextGetCB);
    }
    return nameParm_.get();
}

const Text& Parameter::getDescription() const
{
    return description_;
}

void Parameter::setDescription(const Text& description)
{
    if (description == description_)
        return;
    description_ = description;
    if (descParm_)
        descParm_->dispatchSetupChanges();
    changed();
}

TextParm* Parameter::getDescTextParm()
{
    if (!descParm_) {
        descParm_ = std::make_unique<TextParm>(description_);
        descParm_->mapSetTextCB(this, &Parameter::descTextSetCB);
        descParm_->mapGetTextCB(this, &Parameter::descTextGetCB);
    }
    return descParm_.get();
}

int Parameter::nameTextSetCB(Text& proposed, MStatus* status)
{
    // Calls the virtual setter, so a subclass that overrides it also governs names typed into the
    // face.
    setParmName(proposed);
    if (status)
        status->clear();
    return 1;
}

int Parameter::nameTextGetCB(Text& out, MStatus* status)
{
    out = name_;
    if (status)
        status->clear();
    return 1;
}

int Parameter::descTextSetCB(Text& proposed, MStatus* status)
{
    setDescription(proposed);
    if (status)
        status->clear();
    return 1;
}

int Parameter::descTextGetCB(Text& out, MStatus* status)
{
    out = description_;
    if (status)
        status->clear();
    return 1;
}

int Parameter::isLocked() const
{
    return locked_ ? 1 : 0;
}

void Parameter::lock()
{
    lock(1);
}

void Parameter::lock(int locked)
{
    bool l = locked != 0;
    // Only a real change fires. A lock change goes straight to dispatchSetupChanges, so it does
    // not mark the parameter modified.
    if (l == locked_)
        return;
    locked_ = l;
    dispatchSetupChanges();
}

void Parameter::unlock()
{
    lock(0);
}

int Parameter::isModified() const
{
    return modified_ ? 1 : 0;
}

void Parameter::setModified(int modified)
{
    modified_ = modified != 0;
}

void Parameter::dispatchSetupChanges(MStatus* status)
{
    setupChanges_.fire(*this, status);
}

int Parameter::isDeleting() const
{
    return deleting_ ? 1 : 0;
}

Parameter::SetupChangeCB* Parameter::conSetupChangeCB(const Callback& callback)
{
    return setupChanges_.add(callback);
}

void Parameter::disconSetupChangeCB(const Callback& callback)
{
    setupChanges_.disconnect(callback);
}

int Parameter::isAChildModified() const
{
    return 0;
}

void Parameter::clearModifiedInChildren() {}

void Parameter::setDeletingFlag()
{
    // Deleting a SubRange calls this from ~SubRange, ~Range and ~Parameter in turn; only the first
    // call gets through, while the object is still whole.
    if (deleting_)
        return;
    // Set before the callbacks fire, because followers test isDeleting() to tell a deletion from
    // an ordinary change.
    deleting_ = true;
    // Whatever waits to follow this object (a file being read) hears it go.
    VArchiver::objectGoing(this);
    dispatchSetupChanges();
    // Then whatever names it lets go of it, before any of it is taken apart.
    clearReferences();
}

// targetGone() has to take its reference off refs_, since the loop ends only when the list is
// empty.
void Parameter::clearReferences()
{
    // A reference cannot be pointed at an object that is going, so the list only shrinks.
    while (refs_)
        refs_->targetGone();
}

int Parameter::isEqual(const VObject* other) const
{
    const Parameter* o = cvCast<Parameter>(other);
    // Compares the exact class, so a Range never equals a SubRange. Lock and modified state do not
    // count.
    if (!o || o->iam() != iam())
        return 0;
    return o == this || (o->name_ == name_ && o->description_ == description_);
}

void Parameter::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putString(name_.str());
    archiver.putString(description_.str());
    // A lock follows the stand's state (hydraulics on, tests running): an image
    // compared for changes leaves it out.
    if (!archiver.isImage())
        archiver.putLong(locked_ ? 1 : 0);
}

void Parameter::getFrom(VArchiver& archiver)
{
    // Fields are set directly: reading fires no callbacks and leaves the modified flag alone.
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    name_ = Text(archiver.getString());
    description_ = Text(archiver.getString());
    locked_ = archiver.getLong() != 0;
}

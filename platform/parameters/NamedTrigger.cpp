/*
 * Keeps a trigger's label equal to a text parameter's text. While bound, the label is read live
 * from the parameter; each setup change also copies it into the base trigger's name, so the last
 * text remains when the binding ends.
 */
#include "platform/parameters/NamedTrigger.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/TextParm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(NamedTrigger, Trigger)

NamedTrigger::NamedTrigger() = default;

NamedTrigger::NamedTrigger(TextParm* textName)
{
    setTextName(textName);
}

NamedTrigger::~NamedTrigger()
{
    setDeletingFlag();
    // Disconnects from the text parameter, which may outlive this trigger.
    setTextName(nullptr);
}

void NamedTrigger::setTextName(TextParm* textName)
{
    // Binding the same parameter again changes nothing.
    if (textName == textName_)
        return;
    if (textName_)
        textName_->disconSetupChangeCB(this, &NamedTrigger::textChangedCB);
    textName_ = textName;
    if (textName_) {
        textName_->conSetupChangeCB(this, &NamedTrigger::textChangedCB);
        setParmName(textName_->gets());
    }
}

const Text& NamedTrigger::getParmName() const
{
    if (textName_) {
        label_ = textName_->gets();
        // The caller gets a reference to label_, so a later call overwrites the text it sees.
        return label_;
    }
    return Trigger::getParmName();
}

int NamedTrigger::textChangedCB(Parameter& text, MStatus*)
{
    if (text.isDeleting()) {
        // Keep the last label; forget the parameter before it goes.
        Trigger::setParmName(textName_->gets());
        text.disconSetupChangeCB(this, &NamedTrigger::textChangedCB);
        textName_ = nullptr;
        return 1;
    }
    Trigger::setParmName(textName_->gets());
    dispatchSetupChanges();
    return 1;
}

void NamedTrigger::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Trigger::putTo(archiver);
}

void NamedTrigger::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Trigger::getFrom(archiver);
}

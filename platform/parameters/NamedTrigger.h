#pragma once
// NamedTrigger: a Trigger whose name (its label) is the text of a TextParm (not owned),
// e.g. an input signal's name parameter, so the label follows every rename.

#include "platform/parameters/Trigger.h"

class TextParm;

class NamedTrigger : public Trigger
{
    CV_CLASS(NamedTrigger)
public:
    NamedTrigger();
    explicit NamedTrigger(TextParm* textName);
    ~NamedTrigger() override;

    // Binds the label to `textName` (none: the trigger keeps its last name).
    void setTextName(TextParm* textName);
    void setTextName(TextParm& textName) { setTextName(&textName); }
    TextParm* getTextName() const { return textName_; }

    const Text& getParmName() const override;

    // Record (version 1): version, the Trigger record. The text binding is made again
    // by the owner.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    int textChangedCB(Parameter& text, MStatus* status);
    TextParm* textName_ = nullptr;
    mutable Text label_;
};

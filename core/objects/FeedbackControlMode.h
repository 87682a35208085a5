#pragma once
// FeedbackControlMode: what the command and error signals of a control channel ask of
// the channel's current control mode: its feedback choice (they follow its changes)
// and the feedback signal it holds. The control mode implements it next to its own
// base, a KRMValidObject.

class OneOfList;
class Signal;

class FeedbackControlMode
{
public:
    virtual ~FeedbackControlMode() = default;
    // The choice of the mode's feedback signal.
    virtual OneOfList& getFeedbackChoice() = 0;
    // The mode's feedback signal, or none.
    virtual Signal* getFeedbackSignal() const = 0;
};

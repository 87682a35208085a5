#pragma once
// TwoState: a choice between two named states, usable wherever a OneOfList is (it is
// one, over a list of its own with the two names and no objects). State 0 is the first
// name. `setState` picks through the select callback like any choice.

#include "platform/parameters/OneOfList.h"

class TwoState : public OneOfList
{
    CV_CLASS(TwoState)
public:
    TwoState();
    TwoState(const Text& state0, const Text& state1, int state = 0);
    ~TwoState() override;

    // Renames the two states; the state stays.
    void setStateNames(const Text& state0, const Text& state1);
    const Text& getStateName(int state) const { return states_.getItemNameAt(state); }

    int getState() const { return getSelectedIndex(); }
    // 0 or 1 through the select callback; 1 taken, 0 refused.
    int setState(int state, MStatus* status = nullptr) { return setSelectedIndex(state, status); }

    // Record (version 1): version, the OneOfList record, the two state names.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    GenList states_;
};

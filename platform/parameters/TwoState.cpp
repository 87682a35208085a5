#include "platform/parameters/TwoState.h"

CV_REGISTER(TwoState, OneOfList)

TwoState::TwoState() : TwoState(Text(u"Off"), Text(u"On"), 0) {}

TwoState::TwoState(const Text& state0, const Text& state1, int state)
{
    states_.addItem(state0, nullptr);
    states_.addItem(state1, nullptr);
    takeList(&states_, state == 1 ? 1 : 0, nullptr);
    setModified(0);
}

TwoState::~TwoState()
{
    setDeletingFlag();
    releaseList();
}

void TwoState::setStateNames(const Text& state0, const Text& state1)
{
    // Renaming keeps the selection by position: the list follows names, so rename in place.
    states_.renameItemAt(0, state0);
    states_.renameItemAt(1, state1);
}

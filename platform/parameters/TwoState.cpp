#include "platform/parameters/TwoState.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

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

void TwoState::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    OneOfList::putTo(archiver);
    archiver.putString(states_.getItemNameAt(0).str());
    archiver.putString(states_.getItemNameAt(1).str());
}

void TwoState::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    OneOfList::getFrom(archiver);
    int state = getSelectedIndex() == 1 ? 1 : 0;
    Text state0(archiver.getString());
    Text state1(archiver.getString());
    setStateNames(state0, state1);
    // The stored state, without the select callback (nothing is bound while reading).
    takeList(&states_, state, nullptr);
}

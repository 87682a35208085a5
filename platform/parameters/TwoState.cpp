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
    // The choice's own record (version, the parameter, the stored position and name),
    // read here: the stored name is one of the names stored after it, the file's own,
    // not of the present ones (a look-up among those could pick the other state when
    // the file's names are equal or in another order, and the state saved would read
    // back changed).
    if (!MStatus::readVersion(archiver, OneOfList::classInfo()))
        return;
    Parameter::getFrom(archiver);
    const long index = archiver.getLong();
    const Text name(archiver.getString());
    Text state0(archiver.getString());
    Text state1(archiver.getString());
    setStateNames(state0, state1);
    // The stored position when it holds the stored name, else the state of that name.
    int state = index == 1 ? 1 : 0;
    if (!(index == 0 || index == 1) || states_.getItemNameAt(state) != name)
        state = name == state1 && name != state0 ? 1 : name == state0 ? 0 : state;
    // The stored state, without the select callback (nothing is bound while reading).
    takeList(&states_, state, nullptr);
}

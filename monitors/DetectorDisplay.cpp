/*
 * Shows a table of detector settings whose rows follow one list at a time. Picking a kind runs
 * detectorKindChanged, which moves the list subscription to the signal or channel list and then,
 * through listChanged, rebuilds everything below the choice row. A separate subscription to the
 * fault list refreshes just the line of tripped detectors. createWindow makes these connections
 * and windowGoing takes them back, so the callbacks run only between the two. shownKind_ and
 * shownList_ must change together, because the kind tells which callback is connected to the list.
 */
#include "monitors/DetectorDisplay.h"

#include "control/ControlChannel.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/system/ResettableObject.h"
#include "core/system/System.h"
#include "monitors/CtrlChanTitleView.h"
#include "monitors/DetSelectView.h"
#include "monitors/SignalTitleView.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/WindowValues.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

#include <algorithm>
#include <vector>

CV_REGISTER(DetectorDisplay, ViewManager)

namespace {
constexpr long kRecordVersion = 1;
constexpr int kRowWidth = 395;
} // namespace

DetectorDisplay::DetectorDisplay() { initialize(); }

DetectorDisplay::DetectorDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                 VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    detectorKindChoice_.setState(shownKind_);
}

// The callbacks are taken back here while the members they use still exist; after that the base
// class can destroy the window.
DetectorDisplay::~DetectorDisplay()
{
    windowGoing();
    ViewManager::destroyWindow();
}

void DetectorDisplay::initialize()
{
    WindowValues::set(*this, "ACTIOND", 502, 5411, 2524);
    setFrame(VFrame(100, 100, 615, 212));
    detectorKindChoice_.setStateNames(Text::resource(5420), Text::resource(5421));
}

int DetectorDisplay::createWindow()
{
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    // Over File > Open a kept window keeps its rows' controls and binds them to this
    // manager's choice and the file's signals or channels.
    auto* select = window->keptOr<DetSelectView>(
        &detectorKindChoice_, [&] { return new DetSelectView(&detectorKindChoice_, window, kRowWidth, 40); });
    window->insertControlAt(select, 0, 0);
    // Connected before setSelectedIndex below, since that call reaches detectorKindChanged and so
    // builds the first rows.
    detectorKindChoice_.conSelectionChangeCB(this, &DetectorDisplay::detectorKindChanged);
    choiceFollowed_ = true;
    if (system_) {
        system_->faultList.conListChangeCB(this, &DetectorDisplay::faultListChanged);
        faultsFollowed_ = true;
    }
    // Builds the rows of the kind shown last.
    detectorKindChoice_.setSelectedIndex(shownKind_);
    // The scroll position is restored after the rows are built, so there is already a table to
    // scroll.
    int x = 0;
    int y = 0;
    getKeptScrollPosition(x, y);
    window->setScrollPosition(x, y);
    window->enable(1);
    return 1;
}

// The flags and the null check in disconnectList make a repeated call harmless, as when a closed
// window's manager is later destroyed.
void DetectorDisplay::windowGoing()
{
    if (choiceFollowed_) {
        detectorKindChoice_.disconSelectionChangeCB(this, &DetectorDisplay::detectorKindChanged);
        choiceFollowed_ = false;
    }
    if (faultsFollowed_ && system_)
        system_->faultList.disconListChangeCB(this, &DetectorDisplay::faultListChanged);
    faultsFollowed_ = false;
    disconnectList();
}

int DetectorDisplay::viewClosed()
{
    // Goes before the base class closes the window, so that no list change reaches rows that are
    // on their way out.
    windowGoing();
    return ViewManager::viewClosed();
}

void DetectorDisplay::destroyWindow()
{
    windowGoing();
    ViewManager::destroyWindow();
}

// Picks the callback to disconnect from shownKind_, so it must run before shownKind_ takes a new
// value; otherwise the old list would keep its connection. Does nothing when no list is followed.
void DetectorDisplay::disconnectList()
{
    if (!shownList_)
        return;
    if (shownKind_ == Limits)
        shownList_->disconListChangeCB(this, &DetectorDisplay::signalListChanged);
    else
        shownList_->disconListChangeCB(this, &DetectorDisplay::channelListChanged);
    shownList_ = nullptr;
}

int DetectorDisplay::detectorKindChanged(OneOfList& choice, MStatus*)
{
    // Releases the old list while shownKind_ still names its kind. It also leaves shownList_ null,
    // which is how it stays when there is no system.
    disconnectList();
    if (!system_)
        return 1;
    if (choice.getSelectedIndex() == Limits) {
        shownKind_ = Limits;
        shownList_ = system_->inputValidList;
        if (shownList_) {
            shownList_->conListChangeCB(this, &DetectorDisplay::signalListChanged);
            // The direct call fills the table now instead of at the list's next change.
            signalListChanged(*shownList_, nullptr);
        }
    } else {
        shownKind_ = Control;
        shownList_ = system_->channelValidList;
        if (shownList_) {
            shownList_->conListChangeCB(this, &DetectorDisplay::channelListChanged);
            channelListChanged(*shownList_, nullptr);
        }
    }
    return 1;
}

int DetectorDisplay::signalListChanged(GenList& list, MStatus*) { return listChanged(list); }

int DetectorDisplay::channelListChanged(GenList& list, MStatus*) { return listChanged(list); }

// A trip changes no setting, so the rows stay and just the line below them is rewritten.
int DetectorDisplay::faultListChanged(GenList&, MStatus*)
{
    showTripped();
    return 1;
}

// Writes the names in the order of the latched trips, comparing them by their shown text: trips
// showing A, B, A give "A; B". Without a trip the line shows text 5423 instead. Does nothing until
// buildRows has made the line.
void DetectorDisplay::showTripped()
{
    if (!tripped_ || !system_)
        return;
    // The configuration's own detectors' trips and those taken over from the one
    // before, which the controller holds just the same; each once.
    std::u16string names;
    std::vector<Text> listed;
    for (const LatchedTrip& trip : system_->latchedTrips()) {
        const Text text = trip.shown();
        if (std::find(listed.begin(), listed.end(), text) != listed.end())
            continue;
        listed.push_back(text);
        if (!names.empty())
            names += u"; ";
        names += text.str();
    }
    tripped_->setText(names.empty() ? Text::resource(5423) : Text::format(Text::resource(5422), Text(names)));
}

int DetectorDisplay::listChanged(GenList& list)
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // A call for a list other than the shown one, or without a window, is ignored.
    if (!window || &list != shownList_)
        return 1;
    if (list.isLocked()) {
        // The System is changing the list: the rows stay until it is done.
        window->enable(0);
        return 1;
    }
    buildRows();
    window->relayout();
    window->enable(1);
    return 1;
}

// Keeps row 0, the kind choice, and deletes the rest from the bottom up, so the remaining indexes
// stay valid: with five rows it removes 4, 3, 2, 1. tripped_ is cleared first because its control
// is among those deleted.
void DetectorDisplay::removeRows()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    tripped_ = nullptr;
    while (window && window->getNumRows() > 1)
        delete window->removeControlAt(window->getNumRows() - 1, 0);
}

// Row 0 is the choice, row 1 the title for the kind, then come the entries and last the tripped
// line. With three signals these take rows 2 to 4 and the line takes row 5.
void DetectorDisplay::buildRows()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window || !shownList_)
        return;
    removeRows();
    if (shownKind_ == Limits)
        window->insertControlAt(window->keptOr<SignalTitleView>(
                                    nullptr, [&] { return new SignalTitleView(window, kRowWidth, 16); }),
                                1, 0);
    else
        window->insertControlAt(window->keptOr<CtrlChanTitleView>(
                                    nullptr, [&] { return new CtrlChanTitleView(window, kRowWidth, 16); }),
                                1, 0);
    int row = 2;
    for (int i = 0; i < shownList_->getCount(); ++i) {
        VObject* entry = shownList_->getItemAt(i);
        QWidget* made = nullptr;
        if (shownKind_ == Limits) {
            if (auto* signal = cvCast<InputSignal>(entry))
                made = signal->makeView(window, 3);
        } else if (auto* channel = cvCast<ControlChannel>(entry)) {
            made = channel->makeView(window, 1);
        }
        // The row number advances just for a view that is placed, so an entry of another type
        // leaves no gap. A widget that is no VWindow cannot be placed and is deleted here.
        if (auto* view = dynamic_cast<VWindow*>(made))
            window->insertControlAt(view, row++, 0);
        else
            delete made;
    }
    tripped_ = window->keptOr<TextBxView>(
        nullptr, [&] { return new TextBxView(VFrame::fromSize(kRowWidth, 16), window); });
    window->insertControlAt(tripped_, row, 0);
    showTripped();
}

void DetectorDisplay::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putLong(shownKind_);
}

// Reads the fields in the order putTo writes them: system, then kind. The kind is taken over only
// if the archive is still good after both reads.
void DetectorDisplay::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    system_ = a.getReferenceAs<System>();
    const long kind = a.getLong();
    if (!a.ok())
        return;
    // Any stored number other than Control becomes Limits, so a stored 7 gives Limits and
    // shownKind_ stays a valid Kind.
    shownKind_ = kind == Control ? Control : Limits;
    detectorKindChoice_.setState(shownKind_);
}

// shownList_ counts too, so a display that follows a list differs from one whose window has gone,
// even with the same system and kind.
int DetectorDisplay::isEqual(const VObject* other) const
{
    const auto* o = cvCast<DetectorDisplay>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->shownKind_ == shownKind_ &&
                   o->shownList_ == shownList_
               ? 1
               : 0;
}

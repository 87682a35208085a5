/*
 * Keeps a window of meter views in step with the System's list of valid meters and drives the
 * meters as one group. List changes, an unlock, a new alignment and a new window all pass through
 * meterListChanged, which takes the window away, disables it or rebuilds its views. Each rebuild
 * ends in runAll or stopAll, chosen by stopped_, the flag those two set and showRunState turns
 * into enabled buttons and menu items. That flag and the alignment outlive the window, so a
 * reopened window takes up both.
 */
#include "monitors/MeterDisplay.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/MeterVTGenList.h"
#include "core/system/System.h"
#include "displays/Meter.h"
#include "monitors/MonitorWindow.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(MeterDisplay, ViewManager)

namespace {
constexpr long kRecordVersion = 2;
constexpr int kMeterEditIndex = 10;
constexpr long kStartRefused = 1429; // "Error in starting the meter"
constexpr long kStopRefused = 1430;  // "Error in stopping the meter"
} // namespace

MeterDisplay::MeterDisplay()
{
    initialize();
}

MeterDisplay::MeterDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                           VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button)
{
    initialize();
    storeViewFont(viewFont);
    bindSystem(system);
}

MeterDisplay::~MeterDisplay()
{
    // The toolbar goes first because removeToolBar reaches it through the window. The base
    // destroyWindow is named outright, so this class's version, which stops the meters, does not
    // run here. The callbacks are cut before the object is gone, so the list cannot call into it
    // afterwards.
    removeToolBar();
    ViewManager::destroyWindow();
    disconnectList();
}

void MeterDisplay::initialize()
{
    MonitorWindow::initialize(*this, "METERD", 503, 5425, 2525, VFrame(100, 100, 100, 100));
    alignment_ = Vertical;
    // 0 makes the first window start its meters, as buildMeterViews applies this flag once the
    // views are placed.
    stopped_ = 0;
}

void MeterDisplay::bindSystem(System* system)
{
    // Must come before meterList_ changes: disconnectList can cut only the callbacks of the list
    // that meterList_ still names.
    disconnectList();
    system_ = system;
    meterList_ = system ? system->meterValidList : nullptr;
    if (meterList_) {
        meterList_->conListChangeCB(this, &MeterDisplay::meterListChanged);
        meterList_->conSetupChangeCB(this, &MeterDisplay::meterListSetupChanged);
        // Called directly so that the list's present contents count at once, without waiting for a
        // change. It sets the validity itself, which is why only the other branch does so here.
        meterListChanged(*meterList_, nullptr);
    } else {
        setValidity();
    }
}

void MeterDisplay::disconnectList()
{
    if (meterList_) {
        meterList_->disconListChangeCB(this, &MeterDisplay::meterListChanged);
        meterList_->disconSetupChangeCB(this, &MeterDisplay::meterListSetupChanged);
    }
    meterList_ = nullptr;
}

int MeterDisplay::meterListSetupChanged(Parameter& list, MStatus*)
{
    // A list that goes is let go; one that was locked while it changed is shown again.
    if (&list != meterList_)
        return 1;
    // The validity is set after the disconnect because isViewValid answers 0 only once meterList_
    // is null.
    if (list.isDeleting()) {
        disconnectList();
        setValidity();
        return 1;
    }
    // A disabled window is the mark meterListChanged leaves when it finds the list locked, so an
    // unlock with the window still enabled causes no rebuild.
    if (!list.isLocked() && getWindow() && !getWindow()->isEnabled())
        meterListChanged(*meterList_, nullptr);
    return 1;
}

void MeterDisplay::adoptModel(VObject* model)
{
    // A system already bound is kept; the model counts only for a display that has none.
    if (!system_)
        bindSystem(cvCast<System>(model));
}

int MeterDisplay::isViewValid()
{
    return meterList_ && meterList_->getCount() > 0 ? 1 : 0;
}

OrderedAppView* MeterDisplay::window() const
{
    return dynamic_cast<OrderedAppView*>(getWindow());
}

CvPicButton* MeterDisplay::button(const char* which) const
{
    return MonitorWindow::byName<CvPicButton>(
        {{"Meters", metersButton_}, {"Run", runButton_}, {"Stop", stopButton_}, {"Reset", resetButton_}},
        which);
}

VMenuItem* MeterDisplay::menuItem(const char* which) const
{
    return MonitorWindow::byName<VMenuItem>({{"Run", runItem_},
                                             {"Stop", stopItem_},
                                             {"Reset", resetItem_},
                                             {"Vertical", verticalItem_},
                                             {"Horizontal", horizontalItem_},
                                             {"Box", boxItem_}},
                                            which);
}

int MeterDisplay::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedAppView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    buildMenus(w);
    buildToolBar(w);
    initWindowParms();
    checkAlignment();
    // Comes last: it places views in the window set above, and the run or stop that ends the
    // rebuild needs the buttons and menu items to show its state. The isViewValid test above
    // guarantees that meterList_ is not null.
    meterListChanged(*meterList_, nullptr);
    return 1;
}

void MeterDisplay::buildMenus(OrderedAppView* w)
{
    auto* controls = new VPopupMenu(Text::resource(2560), w);
    stopItem_ = controls->addItem(Text::resource(2561), [this] { stopAll(); });
    runItem_ = controls->addItem(Text::resource(2562), [this] { runAll(); });
    controls->addSeparatorItem();
    resetItem_ = controls->addItem(Text::resource(2563), [this] { resetAll(); });
    w->addPopup(controls);
    auto* alignment = new VPopupMenu(Text::resource(2564), w);
    verticalItem_ = alignment->addItem(Text::resource(2565), [this] { setVertical(); });
    horizontalItem_ = alignment->addItem(Text::resource(2566), [this] { setHorizontal(); });
    boxItem_ = alignment->addItem(Text::resource(2567), [this] { setBox(); });
    w->addPopup(alignment);
}

void MeterDisplay::buildToolBar(OrderedAppView* w)
{
    CVToolBar* bar = w->addToolBar(1);
    bar->layout = 2;
    const Text editTip = MonitorWindow::statusTextOf(*this, kMeterEditIndex, 5430);
    metersButton_ = MonitorWindow::addButton(bar, "METER", editTip, [this] { editMeters(); });
    runButton_ = MonitorWindow::addButton(bar, "RUN", Text::resource(2592), [this] { runButton(); });
    stopButton_ = MonitorWindow::addButton(bar, "STOP", Text::resource(2591), [this] { stopButton(); });
    resetButton_ = MonitorWindow::addButton(bar, "RESET", Text::resource(2593), [this] { resetButton(); });
}

void MeterDisplay::checkAlignment()
{
    if (verticalItem_)
        verticalItem_->setCheckMark(alignment_ == Vertical);
    if (horizontalItem_)
        horizontalItem_->setCheckMark(alignment_ == Horizontal);
    if (boxItem_)
        boxItem_->setCheckMark(alignment_ == Box);
}

int MeterDisplay::setAlignment(int alignment)
{
    // Without a window the choice is refused and alignment_ stays as it was. With one, the views
    // are rebuilt in the new places; if the list is locked, that waits for the unlock.
    if (!getWindow())
        return 0;
    alignment_ = alignment;
    checkAlignment();
    if (meterList_)
        meterListChanged(*meterList_, nullptr);
    return 1;
}

int MeterDisplay::meterListChanged(GenList& list, MStatus*)
{
    // An empty or missing list ends the window. The button pointers are cleared before
    // destroyWindow, so the stopAll inside it leaves the run and stop controls alone.
    if (!isViewValid()) {
        setValidity();
        removeToolBar();
        destroyWindow();
        return 1;
    }
    setValidity();
    OrderedAppView* w = window();
    if (!w)
        return 1;
    // The views built earlier stay in place in the disabled window; meterListSetupChanged calls
    // here again when the list is unlocked.
    if (list.isLocked()) {
        w->enable(0);
        return 1;
    }
    buildMeterViews(list);
    w->setMaxSize();
    w->relayout();
    w->enable(1);
    return 1;
}

void MeterDisplay::removeMeterViews()
{
    MonitorWindow::removeAllControls(window());
}

void MeterDisplay::buildMeterViews(GenList& list)
{
    OrderedAppView* w = window();
    removeMeterViews();
    int placed = 0;
    for (int j = 0; j < list.getCount(); ++j) {
        auto* meter = cvCast<Meter>(list.getItemAt(j));
        if (!meter)
            continue;
        int row = -1, column = -1;
        // Column and row layouts count the views placed, so a skipped entry leaves no gap, while
        // the box goes by list position. Position 3 gives row 1, column 1; position 4 leaves row
        // at -1 and gets no view, though runAll and stopAll still reach its meter.
        switch (alignment_) {
        case Vertical:
            row = placed, column = 0;
            break;
        case Horizontal:
            row = 0, column = placed;
            break;
        case Box:
            // The first column holds list positions 0 and 1, the second 2 and 3.
            if (j < 4)
                row = j % 2, column = j / 2;
            break;
        default:
            break;
        }
        if (row < 0)
            continue;
        auto* view = dynamic_cast<VWindow*>(meter->makeView(w, Meter::ViewDisplay));
        if (!view)
            continue;
        // A box column starts in row 0: a second column's first view goes beside the first.
        w->insertControlAt(view, row, std::min(column, w->getNumControls(row)));
        ++placed;
    }
    // Brings every meter to the display's state, so one added to the list while the display is
    // stopped is stopped too.
    if (stopped_)
        stopAll();
    else
        runAll();
}

// Walks the list rather than the placed views, so meters without a view are included. Entries that
// are not meters are passed over, and without a list nothing is called.
template <class Op> void MeterDisplay::forEachMeter(Op op)
{
    if (!meterList_)
        return;
    for (int i = 0; i < meterList_->getCount(); ++i)
        if (auto* meter = cvCast<Meter>(meterList_->getItemAt(i)))
            op(*meter);
}

void MeterDisplay::showRunState()
{
    // Each menu item is updated only while its button exists, so nothing is touched after
    // removeToolBar. With stopped_ at 1 Run is enabled and Stop disabled; 0 does the reverse.
    if (runButton_) {
        if (runItem_)
            runItem_->enable(stopped_);
        runButton_->enable(stopped_);
    }
    if (stopButton_) {
        if (stopItem_)
            stopItem_->enable(!stopped_);
        stopButton_->enable(!stopped_);
    }
}

int MeterDisplay::runAll()
{
    // A meter whose start the controller refuses stays stopped, and the operator is
    // told; the display runs while any of its meters does.
    int16_t refused = 0;
    bool running = false;
    forEachMeter([&](Meter& m) {
        // Only the first non-zero status is kept for the message, and a failure that took() claims
        // is not recorded. A refusal does not end the loop: the remaining meters are still
        // started.
        if (!m.start() && !ControllerRefusal::took(m) && !refused)
            refused = m.getStatus();
        running = running || m.runState == Meter::Running;
    });
    // Groups as (running || !refused) ? 0 : 1. One meter refused and another running gives 0, so
    // Stop is offered; a sole meter refused and not running gives 1, so Run can be tried again.
    stopped_ = running || !refused ? 0 : 1;
    showRunState();
    if (refused)
        ControllerRefusal::refuse(kStartRefused, refused, nullptr);
    return refused ? 0 : 1;
}

int MeterDisplay::stopAll()
{
    int16_t refused = 0;
    bool running = false;
    forEachMeter([&](Meter& m) {
        if (!m.stop() && !ControllerRefusal::took(m) && !refused)
            refused = m.getStatus();
        running = running || m.runState == Meter::Running;
    });
    // The flag becomes 0 only when a stop was refused and some meter still runs, which keeps Stop
    // available for another try.
    stopped_ = refused && running ? 0 : 1;
    showRunState();
    if (refused)
        ControllerRefusal::refuse(kStopRefused, refused, nullptr);
    return refused ? 0 : 1;
}

int MeterDisplay::resetAll()
{
    forEachMeter([](Meter& m) { m.reset(); });
    MonitorWindow::blink(resetButton_);
    return 1;
}

using MonitorWindow::clearChildFocus;

int MeterDisplay::runButton()
{
    clearChildFocus(getWindow());
    return runAll();
}

int MeterDisplay::stopButton()
{
    clearChildFocus(getWindow());
    return stopAll();
}

int MeterDisplay::resetButton()
{
    clearChildFocus(getWindow());
    return resetAll();
}

int MeterDisplay::editMeters()
{
    MonitorWindow::showManager(*this, kMeterEditIndex);
    return 1;
}

void MeterDisplay::removeToolBar()
{
    MonitorWindow::removeToolBar(window());
    // Cleared by hand rather than left to QPointer, which waits for the widgets' deletion, so
    // showRunState ignores the buttons from here on.
    metersButton_ = runButton_ = stopButton_ = resetButton_ = nullptr;
}

int MeterDisplay::viewClosed()
{
    // Normally leaves stopped_ at 1, so a window opened again later shows its meters stopped until
    // Run is chosen.
    stopAll();
    return ViewManager::viewClosed();
}

void MeterDisplay::destroyWindow()
{
    // A window taken away is closed as the operator closes it: the meters stop with it.
    if (getWindow())
        stopAll();
    ViewManager::destroyWindow();
}

void MeterDisplay::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putLong(alignment_);
}

void MeterDisplay::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!a.ok())
        return;
    const long version = a.getLong();
    if (version != 1 && version != 2) {
        refuseRecordVersion(a, classInfo());
        return;
    }
    auto* system = a.getReferenceAs<System>();
    // A version 1 record holds no alignment, so Vertical stands in and nothing more is read.
    long alignment = Vertical;
    if (version == 2)
        alignment = a.getLong();
    if (!a.ok())
        return;
    // A value outside 0 to 2 becomes Vertical: 3, say, would match no case in buildMeterViews and
    // show no meter. Set before bindSystem, which may build views with it.
    alignment_ = alignment >= Vertical && alignment <= Box ? static_cast<int>(alignment) : Vertical;
    bindSystem(system);
}

int MeterDisplay::isEqual(const VObject* other) const
{
    const auto* o = cvCast<MeterDisplay>(other);
    if (!o || !ViewManager::isEqual(other) || o->system_ != system_)
        return 0;
    // If either list is missing, the displays are equal only when both are.
    if (!meterList_ || !o->meterList_)
        return meterList_ == o->meterList_ ? 1 : 0;
    return meterList_->isEqual(o->meterList_);
}

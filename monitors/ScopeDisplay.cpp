/*
 * Shows one graph per scope of a list in a single window and runs, stops, resets and prints them
 * as a group. A System from the constructor, adoptModel or getFrom goes through bindSystem to
 * setScopeList, which subscribes to its list. Changes of that list then arrive at
 * scopeListChanged, which watches new scopes and either rebuilds the graphs or takes the window
 * away. State changes of the scopes arrive at runStateChanged, which decides which commands are
 * enabled. The connections and watched_ belong together, and disconnectScopes undoes both before
 * the list is replaced.
 */
#include "monitors/ScopeDisplay.h"

#include "core/objects/KRMObject.h"
#include "core/objects/ValidGenList.h"
#include "core/system/ShellFonts.h"
#include "core/system/System.h"
#include "displays/CVPoints.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "monitors/MonitorWindow.h"
#include "monitors/ScopeColorDialog.h"
#include "monitors/ScopeView.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/SubRange.h"
#include "platform/parameters/ViewsErrorManager.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VPrinter.h"
#include "platform/winkit/VArchiver.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

CV_REGISTER(ScopeDisplay, ViewManager)

namespace {
// Version 2 added the character set before the arrangement; getFrom still reads version 1.
constexpr long kRecordVersion = 2;
constexpr int kScopeEditIndex = 11;
constexpr int kHelpId = 504;

using StateCB = Callback1Ptr<int, int>;

// QRect::bottom() is the last pixel row, so 1 is added to get the edge: a screen 1080 high
// starting at 0 gives 1080. Without a screen the result is 0, which fontDefaults treats as a small
// desktop.
int desktopBottom()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().bottom() + 1 : 0;
}
} // namespace

ScopeDisplay::FontDefaults ScopeDisplay::fontDefaults(const Text& language, int bottom)
{
    FontDefaults d;
    // The Japanese defaults ignore the height of the desktop, so they return before the size rule
    // below.
    if (ShellFonts::isJapanese(language)) {
        d.faceName = ShellFonts::japaneseGothicFace();
        d.pointSize = 10;
        d.charSet = 128;
        return d;
    }
    // The face of the application's other windows, so that the scope reads like them.
    d.faceName = VFont().faceName();
    // An edge at 600 gives 10 points, at 601 it gives 8; the 0 of a missing screen gives 10.
    d.pointSize = bottom <= 600 ? 10 : 8;
    d.charSet = 0;
    return d;
}

ScopeDisplay::ScopeDisplay()
{
    initialize();
    // The font is made with character set 1, while charSet_ keeps the language default for the
    // record. The two may differ until a record is read.
    makeDisplayFont(1);
}

ScopeDisplay::ScopeDisplay(System* system, ApplicationViewManager* views, const VFont*, VMenuItem* menuItem,
                           VButton* button)
    : ViewManager(views, menuItem, button)
{
    // The window keeps a font of its own: the application's view font is not taken.
    initialize();
    makeDisplayFont(1);
    // Comes last because it can run scopeListChanged at once, which works on the fields set above.
    bindSystem(system);
}

ScopeDisplay::~ScopeDisplay()
{
    // The dialog was made on the window, so it is deleted before the window goes.
    closeColorDialog();
    removeToolBar();
    // The base version is named on purpose of the order here: the override, with its own call of
    // windowGoing, is bypassed.
    ViewManager::destroyWindow();
    // The list and the scopes hold callbacks to this object, so they must be disconnected before
    // it is gone.
    disconnectScopes();
}

void ScopeDisplay::initialize()
{
    MonitorWindow::initialize(*this, "SCOPED", kHelpId, 10420, 2526,
                              VFrame(100, 100, 400, 300, VFrame::Pixels));
    // These are only starting values: getFrom and selectFont replace the face and size later.
    const FontDefaults d = fontDefaults(ShellFonts::languageName(), desktopBottom());
    faceName_ = d.faceName;
    pointSize_ = d.pointSize;
    charSet_ = d.charSet;
    attributes_ = {0, 0, 0, 0};
    arrangement_ = Rows;
}

// The character set is a parameter and not taken from charSet_, since the constructors use 1 and
// getFrom uses the value of the record.
void ScopeDisplay::makeDisplayFont(std::uint8_t charSet)
{
    displayFont_ = VFont(faceName_, pointSize_, attributes_, charSet);
}

void ScopeDisplay::bindSystem(System* system)
{
    system_ = system;
    // Without a System the list is null, and setScopeList then only drops the connections to the
    // old one.
    setScopeList(system ? static_cast<GenList*>(system->scopeValidList) : nullptr, nullptr);
    // Still needed after setScopeList, which returns before scopeListChanged when the list is null
    // or being deleted.
    setValidity();
}

void ScopeDisplay::adoptModel(VObject* model)
{
    // The first System stays: once one is bound, later models are ignored.
    if (!system_)
        bindSystem(cvCast<System>(model));
}

int ScopeDisplay::isViewValid()
{
    // The mode is shared by all users of KRMObject and read here only while it is still unknown.
    if (KRMObject::programRunMode == KRMObject::RunModeUnknown)
        KRMObject::readProgramRunMode();
    return KRMObject::programRunMode == KRMObject::RealController && scopeList_ && scopeList_->getCount() > 0
               ? 1
               : 0;
}

OrderedRelSizeView* ScopeDisplay::window() const
{
    // The result is null without a window, so callers test it before use.
    return dynamic_cast<OrderedRelSizeView*>(getWindow());
}

CvPicButton* ScopeDisplay::button(const char* which) const
{
    return MonitorWindow::byName<CvPicButton>({{"Scope", scopeButton_},
                                               {"Run", runButton_},
                                               {"Stop", stopButton_},
                                               {"Reset", resetButton_},
                                               {"Print", printButton_}},
                                              which);
}

VMenuItem* ScopeDisplay::menuItem(const char* which) const
{
    return MonitorWindow::byName<VMenuItem>({{"Run", runItem_}, {"Stop", stopItem_}}, which);
}

// ---- Window ----

int ScopeDisplay::createWindow()
{
    // Validity is checked again here, so a request to open the window without the real controller
    // or without a scope makes nothing.
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedRelSizeView>(this, getFrame(), 0, &displayFont_);
    setWindow(w);
    buildMenus(w);
    buildToolBar(w);
    initWindowParms();
    w->setViewFont(&displayFont_);
    // The frame is kept in the units of the window's own font: placed again in that
    // font, the window stands where it stood when it was closed or saved.
    w->setFrame(getFrame());
    // The list is the one already held, so nothing is connected twice. The call is made for
    // scopeListChanged, which fills the new window with graphs and sets the commands through
    // runStateChanged; the menus and buttons must therefore exist by now.
    setScopeList(scopeList_, nullptr);
    w->update();
    return 1;
}

void ScopeDisplay::buildMenus(OrderedRelSizeView* w)
{
    auto* file = new VPopupMenu(Text::resource(2500), w);
    file->addItem(Text::resource(2577), [this] { print(); })->enable(0);
    file->addItem(Text::resource(2576), [this] { printerSetup(); })->enable(0);
    file->addSeparatorItem();
    file->addItem(Text::resource(2575), [this] { chooseColors(); });
    file->addSeparatorItem();
    file->addItem(Text::resource(2574), [this] { selectFont(); });
    w->addPopup(file);
    // Kept so that runStateChanged can switch the whole menu with the run state.
    fileMenu_ = file;
    auto* controls = new VPopupMenu(Text::resource(2570), w);
    stopItem_ = controls->addItem(Text::resource(2571), [this] { stopAll(); });
    runItem_ = controls->addItem(Text::resource(2572), [this] { runAll(); });
    controls->addSeparatorItem();
    controls->addItem(Text::resource(2573), [this] { resetAll(); });
    w->addPopup(controls);
}

void ScopeDisplay::buildToolBar(OrderedRelSizeView* w)
{
    CVToolBar* bar = w->addToolBar(1);
    bar->layout = 2;
    const Text editTip = MonitorWindow::statusTextOf(*this, kScopeEditIndex, 10400);
    // Wraps a command so that the focus is cleared from the window's children before it runs. The
    // inner function holds its own copies of the object pointer and the command, so it stays
    // usable after this method returns.
    auto pressed = [this](int (ScopeDisplay::*command)()) {
        return [this, command] {
            MonitorWindow::clearChildFocus(getWindow());
            (this->*command)();
        };
    };
    scopeButton_ = MonitorWindow::addButton(bar, "SCOPE", editTip, [this] { editScope(); });
    runButton_ = MonitorWindow::addButton(bar, "RUN", Text::resource(2592), pressed(&ScopeDisplay::runAll));
    stopButton_ =
        MonitorWindow::addButton(bar, "STOP", Text::resource(2591), pressed(&ScopeDisplay::stopAll));
    resetButton_ =
        MonitorWindow::addButton(bar, "RESET", Text::resource(2593), pressed(&ScopeDisplay::resetAll));
    printButton_ =
        MonitorWindow::addButton(bar, "PRINT", Text::resource(2594), pressed(&ScopeDisplay::print));
}

void ScopeDisplay::removeToolBar()
{
    MonitorWindow::removeToolBar(window());
    // Cleared at once, so that runStateChanged passes over the buttons from here on.
    stopButton_ = runButton_ = resetButton_ = scopeButton_ = printButton_ = nullptr;
}

// Has to run while the window still exists: stopAll shows its failures on it, and the colour
// dialog must go first. Stopping precedes the reset, so that resetAll reports the state the scopes
// have after the stop.
void ScopeDisplay::windowGoing()
{
    stopAll();
    resetAll();
    closeColorDialog();
}

int ScopeDisplay::viewClosed()
{
    // Done before the base class's part of the close, while the window can still show errors.
    windowGoing();
    return ViewManager::viewClosed();
}

void ScopeDisplay::destroyWindow()
{
    // Without a window there is nothing to clean up, so scopeListChanged can call this for a
    // display that was never opened and the scopes keep their run state.
    if (getWindow())
        windowGoing();
    ViewManager::destroyWindow();
}

// ---- Scope list ----

int ScopeDisplay::setScopeList(GenList* list, MStatus* status)
{
    // Connections change only with a different list; passing the same one again just refreshes the
    // views.
    if (list != scopeList_) {
        // Must come before the assignment, as it disconnects from the list that scopeList_ still
        // names.
        disconnectScopes();
        scopeList_ = list;
        if (list) {
            list->conSetupChangeCB(this, &ScopeDisplay::scopeListSetupChanged);
            list->conListChangeCB(this, &ScopeDisplay::scopeListChanged);
        }
    }
    if (!list)
        return 1;
    // A list being deleted is let go together with its scopes, so that no pointer to it is kept.
    // This is reached through the list's own setup callback.
    if (list->isDeleting()) {
        disconnectScopes();
        scopeList_ = nullptr;
        return 1;
    }
    return scopeListChanged(*list, status);
}

int ScopeDisplay::scopeListSetupChanged(Parameter& list, MStatus* status)
{
    // An object that is no GenList is passed on as null, which unbinds the present list.
    return setScopeList(cvCast<GenList>(&list), status);
}

// Mirrors the two connections made in scopeListChanged; a callback added there must be removed
// here too. The entry in watched_ is left to the caller, because disconnectScopes calls this while
// it walks that vector.
void ScopeDisplay::unwatch(CvScope* scope)
{
    scope->disconSetupChangeCB(this, &ScopeDisplay::scopeSetupChanged);
    scope->disconStateChangeCB(StateCB(this, &ScopeDisplay::runStateChanged));
}

// Leaves scopeList_ as it is, so a caller that goes on living must set it afterwards. The pointers
// in watched_ are plain ones: each scope in it must still exist, which scopeSetupChanged sees to
// by dropping those that are deleted.
void ScopeDisplay::disconnectScopes()
{
    if (scopeList_) {
        scopeList_->disconSetupChangeCB(this, &ScopeDisplay::scopeListSetupChanged);
        scopeList_->disconListChangeCB(this, &ScopeDisplay::scopeListChanged);
    }
    for (CvScope* scope : watched_)
        unwatch(scope);
    watched_.clear();
}

int ScopeDisplay::scopeListChanged(GenList&, MStatus*)
{
    if (scopeList_)
        for (int i = 0; i < scopeList_->getCount(); ++i) {
            auto* scope = cvCast<CvScope>(scopeList_->getItemAt(i));
            // A scope already watched is passed over: when C joins A and B, only C is connected,
            // and A and B do not start to call back twice.
            if (!scope || std::find(watched_.begin(), watched_.end(), scope) != watched_.end())
                continue;
            watched_.push_back(scope);
            scope->conSetupChangeCB(this, &ScopeDisplay::scopeSetupChanged);
            scope->conStateChangeCB(StateCB(this, &ScopeDisplay::runStateChanged));
        }
    setValidity();
    if (!isViewValid()) {
        // The tool bar goes first, so the stop and reset that destroyWindow runs find the button
        // pointers already cleared.
        removeToolBar();
        destroyWindow();
        return 1;
    }
    if (OrderedRelSizeView* w = window()) {
        // While the list is locked its graphs stay as they are and the window is disabled. The
        // rebuild happens when this is called again with the list unlocked.
        if (scopeList_->isLocked()) {
            w->enable(0);
        } else {
            buildScopeViews(*scopeList_);
            w->enable(1);
        }
    }
    return 1;
}

int ScopeDisplay::scopeSetupChanged(Parameter& object, MStatus*)
{
    auto* scope = cvCast<CvScope>(&object);
    if (!scope)
        return 0;
    // An ordinary change of a scope that stays defined needs nothing here; only a scope that is
    // deleted or undefined is let go.
    if (!scope->isDeleting() && scope->isDefined())
        return 1;
    const auto it = std::find(watched_.begin(), watched_.end(), scope);
    if (it != watched_.end()) {
        // Disconnected and then erased, so that disconnectScopes does not later touch a scope that
        // no longer exists.
        unwatch(scope);
        watched_.erase(it);
    }
    return 1;
}

void ScopeDisplay::buildScopeViews(GenList& list)
{
    OrderedRelSizeView* w = window();
    // The graphs are made anew on every call, so none is left for a scope that has gone from the
    // list.
    MonitorWindow::removeAllControls(w);
    if (list.getCount() == 0) {
        w->enable(0);
        return;
    }
    int k = 0;
    CvScope* last = nullptr;
    for (int i = 0; i < list.getCount(); ++i) {
        auto* scope = cvCast<CvScope>(list.getItemAt(i));
        if (!scope)
            continue;
        // Noted before the arrangement is tested, so the commands still get a state when a record
        // brought an arrangement that is neither Rows nor Columns and no graph is made.
        last = scope;
        if (arrangement_ != Rows && arrangement_ != Columns)
            continue;
        auto* view = new ScopeView(scope, VFrame::fractions(0, 0, 1, 1), w);
        view->setContainerFont(&displayFont_);
        view->setWindowTitle(QString::fromStdU16String(scope->getName().str()));
        // Since k counts the graphs made and not the list entries, a skipped entry leaves no gap.
        // Three scopes stand at (0,0), (1,0), (2,0) in Rows and at (0,0), (0,1), (0,2) in Columns.
        w->insertControlAt(view, arrangement_ == Rows ? k : 0, arrangement_ == Rows ? 0 : k);
        ++k;
    }
    if (last)
        runStateChanged(static_cast<int>(last->runState));
}

// One state sets the commands for the whole window, so with several scopes the last one to report
// decides. Any state but Stopped counts as running. Each pointer is tested because the tool bar
// can be gone while the window is still there.
int ScopeDisplay::runStateChanged(int state)
{
    if (!getWindow())
        return 0;
    const bool stopped = state == CvScope::Stopped;
    if (runItem_)
        runItem_->enable(stopped);
    if (stopItem_)
        stopItem_->enable(!stopped);
    if (fileMenu_)
        fileMenu_->setEnabled(stopped);
    if (runButton_)
        runButton_->enable(stopped);
    if (stopButton_)
        stopButton_->enable(!stopped);
    if (printButton_)
        printButton_->enable(stopped);
    return 1;
}

// ---- Commands ----

int ScopeDisplay::setStateOfAll(int state)
{
    // Having no list counts as success, since there is nothing to change.
    if (!scopeList_)
        return 1;
    for (int i = 0; i < scopeList_->getCount(); ++i) {
        auto* scope = cvCast<CvScope>(scopeList_->getItemAt(i));
        if (!scope)
            continue;
        // Each scope reports its own failure: one that fails does not stop the others.
        MStatus status;
        scope->setState(state, &status);
        if (!status.isOk())
            ViewsErrorManager::displayWinModal(getWindow(), status);
    }
    return 1;
}

int ScopeDisplay::runAll()
{
    return setStateOfAll(CvScope::Running);
}

int ScopeDisplay::stopAll()
{
    return setStateOfAll(CvScope::Stopped);
}

int ScopeDisplay::resetAll()
{
    if (scopeList_)
        for (int i = 0; i < scopeList_->getCount(); ++i)
            if (auto* scope = cvCast<CvScope>(scopeList_->getItemAt(i))) {
                scope->reset();
                // The commands are set from the state each scope has after its reset, without
                // waiting for a callback.
                runStateChanged(static_cast<int>(scope->runState));
            }
    MonitorWindow::blink(resetButton_);
    return 1;
}

// print and printerSetup share this one object. Either drops it when prepare() fails, so the next
// attempt starts with a new one.
VPrinter* ScopeDisplay::printer()
{
    if (!printer_)
        printer_ = std::make_unique<VPrinter>(Text(u"Corvanta Scope Display"));
    return printer_.get();
}

int ScopeDisplay::print()
{
    OrderedRelSizeView* w = window();
    if (!printer()->prepare()) {
        printer_.reset();
        if (w)
            w->setFocus();
        return w ? 1 : 0;
    }
    if (!w)
        return 0;
    if (printer_->confirmOutput(w)) {
        // Stays true only if every graph printed. The call stands before the && below, so a
        // failure does not keep the remaining graphs from being printed.
        bool printed = true;
        // Goes from the last control to the first: three rows are printed in the order 2, 1, 0.
        for (int row = w->getNumRows() - 1; row >= 0; --row)
            for (int column = w->getNumControls(row) - 1; column >= 0; --column)
                if (auto* view = dynamic_cast<ScopeView*>(w->controlAt(row, column)))
                    printed = view->print(printer_.get()) && printed;
        printer_->reportOutput(w, printed);
    }
    w->update();
    w->setFocus();
    return 1;
}

int ScopeDisplay::printerSetup()
{
    if (!printer()->prepare()) {
        printer_.reset();
        return 0;
    }
    printer_->setup(getWindow());
    if (VWindow* w = getWindow())
        w->setFocus();
    return 1;
}

void ScopeDisplay::closeColorDialog()
{
    if (ScopeColorDialog* dialog = colorDialog_) {
        // Cleared before the delete, so that nothing reached during it finds a dialog that is half
        // gone.
        colorDialog_ = nullptr;
        delete dialog;
    }
}

int ScopeDisplay::chooseColors()
{
    // Only the first scope of the list is handed to the dialog.
    auto* scope =
        scopeList_ && scopeList_->getCount() > 0 ? cvCast<CvScope>(scopeList_->getItemAt(0)) : nullptr;
    // An open dialog is brought to the front instead of making a second one, whatever the list
    // holds now.
    if (colorDialog_) {
        colorDialog_->show();
        colorDialog_->raise();
        colorDialog_->activateWindow();
        return 1;
    }
    if (!scope || !getWindow())
        return 1;
    auto* dialog = new ScopeColorDialog(&displayFont_, scope, getWindow(), 0, 20);
    dialog->setHelpId(kHelpId);
    // The dialog stays open beside the running scope; when it ends it is let go.
    dialog->modal(0);
    // The test keeps a dialog that ends late from clearing the pointer to a newer one. Deletion is
    // deferred because the dialog may still be running its own code when it calls this.
    dialog->setOnEnded([this, dialog] {
        if (colorDialog_ == dialog)
            colorDialog_ = nullptr;
        dialog->deleteLater();
    });
    // Set before viewDialog, so that the callback above finds its dialog even if it ends during
    // that call.
    colorDialog_ = dialog;
    // A dialog that did not stay open is deleted here, unless the callback has already cleared the
    // pointer and arranged the deletion itself; without the second test it would be deleted twice.
    if (dialog->viewDialog() != VerifyModalDialog::ResultOpen && colorDialog_ == dialog) {
        colorDialog_ = nullptr;
        delete dialog;
    }
    return 1;
}

int ScopeDisplay::selectFont()
{
    // The font dialog works on a copy, so cancelling it leaves the present font alone.
    VFont chosen(displayFont_.faceName(), displayFont_.pointSize(), displayFont_.attributes(), 1);
    if (Modal::fontDialog(getWindow(), chosen)) {
        faceName_ = chosen.faceName();
        pointSize_ = chosen.pointSize();
        attributes_ = chosen.attributes();
        // The record's character set stays as it was.
        displayFont_ = chosen;
        if (OrderedRelSizeView* w = window()) {
            // displayFont_ changed in place at the same address, so the window, each graph and the
            // colour dialog are given it again to take up the new values.
            w->setViewFont(&displayFont_);
            for (int row = 0; row < w->getNumRows(); ++row)
                for (int column = 0; column < w->getNumControls(row); ++column)
                    if (auto* view = dynamic_cast<ScopeView*>(w->controlAt(row, column)))
                        view->setContainerFont(&displayFont_);
        }
        if (colorDialog_)
            colorDialog_->setViewFont(&displayFont_);
    }
    if (VWindow* w = getWindow())
        w->setFocus();
    return 1;
}

int ScopeDisplay::editScope()
{
    MonitorWindow::showManager(*this, kScopeEditIndex);
    return 1;
}

// ---- Record ----

void ScopeDisplay::putTo(VArchiver& a)
{
    // The order of the values is the record's format: getFrom must read them in the same order,
    // and a change needs a new version number.
    ViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putObject(&faceName_);
    a.putLong(pointSize_);
    for (int v : attributes_)
        a.putLong(v);
    a.putLong(charSet_);
    a.putLong(static_cast<std::int16_t>(arrangement_));
}

void ScopeDisplay::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!a.ok())
        return;
    const long version = a.getLong();
    if (version != 1 && version != 2) {
        refuseRecordVersion(a, classInfo());
        return;
    }
    // Everything is read into locals and reaches the fields only after the last check, so a record
    // that breaks off here leaves font, System and arrangement unchanged.
    auto* system = a.getReferenceAs<System>();
    Text face;
    a.getObject(&face);
    const long size = a.getLong();
    std::array<int, 4> attributes{};
    for (int& v : attributes)
        v = static_cast<int>(a.getLong());
    // A version 1 record has no character set; reading one would consume the arrangement that
    // follows, so 1 is used instead.
    const std::uint8_t charSet = version == 2 ? static_cast<std::uint8_t>(a.getLong() & 0xFF) : 1;
    const auto arrangement = static_cast<std::int16_t>(a.getLong());
    if (!a.ok())
        return;
    faceName_ = ShellFonts::faceFromRecord(face);
    // Sizes 1 to 199 are taken; 0, 200 or a negative size keeps the present one.
    pointSize_ = size > 0 && size < 200 ? static_cast<int>(size) : pointSize_;
    attributes_ = attributes;
    charSet_ = charSet;
    arrangement_ = arrangement;
    makeDisplayFont(charSet);
    bindSystem(system);
    // Comes after bindSystem, because takeZoom works on the scopes of the bound list.
    takeZoom(keptShownSettings());
}

std::vector<double> ScopeDisplay::shownSettings() const
{
    std::vector<double> shown;
    bool zoomed = false;
    // NaN holds the place of a missing band. Each list entry gives six numbers, even one that is
    // no scope, so minimum and maximum of channel 2 of the second scope are always at 10 and 11.
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; scopeList_ && i < scopeList_->getCount(); ++i) {
        const auto* scope = cvCast<CvScope>(scopeList_->getItemAt(i));
        for (int c = 0; c < 3; ++c) {
            const ScopeChannel* channel = scope ? scope->channelAt(c) : nullptr;
            const SubRange* band = channel && channel->points ? channel->points->getYSubRange() : nullptr;
            const Range* whole = band ? band->getParentRange() : nullptr;
            zoomed = zoomed || (whole && (band->getMinimum() != whole->getMinimum() ||
                                          band->getMaximum() != whole->getMaximum()));
            shown.push_back(band ? band->getMinimum() : none);
            shown.push_back(band ? band->getMaximum() : none);
        }
    }
    // Every band the whole of its channel's range: nothing to keep.
    return zoomed ? shown : std::vector<double>{};
}

void ScopeDisplay::takeZoom(const std::vector<double>& shown)
{
    if (!scopeList_)
        return;
    std::size_t at = 0;
    for (int i = 0; i < scopeList_->getCount(); ++i) {
        auto* scope = cvCast<CvScope>(scopeList_->getItemAt(i));
        // The position advances for skipped channels too, which keeps it in step with the layout
        // of shownSettings.
        for (int c = 0; c < 3; ++c, at += 2) {
            // A shorter vector ends the work; an empty one, which means no zoom was kept, changes
            // nothing.
            if (at + 1 >= shown.size())
                return;
            ScopeChannel* channel = scope ? scope->channelAt(c) : nullptr;
            SubRange* band = channel && channel->points ? channel->points->getYSubRange() : nullptr;
            const double lo = shown[at];
            const double hi = shown[at + 1];
            // The NaN pair of a missing band fails here, so a channel that has a band by now keeps
            // it as it is.
            if (!band || !std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
                continue;
            // The band's ends set in the order that keeps its minimum below its maximum;
            // each is kept within the channel's range.
            if (lo <= band->getMaximum()) {
                // From a band of 0 to 10 to one of 2 to 5: the minimum goes to 2 first, still
                // below 10, then the maximum to 5.
                band->setMinimum(static_cast<float>(lo));
                band->setMaximum(static_cast<float>(hi));
            } else {
                // From 0 to 10 to 20 to 30: a minimum of 20 would pass the old maximum of 10, so
                // the maximum goes to 30 first.
                band->setMaximum(static_cast<float>(hi));
                band->setMinimum(static_cast<float>(lo));
            }
        }
    }
}

int ScopeDisplay::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ScopeDisplay>(other);
    if (!o || !ViewManager::isEqual(other) || o->system_ != system_)
        return 0;
    // If either list is missing, the two are equal only when both are.
    if (!scopeList_ || !o->scopeList_)
        return scopeList_ == o->scopeList_ ? 1 : 0;
    return scopeList_->isEqual(o->scopeList_);
}

#include "shell/CorvantaViews.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "core/system/SystemBound.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/krm.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/PictureBook.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CVConfigPreview.h"
#include "shell/DebugViewManager.h"
#include "shell/FaultModel.h"
#include "shell/FileOpenViewManager.h"
#include "shell/FileSaveViewManager.h"
#include "shell/FontSelectViewManager.h"
#include "shell/HydState.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellFonts.h"
#include "shell/ShellSlots.h"
#include "shell/StationView.h"
#include "shell/ToolBarEdit.h"
#include "shell/UpdateRateViewManager.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <initializer_list>

CV_REGISTER(CorvantaViews, ApplicationViewManager)

namespace {
constexpr long kRecordVersion = 4;
// The overrun event's switch belongs to the process, not to one configuration.
short overrunEventEnabled = 0;

int desktopBottom()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().bottom() + 1 : 0;
}

void writeFontKey(const char16_t* key, const Text& value)
{
    int16_t status = 0;
    ProfWriteStringW(u"Corvanta_Fonts_Section", key, value.str().c_str(), &status);
}
} // namespace

CorvantaViews::CorvantaViews()
{
    setDefaults();
    makeViewFont(fontCharSet_);
}

CorvantaViews::CorvantaViews(ApplicationClass* application, System* system)
    : ApplicationViewManager(application), system_(system)
{
    setDefaults();
    createViewManagers();
    selectDefaultToolbar();
    makeViewFont(fontCharSet_);
    followOverrunSwitch();
    createWindow();
    finishMainWindow();
}

CorvantaViews::~CorvantaViews()
{
    disconnectChannelList();
    closeViews();
    if (getMainWindow())
        removeStationViews();
    if (overrunAction_)
        removeKeyCode(overrunAction_);
    // The managers and the main window go with the base part; they still hold the
    // view font, so it is released after them.
    destroyWindow();
}

void CorvantaViews::setDefaults()
{
    setHelpId(100);
    setCaption(Text::resource(2000));
    overrunKeyCode_ = 0;
    const FontDefaults d = fontDefaults(ShellFonts::languageName(), desktopBottom());
    fontFaceName_ = d.faceName;
    fontSize_ = d.pointSize;
    fontCharSet_ = d.charSet;
    fontAttributes_ = {0, 0, 0, 0};
    setFrame(VFrame(50, 50, 480, 230));
    channelList_ = nullptr;
}

CorvantaViews::FontDefaults CorvantaViews::fontDefaults(const Text& language, int bottom)
{
    FontDefaults d;
    if (ShellFonts::isJapanese(language)) {
        d.faceName = ShellFonts::japaneseGothicFace();
        d.pointSize = 9;
        d.charSet = 128;
        return d;
    }
    d.faceName = VFont().faceName();
    d.pointSize = bottom > 600 ? 8 : 10;
    d.charSet = 0;
    return d;
}

void CorvantaViews::makeViewFont(std::uint8_t charSet)
{
    // The font held so far goes only after every window has the new one.
    std::unique_ptr<VFont> old = std::move(viewFont_);
    viewFont_ = std::make_unique<VFont>(fontFaceName_, fontSize_, fontAttributes_, charSet);
    fontCharSet_ = viewFont_->charSet();
    ApplicationViewManager::setViewFont(viewFont_.get());
}

void CorvantaViews::createViewManagers()
{
    for (const ShellSlots::Slot& row : ShellSlots::table()) {
        ViewManager* m = nullptr;
        switch (row.index) {
        case ShellSlots::FileOpen: m = new FileOpenViewManager(system_, this, viewFont_.get()); break;
        case ShellSlots::FileSave: m = new FileSaveViewManager(system_, this, viewFont_.get()); break;
        case ShellSlots::FontSelect: m = new FontSelectViewManager(system_, this, viewFont_.get()); break;
        case ShellSlots::ConfigPreview: m = new CVConfigPreview(system_, this, viewFont_.get()); break;
        case ShellSlots::ToolBarEdit: m = new ToolBarEdit(this, viewFont_.get()); break;
        case ShellSlots::UpdateRate: m = new UpdateRateViewManager(system_, this, viewFont_.get()); break;
        case ShellSlots::Debug: m = new DebugViewManager(system_, this, viewFont_.get()); break;
        case ShellSlots::Fault: m = new FaultModel(system_, this, viewFont_.get()); break;
        default:
            if (ShellSlots::Maker make = ShellSlots::maker(row.index))
                m = make(system_, this, viewFont_.get());
            else
                m = new ReservedViewManager(this, row.index);
            break;
        }
        addViewManager(m);
    }
}

void CorvantaViews::appendLateManagers()
{
    // Records of the first version end before the load-path-stiffness, control-mode
    // and compensator windows; they take their places after the others. A place the
    // record filled already keeps its manager, and none is put out of its place.
    for (int index : {ShellSlots::LPStiff, ShellSlots::CtrlModeEdit, ShellSlots::CompensatorAdjust})
        if (getNumViewManagers() == index) {
            ShellSlots::Maker make = ShellSlots::maker(index);
            addViewManager(make && system_ ? make(system_, this, viewFont_.get())
                                           : new ReservedViewManager(this, index));
        }
}

Text CorvantaViews::misplacedWindows(long version) const
{
    // The shell has a window at each of its places: a record of the first version ends
    // before the last three (appended when it is read), the later ones hold them all.
    const int count = getNumViewManagers();
    const int least = version == 1 ? ShellSlots::LPStiff : ShellSlots::Count;
    if (count < least || count > ShellSlots::Count)
        return Text(u"the file holds ") + Text::number(static_cast<long>(count)) +
               Text(u" window records where the program has ") +
               Text::number(static_cast<long>(version == 1 ? least : ShellSlots::Count));
    for (int index = 0; index < count; ++index) {
        const ViewManager* held = viewModelAt(index);
        const ShellSlots::Slot& row = ShellSlots::slot(index);
        const VClass* own = VClass::find(row.className);
        if (const auto* reserved = cvCast<ReservedViewManager>(held); reserved && reserved->getSlot() == index)
            continue;
        if (held && own && held->iam()->isA(own))
            continue;
        Text what(u"another window's record");
        if (const auto* reserved = cvCast<ReservedViewManager>(held)) {
            what = Text(u"the record of ") + Text::resource(ShellSlots::slot(reserved->getSlot()).captionId);
        } else if (held) {
            for (const ShellSlots::Slot& other : ShellSlots::table())
                if (const VClass* cls = VClass::find(other.className); cls && held->iam()->isA(cls))
                    what = Text(u"the record of ") + Text::resource(other.captionId);
        }
        return Text(u"the place of ") + Text::resource(row.captionId) + Text(u" (window ") +
               Text::number(static_cast<long>(index + 1)) + Text(u") holds ") + what;
    }
    return {};
}

void CorvantaViews::tellRefusedToolbarEntries() const
{
    for (const long entry : refusedToolbarEntries())
        RepairNotice::add(Text(u"Toolbar"),
                          Text::format(Text(u"the file's toolbar entry %d names no window; it was left out"), entry));
}

void CorvantaViews::adoptReservedPlaces()
{
    // A file holds a reserved record where a window was not there yet when it was
    // written; the window's manager, now that the program has it, takes the place
    // and the window state of that record (its frame, whether it was open). So does
    // a manager whose own record was refused.
    if (!system_)
        return;
    for (int index = 0; index < getNumViewManagers(); ++index) {
        ViewManager* held = viewModelAt(index);
        ShellSlots::Maker make = ShellSlots::maker(index);
        ShellSlots::WholeCheck whole = ShellSlots::wholeCheck(index);
        const bool reserved = cvCast<ReservedViewManager>(held) != nullptr;
        if (held && !reserved)
            ShellSlots::completeAfterReading(held, system_);
        if (!held || !make || (!reserved && (!whole || whole(held))))
            continue;
        ViewManager* real = make(system_, this, viewFont_.get());
        if (!real)
            continue;
        real->setWindowState(held->keptWindowState());
        replaceViewManager(index, real);
    }
    // A manager whose own record was refused has no System yet: it takes this one.
    for (int index = 0; index < getNumViewManagers(); ++index)
        if (auto* bound = dynamic_cast<SystemBound*>(viewModelAt(index)))
            bound->bindSystem(system_);
}

void CorvantaViews::selectDefaultToolbar()
{
    for (const ShellSlots::Slot& row : ShellSlots::table())
        if (row.defaultToolbar)
            selectToolbarItem(row.index);
}

// ---- Main window ----

int CorvantaViews::createWindow()
{
    auto* main = OrderedView::forManager<OrderedAppView>(this, getFrame(), 0, viewFont_.get());
    setWindow(main);
    buildMenus();
    initWindowParms();
    rebuildToolbar();
    // The program's icon, on the main window and on every window and box after it. It
    // is given once: given again (a main window kept over File > Open), every window's
    // icon would be sent to the window system anew.
    const bool application = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    QIcon icon = application ? QApplication::windowIcon() : QIcon();
    if (icon.isNull()) {
        for (int size : {16, 24, 32, 48, 64})
            icon.addPixmap(PictureBook::pixmap(Text(u"CV_ICON_S"), size));
        if (application)
            QApplication::setWindowIcon(icon);
    }
    if (main->windowIcon().cacheKey() != icon.cacheKey())
        main->setWindowIcon(icon);
    int x = 0, y = 0;
    getKeptScrollPosition(x, y);
    main->setScrollPosition(x, y);
    followChannelList(system_ ? static_cast<GenList*>(system_->channelValidList) : nullptr);
    buildStationViews(channelList_);
    return 1;
}

void CorvantaViews::finishMainWindow()
{
    if (OrderedAppView* main = getMainWindow()) {
        main->relayout();
        main->show();
        main->raise();
        main->activateWindow();
        main->setFocus();
    }
}

namespace {
// Adds the items of `indices` (-1: a separator) to `popup`, each connected to its
// manager. Places whose manager the program does not have yet get no item, and a
// separator stands only between items.
int addManagerItems(CorvantaViews& views, VPopupMenu& popup, std::initializer_list<int> indices)
{
    int items = 0;
    bool separatorDue = false;
    for (int index : indices) {
        if (index < 0) {
            separatorDue = items > 0;
            continue;
        }
        ViewManager* m = views.viewModelAt(index);
        if (!m || cvCast<ReservedViewManager>(m))
            continue;
        if (separatorDue)
            popup.addSeparatorItem();
        separatorDue = false;
        auto* item = popup.addItem(new VMenuItem(m->getMenuText(), &popup));
        m->connectToMenuItem(item);
        ++items;
    }
    return items;
}
} // namespace

void CorvantaViews::buildMenus()
{
    OrderedAppView* main = getMainWindow();
    if (!main)
        return;
    auto* file = new VPopupMenu(Text::resource(2500), main);
    addManagerItems(*this, *file, {ShellSlots::FileOpen, -1, ShellSlots::FileSave, -1, ShellSlots::FontSelect, -1,
                                   ShellSlots::ConfigPreview});
    file->addSeparatorItem();
    file->addItem(Text::resource(2505), [this] { exitMenuItem(); });
    main->setFirstPopup(file);

    auto* edit = new VPopupMenu(Text::resource(2506), main);
    auto* adjust = new VPopupMenu(Text::resource(2516), main);
    auto* display = new VPopupMenu(Text::resource(2522), main);
    const int editItems =
        addManagerItems(*this, *edit,
                        {ShellSlots::SignalEdit, ShellSlots::OutputSignalEdit, ShellSlots::CtrlChanEdit,
                         ShellSlots::CtrlModeEdit, -1, ShellSlots::CalcConstEdit, ShellSlots::ActionEdit,
                         ShellSlots::LPStiff, -1, ShellSlots::RSKPEdit, ShellSlots::ToolBarEdit,
                         ShellSlots::MeterEdit, ShellSlots::ScopeEdit});
    const int adjustItems =
        addManagerItems(*this, *adjust,
                        {ShellSlots::SignalAdjust, ShellSlots::CtrlChanAdjust, ShellSlots::CompensatorAdjust,
                         ShellSlots::ErrDetAdjust, ShellSlots::AdjustUnderPeak, ShellSlots::ValveAdjust});
    const int displayItems = addManagerItems(
        *this, *display,
        {ShellSlots::SignalDisplay, ShellSlots::DetectorDisplay, -1, ShellSlots::MeterDisplay, ShellSlots::ScopeDisplay});
    // A menu none of whose windows the program has yet is left out of the bar.
    for (auto [popup, count] : {std::pair{edit, editItems}, {adjust, adjustItems}, {display, displayItems}}) {
        if (count > 0)
            main->addPopup(popup);
        else
            delete popup;
    }

    // Help: the manual at its contents (F1 opens it at the topic of the window it is
    // pressed in), and the About box.
    auto* help = new VPopupMenu(Text::resource(2530), main);
    help->addItem(Text::resource(2531), [main] { HelpWindow::showContents(main); });
    help->addSeparatorItem();
    help->addItem(Text::resource(2532), [this] { aboutItemSelected(); });
    main->addPopup(help);

    if (ViewManager* m = viewModelAt(ShellSlots::UpdateRate))
        m->connectToKeyAccel(ShellSlots::kUpdateRateKey);
    if (ViewManager* m = viewModelAt(ShellSlots::Fault))
        m->connectToKeyAccel(ShellSlots::kFaultKey);
    if (ViewManager* m = viewModelAt(ShellSlots::Debug))
        if (!cvCast<ReservedViewManager>(m))
            m->connectToKeyAccel(ShellSlots::kDebugKey);
    if (!overrunAction_) {
        overrunKeyCode_ = ShellSlots::kOverrunKey;
        overrunAction_ = addKeyCode(overrunKeyCode_, [this] { toggleEventConnect(); });
    }
}

int CorvantaViews::viewClosed()
{
    if (OrderedAppView* main = getMainWindow()) {
        int x = 0, y = 0;
        main->getScrollPosition(x, y);
        keepScrollPosition(x, y);
    }
    ApplicationViewManager::viewClosed();
    return 1;
}

int CorvantaViews::showAbout()
{
    Text text = Text::resource(2043);
    text += Text(u"\n");
    text += Text::resource(2045);
    text += Text(u"\n");
    text += Text::resource(2046);
    Modal::messageBox(getMainWindow(), text, Text::resource(2043),
                      MessageBoxFlags::Ok | MessageBoxFlags::IconInformation);
    return 1;
}

int CorvantaViews::exitMenuItem()
{
    if (OrderedAppView* main = getMainWindow())
        main->close();
    return 1;
}

int CorvantaViews::closeRequest()
{
    QWidget* parent = getMainWindow();
    const Text caption = Text::resource(2039);
    if (system_ && system_->runningTestCount > 0) {
        // The refusal says what a test application is and what lets the program go.
        Modal::stop(parent, Text::resource(2042) + Text(u"\n\n") + Text::resource(2047));
        return 0;
    }
    if (system_ && system_->hpsState != System::HpsOff) {
        // A question of yes or no: No keeps the program (and the hydraulics) running.
        if (Modal::question(parent, Text::resource(2038), caption) != 1)
            return 0;
    }
    // The save question only when there is something to save: asked after every
    // save, the operator learns to answer No.
    ApplicationClass* application = getAppClass();
    const bool changed = !application || application->getViews() != this || application->isChanged();
    const int answer = changed ? Modal::yesNoCancel(parent, Text::resource(2040), caption) : 2;
    if (answer == 0)
        return 0;
    if (answer == 1) {
        // The operator asked for the configuration to be kept: a save that is
        // cancelled or fails keeps the program open rather than lose it.
        auto* save = cvCast<FileSaveViewManager>(viewModelAt(ShellSlots::FileSave));
        if (!save || !save->saveConfiguration())
            return 0;
    }
    // A switch-off the controller refuses is told, and the operator decides whether
    // the program leaves the stand as it is.
    if (system_ && KRMObject::programRunMode == KRMObject::RealController && !system_->controllerHandedOver) {
        int16_t refused = 0;
        HioHydOff(&refused);
        if (refused) {
            // "The controller did not switch the hydraulics off" with its error, then
            // "The stand may still be under pressure. Leave the program anyway?"
            Text text = ControllerRefusal::status(1427, refused).displayText();
            text += Text(u"\n");
            text += Text::resource(1428);
            if (Modal::question(parent, text, caption) != 1)
                return 0;
        }
    }
    closeViews();
    if (ApplicationClass* app = getAppClass())
        app->systemShutdown();
    return 1;
}

void CorvantaViews::setViewFont(const VFont* font)
{
    if (!font || font == viewFont_.get() || (viewFont_ && *font == *viewFont_))
        return;
    fontFaceName_ = font->faceName();
    fontSize_ = font->pointSize() > 0 ? font->pointSize() : VFont().pointSize();
    fontAttributes_ = font->attributes();
    makeViewFont(font->charSet());
    writeFontKey(u"FaceName", fontFaceName_);
    writeFontKey(u"PointSize", Text::number(static_cast<long>(fontSize_)));
    writeFontKey(u"NameSize", Text::number(static_cast<long>(fontSize_)) + Text(u".") + fontFaceName_);
    writeFontKey(u"CharSet", Text::number(static_cast<long>(fontCharSet_)));
}

// ---- Station rows ----

void CorvantaViews::buildStationViews(GenList* channels)
{
    OrderedAppView* main = getMainWindow();
    if (!main)
        return;
    removeStationViews();
    // The rows kept on the screen over File > Open are bound to the file's System and
    // channels in place.
    main->insertControlAt(main->keptOr<HydState>(system_, [&] { return new HydState(system_, main, 350, 10); }), 0,
                          0);
    if (!channels)
        return;
    for (int i = 0; i < channels->getCount(); ++i) {
        auto* channel = cvCast<KRMValidObject>(channels->getItemAt(i));
        main->insertControlAt(
            main->keptOr<StationView>(channel, [&] { return new StationView(channel, main, 350, 45); }), i + 1, 0);
    }
}

void CorvantaViews::removeStationViews()
{
    OrderedAppView* main = getMainWindow();
    if (!main)
        return;
    for (int row = main->getNumRows() - 1; row >= 0; --row)
        delete main->removeControlAt(row, 0);
}

void CorvantaViews::followChannelList(GenList* list)
{
    if (list != channelList_)
        disconnectChannelList();
    channelList_ = list;
    if (!list)
        return;
    list->conListChangeCB(this, &CorvantaViews::channelListChanged);
    list->conSetupChangeCB(this, &CorvantaViews::channelListSetupChanged);
    channelListLocked_ = list->isLocked() != 0;
}

void CorvantaViews::showStationViews(GenList* list)
{
    OrderedAppView* main = getMainWindow();
    if (!main)
        return;
    buildStationViews(list);
    main->relayout();
    main->show();
}

int CorvantaViews::channelListChanged(GenList& list, MStatus*)
{
    if (&list != channelList_)
        followChannelList(&list);
    // A locked list is in the middle of a change: the rows wait until it is
    // unlocked (channelListSetupChanged). The main window stays up meanwhile, so
    // the operator keeps the menus and the exit.
    if (list.isLocked()) {
        channelListLocked_ = true;
        return 1;
    }
    showStationViews(&list);
    return 1;
}

int CorvantaViews::channelListSetupChanged(Parameter& list, MStatus*)
{
    if (&list != channelList_ || list.isDeleting())
        return 1;
    const bool locked = list.isLocked() != 0;
    const bool unlocked = channelListLocked_ && !locked;
    channelListLocked_ = locked;
    if (unlocked)
        showStationViews(channelList_);
    return 1;
}

void CorvantaViews::disconnectChannelList()
{
    if (channelList_) {
        channelList_->disconListChangeCB(this, &CorvantaViews::channelListChanged);
        channelList_->disconSetupChangeCB(this, &CorvantaViews::channelListSetupChanged);
    }
    channelList_ = nullptr;
    channelListLocked_ = false;
}

// ---- Overrun event ----

int CorvantaViews::isOverrunEventEnabled() { return overrunEventEnabled; }

int CorvantaViews::toggleEventConnect()
{
    overrunEventEnabled = overrunEventEnabled ? 0 : 1;
    followOverrunSwitch();
    return 1;
}

void CorvantaViews::followOverrunSwitch()
{
    if (!system_ || !system_->dispatch)
        return;
    if (overrunEventEnabled)
        system_->dispatch->connectOverrunEvent();
    else
        system_->dispatch->disconnectOverrunEvent();
}

// ---- Record ----

void CorvantaViews::putTo(VArchiver& a)
{
    ApplicationViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putString(fontFaceName_.str());
    a.putLong(fontSize_);
    for (int v : fontAttributes_)
        a.putLong(v);
    a.putLong(fontCharSet_);
}

void CorvantaViews::getFrom(VArchiver& a)
{
    ApplicationViewManager::getFrom(a);
    const long version = a.getLong();
    if (!a.ok())
        return;
    if (version < 1 || version > kRecordVersion) {
        refuseRecordVersion(a, classInfo());
        return;
    }
    system_ = a.getReferenceAs<System>();
    // Records of versions 1 and 2 hold one more object, which is not used. Only an
    // object this record brought is released: a reference to one the stream had
    // already (the System, this view root) belongs to its owner.
    VObject* extra = nullptr;
    if (version <= 2) {
        const std::size_t known = a.createdObjects().size();
        VObject* object = a.getObject();
        const auto& created = a.createdObjects();
        if (object && std::find(created.begin() + static_cast<std::ptrdiff_t>(known), created.end(), object) !=
                          created.end())
            extra = object;
    }
    fontFaceName_ = ShellFonts::faceFromRecord(Text(a.getString()));
    const long size = a.getLong();
    if (!ShellFonts::isRecordSize(size))
        a.fail({VArchiver::fileFormatError, u"File format error"});
    fontSize_ = a.ok() ? static_cast<int>(size) : fontSize_;
    for (int& v : fontAttributes_)
        v = static_cast<int>(a.getLong());
    const std::uint8_t charSet = version >= 4 ? static_cast<std::uint8_t>(a.getLong() & 0xFF) : 1;
    if (a.ok()) {
        makeViewFont(charSet);
        // Each window record is taken only at its own place: a layout of windows at
        // other places (records exchanged, one written twice) is not taken, and the
        // windows are the program's own, at their places.
        if (const Text misplaced = misplacedWindows(version); !misplaced.isEmpty() && !system_) {
            a.fail({VArchiver::fileFormatError, Text(u"File format error: ").str() + misplaced.str()});
        } else if (!misplaced.isEmpty()) {
            removeViewManagers();
            createViewManagers();
            selectDefaultToolbar();
            RepairNotice::add(Text(u"Window layout"),
                              misplaced + Text(u"; the file's windows were not taken, the windows are the default ones"));
        } else {
            tellRefusedToolbarEntries();
        }
        if (version == 1)
            appendLateManagers();
        adoptReservedPlaces();
        for (int i = 0; i < getNumViewManagers(); ++i)
            viewModelAt(i)->adoptModel(system_);
        followOverrunSwitch();
        if (getAppClass() && system_) {
            createWindow();
            displayViewManagers();
            finishMainWindow();
        }
    }
    if (extra)
        extra->deleteSelf();
}

int CorvantaViews::isEqual(const VObject* other) const
{
    const auto* o = cvCast<CorvantaViews>(other);
    if (!o || !ApplicationViewManager::isEqual(other) || o->system_ != system_)
        return 0;
    if (!viewFont_ || !o->viewFont_)
        return viewFont_ == o->viewFont_ ? 1 : 0;
    return *viewFont_ == *o->viewFont_ ? 1 : 0;
}

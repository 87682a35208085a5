#include "platform/viewutil/ApplicationViewManager.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/KeptWindows.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowPlacement.h"
#include "platform/winkit/VArchiver.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <optional>

CV_REGISTER(ApplicationViewManager, ViewManager)

namespace {
ApplicationClass* theApplication = nullptr;
constexpr long kRecordVersion = 1;
} // namespace

ApplicationViewManager::ApplicationViewManager() { HelpWindow::installHelpKey(); }

ApplicationViewManager::ApplicationViewManager(ApplicationClass* application)
{
    HelpWindow::installHelpKey();
    if (application)
        setAppClass(application);
}

ApplicationViewManager::~ApplicationViewManager()
{
    closeViews();
    // Managers go before the key codes they registered and before the main window.
    while (!managers_.empty())
        managers_.pop_back();
    destroyWindow();
    keys_.clear();
    if (theApplication && theApplication->getViews() == this)
        theApplication->forgetViews();
}

ApplicationClass* ApplicationViewManager::getAppClass() { return theApplication; }

void ApplicationViewManager::setAppClass(ApplicationClass* application) { theApplication = application; }

void ApplicationViewManager::addViewManager(ViewManager* manager)
{
    if (!manager)
        return;
    manager->setAppViewManager(this);
    if (getViewFont() && !manager->getViewFont())
        manager->storeViewFont(getViewFont());
    managers_.emplace_back(manager);
}

void ApplicationViewManager::replaceViewManager(int index, ViewManager* manager)
{
    if (!manager || index < 0 || index >= getNumViewManagers())
        return;
    manager->setAppViewManager(this);
    if (getViewFont() && !manager->getViewFont())
        manager->storeViewFont(getViewFont());
    managers_[static_cast<size_t>(index)].reset(manager);
}

void ApplicationViewManager::removeViewManagers()
{
    managers_.clear();
    toolbar_.clear();
}

ViewManager* ApplicationViewManager::viewModelAt(int index) const
{
    return index >= 0 && index < getNumViewManagers() ? managers_[static_cast<size_t>(index)].get() : nullptr;
}

int ApplicationViewManager::indexOf(const ViewManager* manager) const
{
    for (int i = 0; i < getNumViewManagers(); ++i)
        if (managers_[static_cast<size_t>(i)].get() == manager)
            return i;
    return -1;
}

void ApplicationViewManager::selectToolbarItem(int index)
{
    if (index >= 0 && !isToolbarItemSelected(index))
        toolbar_.push_back(index);
}

void ApplicationViewManager::deselectToolbarItem(int index)
{
    toolbar_.erase(std::remove(toolbar_.begin(), toolbar_.end(), index), toolbar_.end());
}

bool ApplicationViewManager::isToolbarItemSelected(int index) const
{
    return std::find(toolbar_.begin(), toolbar_.end(), index) != toolbar_.end();
}

OrderedAppView* ApplicationViewManager::getMainWindow() const { return dynamic_cast<OrderedAppView*>(getWindow()); }

void ApplicationViewManager::rebuildToolbar()
{
    OrderedAppView* main = getMainWindow();
    if (!main)
        return;
    CVToolBar* bar = main->addToolBar(1);
    // A button that stands on the bar with the same pictures stays there, for the
    // manager it now serves: the bar is not painted anew for the same buttons.
    bar->keepControls();
    for (int index : toolbar_) {
        ViewManager* m = viewModelAt(index);
        if (!m)
            continue;
        const Text tip = m->getTipText().isEmpty() ? m->getCaption() : m->getTipText();
        auto* button = CvPicButton::takeKept(*bar, m->getBitmapNames());
        if (button)
            button->setTip(tip);
        else
            button = new CvPicButton(m->getBitmapNames(), tip);
        bar->insertControlAt(bar->getNumControls(), button);
        m->connectToButton(button);
    }
    bar->retireKept();
}

void ApplicationViewManager::initWindowParms(ViewManager* manager)
{
    if (!manager || !manager->getWindow())
        return;
    VWindow* w = manager->getWindow();
    // Asked before the window takes its frame, which gives the manager a place.
    const bool placed = manager->hasSavedPlace();
    if (const VFont* f = manager->getViewFont() ? manager->getViewFont() : getViewFont())
        w->setViewFont(f);
    w->setTitle(manager->getCaption());
    w->setFrame(manager->getFrame());
    // A place of this run stays where it was in pixels, whatever the font since.
    if (placed && manager->placeThisRun() && *manager->placeThisRun() != w->framePosition()) {
        w->moveFrameTo(*manager->placeThisRun());
        VWindow::keepOnScreen(w);
    }
    int x = 0, y = 0;
    manager->getKeptScrollPosition(x, y);
    w->setScrollPosition(x, y);
    if (manager == this)
        attachKeyCodes();
    else if (!placed)
        cascade(w);
}

// A window without a place of its own opens whole on the screen beside the main window,
// or below it, clear of the main window and of a window kept clear (the station's
// panel), at the first place no other window of the application stands at: down and
// right of the one standing there, cascaded. Where the screen has no room for that,
// clear at least of the main window's menu bar and toolbar and of the kept window, then
// of the menus with its title bar clear of the kept window, then of the menus alone: a
// cascade that reaches an edge of the screen goes on from the top
// of its own column, never over the menus.
void ApplicationViewManager::cascade(VWindow* window) const
{
    if (!window || !window->isWindow())
        return;
    std::vector<QPoint> taken;
    auto note = [&](const VWindow* other) {
        if (other && other != window && other->isWindow() && other->isVisible())
            taken.push_back(other->framePosition());
    };
    note(getWindow());
    for (const auto& m : managers_)
        note(m->getWindow());
    const int step = std::max(16, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    auto isTaken = [&](const QPoint& p) {
        return std::any_of(taken.begin(), taken.end(), [&](const QPoint& t) {
            return std::abs(t.x() - p.x()) < step / 2 && std::abs(t.y() - p.y()) < step / 2;
        });
    };
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), window->size());
    const QSize frame = window->size().grownBy(WindowPlacement::decorationOf(window));
    QPoint pos = window->framePosition();
    const VWindow* main = getWindow();
    if (main && main != window && main->isWindow() && main->isVisible()) {
        pos = openingPlace(*main, frame, avail, isTaken, step);
    } else {
        for (std::size_t tries = 0; tries <= taken.size() * 2 && isTaken(pos); ++tries) {
            pos += QPoint(step, step);
            // Past an edge of the screen the cascade goes on from the opposite edge.
            if (pos.y() + frame.height() > avail.bottom() + 1)
                pos.setY(avail.top());
            if (pos.x() + frame.width() > avail.right() + 1)
                pos.setX(avail.left());
        }
    }
    if (pos != window->framePosition())
        window->moveFrameTo(pos);
}

QRect ApplicationViewManager::menusOf(const VWindow& main)
{
    const QMargins decoration = WindowPlacement::decorationOf(&main);
    const QRect frame(main.framePosition(), main.size().grownBy(decoration));
    const auto* rows = main.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    return QRect(frame.topLeft(), QSize(frame.width(), decoration.top() + (rows ? rows->y() : 0)));
}

QRect ApplicationViewManager::mainWindowMenus()
{
    const ApplicationClass* application = getAppClass();
    const ApplicationViewManager* views = application ? application->getViews() : nullptr;
    const VWindow* main = views ? views->getWindow() : nullptr;
    return main && main->isVisible() && !main->isMinimized() ? menusOf(*main) : QRect();
}

QPoint ApplicationViewManager::openingPlace(const VWindow& main, const QSize& frame, const QRect& avail,
                                            const std::function<bool(const QPoint&)>& taken, int step)
{
    const QRect mainFrame(main.framePosition(), main.size().grownBy(WindowPlacement::decorationOf(&main)));
    const QRect menus = menusOf(main);
    const QRect kept = WindowPlacement::keptClearFrame();
    const auto onScreen = [&](QPoint p) {
        p.setX(std::max(avail.left(), std::min(p.x(), avail.right() + 1 - frame.width())));
        p.setY(std::max(avail.top(), std::min(p.y(), avail.bottom() + 1 - frame.height())));
        return p;
    };
    std::vector<QPoint> starts{QPoint(mainFrame.right() + 1, mainFrame.top()),
                               QPoint(mainFrame.left(), mainFrame.bottom() + 1)};
    if (!kept.isEmpty()) {
        starts.emplace_back(kept.right() + 1, mainFrame.top());
        starts.emplace_back(mainFrame.left(), kept.bottom() + 1);
    }
    starts.emplace_back(avail.left(), mainFrame.bottom() + 1);
    starts.emplace_back(avail.left(), menus.bottom() + 1);
    // A place too near an edge for the frame: the nearest place on the screen.
    for (std::size_t i = 0, n = starts.size(); i < n; ++i)
        if (onScreen(starts[i]) != starts[i])
            starts.push_back(onScreen(starts[i]));

    // The areas kept uncovered, most first: the main window whole and the kept window;
    // the menus and the kept window; the menus and the kept window's part over the
    // window's title bar (the kept window stands above: a title bar under it, with its
    // close button, is out of reach); the menus alone.
    const int titleBar = WindowPlacement::titleBarHeight(&main);
    struct Level
    {
        std::vector<QRect> areas;
        bool titleBarClear;
    };
    const std::vector<Level> levels{{{mainFrame, kept}, true}, {{menus, kept}, true}, {{menus}, true}, {{menus}, false}};
    const auto clearOf = [&](const QRect& r, const Level& level) {
        return std::none_of(level.areas.begin(), level.areas.end(),
                            [&](const QRect& a) { return !a.isEmpty() && r.intersects(a); }) &&
               (!level.titleBarClear || kept.isEmpty() || !WindowPlacement::titleBarOf(r, titleBar).intersects(kept));
    };
    // The first free place of the cascade from `start`, column after column to the
    // right; none when the screen has none clear of `areas`.
    const auto cascadeFrom = [&](const QPoint& start, const Level& areas, bool free) -> std::optional<QPoint> {
        for (int x0 = start.x(); x0 + frame.width() <= avail.right() + 1; x0 += step) {
            for (QPoint p(x0, start.y()); p.y() + frame.height() <= avail.bottom() + 1 &&
                                          p.x() + frame.width() <= avail.right() + 1;
                 p += QPoint(step, step)) {
                const QRect r(p, frame);
                if (avail.contains(r) && clearOf(r, areas) && (!free || !taken(p)))
                    return p;
            }
        }
        return std::nullopt;
    };
    for (const bool free : {true, false})
        for (const Level& areas : levels)
            for (const QPoint& start : starts)
                if (const std::optional<QPoint> p = cascadeFrom(start, areas, free))
                    return *p;
    return onScreen(starts[1]);
}

void ApplicationViewManager::setViewFont(const VFont* font)
{
    ViewManager::setViewFont(font);
    for (auto& m : managers_)
        m->setViewFont(font);
}

void ApplicationViewManager::displayViewManagers()
{
    for (auto& m : managers_)
        m->restoreDisplay();
}

void ApplicationViewManager::closeViews()
{
    for (auto& m : managers_)
        m->destroyWindow();
}

std::vector<ViewManager*> ApplicationViewManager::closeOpenViews(KeptWindows* keep)
{
    std::vector<ViewManager*> closed;
    for (auto& m : managers_) {
        if (!m->getWindow())
            continue;
        closed.push_back(m.get());
        if (keep && keep->keep(*m))
            continue;
        // A window that refuses to close goes all the same.
        if (!m->closeWindow() || m->getWindow())
            m->destroyWindow();
    }
    if (keep)
        keep->offer(*this);
    return closed;
}

void ApplicationViewManager::hideViews()
{
    for (auto& m : managers_)
        if (VWindow* w = m->getWindow())
            w->hide();
    if (VWindow* w = getWindow())
        w->hide();
}

QAction* ApplicationViewManager::addKeyCode(int keyCode, std::function<void()> handler)
{
    auto action = std::make_unique<QAction>();
    action->setShortcut(keySequenceOfKeyCode(keyCode));
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setData(keyCode);
    QObject::connect(action.get(), &QAction::triggered, action.get(), [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    if (VWindow* w = getWindow())
        w->addAction(action.get());
    keys_.push_back(std::move(action));
    return keys_.back().get();
}

void ApplicationViewManager::removeKeyCode(QAction* action)
{
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [action](const auto& a) { return a.get() == action; }),
                keys_.end());
}

bool ApplicationViewManager::pressKeyCode(int keyCode)
{
    for (auto& a : keys_)
        if (a->data().toInt() == keyCode && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

void ApplicationViewManager::attachKeyCodes()
{
    if (VWindow* w = getWindow())
        for (auto& a : keys_)
            w->addAction(a.get());
}

void ApplicationViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    a.putLong(kRecordVersion);
    a.putLong(getNumViewManagers());
    for (auto& m : managers_)
        a.putObject(m.get(), 1);
    a.putLong(static_cast<long>(toolbar_.size()));
    for (int i : toolbar_)
        a.putLong(i);
}

namespace {
bool readOwnedManager(VArchiver& a, ViewManager*& manager)
{
    // A window slot holds a window this record brings in full, which it alone owns. A
    // reference (to another slot, to the view root, to a model object) or an object of
    // any other kind stands where a window must: a format error at this place, and
    // nothing is taken. An object the slot brought along that is not taken has no
    // other owner and goes at once.
    manager = nullptr;
    const std::size_t mark = a.createdObjects().size();
    VObject* object = a.getObject();
    if (!object)
        return a.ok();
    const auto& made = a.createdObjects();
    auto* typed = cvCast<ViewManager>(object);
    if (made.size() > mark && made[mark] == object && typed && VArchiver::takeCharge(typed)) {
        manager = typed;
        return true;
    }
    if (std::find(made.begin() + static_cast<std::ptrdiff_t>(std::min(mark, made.size())), made.end(), object) !=
        made.end())
        object->deleteSelf();
    a.fail({VArchiver::fileFormatError, u"File format error"});
    return false;
}
} // namespace

void ApplicationViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    const long version = a.getLong();
    if (version != kRecordVersion) {
        refuseRecordVersion(a, ApplicationViewManager::classInfo());
        return;
    }
    const long count = a.getCount();
    for (long i = 0; i < count && a.ok(); ++i) {
        ViewManager* manager = nullptr;
        if (!readOwnedManager(a, manager))
            break;
        addViewManager(manager);
    }
    const long selected = a.getCount();
    toolbar_.clear();
    refusedToolbar_.clear();
    for (long i = 0; i < selected && a.ok(); ++i) {
        const long entry = a.getLong();
        if (!a.ok())
            break;
        // An entry that names no manager of the record is not taken, and is kept to be told.
        if (entry < 0 || entry >= getNumViewManagers())
            refusedToolbar_.push_back(entry);
        else
            selectToolbarItem(static_cast<int>(entry));
    }
}

int ApplicationViewManager::isEqual(const VObject* other) const
{
    if (!ViewManager::isEqual(other))
        return 0;
    if (other == this)
        return 1;
    const auto* o = static_cast<const ApplicationViewManager*>(other);
    if (o->toolbar_ != toolbar_ || o->getNumViewManagers() != getNumViewManagers())
        return 0;
    for (int i = 0; i < getNumViewManagers(); ++i)
        if (!viewModelAt(i)->isEqual(o->viewModelAt(i)))
            return 0;
    return 1;
}

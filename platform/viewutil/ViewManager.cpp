#include "platform/viewutil/ViewManager.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/VFont.h"
#include "platform/winkit/VArchiver.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <string>

CV_REGISTER(ViewManager, Parameter)

namespace {
constexpr long kRecordVersion = 1;
// The record with settings of what the window shows, and the most numbers it holds.
constexpr long kShownRecordVersion = 2;
constexpr long kMaxShownSettings = 4096;
// The default frame of a window whose manager sets none (dialog units).
const VFrame kDefaultFrame(40, 40, 300, 200);
} // namespace

ViewManager::ViewManager() { setFrame(kDefaultFrame); }

ViewManager::ViewManager(ApplicationViewManager* views, VMenuItem* menuItem, VButton* button, int keyCode)
    : views_(views)
{
    setFrame(kDefaultFrame);
    if (menuItem)
        ViewManager::connectToMenuItem(menuItem);
    if (button)
        ViewManager::connectToButton(button);
    if (keyCode)
        ViewManager::connectToKeyAccel(keyCode);
}

ViewManager::~ViewManager()
{
    destroyWindow();
    if (menuItem_)
        menuItem_->setHandler({});
    if (button_ && button_->handlerOwner() == this)
        button_->setHandler({});
    if (keyAction_ && views_)
        views_->removeKeyCode(keyAction_);
}

int ViewManager::viewClosed()
{
    captureWindowState();
    window_ = nullptr;
    return 1;
}

int ViewManager::closeRequest() { return 1; }

void ViewManager::storeViewFont(const VFont* font)
{
    if (font)
        viewFont_ = *font;
    else
        viewFont_.reset();
}

void ViewManager::setViewFont(const VFont* font)
{
    storeViewFont(font);
    if (window_)
        window_->setViewFont(getViewFont());
}

int ViewManager::createWindow() { return 0; }

void ViewManager::destroyWindow()
{
    if (!window_)
        return;
    captureWindowState();
    VWindow* w = window_;
    window_ = nullptr;
    w->setManager(nullptr);
    delete w;
}

int ViewManager::restoreDisplay()
{
    if (state_.open && !window_)
        return showWindow();
    return 1;
}

int ViewManager::showWindow(VWindow*)
{
    bool stood = false;
    if (!window_) {
        // Asked before the window takes its frame, which gives the manager a place.
        const bool placed = hasSavedPlace();
        // The windows on the screen by their window system windows: a top-level widget
        // on the screen has one, and there are far fewer of them than widgets.
        std::vector<QWindow*> shown;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible())
                shown.push_back(w);
        createWindow();
        if (!window_)
            return 0;
        // A window that stood on the screen before the manager took it (kept over
        // File > Open) keeps its place among the windows, and the active window stays
        // active: raised and activated, it and the window it took the focus from would
        // be painted whole again.
        QWindow* handle = window_->isWindow() ? window_->windowHandle() : nullptr;
        stood = handle && std::find(shown.begin(), shown.end(), handle) != shown.end();
        if (!stood && !placed && views_ && window_->isWindow() && views_ != this) {
            views_->placeBuiltWindow(window_);
            placedAt_ = window_->framePosition();
            // The window takes its full size from the layout passes that follow its
            // first showing: at that size it is kept whole on the screen and clear of
            // the window kept clear (the station's panel) too.
            QPointer<VWindow> built = window_;
            QMetaObject::invokeMethod(
                built,
                [this, built] {
                    if (!built || !built->isVisible())
                        return;
                    VWindow::keepOnScreen(built, true);
                    // The manager that placed it may have let go of it (a window kept
                    // over File > Open): it is this manager's no more.
                    if (built->getManager() == this)
                        placedAt_ = built->framePosition();
                },
                Qt::QueuedConnection);
        } else if (!stood) {
            placedAt_.reset();
        }
    }
    if (stood) {
        window_->show();
        return 1;
    }
    bringForward(window_);
    return 1;
}

void ViewManager::bringForward(QWidget* window)
{
    if (!window)
        return;
    // A window the operator minimised comes back as it stood.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

int ViewManager::closeWindow()
{
    if (!window_)
        return 1;
    return window_->close() ? 1 : 0;
}

VWindow* ViewManager::handOverWindow()
{
    VWindow* w = window_;
    if (!w)
        return nullptr;
    w->setManager(nullptr);
    viewClosed();
    window_ = nullptr;
    return w;
}

int ViewManager::isViewValid() { return 1; }

void ViewManager::connectToMenuItem(VMenuItem* item)
{
    if (menuItem_ && menuItem_ != item)
        menuItem_->setHandler({});
    menuItem_ = item;
    if (item) {
        item->setHandler([this] { showWindow(); });
        item->enable(isViewValid());
    }
}

void ViewManager::connectToButton(VButton* button)
{
    if (button_ && button_ != button && button_->handlerOwner() == this)
        button_->setHandler({});
    button_ = button;
    if (button) {
        button->setHandler([this] { showWindow(); }, this);
        button->enable(isViewValid());
    }
}

void ViewManager::connectToKeyAccel(int keyCode)
{
    if (keyAction_ && views_)
        views_->removeKeyCode(keyAction_);
    keyAction_ = nullptr;
    keyCode_ = keyCode;
    if (keyCode && views_)
        keyAction_ = views_->addKeyCode(keyCode, [this] { showWindow(); });
}

void ViewManager::setValidity()
{
    const int valid = isViewValid();
    if (menuItem_)
        menuItem_->enable(valid);
    // A button that now serves another manager (kept over File > Open) is that one's.
    if (button_ && button_->handlerOwner() == this)
        button_->enable(valid);
    if (keyAction_)
        keyAction_->setEnabled(valid != 0);
}

void ViewManager::setWindow(VWindow* window)
{
    if (window_ == window)
        return;
    if (window_)
        window_->setManager(nullptr);
    window_ = window;
    if (window) {
        window->setManager(this);
        window->setAttribute(Qt::WA_DeleteOnClose, true);
    }
}

VMenuItem* ViewManager::getMenuItem() const { return menuItem_; }
VButton* ViewManager::getButton() const { return button_ && button_->handlerOwner() == this ? button_.data() : nullptr; }

void ViewManager::setBitmapNames(const Text& up, const Text& down, const Text& disabled, const Text& disabledDown)
{
    bitmaps_ = {up, down, disabled, disabledDown};
}

void ViewManager::setCaption(const Text& caption)
{
    caption_ = caption;
    if (window_)
        window_->setTitle(caption);
}

void ViewManager::keepScrollPosition(int x, int y)
{
    state_.scrollX = x;
    state_.scrollY = y;
}

void ViewManager::getKeptScrollPosition(int& x, int& y) const
{
    x = state_.scrollX;
    y = state_.scrollY;
}

void ViewManager::captureWindowState()
{
    if (!window_)
        return;
    // The frame's place (title bar included) and the client area's size, as the
    // window is placed again.
    const DialogUnits du = window_->dialogUnits();
    const QPoint p = window_->framePosition();
    const QSize s = window_->size();
    placeTaken_ = true;
    placeThisRun_ = p;
    programsPlace_ = placedAt_ && *placedAt_ == p;
    state_.frame = VFrame(du.fromPixelsX(p.x()), du.fromPixelsY(p.y()), du.fromPixelsX(s.width()),
                          du.fromPixelsY(s.height()));
    window_->getScrollPosition(state_.scrollX, state_.scrollY);
}

ViewManager::WindowState ViewManager::windowState() const
{
    auto* self = const_cast<ViewManager*>(this);
    self->captureWindowState();
    WindowState s = state_;
    s.open = window_ ? 1 : 0;
    return s;
}

void ViewManager::initWindowParms()
{
    if (views_) {
        views_->initWindowParms(this);
        return;
    }
    if (!window_)
        return;
    if (viewFont_)
        window_->setViewFont(getViewFont());
    window_->setTitle(caption_);
    window_->setFrame(state_.frame);
    window_->setScrollPosition(state_.scrollX, state_.scrollY);
}

void ViewManager::putTo(VArchiver& a)
{
    // An image compared for changes to save leaves out where the window stands and
    // whether it is open: moving, opening or closing a window is nothing to keep; nor
    // is what the window shows. A record with settings of what the window shows is of
    // the second version; one without keeps the first, as every reader takes it.
    const std::vector<double> shown = a.isImage() ? std::vector<double>{} : shownSettings();
    a.putLong(shown.empty() ? kRecordVersion : kShownRecordVersion);
    if (a.isImage())
        return;
    const WindowState s = windowState();
    for (int i = 0; i < 4; ++i)
        a.putLong(s.frame.code(i));
    a.putLong(s.frame.units());
    a.putLong(s.open);
    a.putLong(s.scrollX);
    a.putLong(s.scrollY);
    if (shown.empty())
        return;
    a.putLong(static_cast<long>(shown.size()));
    for (double v : shown)
        a.putDouble(v);
}

void ViewManager::refuseRecordVersion(VArchiver& archiver, const VClass& cls)
{
    const VArchiveError e = archiver.refuseVersion(cls);
    MStatus status(1);
    status << Text(e.text.empty() ? VArchiver::invalidVersionText(cls.name()) : e.text);
    MStatus::handleIt(status, nullptr);
}

void ViewManager::readAndDrop(VArchiver& a)
{
    const std::size_t known = a.createdObjects().size();
    VObject* object = a.getObject();
    const auto& created = a.createdObjects();
    if (object && std::find(created.begin() + static_cast<std::ptrdiff_t>(known), created.end(), object) !=
                      created.end())
        object->deleteSelf();
}

void ViewManager::getFrom(VArchiver& a)
{
    const long version = a.getLong();
    if (version != kRecordVersion && version != kShownRecordVersion) {
        // The library's own part of the record: refused under its own class name.
        refuseRecordVersion(a, ViewManager::classInfo());
        return;
    }
    int c[5];
    for (int& v : c)
        v = static_cast<int>(a.getLong());
    WindowState s;
    s.frame = VFrame(c[0], c[1], c[2], c[3], c[4]);
    s.open = static_cast<int>(a.getLong());
    s.scrollX = static_cast<int>(a.getLong());
    s.scrollY = static_cast<int>(a.getLong());
    std::vector<double> shown;
    if (version == kShownRecordVersion) {
        const long count = a.getLong();
        if (count < 0 || count > kMaxShownSettings) {
            a.fail({VArchiver::fileFormatError, u"File format error: a window's settings of " +
                                                       Text::fromUtf8(std::to_string(count)).str() + u" numbers"});
            return;
        }
        for (long i = 0; i < count && a.ok(); ++i)
            shown.push_back(a.getDouble());
    }
    if (a.ok()) {
        state_ = s;
        keptShown_ = std::move(shown);
    }
}

int ViewManager::isEqual(const VObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->iam() != iam())
        return 0;
    const auto* o = static_cast<const ViewManager*>(other);
    return o->helpId_ == helpId_ && o->caption_ == caption_ && o->menuText_ == menuText_ &&
           o->bitmaps_ == bitmaps_ && o->windowState() == windowState();
}

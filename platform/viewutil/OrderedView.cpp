#include "platform/viewutil/OrderedView.h"

#include "platform/viewutil/ApplicationClass.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/KeptWindows.h"
#include "platform/viewutil/VControl.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/viewutil/WindowPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

CV_REGISTER(OrderedView, VWindow)
CV_REGISTER(OrderedAppView, OrderedView)
CV_REGISTER(OrderedRelSizeView, OrderedAppView)

namespace {
constexpr int kMargin = 2;
constexpr int kGap = 2;
// The cell of a control that states no size of its own, in dialog units.
constexpr int kDefaultCellWidth = 60;
constexpr int kDefaultCellHeight = 14;
} // namespace

OrderedView::OrderedView() : OrderedView(nullptr, VFrame()) {}

OrderedView::OrderedView(ViewManager* manager, const VFrame& frame, int, const VFont* font) : VWindow(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    cells_ = new QWidget;
    cells_->resize(0, 0);
    scroll_->setWidget(cells_);
    layout->addWidget(scroll_, 1);
    serve(manager, frame, font);
}

OrderedView::~OrderedView()
{
    // The controls go with the cells; the rows only list them.
    rows_.clear();
}

namespace {
// The event a hidden window whose rows changed posts itself, to be laid out when the
// program next handles its events.
const QEvent::Type kLayoutRowsEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

OrderedView* OrderedView::keptFor(ViewManager* manager, const std::type_info& windowClass)
{
    ApplicationClass* application = ApplicationViewManager::getAppClass();
    if (!manager || !application)
        return nullptr;
    return dynamic_cast<OrderedView*>(application->keptWindows().take(*manager, windowClass));
}

void OrderedView::emptyForReuse(KeptWindows& pool)
{
    // The controls of the rows stay where they stand, on the screen, until the new
    // manager has asked for the ones it shows again; anything else in the cells is
    // hidden and deleted where it stands, none moved to another parent: the window
    // keeps its scroll area and the area its cells.
    retireKept();
    for (const auto& r : rows_)
        kept_.insert(kept_.end(), r.begin(), r.end());
    rows_.clear();
    const QObjectList controls = cells_->children();
    for (QObject* child : controls)
        if (std::find(kept_.begin(), kept_.end(), child) == kept_.end())
            pool.retire(child);
    // The menu bar and the toolbar stay where they stand, emptied, for the new manager
    // to fill: taken out and made anew, they would move the rows down and back up, and
    // the whole window would be painted again. What they held is retired.
    if (menuBar_)
        for (QAction* action : menuBar_->actions())
            staleMenus_.emplace_back(action);
    if (toolBar_)
        toolBar_->keepControls();
    keptBars_ = menuBar_ || toolBar_;
    const QObjectList held = children();
    for (QObject* child : held)
        if (child != scroll_ && child != layout() && child != menuBar_ && child != toolBar_ && child != notice_ &&
            !child->isWindowType())
            pool.retire(child);
    for (QAction* action : actions())
        removeAction(action);
    fittedContents_ = QSize();
    layoutPending_ = false;
}

void OrderedView::reuse(ViewManager* manager, const VFrame& frame, const VFont* font)
{
    // Controls kept from the rows shown before are shown again only in the font they
    // were laid out in.
    if (!kept_.empty() && font && font->toQFont() != QWidget::font())
        retireKept();
    // A shown window's content is built out of sight, as in a window not shown yet,
    // and appears laid out once it is all in; where its rows' controls are kept, the
    // rows stay on the screen and the controls asked for again are bound in place.
    rebuilding_ = isVisible();
    if (rebuilding_) {
        if (kept_.empty())
            cells_->hide();
        if (!layoutPending_) {
            layoutPending_ = true;
            QCoreApplication::postEvent(this, new QEvent(kLayoutRowsEvent));
        }
    }
    // What the manager it served left set on the window is as a new window has it.
    setEnabled(true);
    enableCloseItem(true);
    serve(manager, frame, font);
}

void OrderedView::serve(ViewManager* manager, const VFrame& frame, const VFont* font)
{
    viewFont_.reset();
    if (font) {
        viewFont_ = font->toQFont();
        VWindow::setViewFont(font);
    }
    if (!frame.isEmpty())
        setFrame(frame);
    if (manager)
        manager->setWindow(this);
}

namespace {
// The size a control asks for by itself: its own hint, else the hint of the Qt
// widget it wraps, else the rectangle its children cover; invalid when none says.
QSize askedSize(const VWindow* control)
{
    QSize s = control->sizeHint();
    if (!s.isValid() || s.isEmpty())
        if (const auto* c = dynamic_cast<const VControl*>(control);
            c && c->widget() && c->widget() != control)
            s = c->widget()->sizeHint();
    if (!s.isValid() || s.isEmpty())
        s = control->childrenRect().size();
    return s;
}
} // namespace

QSize OrderedView::controlSize(const VWindow* control) const
{
    // A cell is placed by the grid, so only the frame's width and height count.
    // Each is taken on its own: an absolute length in the control's dialog units;
    // a fraction of the window's own frame size (not of its present size, which
    // is fitted to the cells in turn); no frame or no length: what the control
    // asks for, else a default cell.
    const DialogUnits du = control->dialogUnits();
    const QSize asked = askedSize(control);
    const QSize area = hasFrame() && frame().isAbsolute() ? frame().absoluteSize(dialogUnits()) : QSize();
    const bool framed = control->hasFrame();
    auto length = [&](int code, bool horizontal, int areaLength, int askedLength) {
        if (framed && VFrame::isFraction(code)) {
            const int l = static_cast<int>(std::lround(VFrame::decodeFraction(code) * areaLength));
            if (l > 0)
                return l;
        } else if (framed && code > 0) {
            if (control->frame().units() != VFrame::DialogUnitsKind)
                return code;
            return horizontal ? du.toPixelsX(code) : du.toPixelsY(code);
        }
        if (askedLength > 0)
            return askedLength;
        return horizontal ? du.toPixelsX(kDefaultCellWidth) : du.toPixelsY(kDefaultCellHeight);
    };
    const int w = length(control->frame().width(), true, area.width(), asked.width());
    const int h = length(control->frame().height(), false, area.height(), asked.height());
    return QSize(std::max(w, 1), std::max(h, 1));
}

void OrderedView::insertControlAt(VWindow* control, int row, int column)
{
    if (!control || row < 0)
        return;
    if (row >= getNumRows())
        rows_.resize(static_cast<size_t>(row) + 1);
    auto& r = rows_[static_cast<size_t>(row)];
    const auto at = column < 0 || column > static_cast<int>(r.size()) ? r.end() : r.begin() + column;
    r.insert(at, control);
    // A kept control is in the cells already: given its parent again it would be
    // hidden and shown, and repainted whole.
    if (control->parentWidget() != cells_)
        control->setParent(cells_);
    if (control->isHidden())
        control->show();
    rowsChanged();
}

VWindow* OrderedView::takeKept(const VClass& cls, VObject* model)
{
    const auto at = std::find_if(kept_.begin(), kept_.end(), [&cls](VWindow* c) { return c->iam() == &cls; });
    if (at == kept_.end())
        return nullptr;
    VWindow* control = *at;
    if (!control->rebind(model))
        return nullptr;
    kept_.erase(at);
    return control;
}

VWindow* OrderedView::takeKeptView(const char* className, VObject* model, QWidget* parent)
{
    auto* window = dynamic_cast<OrderedView*>(parent);
    if (!window || window->kept_.empty() || !className)
        return nullptr;
    const auto at = std::find_if(window->kept_.begin(), window->kept_.end(), [className](VWindow* c) {
        return std::strcmp(c->iam()->name(), className) == 0;
    });
    return at == window->kept_.end() ? nullptr : window->takeKept(*(*at)->iam(), model);
}

void OrderedView::retireKept()
{
    if (kept_.empty())
        return;
    std::vector<VWindow*> rest;
    rest.swap(kept_);
    ApplicationClass* application = ApplicationViewManager::getAppClass();
    for (VWindow* control : rest) {
        if (application) {
            application->keptWindows().retire(control);
        } else {
            control->hide();
            control->deleteLater();
        }
    }
}

VWindow* OrderedView::controlAt(int row, int column) const
{
    if (row < 0 || row >= getNumRows())
        return nullptr;
    const auto& r = rows_[static_cast<size_t>(row)];
    return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<size_t>(column)] : nullptr;
}

VWindow* OrderedView::removeControlAt(int row, int column)
{
    VWindow* c = controlAt(row, column);
    if (!c)
        return nullptr;
    auto& r = rows_[static_cast<size_t>(row)];
    r.erase(r.begin() + column);
    if (r.empty())
        rows_.erase(rows_.begin() + row);
    c->hide();
    c->setParent(nullptr);
    rowsChanged();
    return c;
}

int OrderedView::getNumControls(int row) const
{
    return row >= 0 && row < getNumRows() ? static_cast<int>(rows_[static_cast<size_t>(row)].size()) : 0;
}

bool OrderedView::findControl(const VWindow* control, int& row, int& column) const
{
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t c = 0; c < rows_[r].size(); ++c)
            if (rows_[r][c] == control) {
                row = static_cast<int>(r);
                column = static_cast<int>(c);
                return true;
            }
    return false;
}

std::vector<std::vector<QRect>> OrderedView::naturalCells() const
{
    std::vector<std::vector<QRect>> out;
    int y = kMargin;
    for (const auto& r : rows_) {
        std::vector<QRect> cells;
        int x = kMargin;
        int height = 0;
        for (const VWindow* c : r) {
            const QSize s = controlSize(c);
            cells.emplace_back(QPoint(x, y), s);
            x += s.width() + kGap;
            height = std::max(height, s.height());
        }
        out.push_back(std::move(cells));
        y += height + kGap;
    }
    return out;
}

QSize OrderedView::contentsSize() const
{
    int w = 0, h = 0;
    for (const auto& r : naturalCells())
        for (const QRect& c : r) {
            w = std::max(w, c.right() + 1);
            h = std::max(h, c.bottom() + 1);
        }
    return QSize(w + kMargin, h + kMargin);
}

void OrderedView::placeCells()
{
    // The controls kept on the screen stay where they stand and the cells keep their
    // size until the rows are all in: placed before (with no row yet, or with the rows
    // in so far), the cells would shrink and grow back, and every kept control be
    // painted whole. The layout then pending places them once.
    if (rows_.empty() && !kept_.empty()) {
        layoutPending_ = true;
        return;
    }
    if (keepsRowsInPlace()) {
        rowsChanged();
        return;
    }
    if (rebuilding_ && layoutPending_)
        return;
    const auto cells = naturalCells();
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t c = 0; c < rows_[r].size(); ++c)
            rows_[r][c]->setGeometry(cells[r][c]);
    cells_->resize(contentsSize());
}

void OrderedView::rowsChanged()
{
    // Each layout measures every control and fits the window to them all: laying a
    // window out at each of its rows made building it quadratic in its rows.
    if (isVisible() && !rebuilding_) {
        relayout();
        return;
    }
    if (layoutPending_)
        return;
    layoutPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(kLayoutRowsEvent));
}

void OrderedView::endRebuilding()
{
    if (!rebuilding_)
        return;
    rebuilding_ = false;
    // Filled with rows, the window was fitted to them; left without any, it takes the
    // size its frame gave.
    const std::optional<QSize> framed = takeFrameSize();
    if (framed && getNumRows() == 0 && *framed != size()) {
        resize(*framed);
        keepOnScreen(this);
    }
    cells_->show();
}

void OrderedView::finishRebuilding()
{
    // The kept controls not asked for again go before the rows are laid out: they
    // would stand under the new ones.
    if (rebuilding_)
        retireKept();
    // A bar kept for the new manager that it did not fill goes.
    if (keptBars_) {
        keptBars_ = false;
        dropStaleMenus();
        if (menuBar_ && menuBar_->actions().isEmpty()) {
            layout()->setMenuBar(nullptr);
            delete menuBar_;
            menuBar_ = nullptr;
        }
        if (toolBar_)
            toolBar_->retireKept();
        if (toolBar_ && toolBar_->getNumControls() == 0)
            removeToolBar();
    }
    layoutRows();
    endRebuilding();
}

void OrderedView::layoutRows()
{
    if (layoutPending_)
        relayout();
}

bool OrderedView::event(QEvent* event)
{
    if (event->type() == kLayoutRowsEvent) {
        finishRebuilding();
        return true;
    }
    return VWindow::event(event);
}

void OrderedView::setVisible(bool visible)
{
    // Laid out before the window system is asked to show it: the window is mapped at
    // the size that shows its rows, never resized to them once mapped.
    if (visible)
        finishRebuilding();
    VWindow::setVisible(visible);
}

void OrderedView::relayout()
{
    // While kept controls wait to be asked for again, the rows built so far are not
    // laid out: the kept ones stay where they stand until all are in.
    if (keepsRowsInPlace()) {
        rowsChanged();
        return;
    }
    layoutPending_ = false;
    placeCells();
    if (isWindow() && contentsSize() != fittedContents_)
        fitWindow();
}

QSize OrderedView::fittedSize() const
{
    int extra = 0;
    if (menuBar_)
        extra += menuBar_->sizeHint().height();
    if (toolBar_)
        extra += toolBar_->sizeHint().height();
    const QSize c = contentsSize();
    const int width = std::max(c.width(), toolBar_ ? toolBar_->sizeHint().width() : 0);
    if (notice_ && !notice_->isHidden())
        extra += notice_->heightForWidth(std::max(width, 1));
    return QSize(width, c.height() + extra);
}

void OrderedView::fitWindow()
{
    if (!isWindow())
        return;
    // The window is fitted to its rows once they are all in.
    if (keepsRowsInPlace() || (rebuilding_ && layoutPending_)) {
        keepOnScreen(this);
        return;
    }
    if (layoutPending_) {
        layoutPending_ = false;
        placeCells();
    }
    if (getNumRows() > 0 && !fittingFont_)
        takeViewFont();
    fittedContents_ = contentsSize();
    // The smallest size the menu bar and toolbar allow follows the font now, not once
    // the program next handles its events: a window going back to a smaller font
    // shrinks to its rows at once.
    layout()->activate();
    if (getNumRows() > 0) {
        QSize wanted = fittedWindowSize();
        // At most as large as the screen takes, as keepOnScreen makes it: a shown window
        // grown beyond the screen and shrunk back at once is painted whole.
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            wanted = wanted.boundedTo(s->availableGeometry().size().shrunkBy(WindowPlacement::decorationOf(this)));
        if (wanted != size())
            resize(wanted);
    }
    keepOnScreen(this);
}

QSize OrderedView::fittedWindowSize() const
{
    QSize wanted = fittedSize();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return wanted;
    // The room for the window's client area on its screen.
    const QMargins decoration = WindowPlacement::decorationOf(this);
    const QSize room = s->availableGeometry().size().shrunkBy(decoration);
    // Rows taller than the screen scroll up and down, rows wider than it sideways: a
    // scroll bar takes its room beside or below the rows, not theirs. A bar below
    // the rows may in turn make them too tall for the screen.
    const int barWidth = scroll_->verticalScrollBar()->sizeHint().width();
    const int barHeight = scroll_->horizontalScrollBar()->sizeHint().height();
    bool down = wanted.height() > room.height();
    const bool sideways = wanted.width() + (down ? barWidth : 0) > room.width();
    if (sideways) {
        wanted.rheight() += barHeight;
        down = wanted.height() > room.height();
    }
    if (down)
        wanted.rwidth() += barWidth;
    return wanted;
}

void OrderedView::takeViewFont()
{
    if (!viewFont_)
        viewFont_ = font();
    fittingFont_ = true;
    applyFont(*viewFont_);
    fittingFont_ = false;
}

void OrderedView::applyFont(const QFont& f)
{
    if (font() != f || font().resolveMask() != f.resolveMask())
        QWidget::setFont(f);
    // Controls given a font of their own (a container's font) do not follow the
    // window's: they take it here.
    for (const auto& r : rows_)
        for (VWindow* c : r)
            if (c->testAttribute(Qt::WA_SetFont) && c->font() != f)
                c->setFont(f);
    placeCells();
}

void OrderedView::setMaxSize()
{
    // The rows as they would stand laid out one by one, then the window fitted to
    // them.
    layoutRows();
    placeCells();
    fittedContents_ = contentsSize();
    resize(fittedWindowSize());
    keepOnScreen(this);
}

CVToolBar* OrderedView::addToolBar(int on)
{
    if (!on) {
        removeToolBar();
        return nullptr;
    }
    if (!toolBar_) {
        toolBar_ = new CVToolBar(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, toolBar_);
        toolBar_->setFixedHeight(toolBar_->sizeHint().height());
    }
    return toolBar_;
}

void OrderedView::removeToolBar()
{
    delete toolBar_;
    toolBar_ = nullptr;
}

void OrderedView::getScrollPosition(int& x, int& y) const
{
    x = scroll_->horizontalScrollBar()->value();
    y = scroll_->verticalScrollBar()->value();
}

void OrderedView::setScrollPosition(int x, int y)
{
    scroll_->horizontalScrollBar()->setValue(x);
    scroll_->verticalScrollBar()->setValue(y);
}

void OrderedView::setViewFont(const VFont* font)
{
    viewFont_ = font ? font->toQFont() : QFont();
    fittingFont_ = true; // the window is laid out once, below
    VWindow::setViewFont(font);
    applyFont(*viewFont_);
    fittingFont_ = false;
    if (!(rebuilding_ && layoutPending_))
        relayout();
    if (isWindow())
        fitWindow();
}

void OrderedView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && !fittingFont_)
        relayout();
}

void OrderedView::dropStaleMenus()
{
    std::vector<QPointer<QAction>> stale;
    stale.swap(staleMenus_);
    if (!menuBar_)
        return;
    for (const QPointer<QAction>& action : stale)
        if (action)
            menuBar_->removeAction(action);
}

QList<QAction*> OrderedView::currentMenus() const
{
    QList<QAction*> current;
    if (!menuBar_)
        return current;
    for (QAction* action : menuBar_->actions())
        if (std::none_of(staleMenus_.begin(), staleMenus_.end(),
                         [action](const QPointer<QAction>& s) { return s == action; }))
            current.push_back(action);
    return current;
}

void OrderedView::setMenuBarWidget(QMenuBar* bar)
{
    menuBar_ = bar;
    layout()->setMenuBar(bar);
}

OrderedAppView::OrderedAppView() : OrderedAppView(nullptr, VFrame()) {}

OrderedAppView::OrderedAppView(ViewManager* manager, const VFrame& frame, int style, const VFont* font, int)
    : OrderedView(manager, frame, style, font)
{
}

OrderedAppView::~OrderedAppView() = default;

QMenuBar* OrderedAppView::menuBar()
{
    if (!menuBarWidget())
        setMenuBarWidget(new QMenuBar(this));
    return menuBarWidget();
}

namespace {
// A popup of the window's menu bar: it shows the window's font, as the bar does.
void holdPopup(QWidget* window, VPopupMenu* popup)
{
    popup->setParent(window, popup->windowFlags());
    popup->setAttribute(Qt::WA_WindowPropagation);
    popup->setFont(QFont());
}
} // namespace

void OrderedAppView::addPopup(VPopupMenu* popup)
{
    holdPopup(this, popup);
    menuBar()->addMenu(popup);
    dropStaleMenus();
}

void OrderedAppView::setFirstPopup(VPopupMenu* popup)
{
    QMenuBar* bar = menuBar();
    holdPopup(this, popup);
    const QList<QAction*> actions = currentMenus();
    if (actions.isEmpty()) {
        bar->addMenu(popup);
        dropStaleMenus();
        return;
    }
    bar->insertMenu(actions.front(), popup);
    QAction* old = actions.front();
    bar->removeAction(old);
    if (QMenu* m = old->menu())
        m->deleteLater();
}

std::vector<VPopupMenu*> OrderedAppView::popups() const
{
    std::vector<VPopupMenu*> out;
    if (QMenuBar* bar = menuBarWidget())
        for (QAction* a : bar->actions())
            if (auto* p = dynamic_cast<VPopupMenu*>(a->menu()))
                out.push_back(p);
    return out;
}

OrderedRelSizeView::OrderedRelSizeView() : OrderedRelSizeView(nullptr, VFrame()) {}

OrderedRelSizeView::OrderedRelSizeView(ViewManager* manager, const VFrame& frame, int style,
                                       const VFont* font, int toolBarFlag)
    : OrderedAppView(manager, frame, style, font, toolBarFlag)
{
    scrollArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea()->viewport()->installEventFilter(this);
}

OrderedRelSizeView::~OrderedRelSizeView() = default;

void OrderedRelSizeView::fitWindow()
{
    if (isWindow())
        keepOnScreen(this);
}

bool OrderedRelSizeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollArea()->viewport() && event->type() == QEvent::Resize)
        placeCells();
    return OrderedAppView::eventFilter(watched, event);
}

void OrderedRelSizeView::placeCells()
{
    const QSize natural = contentsSize();
    const QSize avail = scrollArea()->viewport()->size();
    const double sx =
        natural.width() > 0 && avail.width() > 0 ? double(avail.width()) / natural.width() : 1.0;
    const double sy =
        natural.height() > 0 && avail.height() > 0 ? double(avail.height()) / natural.height() : 1.0;
    const auto grid = naturalCells();
    for (int r = 0; r < getNumRows(); ++r)
        for (int c = 0; c < getNumControls(r); ++c) {
            const QRect n = grid[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const int x0 = static_cast<int>(std::lround(n.left() * sx));
            const int y0 = static_cast<int>(std::lround(n.top() * sy));
            const int x1 = static_cast<int>(std::lround((n.right() + 1) * sx));
            const int y1 = static_cast<int>(std::lround((n.bottom() + 1) * sy));
            controlAt(r, c)->setGeometry(x0, y0, x1 - x0, y1 - y0);
        }
    cells()->resize(avail.width() > 0 ? avail : natural);
}

void OrderedRelSizeView::resizeEvent(QResizeEvent* event)
{
    OrderedAppView::resizeEvent(event);
    placeCells();
}

void OrderedView::setNotice(const Text& text)
{
    const QString shown = QString::fromStdU16String(text.str());
    if (!notice_) {
        if (shown.isEmpty())
            return;
        notice_ = new QLabel(this);
        notice_->setWordWrap(true);
        notice_->setFrameShape(QFrame::StyledPanel);
        notice_->setMargin(4);
        notice_->setObjectName(QStringLiteral("notice"));
        layout()->addWidget(notice_);
    }
    if (notice_->text() == shown && notice_->isHidden() == shown.isEmpty())
        return;
    notice_->setText(shown);
    notice_->setHidden(shown.isEmpty());
    if (isWindow())
        fitWindow();
}

Text OrderedView::notice() const
{
    return notice_ && !notice_->isHidden() ? Text(notice_->text().toStdU16String()) : Text();
}

#pragma once
// OrderedView: a top-level window of rows of controls. Each row holds controls
// side by side (columns); a row is as high as its highest control, and each
// control keeps the size its frame gives it in the window's dialog units. The
// rows scroll when the window is smaller than they are. OrderedAppView adds a
// menu bar; both can carry a toolbar above the rows.

#include "platform/viewutil/VWindow.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <optional>
#include <typeinfo>
#include <vector>

class CVToolBar;
class QAction;
class QLabel;
class VClass;
class KeptWindows;
class QMenuBar;
class QScrollArea;
class ViewManager;
class VPopupMenu;

class OrderedView : public VWindow
{
    CV_CLASS(OrderedView)
public:
    OrderedView();
    // A window of `manager`, placed by `frame`, in `font` (none: the default font).
    OrderedView(ViewManager* manager, const VFrame& frame, int style = 0, const VFont* font = nullptr);
    ~OrderedView() override;

    // A window of class W (an OrderedView) for `manager`: the window kept for the
    // manager's place over File > Open when there is one of that class (emptied, it
    // takes the manager, frame and font as a new one would, and stays on the screen
    // while its content is built), else a new one.
    template <class W>
    static W* forManager(ViewManager* manager, const VFrame& frame, int style = 0, const VFont* font = nullptr)
    {
        if (OrderedView* kept = keptFor(manager, typeid(W))) {
            kept->reuse(manager, frame, font);
            return static_cast<W*>(kept);
        }
        return new W(manager, frame, style, font);
    }
    // Over File > Open a kept window keeps the controls of its rows on the screen,
    // bound to the replaced configuration, while its new manager builds its rows: a
    // control asked for again is bound to the file's object and stays where it stands,
    // so only what differs is repainted. The controls not asked for again are retired
    // once the rows are in.
    //
    // The first kept control of class T (exactly) that shows `model` once bound to it
    // (VWindow::rebind; `model` is none for a control bound to nothing), taken back into
    // the window to be inserted again; else a new one from `make`.
    template <class T, class Make> T* keptOr(VObject* model, Make&& make)
    {
        if (auto* kept = static_cast<T*>(takeKept(T::classInfo(), model)))
            return kept;
        return make();
    }
    // The first kept control of class `cls` (exactly) bound to `model`, or none (no kept
    // control of that class is left, or the first one cannot show `model`).
    VWindow* takeKept(const VClass& cls, VObject* model);
    // The same for a control asked for by its class name (a model's sub-view, made by
    // name): `parent` is the window the view is asked for.
    static VWindow* takeKeptView(const char* className, VObject* model, QWidget* parent);
    // Controls kept from the rows the window showed before, not asked for again yet.
    int keptCount() const { return static_cast<int>(kept_.size()); }
    // Takes everything the window holds out of it (rows, menus, toolbar, every child
    // object of its manager, its actions) to `pool`, which hides it and deletes it
    // later: the window itself stays as it stands, empty.
    void emptyForReuse(KeptWindows& pool);

    // Puts `control` at (row, column): rows up to `row` are made as needed; within a
    // row the controls from `column` on move one column right. The window owns it.
    // A shown window lays its rows out at once. A hidden one (a window whose rows are
    // being built) is laid out once its rows are in: before it is shown, when the
    // program next handles its events, or at layoutRows(); it then has the geometry
    // it would have had laid out row by row.
    void insertControlAt(VWindow* control, int row, int column);
    VWindow* controlAt(int row, int column) const;
    // Takes the control out of the window and gives it to the caller (none when the
    // cell is empty); a row left empty goes, and the rows below move up. Laid out as
    // after insertControlAt.
    VWindow* removeControlAt(int row, int column);
    int getNumRows() const { return static_cast<int>(rows_.size()); }
    int getNumControls(int row) const;
    // The (row, column) of `control`; false when it is not in the window.
    bool findControl(const VWindow* control, int& row, int& column) const;

    // Fits the window to its rows (and menu bar and toolbar).
    void setMaxSize();
    // Re-places the rows after their controls changed size; when the rows take
    // another room than before, the window is fitted to them again.
    void relayout();
    // Lays the rows out now when controls came or went since the last layout.
    void layoutRows();
    bool isLayoutPending() const { return layoutPending_; }
    // Fits the window to its rows: it takes the size that shows them all (it grows
    // and shrinks with them and with its font), within the available screen, and
    // stays whole on the screen. The rows keep the view font whatever its size: rows
    // wider or taller than the screen scroll, in a window as large as the screen.
    void fitWindow() override;
    // The window size that shows every row without scrolling.
    QSize fittedSize() const;
    // The size the window takes to show its rows: fittedSize(), with the room of the
    // scroll bars beside rows taller and below rows wider than the screen.
    QSize fittedWindowSize() const;

    // A line below the rows that says why the window is locked and what unlocks it;
    // the empty text takes it away. The window is fitted to it.
    void setNotice(const Text& text);
    // The notice shown, empty when none is.
    Text notice() const;

    // The toolbar above the rows: addToolBar(1) makes it.
    CVToolBar* addToolBar(int on = 1);
    CVToolBar* getToolBar() const { return toolBar_; }
    void removeToolBar();

    void getScrollPosition(int& x, int& y) const override;
    void setScrollPosition(int x, int y) override;

    void setViewFont(const VFont* font) override;
    void placeChildren() override {}

    // The size the rows take, without scrolling.
    QSize contentsSize() const;

    // A window appears with its rows laid out.
    void setVisible(bool visible) override;

protected:
    // While a shown window is filled again its size follows its rows.
    bool sizeFollowsContents() const override { return rebuilding_; }
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The cell rectangles at natural size, in order of rows and columns.
    std::vector<std::vector<QRect>> naturalCells() const;
    virtual void placeCells();
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* cells() const { return cells_; }
    void setMenuBarWidget(QMenuBar* bar);
    QMenuBar* menuBarWidget() const { return menuBar_; }
    // Takes the kept menu bar's menus of the manager served before out of it.
    void dropStaleMenus();
    // The menus of the menu bar, those of the manager served before apart.
    QList<QAction*> currentMenus() const;

private:
    // The kept window for `manager` of class `windowClass`, none when there is none.
    static OrderedView* keptFor(ViewManager* manager, const std::type_info& windowClass);
    // An emptied window taken over: it takes the manager, frame and font as the
    // constructor gives them; its rows are laid out once they are in.
    void reuse(ViewManager* manager, const VFrame& frame, const VFont* font);
    // Takes the font and place asked for and becomes the manager's window.
    void serve(ViewManager* manager, const VFrame& frame, const VFont* font);
    QSize controlSize(const VWindow* control) const;
    // Controls came or went: a shown window is laid out now, a hidden one later, once.
    void rowsChanged();
    // The content built anew in a shown window is all in: it appears.
    void endRebuilding();
    // The rows are in: kept controls not asked for again are retired, the rows laid
    // out and the content shown.
    void finishRebuilding();
    // Hides the kept controls and deletes them before the configuration they show is
    // released.
    void retireKept();
    // A shown window being built again while controls it kept are not asked for yet.
    bool keepsRowsInPlace() const { return rebuilding_ && !kept_.empty(); }
    // Gives the rows the view font (the controls holding a font of their own too).
    void takeViewFont();
    // The font of the window and of the controls in its rows that hold a font of their own.
    void applyFont(const QFont& font);

    std::vector<std::vector<VWindow*>> rows_;
    // Controls of the rows shown before File > Open, in row order, still on the screen.
    std::vector<VWindow*> kept_;
    // The menu bar or toolbar was kept, emptied, for the window's new manager.
    bool keptBars_ = false;
    // The menus of the manager the window served before, left in the kept menu bar
    // until the new manager's first one is in (an empty bar would collapse, and the
    // rows move up and back down).
    std::vector<QPointer<QAction>> staleMenus_;
    QScrollArea* scroll_ = nullptr;
    QWidget* cells_ = nullptr;
    CVToolBar* toolBar_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QPointer<QLabel> notice_;
    QSize fittedContents_;
    std::optional<QFont> viewFont_; // the font asked for, which the rows show
    bool fittingFont_ = false;
    bool layoutPending_ = false;
    // A shown window whose content is being built anew: its rows are laid out once
    // they are in (when shown again, or when the program next handles its events).
    bool rebuilding_ = false;
};

class OrderedAppView : public OrderedView
{
    CV_CLASS(OrderedAppView)
public:
    OrderedAppView();
    OrderedAppView(ViewManager* manager, const VFrame& frame, int style = 0, const VFont* font = nullptr,
                   int toolBarFlag = -1);
    ~OrderedAppView() override;

    // The menu bar, made on first use; popups are appended in order.
    QMenuBar* menuBar();
    void addPopup(VPopupMenu* popup);
    // Puts `popup` first, in place of the first popup there (the placeholder menu).
    void setFirstPopup(VPopupMenu* popup);
    std::vector<VPopupMenu*> popups() const;
};

// An OrderedAppView whose rows stretch with the window: every cell keeps its
// share of the width and height instead of scrolling.
class OrderedRelSizeView : public OrderedAppView
{
    CV_CLASS(OrderedRelSizeView)
public:
    OrderedRelSizeView();
    OrderedRelSizeView(ViewManager* manager, const VFrame& frame, int style = 0, const VFont* font = nullptr,
                       int toolBarFlag = -1);
    ~OrderedRelSizeView() override;

    // The cells follow the window, so the window keeps the size it is given (its
    // frame, or the operator's) instead of growing to its cells; it is only kept on
    // the screen.
    void fitWindow() override;

protected:
    void placeCells() override;
    void resizeEvent(QResizeEvent* event) override;
    // The cells follow the viewport's size: a window shown for the first time sizes
    // its viewport only after its own resize.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/*
 * Gives the monitoring windows shared helpers for setting up a manager, filling and emptying
 * toolbars and rows, and reaching other managers by index. The functions hold no state: each works
 * on the manager, bar or window passed in. Buttons are found again by the same four bitmap names
 * they were made with, so a stem is both picture and identity.
 */
#include "monitors/MonitorWindow.h"

#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/ViewManager.h"

namespace MonitorWindow {

std::array<Text, 4> bitmapNames(const char* stem)
{
    const Text s = Text::fromLatin1(stem);
    auto name = [&](long look) { return Text(u"CV_") + s + Text::number(look) + Text(u"_BMP"); };
    return {name(1), name(2), name(3), name(3)};
}

void initialize(ViewManager& manager, const char* bitmapStem, int helpId, int captionId, int menuTextId,
                const VFrame& frame)
{
    manager.setBitmapNames(bitmapNames(bitmapStem));
    manager.setHelpId(helpId);
    manager.setCaption(Text::resource(captionId));
    manager.setMenuText(Text::resource(menuTextId));
    manager.setTipText(Text::resource(captionId));
    manager.setStatusText(Text::resource(captionId));
    // An empty frame, the default argument, leaves whatever frame the manager already has.
    if (!frame.isEmpty())
        manager.setFrame(frame);
}

CvPicButton* addButton(CVToolBar* bar, const char* bitmapStem, const Text& tip, std::function<void()> handler)
{
    if (!bar)
        return nullptr;
    // A window kept over File > Open keeps the buttons of its bar for its new manager.
    auto* button = CvPicButton::takeKept(*bar, bitmapNames(bitmapStem));
    if (button)
        button->setTip(tip);
    else
        button = new CvPicButton(bitmapNames(bitmapStem), tip, VFrame(), bar);
    // Set on kept and new buttons alike, so a kept button stops calling the handler it had under
    // its former manager.
    button->setHandler(std::move(handler));
    bar->insertControlAt(bar->getNumControls(), button);
    return button;
}

void blink(VButton* button)
{
    if (!button)
        return;
    // Whatever its state was before, the button ends enabled.
    button->enable(0);
    button->repaint();
    button->enable(1);
    button->repaint();
    button->enable(1);
}

void removeAllControls(OrderedView* window)
{
    if (!window)
        return;
    // Counting down keeps the positions still to be visited valid while controls are taken out.
    for (int row = window->getNumRows() - 1; row >= 0; --row)
        for (int column = window->getNumControls(row) - 1; column >= 0; --column)
            delete window->removeControlAt(row, column);
}

void removeToolBar(OrderedView* window)
{
    if (!window || !window->getToolBar())
        return;
    CVToolBar* bar = window->getToolBar();
    for (int i = bar->getNumControls() - 1; i >= 0; --i) {
        VWindow* control = bar->removeControlAt(i);
        // The handler is emptied before the delete, so it is already gone while the button is
        // being destroyed.
        if (auto* button = dynamic_cast<VButton*>(control))
            button->setHandler({});
        delete control;
    }
    window->removeToolBar();
    window->setFocus();
}

void clearChildFocus(QWidget* window)
{
    if (window)
        window->setFocus();
}

Text statusTextOf(const ViewManager& caller, int index, int fallbackId)
{
    // The fallback serves two cases: the caller has no application manager, or that manager has
    // nothing at this index.
    if (ApplicationViewManager* views = caller.getAppViewManager())
        if (ViewManager* m = views->viewModelAt(index))
            return m->getStatusText();
    return Text::resource(fallbackId);
}

void showManager(ViewManager& caller, int index)
{
    // Focus leaves the child controls before the other window is shown, and does so even when no
    // manager is found at the index.
    clearChildFocus(caller.getWindow());
    if (ApplicationViewManager* views = caller.getAppViewManager())
        if (ViewManager* m = views->viewModelAt(index))
            m->showWindow(caller.getWindow());
}

} // namespace MonitorWindow

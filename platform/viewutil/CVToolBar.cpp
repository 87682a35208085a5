/*
 * Lays out fixed-size controls in one row and holds them in two lists: those in the bar and those
 * set aside for a new owner. Inserting or removing a control places the row again, while
 * keepControls only moves pointers between the lists. Reuse runs keepControls first, then takeKept
 * and insertControlAt for each control wanted, and retireKept last for the leftovers.
 */
#include "platform/viewutil/CVToolBar.h"

#include <algorithm>

CV_REGISTER(CVToolBar, VWindow)

namespace {
constexpr int kMargin = 2;
constexpr int kButton = 28;
} // namespace

CVToolBar::CVToolBar() : CVToolBar(nullptr) {}

CVToolBar::CVToolBar(QWidget* parent) : VWindow(parent) {}

CVToolBar::~CVToolBar() = default;

void CVToolBar::insertControlAt(int index, VWindow* control)
{
    if (!control)
        return;
    // A control that came from takeKept is still a child of the bar and needs no new parent.
    if (control->parentWidget() != this)
        control->setParent(this);
    control->clearFrame();
    const auto at = index < 0 || index > getNumControls() ? controls_.end() : controls_.begin() + index;
    controls_.insert(at, control);
    control->show();
    placeChildren();
    updateGeometry();
}

VWindow* CVToolBar::removeControlAt(int index)
{
    if (index < 0 || index >= getNumControls())
        return nullptr;
    VWindow* c = controls_[static_cast<size_t>(index)];
    controls_.erase(controls_.begin() + index);
    c->hide();
    c->setParent(nullptr);
    placeChildren();
    updateGeometry();
    return c;
}

VWindow* CVToolBar::controlAt(int index) const
{
    return index >= 0 && index < getNumControls() ? controls_[static_cast<size_t>(index)] : nullptr;
}

void CVToolBar::removeAll()
{
    // removeControlAt gives up ownership, so the control is deleted here.
    while (!controls_.empty())
        delete removeControlAt(getNumControls() - 1);
}

void CVToolBar::keepControls()
{
    kept_.insert(kept_.end(), controls_.begin(), controls_.end());
    controls_.clear();
}

VWindow* CVToolBar::takeKept(const std::function<bool(const VWindow*)>& fits)
{
    const auto at = std::find_if(kept_.begin(), kept_.end(), fits);
    if (at == kept_.end())
        return nullptr;
    VWindow* control = *at;
    kept_.erase(at);
    return control;
}

void CVToolBar::retireKept()
{
    std::vector<VWindow*> rest;
    rest.swap(kept_);
    for (VWindow* control : rest) {
        control->hide();
        control->deleteLater();
    }
    if (!rest.empty()) {
        placeChildren();
        updateGeometry();
    }
}

QSize CVToolBar::sizeHint() const
{
    return QSize(kMargin + getNumControls() * (kButton + kMargin), kButton + 2 * kMargin);
}

void CVToolBar::placeChildren()
{
    const int n = getNumControls();
    if (n == 0)
        return;
    // With layout 2, width 302 and three controls the step is max(30, 300 / 3) = 100, giving x =
    // 2, 102 and 202. The minimum of 30 keeps buttons from overlapping in a narrow bar.
    const int step = layout == 2 ? std::max(kButton + kMargin, (width() - kMargin) / n) : kButton + kMargin;
    for (int i = 0; i < n; ++i)
        controls_[static_cast<size_t>(i)]->setGeometry(kMargin + i * step, kMargin, kButton, kButton);
}

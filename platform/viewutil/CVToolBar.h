#pragma once
// CVToolBar: a row of controls (picture buttons) along the top of a window.
// Its layout field chooses the arrangement: 0 packs the controls from the left,
// 2 spreads them over the whole width.

#include "platform/viewutil/VWindow.h"

#include <functional>
#include <vector>

class CVToolBar : public VWindow
{
    CV_CLASS(CVToolBar)
public:
    CVToolBar();
    explicit CVToolBar(QWidget* parent);
    ~CVToolBar() override;

    int getNumControls() const { return static_cast<int>(controls_.size()); }
    // Inserts `control` at `index` (at the end when past it); the bar owns it.
    void insertControlAt(int index, VWindow* control);
    // Takes the control at `index` out of the bar and gives it to the caller; none
    // when there is none.
    VWindow* removeControlAt(int index);
    VWindow* controlAt(int index) const;
    void removeAll();

    // A bar kept on the screen for a new owner (a window kept over File > Open): its
    // controls stay where they stand until the new owner asks for them again
    // (takeKept: the first that `fits`, out of the bar until inserted again); the rest
    // go with retireKept.
    void keepControls();
    VWindow* takeKept(const std::function<bool(const VWindow*)>& fits);
    void retireKept();

    int layout = 0;

    QSize sizeHint() const override;
    void placeChildren() override;

private:
    std::vector<VWindow*> controls_;
    std::vector<VWindow*> kept_;
};

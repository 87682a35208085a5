#pragma once
// CvPicButton: a toolbar picture button with four bitmap names (normal, pressed,
// disabled, disabled and pressed) and a tip text. The pictures come from the
// program's picture book (PictureBook.h).

#include "platform/viewutil/VButton.h"

#include <array>

class CVToolBar;

class CvPicButton : public VButton
{
    CV_CLASS(CvPicButton)
public:
    CvPicButton();
    CvPicButton(const std::array<Text, 4>& bitmapNames, const Text& tip, const VFrame& frame = VFrame(),
                QWidget* parent = nullptr);
    ~CvPicButton() override;

    void setBitmaps(const std::array<Text, 4>& bitmapNames);
    // The picture button with these pictures among the controls `bar` keeps for a new
    // owner, taken out of them; none when there is none.
    static CvPicButton* takeKept(CVToolBar& bar, const std::array<Text, 4>& bitmapNames);
    const std::array<Text, 4>& getBitmapNames() const { return names_; }
    void setTip(const Text& tip);
    Text getTip() const;

private:
    std::array<Text, 4> names_;
};

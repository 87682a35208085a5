#pragma once
// CtrlContainer: an untitled sub-view holding controls placed by fractions of
// its frame; CtrlGroupBox: the same with a titled frame, whose controls are placed
// by fractions of the area inside the frame and below the title, so that none
// stands on the title or a frame line. The title comes from a string-table entry,
// a text, a TextParm (following its changes) or a choice (following the name of
// its selection). Bases of every sub-view.

#include "platform/viewutil/ParmBinding.h"
#include "platform/viewutil/VWindow.h"

class OneOfList;
class QGroupBox;
class TextParm;

class CtrlContainer : public VWindow
{
    CV_CLASS(CtrlContainer)
public:
    CtrlContainer();
    CtrlContainer(const VFrame& frame, QWidget* parent, int style = 0);
    ~CtrlContainer() override;

    // Passes `font` to the container and every control in it.
    virtual void setContainerFont(const VFont* font);
    // The container got the keyboard focus: it hands it to its first control that takes it.
    virtual void givenFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class CtrlGroupBox : public CtrlContainer
{
    CV_CLASS(CtrlGroupBox)
public:
    CtrlGroupBox();
    CtrlGroupBox(int titleId, const VFrame& frame, QWidget* parent);
    CtrlGroupBox(const Text& title, const VFrame& frame, QWidget* parent);
    CtrlGroupBox(TextParm* title, const VFrame& frame, QWidget* parent);
    CtrlGroupBox(OneOfList* title, const VFrame& frame, QWidget* parent);
    ~CtrlGroupBox() override;

    void setGroupTitle(const Text& title);
    Text groupTitle() const;
    // Follows a text or choice for the title (none: the title stays as it is).
    void setupTitle(TextParm* title);
    void setupTitle(OneOfList* title);

    void placeChildren() override;
    QSize childAreaSize() const override;
    QPoint childAreaOrigin() const override;

private:
    void makeBox();
    void titleChanged();

    QGroupBox* box_ = nullptr;
    ParmBinding title_;
};

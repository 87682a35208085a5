#pragma once
// InitWindow: the start-up progress window. A small borderless box with the
// product title, an icon and one line of progress text, shown while a
// configuration is built or read and the GUI thread is busy (firmware download,
// controller definition, creation of every object).
//
// The box lives on the GUI thread, as every window does: show() opens it (or, when
// it is open, only changes its text) and paints it at once, so each step's text is
// on the screen before the step's long work starts; close() closes it and returns
// when it is gone. One showing however often show() is called; close() returns at
// once when the box failed to open or has closed itself (showFor). The program has
// one box, kept hidden between showings: the InitWindow that shows last has it.

#include "core/objects/KRMObject.h"
#include "platform/parameters/Text.h"

#include <memory>

class QWidget;
class QLabel;
class QTimer;

class InitWindow : public KRMObject
{
    CV_CLASS(InitWindow)
public:
    // The dialog's size in dialog units and its self-closing timer's id.
    static constexpr int kWidthDu = 275;
    static constexpr int kHeightDu = 62;

    InitWindow();
    ~InitWindow() override;

    // title := string stringId; the icon's resource number.
    void setTitle(int stringId, int iconId);
    // Shows the box with string stringId, or changes the text of the box shown.
    void show(int stringId);
    // show, then the box closes itself after ms milliseconds.
    void showFor(int stringId, int ms);
    // Closes the box; at once when there is none.
    void close();

    int isShown() const { return window_ ? 1 : 0; }
    const Text& getMessage() const { return message_; }
    const Text& getTitle() const { return title_; }
    int getIconId() const { return iconId_; }
    // The text the box shows now (empty without a box).
    Text shownMessage() const;
    QWidget* getWidget() const { return window_; }
    // How many boxes this object has opened (one per showing).
    int openCount() const { return openCount_; }

private:
    void clearFields();
    void paintNow();
    void destroyWindow();
    // This object's showing is the one on the screen (the program's box is not gone).
    bool showsBox() const;

    Text message_;
    QWidget* window_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    int iconId_ = 0;
    Text title_;
    long timerArmed_ = 0;
    std::unique_ptr<QTimer> timer_;
    int openCount_ = 0;
};

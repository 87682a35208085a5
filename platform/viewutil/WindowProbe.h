#pragma once
// WindowProbe: finds and works the controls of a window as an operator would,
// for tests and for the screenshot tool: by class, by label (a control's own
// label, or the label left of it on the same line), or by the parameter it is
// bound to; types into entries (lines and multi-line), picks choices, clicks
// buttons and check boxes, and saves a picture of the window.

#include "platform/parameters/Text.h"

#include <QString>

#include <string>
#include <vector>

#include <QSize>
#include <Qt>

class Parameter;
class QWidget;
class VClass;
class VControl;
class VWindow;

class WindowProbe
{
public:
    explicit WindowProbe(QWidget* window) : window_(window) {}

    // Every window of the class `cls` (or derived) inside the window, in creation order.
    std::vector<VWindow*> byClass(const VClass& cls) const;
    template <class T> std::vector<T*> all() const
    {
        std::vector<T*> out;
        for (VWindow* w : byClass(T::classInfo()))
            out.push_back(static_cast<T*>(w));
        return out;
    }
    // The first control bound to `parameter`, none when there is none.
    VControl* byParameter(const Parameter* parameter) const;
    // The control labelled `label`: a button, check box or group with that text, or
    // the nearest control right of a label with that text on the same line.
    VWindow* byLabel(const Text& label) const;
    // What the operator reads a control by: the nearest label left of it on its line,
    // else the title of the group it stands in; empty when neither.
    Text labelOf(VWindow* control) const;

    // Operator actions; false when the control cannot take them.
    bool type(VWindow* control, const Text& text) const;
    bool pick(VWindow* control, const Text& itemName) const;
    bool click(VWindow* control) const;
    // Makes the window the active one, as the operator's click on it does; true
    // when it is.
    bool activate() const;
    // A key pressed and released, as the keyboard gives it: to the widget with the
    // keyboard focus, or to `at` when given.
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* at = nullptr) const;
    // The mouse wheel turned `notches` steps (negative: towards the operator) with
    // the pointer over the middle of `control`.
    void turnWheel(QWidget* control, int notches) const;
    // The widget with the keyboard focus now, none when it is not in this window.
    QWidget* focused() const;

    // Waits until the window system has done what was asked of the window: under a
    // real window manager a window is mapped and resized by the manager, whose answers
    // come back one after the other, each first giving the window the size of an
    // earlier request. Returns at once on the offscreen platform, whose windows take
    // their size at once.
    void settle() const;

    // Saves the window as a PNG, once settled; false when it could not be written.
    bool savePng(const QString& path) const;

    // What an operator would see wrong with the window as it stands, one line
    // each (none: it looks right): a visible control without size, outside its
    // window or parent, overlapping a visible sibling, too narrow for its text
    // (font metrics against its width) or too low for it (its text cut at the top
    // or bottom), or crossing the title or frame of the group it stands in; the
    // window larger than `screen` (none: the screen it stands on, whose size the
    // windows fit themselves to) or not wholly on its screen. Controls in a window's
    // scrolled contents are judged in the contents, which must scroll into view
    // wherever they are larger than the window shows. The window is settled first.
    std::vector<std::string> geometryProblems(const QSize& screen = QSize()) const;

private:
    QWidget* window_;
};

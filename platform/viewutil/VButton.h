#pragma once
// VButton: a push button window. Its handler runs when it is pressed; a button
// that opens a window is enabled or disabled by that window's manager.

#include "platform/viewutil/VWindow.h"

#include <QAbstractButton>

#include <functional>

class VButton : public VWindow
{
    CV_CLASS(VButton)
public:
    VButton();
    VButton(const Text& label, const VFrame& frame, QWidget* parent);
    ~VButton() override;

    void setHandler(std::function<void()> handler) { setHandler(std::move(handler), nullptr); }
    // The handler and whose it is: a button kept on the screen for another owner (a
    // window kept over File > Open) is not cleared by the one it served before.
    void setHandler(std::function<void()> handler, const void* owner)
    {
        handler_ = std::move(handler);
        handlerOwner_ = owner;
    }
    const void* handlerOwner() const { return handlerOwner_; }
    void setLabel(const Text& label);
    Text label() const;
    // Presses the button as the operator would.
    void press();
    QAbstractButton* button() const { return button_; }
    void setDefault(bool on);

    void placeChildren() override;

protected:
    // For buttons that bring their own Qt button (picture buttons).
    VButton(QAbstractButton* button, const VFrame& frame, QWidget* parent);
    void runHandler();

private:
    void attach();

    QAbstractButton* button_ = nullptr;
    std::function<void()> handler_;
    const void* handlerOwner_ = nullptr;
};

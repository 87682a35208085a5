#pragma once
// TextView: a scrolling text window that shows what its TextViewManager writes
// on a KRMPort; it prints the same lines through the same paint routine.

#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/OrderedView.h"

class QScrollArea;
class TextViewManager;
class VPrinter;

class TextView : public OrderedAppView
{
    CV_CLASS(TextView)
public:
    TextView();
    TextView(TextViewManager* manager, const VFrame& frame, int style = 0, const VFont* font = nullptr);
    ~TextView() override;

    // Asks the manager for the text anew and shows it.
    void resetView();
    // Prints the text on the printer; false when it could not be printed.
    bool paintToPrinter(VPrinter& printer);
    const KRMPort& port() const { return port_; }

private:
    TextViewManager* textManager_ = nullptr;
    KRMPort port_;
    QWidget* canvas_ = nullptr;
};

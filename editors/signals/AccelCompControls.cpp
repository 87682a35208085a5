/*
 * Builds the gain and polarity controls inside a group box and ties them to one settings object,
 * or to none. The header's build() makes the controls first and then installs the button handler,
 * which goes through the view back to showPolarity. rebind and setHandler use the controls
 * unchecked, so build() must have run before them.
 */
#include "editors/signals/AccelCompControls.h"

#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/AccelCompSettings.h"

void AccelCompControls::buildControls(CtrlGroupBox* view, AccelCompSettings* accel)
{
    Number* gain = accel ? &accel->accelGain : nullptr;
    gainLabel = new StrTextBox(3456, VFrame::fractions(0.01, 0.358974, 0.25, 0.282051), view);
    gainLine = new VfyEditLineView(gain, VFrame::fractions(0.27, 0.358974, 0.20, 0.307692), view);
    gainBar = new NumberScrollBar(gain, VFrame::fractions(0.01, 0.692308, 0.47, 0.205128), view);
    // The button reuses the list's title text, 3457, with the arrows added.
    Text label = Text::resource(3457);
    label += Text(u" >>");
    polarityButton = new VButton(label, VFrame::fractions(0.50, 0.538462, 0.20, 0.358974), view);
    polarityList = new ExclusiveListGrp(accel ? &accel->accelPolarityChoice : nullptr, 3457,
                                        VFrame::fractions(0.72, 0.128205, 0.26, 0.820513), view);
    polarityList->createListButtons(0.10, 0.0, 0.85, 1.0, 0);
    polarityList->hide();
}

void AccelCompControls::setHandler(std::function<void()> handler)
{
    polarityButton->setHandler(std::move(handler));
}

void AccelCompControls::rebind(AccelCompSettings* accel)
{
    Number* gain = accel ? &accel->accelGain : nullptr;
    gainLine->setupNumber(gain);
    gainBar->setupNumber(gain);
    // With no settings the controls stay in place and are bound to null.
    polarityList->setup(accel ? &accel->accelPolarityChoice : nullptr);
    if (!polarityList->isHidden())
        polarityList->hide();
}

int AccelCompControls::showPolarity()
{
    // The list is null until build() has run.
    if (polarityList)
        polarityList->show();
    return 1;
}

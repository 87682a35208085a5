#pragma once
// What the station's panel beside the program needs to know of the program: the unit
// in which the operator reads a channel's feedback, and the main window it stands
// beside. Read from the configuration on screen each time it is asked.

#include <functional>
#include <string>

class QWidget;

class StationSide
{
public:
    // The display unit of the feedback signal of control channel n's present mode
    // ("mm", "kN"); empty without a configuration, such a channel, mode or feedback.
    static std::string feedbackUnit(int channel);
    // The program's main window; none before it exists.
    static const QWidget* mainWindow();

    // The program showed the operator the station's faults (the Fault Status Window):
    // `shown` runs then, so that the station's panel, where faults are reset, comes
    // back when it was minimised. None: nothing runs.
    static void setFaultsShown(std::function<void()> shown);
    static void faultsShown();
};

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
    // ("mm", "in", "kN"), with the conversion from the storage unit of its dimension
    // that the stand works in; no symbol without a configuration, such a channel, mode
    // or feedback.
    struct Unit
    {
        std::string symbol;
        // shown = storage * scale + offset
        double scale = 1.0;
        double offset = 0.0;
    };
    static Unit feedbackUnit(int channel);
    // The program's main window; none before it exists.
    static const QWidget* mainWindow();

    // The program showed the operator the station's faults (the Fault Status Window):
    // `shown` runs then, so that the station's panel, where faults are reset, comes
    // back when it was minimised. None: nothing runs.
    static void setFaultsShown(std::function<void()> shown);
    static void faultsShown();
};

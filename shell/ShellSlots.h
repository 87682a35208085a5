#pragma once
// The fixed places of the program's windows in the view root: each window
// manager has one index, in the order the view root creates them. Menus, the
// default toolbar and the exit question find managers by these indices.

#include <array>

class CorvantaViews;
class System;
class VFont;
class ViewManager;

namespace ShellSlots {

enum Index : int {
    FileOpen = 0,
    FileSave = 1,
    FontSelect = 2,
    ConfigPreview = 3,
    SignalEdit = 4,
    OutputSignalEdit = 5,
    CtrlChanEdit = 6,
    CalcConstEdit = 7,
    ActionEdit = 8,
    RSKPEdit = 9,
    MeterEdit = 10,
    ScopeEdit = 11,
    ToolBarEdit = 12,
    SignalAdjust = 13,
    CtrlChanAdjust = 14,
    ErrDetAdjust = 15,
    AdjustUnderPeak = 16,
    ValveAdjust = 17,
    SignalDisplay = 18,
    DetectorDisplay = 19,
    MeterDisplay = 20,
    ScopeDisplay = 21,
    UpdateRate = 22,
    Fault = 23,
    Debug = 24,
    LPStiff = 25,
    CtrlModeEdit = 26,
    CompensatorAdjust = 27,
    Count = 28
};

// One row of the table of window managers.
struct Slot
{
    int index;
    const char* className;
    int captionId;   // window title
    int menuTextId;  // label of the menu item (the caption for the key-code windows)
    int helpId;
    const char* bitmapStem;
    bool defaultToolbar;
    int x, y, width, height; // window frame; all 0: the library's default
};

const std::array<Slot, Count>& table();
const Slot& slot(int index);

// The common initialisation step of a window manager from its row: the four
// picture names (stem 1, 2, 3 and 3 again), the help number, the caption, the
// window frame when the row has one, the menu text and the two further texts
// (both the caption's text). Fields of the manager's own stay as they are.
void initialize(ViewManager& manager, int index);

// The makers of window managers that parts of the program add later: a place
// with a maker gets its manager from it, in a new configuration and in place of a
// reserved record read from a file; a place without one stays reserved.
using Maker = ViewManager* (*)(System* system, CorvantaViews* views, const VFont* viewFont);
// Whether a manager read from a file is whole: one whose record was refused (a
// version it does not read) lacks its System and gives way to a new manager from
// the maker, keeping its window state, like a reserved place.
using WholeCheck = bool (*)(const ViewManager* manager);
void setMaker(int index, Maker maker, WholeCheck whole = nullptr);
Maker maker(int index);
WholeCheck wholeCheck(int index);
// The makers of the windows the program brings itself (the tuning and compensator
// adjust windows); what `maker` gives for a place without a maker set.
Maker builtInMaker(int index);
// After a file was read: a manager whose record could not be read gets the System
// (and with it its lists and callbacks); the others are left as they are.
void completeAfterReading(ViewManager* manager, System* system);

// Key codes of the main window (low byte the key, 0x2000 the modifier).
inline constexpr int kUpdateRateKey = 8277;
inline constexpr int kFaultKey = 8262;
inline constexpr int kDebugKey = 8260;
inline constexpr int kOverrunKey = 8315;

} // namespace ShellSlots

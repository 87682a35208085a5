/*
 * Holds the constant table of window places, sets up a manager from its row, and finds the
 * function that makes the manager for a place. Two arrays run parallel to the table, one of makers
 * and one of checks; both start out null and are filled through setMaker. Lookups go by position,
 * so a row's place in the table, its index field and its value in the Index enum must agree.
 */
#include "shell/ShellSlots.h"

#include "platform/viewutil/ViewManager.h"
#include "platform/viewutil/WindowValues.h"

namespace ShellSlots {

const std::array<Slot, Count>& table()
{
    // A row added or moved here needs the same change in the enum. Too many rows for Count do not
    // compile, but too few do: the places left at the end would be zero-filled, with null names.
    static const std::array<Slot, Count> rows{{
        {0, "FileOpenViewManager", 2041, 2501, 202, "OPEN", true, 0, 0, 0, 0},
        {1, "FileSaveViewManager", 2036, 2502, 203, "SAVEAS", true, 0, 0, 0, 0},
        {2, "FontSelectViewManager", 2105, 2503, 204, "FONT", false, 0, 0, 0, 0},
        {3, "CVConfigPreview", 2001, 2504, 205, "PREVIEW", false, 100, 100, 400, 350},
        {4, "SignalEdit", 3400, 2507, 301, "IN", false, 0, 0, 0, 0},
        {5, "OutputSignalEdit", 4400, 2508, 308, "OUT", false, 0, 0, 0, 0},
        {6, "CtrlChanEdit", 7401, 2509, 314, "CTRL", false, 0, 0, 0, 0},
        {7, "CalcConstEdit", 3410, 2510, 318, "CONST", false, 0, 0, 0, 0},
        {8, "ActionEdit", 6430, 2511, 319, "ACTION", false, 0, 0, 0, 0},
        {9, "RSKPEdit", 5460, 2512, 322, "RSKP", false, 0, 0, 0, 0},
        {10, "MeterEdit", 5430, 2513, 323, "METER", true, 0, 0, 0, 0},
        {11, "ScopeEdit", 10400, 2514, 325, "SCOPE", true, 0, 0, 0, 0},
        {12, "ToolBarEdit", 2100, 2515, 324, "TOOLS", false, 0, 0, 0, 0},
        {13, "SignalAdjust", 3430, 2517, 401, "INA", false, 0, 0, 0, 0},
        {14, "CtrlChanAdjust", 7431, 2518, 409, "TUNING", false, 0, 0, 0, 0},
        {15, "ErrDetAdjust", 6401, 2519, 413, "ERROR", false, 0, 0, 0, 0},
        {16, "AdjustUnderPeak", 6420, 2520, 414, "UNDERPK", false, 0, 0, 0, 0},
        {17, "ValveAdjust", 8401, 2521, 415, "DRIVE", false, 0, 0, 0, 0},
        {18, "SignalDisplay", 5401, 2523, 501, "IND", true, 100, 100, 450, 206},
        {19, "DetectorDisplay", 5411, 2524, 502, "ACTIOND", true, 100, 100, 615, 212},
        {20, "MeterDisplay", 5425, 2525, 503, "METERD", true, 100, 100, 100, 100},
        {21, "ScopeDisplay", 10420, 2526, 504, "SCOPED", true, 100, 100, 400, 300},
        {22, "UpdateRateViewManager", 2052, 2052, 110, "UPDATE", false, 100, 100, 100, 100},
        {23, "FaultModel", 2050, 2050, 101, "FAULT", true, 100, 100, 100, 100},
        {24, "DebugViewManager", 2080, 2080, 111, "DEBUG", false, 100, 100, 100, 100},
        {25, "LPStiffViewManager", 2150, 2527, 327, "LPSTIFF", false, 100, 100, 100, 100},
        {26, "CtrlModeEdit", 7414, 2528, 326, "MODE", false, 0, 0, 0, 0},
        {27, "CompensatorAdjust", 8430, 2529, 418, "COMP", false, 0, 0, 0, 0},
    }};
    return rows;
}

const Slot& slot(int index)
{
    // An index out of range gives row 0, so slot(-1) and slot(28) both look like the file open
    // window. A caller that must tell them apart checks the index first.
    const auto& rows = table();
    return rows[static_cast<std::size_t>(index >= 0 && index < Count ? index : 0)];
}

void initialize(ViewManager& manager, int index)
{
    const Slot& row = slot(index);
    // The help number goes before the caption here, while the row holds it after both text
    // numbers.
    WindowValues::set(manager, row.bitmapStem, row.helpId, row.captionId, row.menuTextId);
    // Row 3 sets a frame of 400 by 350 at 100, 100; row 4, all zeros, leaves the manager's frame
    // alone. The position by itself does not count.
    if (row.width || row.height)
        manager.setFrame(VFrame(row.x, row.y, row.width, row.height));
}

namespace {
std::array<Maker, Count>& makers()
{
    // Made on the first call, so a setMaker that runs during static initialisation, as for the
    // signal windows, finds the array ready whichever file is initialised first.
    static std::array<Maker, Count> m{};
    return m;
}
std::array<WholeCheck, Count>& checks()
{
    static std::array<WholeCheck, Count> c{};
    return c;
}
} // namespace

void setMaker(int index, Maker maker, WholeCheck whole)
{
    // Both entries are written together: a second call for the same place replaces the maker and,
    // when it gives no check, clears the earlier one.
    if (index >= 0 && index < Count) {
        makers()[static_cast<std::size_t>(index)] = maker;
        checks()[static_cast<std::size_t>(index)] = whole;
    }
}

Maker maker(int index)
{
    if (index < 0 || index >= Count)
        return nullptr;
    Maker set = makers()[static_cast<std::size_t>(index)];
    // A maker that was set wins over the built-in one; setting null brings the built-in one back.
    return set ? set : builtInMaker(index);
}

WholeCheck wholeCheck(int index)
{
    return index >= 0 && index < Count ? checks()[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace ShellSlots

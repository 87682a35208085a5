#pragma once
// The simulated controller's link and box: opening and closing the link (Mci), the
// reset of the box with its firmware and configuration files, the controller
// definition's counts and calculation constants (Cd), and the data the library keeps
// on the computer: the calibration file (Cal) and the load-path stiffness data sets
// (Lpk). A reset box has its hydraulics off and its handles gone; what else it loses
// (buffers, data reductions, the manifolds) the controller's reset hook clears.

#include "platform/controller/ControllerStore.h"

#include <filesystem>
#include <functional>
#include <string_view>

class SimulatedLink
{
public:
    SimulatedLink(ControllerStore& store, std::function<std::filesystem::path()> dataFolder,
                  std::function<void()> boxReset)
        : store_(store), dataFolder_(std::move(dataFolder)), boxReset_(std::move(boxReset))
    {
    }

    void define();
    void clear();
    void setBoxResponding(bool responding) { boxResponding_ = responding; }
    void setOtherInstanceRunning(bool running) { otherInstance_ = running; }

    // The header line that begins each file the box is reset with, as the box checks
    // it: the box configuration file, and the firmware, reset and skip images. A file
    // without its header (or a missing one, or not a regular file) is not taken:
    // the reset fails with KRM_FILE_NOT_FOUND.
    static constexpr std::string_view kConfigurationHeader = "#CVBOX configuration";
    static constexpr std::string_view kImageHeader = "#CVBOX image";

private:
    std::filesystem::path resolveFile(std::u16string_view name) const;
    // Whether the named file is a regular file that begins with the header line.
    bool isBoxFile(std::u16string_view name, std::string_view header) const;

    ControllerStore& store_;
    std::function<std::filesystem::path()> dataFolder_;
    std::function<void()> boxReset_;
    bool mciOpen_ = false;
    bool boxResponding_ = true;
    bool otherInstance_ = false;
};

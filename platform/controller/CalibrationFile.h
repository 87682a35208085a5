#pragma once
// The station's A/D and D/A calibration, as the file calibration.ini of the data folder
// holds it:
//   [Calibration]  OptionalDA = 0 or 1 (the optional D/A channels were calibrated)
//   [AD], [DA]     ChannelN = code | a | b
// Every value is checked: a channel number, code or factor out of reason (a code below
// 0, a value a or b not above 0), a section of another name or a file holding no
// channel refuses the whole file with a text naming the file, the line and the key, so
// that no channel is calibrated from a damaged file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CalibrationFile
{
    struct Entry
    {
        std::string section; // "AD" or "DA"
        int32_t channel = 0;
        int32_t code = 0;
        float a = 0.0f;
        float b = 0.0f;
    };
    int32_t optionalDA = 0;
    std::vector<Entry> entries;

    // The largest channel number and the largest factor a line may give.
    static constexpr int32_t kMaxChannel = 64;
    static constexpr float kMaxFactor = 1.0e6f;

    // The file's calibration, or none with `refuse` told why.
    static std::optional<CalibrationFile> parse(std::string_view text, const std::string& fileName,
                                                const std::function<void(const std::string&)>& refuse);
};

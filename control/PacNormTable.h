#pragma once
// PacNormTable: the PAC normalisation table of one channel, read from the text file
// pac.db: one block per channel in ascending order from channel 1 without gaps, each
// the channel number followed by ten pairs of decimal numbers (first value, second
// value), separated by any white space. A channel reads the blocks up to its own; later
// blocks may be missing. Numbers are read with a decimal point whatever the process's
// locale.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

class PacNormTable
{
public:
    static constexpr int kPairs = 10;
    using Pairs = std::array<std::pair<float, float>, kPairs>;

    enum class Result { Read, Missing, Malformed };
    // Far above any table (eleven short lines per channel).
    static constexpr std::size_t kMaxBytes = 1 << 20;

    // Reads the block of `channel` (1-based) from the file. Missing: there is no such
    // file; Malformed: the file is no regular file or larger than kMaxBytes (`error`
    // names the file and why), or a block is numbered out of order, short or holds
    // something that is not a finite number (`error` names the line).
    Result read(const std::filesystem::path& file, int channel);

    const Pairs& pairs() const { return pairs_; }
    const std::string& error() const { return error_; }

private:
    Pairs pairs_{};
    std::string error_;
};

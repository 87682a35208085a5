#pragma once
// A sweep too long for one test (every place of a file, every stand of a table) runs as
// several tests that CTest runs side by side: part i of n takes the sweep's cases
// i, i + n, i + 2n... (cases next to each other are often alike, so each part gets a
// share of every kind), and together the parts take every case once.
//
//   class Sweep : public Fixture, public ::testing::WithParamInterface<SweepPart> {};
//   INSTANTIATE_TEST_SUITE_P(Sweep, Sweep, ::testing::ValuesIn(SweepPart::all(4)), SweepPart::Name());
//   ... if (GetParam().takes(n)) run case n ...

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

struct SweepPart
{
    std::size_t index = 0; // from 0
    std::size_t count = 1;

    // Whether the sweep's n-th case (from 0) is this part's.
    bool takes(std::size_t n) const { return n % count == index; }
    // How many cases of a sweep of `cases` this part takes.
    std::size_t share(std::size_t cases) const { return cases / count + (index < cases % count ? 1 : 0); }

    static std::vector<SweepPart> all(std::size_t count)
    {
        std::vector<SweepPart> parts;
        for (std::size_t i = 0; i < count; ++i)
            parts.push_back({i, count});
        return parts;
    }

    // "Part1of4".
    struct Name
    {
        std::string operator()(const ::testing::TestParamInfo<SweepPart>& info) const
        {
            return "Part" + std::to_string(info.param.index + 1) + "of" + std::to_string(info.param.count);
        }
    };
};

inline void PrintTo(const SweepPart& part, std::ostream* os)
{
    *os << "part " << part.index + 1 << " of " << part.count;
}

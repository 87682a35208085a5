#pragma once
// The auto tuner run on the simulated stand through the library's calls as the program
// makes them: started between two end levels, stepped to its completion, its result.

#include "StandFixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

inline void startAutoTune(float level1, float level2, int16_t channel = 1, int16_t tunedMode = 1)
{
    unsigned char record[20] = {};
    const float levels[2] = {level1, level2};
    const int16_t fields[6] = {channel, 0, tunedMode, 281, 282, 283};
    std::memcpy(record, levels, sizeof levels);
    std::memcpy(record + 8, fields, sizeof fields);
    int16_t status = -1;
    ATStartAutoTune(record, &status);
    EXPECT_EQ(status, 0);
}

// Steps the stand until the tuner's completion is queued (bounded: the run, and the
// channel handed back by its loop, a sluggish one too); the ids seen.
inline std::vector<int> runTuner()
{
    std::vector<int> ids;
    for (int i = 0; i < 2000 && std::find(ids.begin(), ids.end(), 283) == ids.end(); ++i) {
        krm_test::stepTime(0.01);
        for (int id : takeMessages())
            ids.push_back(id);
    }
    return ids;
}

struct Tuned
{
    int16_t status = -1;
    float gains[4] = {};
};

inline Tuned tunedValues()
{
    Tuned out;
    unsigned char result[18] = {};
    ATGetAutoTuneValues(result, &out.status);
    std::memcpy(out.gains, result, sizeof out.gains);
    return out;
}


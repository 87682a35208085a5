#pragma once
// The stand fixture of the stand's tests: the controller library in stepped time with
// channel 1's loop defined through the library's calls as the program makes them.

#include "ControllerFixture.h"

#include "platform/controller/IniDocument.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The simulated stand behind the controller, driven through the library's calls as the
// program makes them, in stepped time: channel 1's displacement transducer on slot 1
// (50 mm full scale), its load cell on slot 3 (100 kN full scale).
class TestStandTest : public SteppedControllerFixture
{
protected:
    // The transducers' conditioners, a channel with its segment generator enabled and a
    // loop of the given type in mode 1: feedback first (and second), gains as given.
    void defineLoop(int rate, int16_t type, int16_t first, int16_t second, const std::vector<float>& gains)
    {
        int16_t status = 0;
        RtcSetRate(rate, &status);
        CondAllocate(&displacementCard, 1, &status);
        CondAllocate(&forceCard, 3, &status);
        AioSetADScale(1, 5.0f, 0.0f, &status);
        AioSetADScale(3, 10.0f, 0.0f, &status);
        SgcAllocate(&sgc, 1, 1, &status);
        SgcDefineMode(sgc, 1, type, 0, first, second, &status);
        if (type == 0)
            SgcSetPidfGains(sgc, 1, gains[0], gains[1], gains[2], gains[3], &status);
        else if (type == 1)
            SgcSetClcGains(sgc, 1, gains[0], gains[1], gains[2], gains[3], gains[4], &status);
        else
            SgcSetCascGains(sgc, 1, gains[0], gains[1], gains[2], gains[3], &status);
        SgcModeSwitch(sgc, 1, &status);
        SgcEnableSgc(sgc, 1, &status);
        ASSERT_EQ(status, 0);
    }

    void pidfDisplacementLoop(int rate, float p, float i = 0.0f)
    {
        defineLoop(rate, 0, 1, 0, {p, i, 0.0f, 0.0f});
    }

    static float read(int channel)
    {
        float values[KRM_AD_VALUE_COUNT] = {};
        int16_t status = 0;
        AioADReadAllPlusSgc(values, &status);
        return values[channel];
    }

    // The response of an A/D channel over the given time, read every tick.
    static std::vector<float> record(int channel, double seconds, int rate)
    {
        std::vector<float> out;
        const int ticks = static_cast<int>(std::lround(seconds * rate));
        for (int t = 0; t < ticks; ++t) {
            krm_test::stepTime(1.0 / rate);
            out.push_back(read(channel));
        }
        return out;
    }

    static double overshootPercent(const std::vector<float>& response, double step)
    {
        return (*std::max_element(response.begin(), response.end()) - step) / step * 100.0;
    }

    // A step of the command by the given amount from where the feedback stands, recorded
    // over the given seconds: its overshoot (percent of the step) and the time until it
    // stays within 1 % of the step.
    struct StepResponse
    {
        double overshoot = 0.0, settling = 0.0;
        float last = 0.0f;
    };

    static StepResponse stepCommand(double step, double seconds, int rate)
    {
        StepResponse out;
        const float start = read(1);
        krm_test::setCommand(1, start + step);
        double peak = -1e9;
        const int ticks = static_cast<int>(std::lround(seconds * rate));
        for (int t = 0; t < ticks; ++t) {
            krm_test::stepTime(1.0 / rate);
            const double travel = (read(1) - start) / step;
            peak = std::max(peak, travel);
            if (std::abs(travel - 1.0) > 0.01)
                out.settling = (t + 1.0) / rate;
            out.last = static_cast<float>(travel);
        }
        out.overshoot = (peak - 1.0) * 100.0;
        return out;
    }

    // A displacement loop holding under high pressure, and a block buffer of the given
    // points on its transducer; the caller's samples.
    float* runningLoopWithBuffer(int32_t points, int16_t& buffer)
    {
        int16_t status = 0;
        pidfDisplacementLoop(1000, 8.0f, 1.0f);
        krm_test::setHydraulics(1, 2);
        krm_test::stepTime(0.1);
        BufAllocate(&buffer, 1, points, 0, &status);
        float* data = nullptr;
        BufConnect(buffer, 1, &data, &status);
        EXPECT_EQ(status, 0);
        return data;
    }

    // The shipped profile with channel 1's plant settings changed.
    void writeProfile(const std::vector<std::pair<std::string, std::string>>& values)
    {
        IniDocument doc = IniDocument::parse(ProfileStore::defaultProfileText());
        for (const auto& [key, value] : values)
            doc.set("Test_Stand_Channel_1", key, value);
        writeText(profile, doc.text());
    }

    int16_t displacementCard = 0, forceCard = 0, sgc = 0;
};

// The ids queued so far, in order.
inline std::vector<int> takeMessages()
{
    std::vector<int> ids;
    int16_t id = 0, messageStatus = 0;
    while (krm_test::queuedMessages() > 0) {
        MciGetMessage(&id, &messageStatus, nullptr);
        ids.push_back(id);
    }
    return ids;
}

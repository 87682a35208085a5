#pragma once
// RecordingDetector: stands in for an input's limit detector (the input owns it) and
// records what the input asks of it: every pair of limits, each single limit (and the
// limits as they stand), each
// reset of the limit actions, and all of it in order as text.

#include "core/objects/InputLimitDetector.h"
#include "core/objects/KRMSysObject.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

class RecordingDetector : public KRMSysObject, public InputLimitDetector
{
public:
    RecordingDetector() = default;
    explicit RecordingDetector(System* owner) : KRMSysObject(owner, nullptr) {}

    int setLimits(float upper, float lower, MStatus*) override
    {
        limits.emplace_back(upper, lower);
        upperNow = upper;
        lowerNow = lower;
        note("limits", upper, &lower);
        return 1;
    }
    void setUpperValue(float value) override
    {
        upperNow = value;
        note("upper", value);
    }
    void setLowerValue(float value) override
    {
        lowerNow = value;
        note("lower", value);
    }
    float upperLimitValue() const override { return upperNow; }
    float lowerLimitValue() const override { return lowerNow; }
    int selectDefaultActions() override
    {
        ++defaultActions;
        log.push_back("default actions");
        return 1;
    }

    // The last pair of limits set.
    float upper() const { return limits.empty() ? 0.0f : limits.back().first; }
    float lower() const { return limits.empty() ? 0.0f : limits.back().second; }

    std::vector<std::pair<float, float>> limits;
    // The limits as they stand (an operator's setting is written here).
    float upperNow = 1.0f, lowerNow = -1.0f;
    int defaultActions = 0;
    std::vector<std::string> log;

private:
    void note(const char* what, float value, const float* second = nullptr)
    {
        std::ostringstream s;
        s << what << ' ' << value;
        if (second)
            s << ' ' << *second;
        log.push_back(s.str());
    }
};

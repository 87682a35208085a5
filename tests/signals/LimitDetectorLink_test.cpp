// What the inputs ask of their limit detector: the limits follow an assigned sensor's
// full scale and a calculation's range, and the limit actions go back to the default
// action only when a sensor was really assigned or a calculation removed.

#include "core/objects/InputLimitDetector.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "tests/signals/SignalsFixture.h"

#include <sstream>
#include <vector>

namespace {

// A detector that notes every call in a log the test keeps (the input owns and
// deletes the detector).
class RecordingDetector : public KRMSysObject, public InputLimitDetector
{
    CV_CLASS(RecordingDetector)
public:
    RecordingDetector() = default;
    RecordingDetector(System* owner, std::vector<std::string>* log) : KRMSysObject(owner, nullptr), log_(log) {}
    int setLimits(float upper, float lower, MStatus*) override { return note("limits", upper, lower); }
    void setUpperValue(float value) override { note("upper", value); }
    void setLowerValue(float value) override { note("lower", value); }
    int selectDefaultActions() override
    {
        if (log_)
            log_->push_back("default actions");
        return 1;
    }

private:
    int note(const char* what, float a, float b = 0.0f)
    {
        std::ostringstream s;
        s << what << ' ' << a;
        if (std::string(what) == "limits")
            s << ' ' << b;
        if (log_)
            log_->push_back(s.str());
        return 1;
    }
    std::vector<std::string>* log_ = nullptr;
};

class LinkSensorInput : public SensorInputSignal
{
    CV_CLASS(LinkSensorInput)
public:
    LinkSensorInput() = default;
    LinkSensorInput(System* owner, short index) : SensorInputSignal(owner, index, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0)
    {
    }
};

bool contains(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

} // namespace

CV_REGISTER(RecordingDetector, KRMSysObject)
CV_REGISTER(LinkSensorInput, SensorInputSignal)

TEST_F(SignalsTest, AssignedSensorSetsTheLimitsAndDefaultActionsRefusedOneKeepsThem)
{
    std::vector<std::string> log;
    LinkSensorInput input(system.get(), 3);
    input.setLimitDetector(new RecordingDetector(system.get(), &log));
    MStatus status;

    // A sensor the input cannot take: the operator's limit actions stay.
    ListItem unknown(Text(u"No Such Sensor"), nullptr);
    EXPECT_EQ(input.selectSensor(&unknown, &status), 0);
    EXPECT_TRUE(log.empty());

    ListItem calibration(Text::resource(3019), nullptr);
    ASSERT_EQ(input.selectSensor(&calibration, &status), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"limits 10 -10", "default actions"}));
}

TEST_F(SignalsTest, CalculationRangeDrivesTheLimitsOnlyWhileNotDefined)
{
    std::vector<std::string> log;
    Text name(u"Stress");
    CalculatedInput calc(system.get(), static_cast<short>(system->numHardwareInputs + 1), &name, nullptr, nullptr);
    calc.setLimitDetector(new RecordingDetector(system.get(), &log));
    MStatus status;

    ASSERT_EQ(calc.maximumNumber.setValue(5.0f, &status), 1);
    ASSERT_EQ(calc.minimumNumber.setValue(-3.0f, &status), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"upper 5", "lower -3"}));

    log.clear();
    calc.equationParm.puts(Text(u"2"), &status);
    ASSERT_EQ(calc.isDefined(), 1) << status.displayText().toUtf8();
    ASSERT_EQ(calc.maximumNumber.setValue(8.0f, &status), 1);
    EXPECT_FALSE(contains(log, "upper 8"));

    // Removing the calculation: default actions and limits back to 1 .. -1.
    log.clear();
    calc.equationParm.puts(Text(u""), &status);
    ASSERT_EQ(calc.isDefined(), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "default actions");
    EXPECT_TRUE(contains(log, "limits 1 -1"));
}

/*
 * Drives the controller library through its calls for segment generators, valve cards, the auto
 * tuner, panes and conditioners. Calls report through a status argument, where 0 is success, and
 * settings are checked with the matching getter or by looking at the stored property. Several
 * tests go on to what happens after a handle is closed or the box is reset: the old handle is
 * refused, its settings are gone and running generators are stopped.
 */
#include "ControllerFixture.h"

#include "platform/controller/SimulatedController.h"
#include "platform/controller/Utf16.h"

#include <chrono>
#include <cstring>
#include <functional>

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ControlTest : public ControllerFixture
{
};

TEST_F(ControlTest, SegmentGeneratorSettingsReadBackThroughEveryHandleOfTheChannel)
{
    int16_t status = -1, main = 0, pod = 0, mode = 0;
    // Two handles are taken for the same channel 2. What is set through one must be read through
    // the other, because the settings belong to the channel and not to the handle.
    SgcAllocate(&main, 2, 1, &status);
    SgcAllocate(&pod, 2, 0, &status);
    ASSERT_EQ(status, 0);
    SgcSetPidfGains(main, 3, 2.0f, 0.5f, 0.01f, 0.1f, &status);
    float p = 0, i = 0, d = 0, f = 0;
    SgcGetPidfGains(pod, 3, &p, &i, &d, &f, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ((std::vector<float>{p, i, d, f}), (std::vector<float>{2.0f, 0.5f, 0.01f, 0.1f}));
    // Gains are kept per mode: mode 3 was set above, so mode 4 must still answer with its default
    // of 1.
    SgcGetPidfGains(pod, 4, &p, &i, &d, &f, &status);
    EXPECT_FLOAT_EQ(p, 1.0f) << "another mode keeps its defaults";

    SgcSetClcGains(main, 5, 1.5f, 0.7f, 0.1f, -10.0f, 10.0f, &status);
    float m = 0, l = 0, t = 0, lo = 0, up = 0;
    SgcGetClcGains(main, 5, &m, &l, &t, &lo, &up, &status);
    EXPECT_EQ((std::vector<float>{m, l, t, lo, up}), (std::vector<float>{1.5f, 0.7f, 0.1f, -10.0f, 10.0f}));

    SgcModeSwitch(pod, 4, &status);
    SgcGetMode(main, &mode, &status);
    EXPECT_EQ(mode, 4) << "the pod switches the channel's mode";
    SgcClose(pod, &status);
    // A closed handle is refused even though its channel still exists and is still held through
    // main.
    SgcSetPidfGains(pod, 3, 1, 1, 1, 1, &status);
    EXPECT_EQ(status, KRM_BAD_HANDLE);
}

TEST_F(ControlTest, ValveSettingsReadBack)
{
    int16_t status = -1;
    const struct
    {
        // Wrapping each pair in functions lets getters of different types, float and int16_t,
        // share one table and one loop.
        std::function<void()> set;
        std::function<float()> get;
        float expected;
    } cases[] = {
        {[&] { ValAcGain(11, 12.5f, &status); }, [&] { float v = 0; ValGetAcGain(11, &v, &status); return v; }, 12.5f},
        {[&] { ValSpoolZero(11, -0.3f, &status); }, [&] { float v = 0; ValGetSpoolZero(11, &v, &status); return v; }, -0.3f},
        {[&] { ValDitherAmp(12, 1.0e-7f, &status); }, [&] { float v = 0; ValGetDitherAmp(12, &v, &status); return v; }, 1.0e-7f},
        {[&] { ValBalSel(12, 2, &status); }, [&] { int16_t v = 0; ValGetBalSel(12, &v, &status); return float(v); }, 2.0f},
        {[&] { ValXducerPolarity(11, 1, &status); }, [&] { int16_t v = 0; ValGetXducerPolarity(11, &v, &status); return float(v); }, 1.0f},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(status, 0);
        // The comparison allows an error relative to the size of the value, so the dither
        // amplitude of 1.0e-7 is really tested and a 0 would not pass.
        EXPECT_FLOAT_EQ(c.get(), c.expected);
        EXPECT_EQ(status, 0);
    }
    ValAcGain(15, 1.0f, &status);
    EXPECT_EQ(status, KRM_BAD_ARGUMENT) << "slots are 1 to 14";
    // Slots 13 and 14 hold no valve card on this station, slot 4 is a conditioner's.
    for (int16_t slot : {4, 13}) {
        // A slot number in range without a valve card gets a different status from a number out of
        // range, as with slot 15 above.
        ValAcGain(slot, 1.0f, &status);
        EXPECT_EQ(status, KRM_NO_CARD);
        AioEnableValve(slot, &status);
        EXPECT_EQ(status, KRM_NO_CARD);
    }
    // Gives slot 13 a valve type, after which the call refused in the loop above succeeds on it.
    krm_test::setProperty("ValveType", {int32_t(13)}, {int32_t(5)});
    ValAcGain(13, 2.0f, &status);
    EXPECT_EQ(status, 0);
    float oscillator = 0.0f;
    ValGetMasterOscFreq(13, &oscillator, &status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(oscillator, 10000.0f) << "the cards' master oscillator";
}

TEST_F(ControlTest, AutoTunerWithoutHydraulicsAnswersInItsTimeThatItCannotStart)
{
    // The stand follows the wall clock here; the channel's manifold is off.
    int16_t handle = 0;
    int16_t status = -1;
    SgcAllocate(&handle, 1, 1, &status);
    ASSERT_EQ(status, 0);
    // Defines mode 2 of the channel and then its gains, since the tuning record below names mode
    // 2.
    SgcDefineMode(handle, 2, 0, 0, 1, 0, &status);
    SgcSetPidfGains(handle, 2, 2.0f, 0.5f, 0.01f, 0.0f, &status);
    // The record is filled by byte offset: two floats take bytes 0 to 7 and six 16-bit fields
    // bytes 8 to 19, 20 in all.
    unsigned char record[20] = {};
    const float levels[2] = {-1.0f, 1.0f};
    // The last three fields are the message numbers that the tuner sends back, in this order.
    const int16_t fields[6] = {1, 0, 2, 281, 282, 283};
    std::memcpy(record, levels, sizeof levels);
    std::memcpy(record + 8, fields, sizeof fields);
    const auto start = std::chrono::steady_clock::now();
    ATStartAutoTune(record, &status);
    EXPECT_EQ(status, 0);
    // The start call returns before the tuning is over, so no message may be waiting yet.
    EXPECT_EQ(krm_test::queuedMessages(), 0u) << "the tuner takes its time";
    for (int16_t expected : {281, 282, 283}) {
        int16_t id = 0, messageStatus = 0;
        // The queue was empty just before, so this call has to wait for the message; the loop
        // needs no sleep of its own.
        MciGetMessage(&id, &messageStatus, nullptr);
        EXPECT_EQ(id, expected);
    }
    // Only a lower bound is checked, so a slow machine cannot make the test fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, SimulatedController::kAutoTuneDelay);
    // Shows that the packed record was taken apart into the same eight values, in the same order.
    EXPECT_EQ(krm_test::property("AutoTune"), (CallArgs{-1.0f, 1.0f, 1, 0, 2, 281, 282, 283}));
    unsigned char result[18] = {};
    ATGetAutoTuneValues(result, &status);
    // Starting succeeded with status 0; that the tuning could not be done is reported only here,
    // with the result.
    EXPECT_EQ(status, 1) << "no flow to tune with";
    ATStopAutoTune(&status);
    EXPECT_EQ(status, 0);
}

TEST_F(ControlTest, PanesAreCreatedWrittenAndDestroyedOnce)
{
    int16_t status = -1, pane = 0;
    PaneCreateW(&pane, u"Pane 1", 5023, &status);
    ASSERT_EQ(status, 0);
    PaneWriteAttrAtFW(pane, 112, 3, 0, u"%s", u"Load  12.5 kN");
    // The row is stored under pane and row number, and holds the attribute, the column and the
    // formatted text.
    EXPECT_EQ(krm_test::property("PaneRow", {pane, 3}), (CallArgs{112, 0, std::u16string(u"Load  12.5 kN")}));
    PaneSetKeyLabelW(pane, 2, u"/\\");
    PaneSetEnabled(pane, 1, &status);
    EXPECT_EQ(status, 0);
    PaneDestroy(pane, &status);
    EXPECT_EQ(status, 0);
    // The second destroy must report a bad handle, not succeed silently.
    PaneDestroy(pane, &status);
    EXPECT_EQ(status, KRM_BAD_HANDLE);
    PaneSetFocus(pane, &status);
    EXPECT_EQ(status, KRM_BAD_HANDLE);
}

// What a conditioner or a pane was set to goes with its handle, closed by the program
// or gone with a reset of the box (a configuration read in over another resets it):
// a configuration opened again and again made new ones each time, and the controller
// kept the settings of every one it had let go.
TEST_F(ControlTest, AReleasedConditionerOrPaneLeavesNoSettingsBehind)
{
    const std::u16string data = utf16::fromUtf8(krm_test::shippedDataDir().string());
    // Runs the same checks for both ways a handle can go.
    for (const bool byReset : {false, true}) {
        SCOPED_TRACE(byReset ? "a box reset" : "closed and destroyed");
        int16_t status = -1, card = 0, other = 0, pane = 0;
        CondAllocate(&card, 3, &status);
        ASSERT_EQ(status, 0);
        // The second conditioner is set up like the first but not closed, to show that closing one
        // leaves the other's settings alone.
        CondAllocate(&other, 4, &status);
        ASSERT_EQ(status, 0);
        for (int16_t h : {card, other}) {
            CondSetADPolarity(h, 1, &status);
            EXPECT_EQ(status, 0);
            CondSetADRangeScale(h, 100.0f, 0.0f, &status);
            EXPECT_EQ(status, 0);
        }
        PaneCreateW(&pane, u"Pane 1", 5023, &status);
        ASSERT_EQ(status, 0);
        PaneWriteAttrAtFW(pane, 112, 3, 0, u"%s", u"Load  12.5 kN");
        PaneSetEnabled(pane, 1, &status);

        if (byReset) {
            // The path strings are temporaries that live until the end of this statement, long
            // enough for the call to use their pointers.
            MciResetBoxW((data + u"/firmware/corv915.c04").c_str(), nullptr,
                         (data + u"/firmware/corv915.btl").c_str(), 100, 0, &status);
            ASSERT_EQ(status, 0);
        } else {
            CondClose(card, &status);
            EXPECT_EQ(status, 0);
            PaneDestroy(pane, &status);
            EXPECT_EQ(status, 0);
        }
        struct Setting
        {
            const char* name;
            CallArgs keys;
        };
        // Settings are stored under the handle and, for some, a further number such as the pane
        // row, so each is looked up with its full key.
        for (const Setting& gone : {Setting{"CondADPolarity", {card}}, Setting{"CondADRangeScale", {card}},
                                    Setting{"CondRangeADPolarity", {card, 0}}, Setting{"PaneName", {pane}},
                                    Setting{"PaneRow", {pane, 3}}, Setting{"PaneEnabled", {pane}}})
            EXPECT_FALSE(krm_test::property(gone.name, gone.keys)) << gone.name << " of a released handle";
        // A conditioner still held keeps what it was set to.
        EXPECT_EQ(krm_test::property("CondADPolarity", {other}).has_value(), !byReset);
        // After a reset this handle is already gone, so it is closed only in the first pass.
        if (!byReset)
            CondClose(other, &status);
    }
}

TEST_F(ControlTest, ZeroIsRefusedForTheFeedbackOfARunningMode)
{
    int16_t status = -1, sgc = 0, adChannel = -1;
    SgcAllocate(&sgc, 1, 1, &status);
    SgcDefineMode(sgc, 2, 0, 0, 5, 0, &status); // mode 2 fed by input 5
    SgcModeSwitch(sgc, 2, &status);
    SgcGetChanInUse(1, &adChannel, &status);
    EXPECT_EQ(adChannel, 5);
    // The input is already the feedback of the present mode, but zeroing is allowed as long as the
    // generator is not enabled.
    CdSetInputOffsetZero(5, 1.0f, &status);
    EXPECT_EQ(status, 0) << "the segment generator does not run yet";
    SgcEnableSgc(sgc, 1, &status);
    // From here both zeroing calls are refused for input 5, because zeroing would shift the
    // feedback under a running control loop.
    CdSetInputOffsetZero(5, 1.0f, &status);
    EXPECT_EQ(status, KRM_ZERO_REFUSED);
    CdInputAutoZero(5, &status);
    EXPECT_EQ(status, KRM_ZERO_REFUSED);
    CdInputAutoZero(6, &status);
    EXPECT_EQ(status, 0) << "another input";
    // The generator keeps running; only the mode changes, and with it the input that is protected.
    SgcModeSwitch(sgc, 1, &status);
    CdInputAutoZero(5, &status);
    EXPECT_EQ(status, 0) << "the present mode no longer reads it";

    // A reset of the box stops its segment generators: the next start-up zeroes the
    // feedback of a mode that ran before.
    SgcModeSwitch(sgc, 2, &status);
    CdInputAutoZero(5, &status);
    // Makes sure that the refusal is in force again before the reset; otherwise the last check
    // would pass without the reset having done anything.
    ASSERT_EQ(status, KRM_ZERO_REFUSED);
    const std::u16string data = utf16::fromUtf8(krm_test::shippedDataDir().string());
    MciResetBoxW((data + u"/firmware/corv915.c04").c_str(), nullptr, (data + u"/firmware/corv915.btl").c_str(),
                 100, 0, &status);
    ASSERT_EQ(status, 0);
    CdSetInputOffsetZero(5, 1.0f, &status);
    EXPECT_EQ(status, 0) << "no segment generator runs after the reset";
}

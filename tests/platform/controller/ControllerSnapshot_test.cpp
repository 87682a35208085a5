// The simulated controller's snapshot of everything it holds: two runs that leave the
// same state compare equal whatever handle numbers they were given, and a difference in
// a setting, a connection or a handle left over is named.

#include "ControllerFixture.h"

#include <functional>
#include <string>
#include <vector>

class ControllerSnapshotTest : public ControllerFixture
{
protected:
    // A segment generator of channel 1, a pane switched on and a peak/valley reduction of
    // channel 3 on a buffer of its own; `shifted` first takes and gives back handles, so
    // that every handle of the run has another number.
    krm_test::Snapshot arrange(bool shifted, float sensitivity, const std::function<void()>& more = {})
    {
        krm_test::reset();
        int16_t status = 0;
        if (shifted) {
            int16_t spare[3] = {};
            for (int16_t& h : spare)
                SgcAllocate(&h, 2, 1, &status);
            for (int16_t h : spare)
                SgcClose(h, &status);
            int16_t kept = 0;
            SgcAllocate(&kept, 2, 0, &status);
            int16_t gone = 0;
            SgcAllocate(&gone, 2, 1, &status);
            SgcClose(gone, &status);
            SgcClose(kept, &status);
        }
        int16_t pane = 0;
        PaneCreateW(&pane, u"Pane 1", 5023, &status);
        EXPECT_EQ(status, 0);
        PaneSetEnabled(pane, 1, &status);
        int16_t buffer = 0;
        BufAllocate(&buffer, 1, 2, 0, &status);
        float* samples = nullptr;
        BufConnect(buffer, 3, &samples, &status);
        int16_t reduction = 0;
        DrpPeakValley(&reduction, buffer, 3, sensitivity, 1, -1, 0, &status);
        EXPECT_EQ(status, 0);
        int16_t sgc = 0;
        SgcAllocate(&sgc, 1, 1, &status);
        SgcEnableSgc(sgc, 1, &status);
        EXPECT_EQ(status, 0);
        if (more)
            more();
        return krm_test::snapshot();
    }
};

TEST_F(ControllerSnapshotTest, RunsThatLeaveTheSameStateCompareEqualWhateverTheirHandleNumbers)
{
    const krm_test::Snapshot plain = arrange(false, 0.5f);
    const krm_test::Snapshot shifted = arrange(true, 0.5f);
    EXPECT_TRUE(krm_test::differences(plain, shifted).empty()) << [&] {
        std::string out;
        for (const std::string& line : krm_test::differences(plain, shifted))
            out += line + "\n";
        return out;
    }();
    // The pane's setting names the pane, not its number; the reduction names its buffer.
    bool paneSetting = false;
    bool reductionOnBuffer = false;
    for (const auto& [key, text] : plain) {
        paneSetting = paneSetting || (key.starts_with("setting PaneEnabled/Pane:") && key.ends_with("#1"));
        reductionOnBuffer =
            reductionOnBuffer || (key.starts_with("handle Drp:Buf:") && text.starts_with("kind 2 "));
    }
    EXPECT_TRUE(paneSetting);
    EXPECT_TRUE(reductionOnBuffer);
}

TEST_F(ControllerSnapshotTest, ADifferentSettingConnectionOrLeftOverHandleIsNamed)
{
    const krm_test::Snapshot plain = arrange(false, 0.5f);
    struct Case
    {
        const char* what;
        float sensitivity;
        std::function<void()> more;
        const char* named; // the start of the one difference
    };
    const Case cases[] = {
        {"another sensitivity", 0.7f, {}, "handle Drp:"},
        {"a setting", 0.5f,
         [] {
             int16_t status = 0;
             AioSetBusOut(2, 1, &status);
         },
         "setting BusOut/2: - -> 1"},
        {"a handle left over", 0.5f,
         [] {
             int16_t status = 0, left = 0;
             SgcAllocate(&left, 2, 0, &status);
         },
         "handle Sgc:2:0#1: - -> live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> found =
            krm_test::differences(plain, arrange(false, c.sensitivity, c.more));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].starts_with(c.named)) << found[0];
    }
}

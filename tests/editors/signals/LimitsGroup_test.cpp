// The limits group in a small host: made without a signal it holds its labels only,
// the first signal makes its controls, later signals rebind them, and a signal
// without a limit detector leaves the cells empty.

#include "editors/signals/AdjustLimitsView.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "tests/editors/signals/SignalWindowsFixture.h"

namespace {

using LimitsGroupTest = sigwin::SignalWindowsTest;

TEST_F(LimitsGroupTest, MadeOnceReboundAndEmptyWithoutADetector)
{
    InputSignal* load = make(3, Text(u"DC Conditioner"), u"Load", u"Force");
    InputSignal* stroke = make(4, Text(u"DC Conditioner"), u"Stroke", u"Force");
    auto* loadLimits = cvCast<LimitDetector>(load->limitDetector);
    auto* strokeLimits = cvCast<LimitDetector>(stroke->limitDetector);
    ASSERT_NE(loadLimits, nullptr);
    ASSERT_NE(strokeLimits, nullptr);
    CtrlContainer host(VFrame::fromSize(330, 80), nullptr);
    auto* group = new AdjustLimitsView(nullptr, &host, 320, 65);
    EXPECT_EQ(group->areControlsBuilt(), 0);
    EXPECT_FALSE(group->isEnabled());

    group->setSignal(load);
    ASSERT_EQ(group->areControlsBuilt(), 1);
    EXPECT_TRUE(group->isEnabled());
    VfyEditLineView* upper = group->upperLine();
    EXPECT_EQ(upper->getParameter(), &loadLimits->getUpperLimit());
    group->setSignal(stroke);
    EXPECT_EQ(group->upperLine(), upper);
    EXPECT_EQ(upper->getParameter(), &strokeLimits->getUpperLimit());
    EXPECT_EQ(group->lowerAction()->getChoice(), &strokeLimits->getLowerActionChoice());
    group->setSignal(nullptr);
    EXPECT_FALSE(group->isEnabled());
    EXPECT_EQ(group->upperLine(), upper);

    KRMSysObject* detector = load->limitDetector;
    load->clearLimitDetector();
    group->setSignal(load);
    load->setLimitDetector(detector);
    EXPECT_FALSE(group->isEnabled());
    EXPECT_EQ(upper->getParameter(), nullptr) << "no other signal's limits are shown";
    EXPECT_EQ(group->lowerAction()->getChoice(), nullptr);
}

} // namespace

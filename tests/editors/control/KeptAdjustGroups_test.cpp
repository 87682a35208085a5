// The groups of the drive, tuning and compensator adjust windows kept over File >
// Open: a group made for the object of one channel, bound to the object of the same
// kind of another, shows that object and works on it alone, and the first channel can
// go; an object of another kind is refused and leaves the group as it was.

#include "TuningFixture.h"

#include "control/Compensator.h"
#include "control/PacCompensator.h"
#include "control/PeakValleyCompensator.h"
#include "control/valves/Driver371.h"
#include "editors/control/CompPacAdjustView.h"
#include "editors/control/CompValAdjustView.h"
#include "editors/control/PidfSGTuneView.h"
#include "editors/control/Valve371.h"
#include "editors/control/ValveSetup371.h"
#include "platform/parameters/Range.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace {

class KeptAdjustGroupsTest : public tunetest::TuningTest
{
protected:
    Compensator* compensator(int n, int number)
    {
        return cvCast<Compensator>(channel(n)->compensators->getItemAt(number - 1));
    }
    PacCompensator* enabledPac(int n)
    {
        auto* pac = cvCast<PacCompensator>(compensator(n, 3));
        MStatus status;
        if (pac)
            pac->enableState.setState(1, &status);
        return pac;
    }
    // The value a quarter (or other part) of the way along the number's range.
    static float along(const Number& n, float part)
    {
        const Range* r = n.getRange();
        return r ? r->getMinimum() + part * (r->getMaximum() - r->getMinimum()) : part;
    }
    // The first edit line of a group, in the order its controls were made.
    static VfyEditLineView* firstLine(VWindow* group)
    {
        const auto lines = WindowProbe(group).all<VfyEditLineView>();
        return lines.empty() ? nullptr : lines.front();
    }

    QWidget parent;
};

TEST_F(KeptAdjustGroupsTest, AGroupBoundToTheSameKindOnAnotherChannelShowsAndChangesThatObjectAlone)
{
    build(KRMObject::TotalSim);
    struct Objects
    {
        PIDF* sg;
        PIDF* pod;
        CASC* casc;
        CLC* clc;
        Compensator* peakValley;
        PacCompensator* pac;
        Driver371* driver;
    };
    auto define = [&](int n) {
        Objects o{definedPidf(n, 1), definedPidf(n, 2, u"Pod"), definedCasc(n, 3), definedClc(n, 4),
                  compensator(n, 2), enabledPac(n), nullptr};
        o.driver = cvCast<Driver371>(controller(n)->valveDriver);
        return o;
    };
    const Objects a = define(1);
    const Objects b = define(2);
    ASSERT_TRUE(a.sg && a.pod && a.casc && a.clc && a.peakValley && a.pac && a.driver);
    ASSERT_TRUE(b.sg && b.pod && b.casc && b.clc && b.peakValley && b.pac && b.driver);

    struct Case
    {
        const char* name;
        std::function<QWidget*(int which)> make; // the group made for channel 1
        VObject* b;
        VObject* otherKind;
        Number* numberA; // what the first edit line shows of each
        Number* numberB;
    };
    const Case cases[] = {
        {"PIDF on the segment generator",
         [&](int) { return a.sg->makeView(&parent, ControlMode::ViewTuning); }, b.sg, b.casc,
         &a.sg->gainParm(PIDF::GainP), &b.sg->gainParm(PIDF::GainP)},
        {"PIDF on the pod", [&](int) { return a.pod->makeView(&parent, ControlMode::ViewTuning); }, b.pod, b.clc,
         &a.pod->gainParm(PIDF::GainP), &b.pod->gainParm(PIDF::GainP)},
        {"CASC", [&](int) { return a.casc->makeView(&parent, ControlMode::ViewTuning); }, b.casc, b.sg,
         &a.casc->gains.parm(0), &b.casc->gains.parm(0)},
        {"CLC", [&](int) { return a.clc->makeView(&parent, ControlMode::ViewTuning); }, b.clc, b.pod,
         &a.clc->gains.parm(CLC::MasterP), &b.clc->gains.parm(CLC::MasterP)},
        {"peak/valley", [&](int) { return a.peakValley->makeView(&parent, Compensator::ViewAdjust); },
         b.peakValley, b.pac, &cvCast<CompensatorValues>(a.peakValley)->convergenceRate,
         &cvCast<CompensatorValues>(b.peakValley)->convergenceRate},
        {"PAC", [&](int) { return a.pac->makeView(&parent, Compensator::ViewAdjust); }, b.pac, b.peakValley,
         &a.pac->convergenceRate, &b.pac->convergenceRate},
        {"371 valve", [&](int) { return a.driver->makeView(&parent, ValveDriver::ViewAdjust); }, b.driver, b.sg,
         &a.driver->balanceA(), &b.driver->balanceA()},
    };
    std::vector<QPointer<VWindow>> groups;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* group = dynamic_cast<VWindow*>(c.make(1));
        ASSERT_NE(group, nullptr);
        groups.push_back(group);
        ASSERT_EQ(c.numberA->setValue(along(*c.numberA, 0.25f)), 1);
        ASSERT_EQ(c.numberB->setValue(along(*c.numberB, 0.75f)), 1);
        ASSERT_TRUE(group->rebind(c.b));
        VfyEditLineView* line = firstLine(group);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getParameter(), c.numberB);
        EXPECT_NEAR(line->lineEdit()->text().toFloat(), along(*c.numberB, 0.75f), 0.01f);
        EXPECT_EQ(WindowProbe(group).byParameter(c.numberA), nullptr);
        // Another kind is refused and changes nothing.
        EXPECT_FALSE(group->rebind(c.otherKind));
        EXPECT_FALSE(group->rebind(nullptr));
        EXPECT_EQ(firstLine(group)->getParameter(), c.numberB);
    }

    // Channel 1 goes with everything it held; the groups work on channel 2's objects.
    MStatus status;
    ASSERT_EQ(cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(0))
                  ->getTypeChoice()
                  .setSelectedIndex(0, &status),
              1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(groups[i].isNull());
        const float wanted = along(*c.numberB, 0.5f);
        ASSERT_TRUE(WindowProbe(groups[i]).type(firstLine(groups[i]), Text::format(Text(u"%g"), double(wanted))));
        EXPECT_FLOAT_EQ(c.numberB->getValue(), wanted);
        // Bound again to the object it shows, it shows it still.
        EXPECT_TRUE(groups[i]->rebind(c.b));
        EXPECT_EQ(firstLine(groups[i])->getParameter(), c.numberB);
    }
}

TEST_F(KeptAdjustGroupsTest, TheValveSetupBindsItsPolarityToTheOtherDriver)
{
    build(KRMObject::TotalSim);
    giveDrive(1);
    giveDrive(2);
    auto* a = cvCast<Driver371>(controller(1)->valveDriver);
    auto* b = cvCast<Driver371>(controller(2)->valveDriver);
    ASSERT_TRUE(a && b);
    std::unique_ptr<ValveSetup371> setup(dynamic_cast<ValveSetup371*>(a->makeView(&parent, ValveDriver::ViewSetup)));
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->rebind(b));
    EXPECT_EQ(setup->polarityGroup()->getChoice(), &b->polarity);
    const int before = a->polarity.getSelectedIndex();
    const int wanted = b->polarity.getSelectedIndex() == 0 ? 1 : 0;
    EXPECT_EQ(setup->polarityGroup()->press(wanted), 1);
    EXPECT_EQ(b->polarity.getSelectedIndex(), wanted);
    EXPECT_EQ(a->polarity.getSelectedIndex(), before);
    EXPECT_FALSE(setup->rebind(controller(2)));
    EXPECT_EQ(setup->polarityGroup()->getChoice(), &b->polarity);
}

TEST_F(KeptAdjustGroupsTest, AnAutoTuningGroupInARunIsNotRebound)
{
    build(KRMObject::TotalSim);
    PIDF* a = definedPidf(1, 1);
    PIDF* b = definedPidf(2, 1);
    ASSERT_TRUE(a && b);
    std::unique_ptr<PidfSGTuneView> group(
        dynamic_cast<PidfSGTuneView*>(a->makeView(&parent, ControlMode::ViewTuning)));
    ASSERT_NE(group, nullptr);
    // Total simulation offers no run: the button stays off after the rebind too.
    EXPECT_FALSE(group->autoTuneButton()->isEnabled());
    ASSERT_TRUE(group->rebind(b));
    EXPECT_EQ(group->mode(), b);
    EXPECT_FALSE(group->autoTuneButton()->isEnabled());
}

} // namespace

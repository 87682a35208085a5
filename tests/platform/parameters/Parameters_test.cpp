/*
 * Checks how parameters take, refuse and announce new values. A set is held against the range
 * first and then offered to the mapped handler, which may refuse it or, for text, rewrite it; a
 * refusal leaves the old value and sends no setup notification. The Model struct plays the owner
 * of the parameters and counts what reaches it. Other tests cover links between objects, such as a
 * number and its range or a group and its children, where one side may be destroyed first.
 */
#include "platform/parameters/Dimension.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/NamedTrigger.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/ParmGroup.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRange.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/Trigger.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the code behind the parameters: its handlers return 1 to accept and 0 to refuse,
// and its counters show which of them ran.
struct Model
{
    float stored = 0.0f;
    float maxAccepted = 100.0f;
    int setCalls = 0;
    int setupCalls = 0;
    int deletingSeen = 0;
    int setGain(float value, MStatus* status)
    {
        ++setCalls;
        // The limit itself is accepted: with the default of 100, a value of 100 passes and 500 is
        // refused.
        if (value > maxAccepted) {
            MStatus::handleIt(MStatus(1) << u"Gain too high", status);
            return 0;
        }
        stored = value;
        // Clears what an earlier refusal may have left, so one status can serve several sets in a
        // row.
        if (status)
            status->clear();
        return 1;
    }
    // Returns double the stored value, so a test can tell a value supplied here from one the
    // parameter holds itself: 4 stored reads as 8.
    int getGain(float* out, MStatus*)
    {
        *out = stored * 2;
        return 1;
    }
    int onSetup(Parameter& p, MStatus*)
    {
        ++setupCalls;
        // Adds 1 only for a notification sent while the parameter is being destroyed.
        deletingSeen += p.isDeleting();
        return 1;
    }
    int checkName(Text& proposed, MStatus* status)
    {
        // Works on the caller's text in place, so the trimmed form is what gets stored, and a text
        // of blanks becomes empty and is refused.
        proposed.trim();
        if (proposed.isEmpty()) {
            MStatus::handleIt(MStatus(1) << u"Blank Entry Is Not Permitted", status);
            return 0;
        }
        return 1;
    }
    int fired = 0;
    int allowFire = 1;
    int onSetFire(Trigger&, MStatus*) { return allowFire; }
    int onFire(Trigger&, MStatus*)
    {
        ++fired;
        return 1;
    }
};

TEST(Number, RefusedSetKeepsTheOldValue)
{
    Number gain(Text(u"P"), 1.0f);
    Model model;
    Number::SetCB* handler = gain.mapSetCB(&model, &Model::setGain);
    ASSERT_NE(handler, nullptr);
    gain.conSetupChangeCB(&model, &Model::onSetup);
    MStatus status;
    EXPECT_EQ(gain.setValue(5.0f, &status), 1);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(gain.getValue(), 5.0f);
    EXPECT_EQ(model.setupCalls, 1);
    EXPECT_EQ(gain.setValue(500.0f, &status), 0);
    EXPECT_EQ(status.getText(), Text(u"Gain too high"));
    EXPECT_EQ(gain.getValue(), 5.0f);
    EXPECT_EQ(model.stored, 5.0f);
    EXPECT_EQ(model.setupCalls, 1);
    // Muted handler: the value is taken without the handler.
    handler->callbackOn(0);
    EXPECT_EQ(gain.setValue(700.0f, &status), 1);
    handler->callbackOn(1);
    EXPECT_EQ(gain.getValue(), 700.0f);
    // Only 5 and 500 reached the handler; 700, far above its limit, was taken while it was muted.
    EXPECT_EQ(model.setCalls, 2);
}

TEST(Number, RangeBoundsTheValueAndTheSecondStoreShowsWithoutTheHandler)
{
    Range rate(500.0f, 5000.0f);
    Number updateRate;
    Model model;
    MStatus status;
    EXPECT_EQ(updateRate.setup(3001.0f, rate, &status), 1);
    EXPECT_EQ(updateRate.getRange(), &rate);
    updateRate.mapSetCB(&model, &Model::setGain);
    // Lifts the model's own limit, so that a refusal below can come only from the range and 5500
    // can pass later.
    model.maxAccepted = 1e9f;
    EXPECT_EQ(updateRate.setValue(100.0f, &status), 0);
    EXPECT_EQ(model.setCalls, 0); // the range refuses before the handler runs
    EXPECT_EQ(status.getNumber(), 1);
    EXPECT_EQ(updateRate.getValue(), 3001.0f);
    updateRate.setShownValue(4000.0f);
    EXPECT_EQ(updateRate.getShownValue(), 4000.0f);
    EXPECT_EQ(updateRate.getValue(), 3001.0f);
    EXPECT_EQ(model.setCalls, 0);
    // A maximum of 400 would lie below the minimum of 500, so the range refuses it and stays as it
    // was.
    EXPECT_EQ(rate.setMaximum(400.0f, &status), 0);
    EXPECT_EQ(rate.setMaximum(6000.0f, &status), 1);
    // The number reads the live range: 5500 passes because the maximum was raised to 6000 after
    // the range was attached.
    EXPECT_EQ(updateRate.setValue(5500.0f, &status), 1);
    updateRate.releaseRange();
    EXPECT_EQ(updateRate.getRange(), nullptr);
    EXPECT_EQ(updateRate.setValue(1.0f, &status), 1);
}

TEST(Number, GetCallbackSuppliesTheValueAndMappingNeedsTheLockLifted)
{
    Number n(1.0f);
    Model model;
    model.stored = 4.0f;
    n.lock(1);
    EXPECT_EQ(n.mapGetCB(&model, &Model::getGain), nullptr);
    n.lock(0);
    ASSERT_NE(n.mapGetCB(&model, &Model::getGain), nullptr);
    EXPECT_EQ(n.getValue(), 8.0f);
    // The number's own value was never overwritten by the callback, so 1 shows again.
    n.unmapGetCB();
    EXPECT_EQ(n.getValue(), 1.0f);
}

TEST(Number, FollowsItsRangeUntilTheRangeGoes)
{
    Number n(0.5f);
    auto range = std::make_unique<Range>(0.0f, 1.0f);
    n.setRange(range.get());
    range.reset();
    EXPECT_EQ(n.getRange(), nullptr);
}

TEST(Number, UnitFollowsTheDimensionOfItsRangeUnlessSet)
{
    DimId frequency = Dimension::find(Text(u"Frequency"));
    ASSERT_FALSE(frequency.isNone());
    frequency.setDefUnit(Text(u"Hz"));
    Range rateRange(500.0f, 5000.0f, frequency);
    Number rate(Text(u"Update Rate"), 1000.0f);
    // The number has no unit of its own yet; one appears only when a range with a dimension is
    // attached.
    EXPECT_TRUE(rate.getUnit().isEmpty());
    rate.setRange(&rateRange);
    EXPECT_FALSE(rate.getUnit().isEmpty());
    rate.setUnit(Text(u"v"));
    EXPECT_EQ(rate.getUnit(), Text(u"v"));
}

TEST(SubRangeNumber, SubRangeStaysInsideTheRange)
{
    Range range(-100.0f, 100.0f);
    SubRangeNumber zero(Text(u"Offset"), 0.0f);
    zero.setRange(&range);
    SubRange* sub = zero.getSubRange();
    EXPECT_EQ(sub->getMinimum(), -100.0f);
    // Returns 1 although the request is not met in full: -500 is cut to the range's minimum of
    // -100.
    EXPECT_EQ(sub->setMinimum(-500.0f), 1);
    EXPECT_EQ(sub->getMinimum(), -100.0f);
    sub->setRange(-10.0f, 10.0f, DimId(), 0.0f);
    // Narrowing the outer range pulls the inner one along: its minimum moves from -10 to -5, while
    // its maximum of 10 still fits and stays.
    range.setRange(-5.0f, 100.0f, DimId(), 0.0f);
    EXPECT_EQ(sub->getMinimum(), -5.0f);
    EXPECT_EQ(sub->getMaximum(), 10.0f);
}

TEST(TextParm, SetCallbackMayRefuseOrRewrite)
{
    TextParm name(Text(u"Sensor"));
    Model model;
    ASSERT_NE(name.mapSetTextCB(&model, &Model::checkName), nullptr);
    name.conSetupChangeCB(&model, &Model::onSetup);
    MStatus status;
    EXPECT_EQ(name.puts(Text(u"  Load Cell  "), &status), 1);
    EXPECT_EQ(name.gets(), Text(u"Load Cell"));
    EXPECT_EQ(model.setupCalls, 1);
    EXPECT_EQ(name.puts(Text(u"   "), &status), 0);
    EXPECT_EQ(status.getText(), Text(u"Blank Entry Is Not Permitted"));
    EXPECT_EQ(name.gets(), Text(u"Load Cell"));
    name.unmapSetTextCB();
    EXPECT_EQ(name.puts(Text(u""), &status), 1);
    EXPECT_TRUE(name.gets().isEmpty());
}

TEST(Parameter, NameDescriptionLockAndSetupChanges)
{
    Model model;
    auto p = std::make_unique<Number>(Text(u"Gain"), 1.0f);
    p->conSetupChangeCB(&model, &Model::onSetup);
    p->lock();
    EXPECT_EQ(p->isLocked(), 1);
    p->lock(1); // no change: no callback
    p->unlock();
    // One call for the lock and one for the unlock; the repeated lock adds none.
    EXPECT_EQ(model.setupCalls, 2);
    TextParm* nameParm = p->getNameTextParm();
    EXPECT_EQ(nameParm->gets(), Text(u"Gain"));
    nameParm->puts(Text(u"P Gain"));
    EXPECT_EQ(p->getParmName(), Text(u"P Gain"));
    p->setDescription(Text(u"Proportional"));
    EXPECT_EQ(p->getDescTextParm()->gets(), Text(u"Proportional"));
    // Taken afresh because the name and description edits above may have sent notifications of
    // their own.
    int before = model.setupCalls;
    // Destroying the parameter sends one last notification with isDeleting set, so the model has
    // to outlive it.
    p.reset();
    EXPECT_EQ(model.setupCalls, before + 1);
    EXPECT_EQ(model.deletingSeen, 1);
}

TEST(ParmGroup, ChildrenModifiedFlags)
{
    ParmGroup group;
    Number a, b;
    group.addChild(&a);
    group.addChild(&b);
    EXPECT_EQ(group.isAChildModified(), 0);
    b.setValue(3.0f);
    EXPECT_EQ(group.isAChildModified(), 1);
    group.clearModifiedInChildren();
    EXPECT_EQ(group.isAChildModified(), 0);
    {
        // A child that is destroyed takes itself out of the group, so the count drops from 3 to 2
        // with no call to remove it.
        Number gone;
        group.addChild(&gone);
        EXPECT_EQ(group.getChildCount(), 3);
    }
    EXPECT_EQ(group.getChildCount(), 2);
}

TEST(Trigger, SetFireCallbackMayRefuseThePress)
{
    Trigger zero(Text(u"Auto Zero"));
    Model model;
    zero.mapSetFireCB(&model, &Model::onSetFire);
    zero.conTrigFireCB(&model, &Model::onFire);
    zero.conTrigFireCB(&model, &Model::onFire); // kept once
    EXPECT_EQ(zero.fire(), 1);
    EXPECT_EQ(model.fired, 1);
    // A refused press returns 0 and never reaches the fire handlers, so the count stays at 1.
    model.allowFire = 0;
    EXPECT_EQ(zero.fire(), 0);
    EXPECT_EQ(model.fired, 1);
    zero.disconTrigFireCB(&model, &Model::onFire);
    // Presses are allowed again, so the unchanged count can come only from the disconnect.
    model.allowFire = 1;
    zero.fire();
    EXPECT_EQ(model.fired, 1);
}

TEST(NamedTrigger, LabelFollowsTheTextParameter)
{
    auto name = std::make_unique<TextParm>(Text(u"Axial"));
    NamedTrigger trigger;
    Model model;
    trigger.setTextName(name.get());
    trigger.conSetupChangeCB(&model, &Model::onSetup);
    EXPECT_EQ(trigger.getParmName(), Text(u"Axial"));
    name->puts(Text(u"Torsion"));
    EXPECT_EQ(trigger.getParmName(), Text(u"Torsion"));
    EXPECT_GE(model.setupCalls, 1);
    // The trigger drops its pointer to the destroyed text but keeps the last label, "Torsion".
    name.reset();
    EXPECT_EQ(trigger.getTextName(), nullptr);
    EXPECT_EQ(trigger.getParmName(), Text(u"Torsion"));
}

} // namespace

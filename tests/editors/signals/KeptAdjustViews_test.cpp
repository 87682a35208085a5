// The adjust views of the input signals kept over File > Open: a view made for one
// input, bound to another of its kind, shows that input and works on it alone, and
// the first input can go; an input of another kind is refused and leaves the view as
// it was.

#include "SignalWindowsFixture.h"

#include "editors/signals/AccelExtView.h"
#include "editors/signals/AccelView.h"
#include "editors/signals/AdjustLimitsView.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/AccelCompDCInput.h"
#include "signals/AccelCompExtInput.h"
#include "signals/CalculatedInput.h"
#include "signals/CondInputSignal.h"
#include "signals/ExternalInput.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

using namespace sigwin;

namespace {

// Makes views straight from the inputs in a plain parent widget, with no adjust window around
// them, so that only rebind decides what a view shows.
class KeptAdjustViewsTest : public SignalWindowsTest
{
protected:
    // The first two slots offering `type`, given it.
    std::pair<int, int> twoSlots(const Text& type)
    {
        // If slots 1 and 2 offer the type, the first pass stores 1 and the second returns {1, 2}.
        // With one such slot or none the result is {0, 0}, so checking the second number is
        // enough.
        int first = 0;
        for (int n = 1; n <= system->inputHardwareList->getCount(); ++n)
            if (slot(n)->getTypeList().getList()->includes(type)) {
                if (first)
                    return {first, n};
                first = n;
            }
        return {0, 0};
    }
    // The view the input makes for the adjust window, in a plain parent.
    VWindow* adjustView(InputSignal* input, int kind = InputSignal::ViewAdjust)
    {
        // Null when the input makes no view of that kind or one that is not a VWindow; callers
        // check before they bind it.
        return dynamic_cast<VWindow*>(input->makeView(parent.get(), kind));
    }
    // Finds the control that works on a given parameter, or null. The tests use it both ways: a
    // control must exist for the new input's parameter and none for the old one's.
    static VControl* boundTo(VWindow* view, const Parameter* p) { return WindowProbe(view).byParameter(p); }

    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
};

// The parameters each kind's view shows; an input of another kind the view refuses.
struct ViewCase
{
    const char* name;
    // Both types are held by reference, so whatever is bound here must outlive the table of cases.
    const Text& type;
    const Text& otherKind;
};

TEST_F(KeptAdjustViewsTest, AViewBoundToAnotherInputOfItsKindShowsAndChangesThatInputAlone)
{
    // Each kind is paired with a different one for the refusal. The calculation is paired with AC
    // because its equation needs an input to refer to.
    const ViewCase cases[] = {
        {"AC", kAC, kExternal}, {"DC", kDC, kCalculation}, {"external", kExternal, kDC},
        {"calculation", kCalculation, kAC}};
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the system anew for each kind, so the same slots and the names First, Second and
        // Other can be used again.
        start(KRMObject::TotalSim);
        const auto [slotA, slotB] = twoSlots(c.type);
        ASSERT_GT(slotB, 0);
        InputSignal* a = make(slotA, c.type, u"First", u"Force");
        InputSignal* b = make(slotB, c.type, u"Second", u"Force");
        // The loop stops at the first slot that offers the other kind and is neither of the two
        // already taken, since reusing one of those would replace an input under test.
        int otherSlot = 0;
        for (int n = 1; n <= system->inputHardwareList->getCount() && !otherSlot; ++n)
            if (n != slotA && n != slotB && slot(n)->getTypeList().getList()->includes(c.otherKind))
                otherSlot = n;
        ASSERT_GT(otherSlot, 0);
        // Made ahead of the equations below, which refer to it by name.
        InputSignal* other = make(otherSlot, c.otherKind, u"Other", u"Force");
        if (auto* calc = cvCast<CalculatedInput>(b)) {
            ASSERT_EQ(calc->equationParm.puts(Text(u"{Other} * 2")), 1);
            ASSERT_EQ(cvCast<CalculatedInput>(a)->equationParm.puts(Text(u"{Other} * 3")), 1);
        }

        // Guarded, because the test later has to prove that the view outlives the input it was
        // made for.
        QPointer<VWindow> view = adjustView(a);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->rebind(b));
        EXPECT_NE(boundTo(view, &b->valueNumber), nullptr);
        // Finding the second input's control is not enough: a view that added bindings without
        // dropping the old ones would pass the line above and fail here.
        EXPECT_EQ(boundTo(view, &a->valueNumber), nullptr);
        EXPECT_EQ(boundTo(view, &a->unitList), nullptr);
        if (auto* calc = cvCast<CalculatedInput>(b)) {
            auto* equation = dynamic_cast<TextBxView*>(boundTo(view, &calc->equationParm));
            ASSERT_NE(equation, nullptr);
            // Only the end of the text is compared, so anything the box puts before the equation
            // does not matter. The factors 2 and 3 tell the two inputs apart.
            EXPECT_TRUE(equation->getText().toUtf8().ends_with("{Other} * 2")) << equation->getText().toUtf8();
        }
        // The operator's entry reaches the input shown, not the one the view was made for.
        if (auto* cond = cvCast<CondInputSignal>(b)) {
            auto* first = cvCast<CondInputSignal>(a);
            const float before = first->zeroOffsetNumber.getValue();
            VfyEditLineView* line = nullptr;
            // The zero is also shown by a read-only box, so the search goes through the entry
            // lines alone to find one that can be typed into.
            for (VfyEditLineView* l : WindowProbe(view).all<VfyEditLineView>())
                if (l->getParameter() == &cond->zeroOffsetNumber)
                    line = l;
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(boundTo(view, &first->zeroOffsetNumber), nullptr);
            ASSERT_TRUE(WindowProbe(view).type(line, Text(u"0.5")));
            EXPECT_FLOAT_EQ(cond->zeroOffsetNumber.getValue(), 0.5f);
            // An entry that reached both inputs would satisfy the check above; the first input's
            // unchanged value rules that out.
            EXPECT_FLOAT_EQ(first->zeroOffsetNumber.getValue(), before);
        }
        if (auto* ext = cvCast<ExternalInput>(b)) {
            EXPECT_NE(dynamic_cast<NumberChoiceBox*>(boundTo(view, &ext->rangeList)), nullptr);
            EXPECT_EQ(boundTo(view, &cvCast<ExternalInput>(a)->rangeList), nullptr);
        }

        // The first input goes: nothing of the view reaches it.
        ASSERT_EQ(slot(slotA)->getTypeList().setSelectedName(kNone), 1);
        QCoreApplication::processEvents();
        ASSERT_FALSE(view.isNull());
        EXPECT_NE(boundTo(view, &b->valueNumber), nullptr);

        // Another kind is refused; the view stays on the input it shows.
        EXPECT_FALSE(view->rebind(other));
        EXPECT_FALSE(view->rebind(nullptr)) << "made for an input";
        EXPECT_NE(boundTo(view, &b->valueNumber), nullptr);
        EXPECT_EQ(boundTo(view, &other->valueNumber), nullptr);
        // Bound again to the input it shows, it shows it still.
        EXPECT_TRUE(view->rebind(b));
        EXPECT_NE(boundTo(view, &b->unitList), nullptr);
        // Deleted before the next pass starts the system again, so the view does not outlast the
        // input it shows.
        delete view;
    }
}

TEST_F(KeptAdjustViewsTest, TheLimitsGroupFollowsTheSignalItIsBoundTo)
{
    const auto [slotA, slotB] = twoSlots(kDC);
    InputSignal* a = make(slotA, kDC, u"First", u"Force");
    InputSignal* b = make(slotB, kDC, u"Second", u"Force");
    auto* limitsA = cvCast<LimitDetector>(a->limitDetector);
    auto* limitsB = cvCast<LimitDetector>(b->limitDetector);
    ASSERT_NE(limitsA, nullptr);
    ASSERT_NE(limitsB, nullptr);
    ASSERT_EQ(limitsA->getUpperLimit().setValue(1.5f), 1);
    ASSERT_EQ(limitsB->getUpperLimit().setValue(2.25f), 1);
    // Owned by the parent widget, so the test does not delete it.
    auto* view = new AdjustLimitsView(a, parent.get(), 320, 65);
    ASSERT_TRUE(view->rebind(b));
    EXPECT_FLOAT_EQ(view->upperLine()->lineEdit()->text().toFloat(), 2.25f);
    // After the entry the second limit must be 3 and the first still 1.5, which shows that typing
    // reaches one detector only.
    ASSERT_TRUE(WindowProbe(view).type(view->upperLine(), Text(u"3")));
    EXPECT_FLOAT_EQ(limitsB->getUpperLimit().getValue(), 3.0f);
    EXPECT_FLOAT_EQ(limitsA->getUpperLimit().getValue(), 1.5f);
    EXPECT_EQ(view->upperAction()->getParameter(), &limitsB->getActionChoice());
    ASSERT_EQ(slot(slotA)->getTypeList().setSelectedName(kNone), 1);
    QCoreApplication::processEvents();
    // The detector belongs to the very signal shown, yet it is refused because the group binds to
    // signals. The refusal must leave the present binding alone.
    EXPECT_FALSE(view->rebind(limitsB)) << "not a signal";
    EXPECT_EQ(view->shownSignal(), b);
    // Unlike the adjust views above, this group accepts null: it then shows no signal and is
    // disabled.
    EXPECT_TRUE(view->rebind(nullptr));
    EXPECT_FALSE(view->isEnabled());
}

TEST_F(KeptAdjustViewsTest, TheCompensationGroupsRebindToTheirInputAndRefuseTheOtherKind)
{
    int dcSlot = 0;
    int extSlot = 0;
    // Restarts the station with the compensation hardware and sets both slot numbers, which the
    // inputs below depend on.
    startWithAccel(KRMObject::TotalSim, dcSlot, extSlot);
    auto* dc = cvCast<AccelCompDCInput>(make(dcSlot, kDC, u"Load", u"Force"));
    auto* ext = cvCast<AccelCompExtInput>(make(extSlot, kExternal, u"Washer", u"Force"));
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(ext, nullptr);
    struct Case
    {
        const char* name;
        InputSignal* input;
        InputSignal* otherKind;
        // Each input has its own gain, so the parameter behind the gain line tells which input the
        // group is bound to.
        Number* gain;
    } cases[] = {{"DC", dc, ext, &dc->accel.accelGain}, {"external", ext, dc, &ext->accel.accelGain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owned here so that the view goes at the end of each pass, even when an assertion leaves
        // the test early.
        std::unique_ptr<VWindow> view(adjustView(c.input, InputSignal::ViewAccel));
        ASSERT_NE(view, nullptr);
        // The polarity list shown, then bound again as a new group would be: hidden.
        auto* accelView = dynamic_cast<AccelView*>(view.get());
        auto* extView = dynamic_cast<AccelExtView*>(view.get());
        ASSERT_TRUE(accelView || extView);
        // Exactly one of the two casts fits, as each kind has its own view class. The reference
        // points into the view, so the checks after rebind read its present state.
        const AccelCompControls& controls = accelView ? accelView->controls() : extView->controls();
        accelView ? accelView->showPolarityCB() : extView->showPolarityCB();
        // Binding to the same input is no empty step: it must put the group back to its starting
        // state, with the list hidden again.
        EXPECT_TRUE(view->rebind(c.input));
        EXPECT_FALSE(controls.polarityList->isVisibleTo(view.get()));
        EXPECT_EQ(controls.gainLine->getParameter(), c.gain);
        EXPECT_FALSE(view->rebind(c.otherKind));
        EXPECT_EQ(controls.gainLine->getParameter(), c.gain);
    }
}

} // namespace

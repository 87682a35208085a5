// The groups of the detector adjust windows kept over File > Open: a group made for
// one channel's detector (or mode), bound to the other channel's, shows it and works
// on it alone, and the first channel can go; an object of another kind is refused
// and leaves the group as it was.

#include "control/ErrorCtrlMode.h"
#include "control/SystemControlChannel.h"
#include "core/objects/MutexGenList.h"
#include "monitors/AdjustErrorDetectorView.h"
#include "monitors/ErrorDetActionView.h"
#include "monitors/UnderPeakView.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/parameters/Range.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "tests/monitors/MonitorsFixture.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace {

class KeptDetectorViewsTest : public MonitorsTest
{
protected:
    void SetUp() override
    {
        MonitorsTest::SetUp();
        load = definedInput(1, u"Load");
        stroke = definedInput(2, u"Stroke");
        first = cvCast<ErrorCtrlMode>(validChannel(1, load));
        second = cvCast<ErrorCtrlMode>(validChannel(2, stroke));
    }
    static int typeInto(VfyEditLineView* line, const QString& text)
    {
        line->lineEdit()->setText(text);
        return line->commit();
    }

    InputSignal* load = nullptr;
    InputSignal* stroke = nullptr;
    ErrorCtrlMode* first = nullptr;
    ErrorCtrlMode* second = nullptr;
    QWidget parent;
};

TEST_F(KeptDetectorViewsTest, AGroupBoundToTheOtherChannelShowsAndChangesItsObjectAlone)
{
    ASSERT_TRUE(first && second);
    auto* errorA = cvCast<ErrorDetector>(channel(1)->errorDetector);
    auto* errorB = cvCast<ErrorDetector>(channel(2)->errorDetector);
    auto* underA = cvCast<UnderPeakDetector>(channel(1)->underPeakDetector);
    auto* underB = cvCast<UnderPeakDetector>(channel(2)->underPeakDetector);
    ASSERT_TRUE(errorA && errorB && underA && underB);
    // An underpeak detector's values are open once it watches a signal.
    ASSERT_EQ(underA->getInputChoice().setSelectedObject(load), 1);
    ASSERT_EQ(underB->getInputChoice().setSelectedObject(stroke), 1);

    // The number the group's first edit line shows (none for the action group, whose
    // maximum-error action box is looked at instead).
    struct Case
    {
        const char* name;
        VWindow* group;
        VObject* b;
        VObject* otherKind;
        Number* numberA;
        Number* numberB;
        OneOfList* choiceA;
        OneOfList* choiceB;
        std::function<VControl*()> shown;
    };
    auto* actions = new ErrorDetActionView(errorA, &parent, 242, 42);
    auto* values = new AdjustErrorDetectorView(first, &parent, 242, 61);
    auto* under = new UnderPeakView(underA, &parent, 242, 110);
    const Case cases[] = {
        {"error actions", actions, errorB, underB, nullptr, nullptr, &errorA->getMaxActionChoice(),
         &errorB->getMaxActionChoice(), [&] { return actions->maximumActionBox(); }},
        {"error values", values, second, errorB, &first->minErrorParm, &second->minErrorParm, nullptr, nullptr,
         [&] { return values->minimumRow().line; }},
        {"underpeak values", under, underB, errorB, &underA->getMaximum(), &underB->getMaximum(), nullptr, nullptr,
         [&] { return under->maximumRow().line; }},
    };
    std::vector<QPointer<VWindow>> groups;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groups.push_back(c.group);
        // Values a part of the way along each number's range (the inputs differ).
        const auto along = [](const Number* n, float part) {
            const Range* r = n->getRange();
            return r ? r->getMinimum() + part * (r->getMaximum() - r->getMinimum()) : part;
        };
        if (c.numberA) {
            ASSERT_EQ(c.numberA->setValue(along(c.numberA, 0.1f)), 1);
            ASSERT_EQ(c.numberB->setValue(along(c.numberB, 0.3f)), 1);
        }
        ASSERT_TRUE(c.group->rebind(c.b));
        EXPECT_EQ(c.shown()->getParameter(), c.numberB ? static_cast<Parameter*>(c.numberB) : c.choiceB);
        if (c.numberB) {
            auto* line = dynamic_cast<VfyEditLineView*>(c.shown());
            EXPECT_NEAR(line->lineEdit()->text().toFloat(), along(c.numberB, 0.3f), 0.01f);
            const float typed = along(c.numberB, 0.4f);
            ASSERT_EQ(typeInto(line, QString::number(typed)), 1);
            EXPECT_NEAR(c.numberB->getValue(), typed, 0.01f);
            EXPECT_NEAR(c.numberA->getValue(), along(c.numberA, 0.1f), 0.01f);
        } else {
            auto* box = dynamic_cast<ChoiceBox*>(c.shown());
            ASSERT_GT(c.choiceB->getCount(), 1);
            const int before = c.choiceA->getSelectedIndex();
            const int wanted = c.choiceB->getSelectedIndex() == 0 ? 1 : 0;
            EXPECT_EQ(box->choose(wanted), 1);
            EXPECT_EQ(c.choiceB->getSelectedIndex(), wanted);
            EXPECT_EQ(c.choiceA->getSelectedIndex(), before);
        }
        EXPECT_FALSE(c.group->rebind(c.otherKind));
        EXPECT_EQ(c.shown()->getParameter(), c.numberB ? static_cast<Parameter*>(c.numberB) : c.choiceB);
    }

    // Channel 1 goes with its detectors and modes; the groups stay on channel 2's.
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
        EXPECT_EQ(c.shown()->getParameter(), c.numberB ? static_cast<Parameter*>(c.numberB) : c.choiceB);
        EXPECT_TRUE(c.group->rebind(c.b)) << "bound again to what it shows";
    }
}

} // namespace

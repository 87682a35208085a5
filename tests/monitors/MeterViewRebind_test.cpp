// A meter's display view kept over File > Open and bound to another meter of its kind:
// it shows that meter (its title, labels and values), follows it alone, and outlives
// the meter it showed; a meter of another kind is refused and the view stays as it was.

#include "MonitorFixture.h"

#include "monitors/MeterDispView.h"
#include "platform/viewutil/TextBxView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

using namespace monitortest;

namespace {

class MeterViewRebindTest : public MonitorTest
{
protected:
    // The views go before the configuration they show.
    void TearDown() override
    {
        parent.reset();
        MonitorTest::TearDown();
    }
    MeterDispView* viewOf(Meter* meter)
    {
        return dynamic_cast<MeterDispView*>(meter->makeView(parent.get(), Meter::ViewDisplay));
    }
    static std::string label(MeterDispView* view, int which)
    {
        auto* box = dynamic_cast<TextBxView*>(view->labelControl(which));
        return box ? box->getText().toUtf8() : std::string();
    }
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
};

} // namespace

TEST_F(MeterViewRebindTest, AViewShowsAndFollowsTheMeterItIsBoundToAndRefusesAnotherKind)
{
    // Per kind (1 Timed .. 4 Running Max/Min): slot 0 on Axial, slot 1 on Torque, slot 2
    // of the next kind.
    for (int kind = 1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        Meter* a = defineMeter(0, kind, axial);
        Meter* b = defineMeter(1, kind, torque);
        Meter* other = defineMeter(2, kind % 4 + 1, axial);
        QPointer<MeterDispView> view = viewOf(a);
        ASSERT_NE(view, nullptr);
        const std::string title = kind == 1 ? "Timed" : "Torque";
        ASSERT_TRUE(view->rebind(b));
        EXPECT_EQ(view->getMeter(), b);
        EXPECT_EQ(view->groupTitle().toUtf8(), title);
        if (kind == 1) {
            EXPECT_EQ(label(view, 0), "Torque");
        }
        MStatus status;
        ASSERT_EQ(b->value1Number.setValue(4.5f, &status), 1);
        EXPECT_EQ(view->valueBox(0)->getText(), Text(u"4.5"));

        // The meter shown first goes (its slot retyped): the view goes on with b.
        ASSERT_EQ(meterSlot(0)->getTypeList().setSelectedIndex(0, &status), 1);
        ASSERT_FALSE(view.isNull());
        ASSERT_EQ(choose(b->signalList, axial), 1);
        if (kind == 1) {
            EXPECT_EQ(label(view, 0), "Axial");
        } else {
            EXPECT_EQ(view->groupTitle().toUtf8(), "Axial");
        }

        // Another kind, none or no meter: refused, the view as it was.
        EXPECT_FALSE(view->rebind(other));
        EXPECT_FALSE(view->rebind(nullptr));
        EXPECT_FALSE(view->rebind(axial));
        EXPECT_EQ(view->getMeter(), b);
        EXPECT_EQ(view->valueBox(0)->getText(), Text(u"4.5"));
        delete view.data();
        for (int i = 1; i <= 2; ++i)
            ASSERT_EQ(meterSlot(i)->getTypeList().setSelectedIndex(0, &status), 1);
    }
}

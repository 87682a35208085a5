// A row of "Display Input Signals" kept over File > Open and bound to another input
// of its kind: it shows that input, the operator's acts through it reach that input
// alone, and the input it showed can go; an input of another kind (or a load washer
// for a row without a zero button) is refused and the row stays as it was.

#include "SignalWindowsFixture.h"

#include "editors/signals/PanelCalculationView.h"
#include "editors/signals/PanelExternalView.h"
#include "editors/signals/PanelInputSignalView.h"
#include "editors/signals/PanelTitleView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "signals/CalculatedInput.h"
#include "signals/ExternalInput.h"

#include <QPointer>
#include <QWidget>

using namespace sigwin;

namespace {

class DisplayRowRebindTest : public SignalWindowsTest
{
protected:
    int calcSlot(int nth) const { return firstSlotOffering(kCalculation) + nth; }
    // The display row the input asks for, made in `parent`.
    static PanelCalculationView* rowFor(InputSignal* signal, QWidget* parent)
    {
        return dynamic_cast<PanelCalculationView*>(signal->makeView(parent, InputSignal::ViewPanel));
    }
    void SetUp() override
    {
        SignalWindowsTest::SetUp();
        parent = std::make_unique<QWidget>();
    }
    // The rows go before the configuration they show.
    void TearDown() override
    {
        parent.reset();
        SignalWindowsTest::TearDown();
    }
    std::unique_ptr<QWidget> parent;
};

} // namespace

TEST_F(DisplayRowRebindTest, ARowShowsAndWorksOnTheInputItIsBoundToAndRefusesAnotherKind)
{
    struct Case
    {
        const char* family;
        const Text& type;
        int a, b;        // the slots of the input shown first and of the one bound to
        InputSignal* other; // an input of another kind
    };
    const int calc = firstSlotOffering(kCalculation);
    ASSERT_GT(calc, 0);
    // Inputs of another kind than each case's.
    InputSignal* conditioned = make(3, kDC, u"Other DC", u"Force");
    InputSignal* external = make(10, kExternal, u"Other External", u"Force");
    const Case cases[] = {
        {"conditioned", kDC, 1, 2, external},
        {"external", kExternal, 8, 9, conditioned},
        {"calculation", kCalculation, calc, calc + 1, external},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        // Each case's names are its own: an input's name is unique in the station.
        const std::u16string alpha = Text::fromUtf8(std::string(c.family) + " Alpha").str();
        const std::u16string beta = Text::fromUtf8(std::string(c.family) + " Beta").str();
        InputSignal* a = make(c.a, c.type, alpha.c_str(), u"Force");
        InputSignal* b = make(c.b, c.type, beta.c_str(), u"Length");
        if (auto* ca = cvCast<CalculatedInput>(a)) {
            ASSERT_EQ(ca->equationParm.puts(Text(u"2 * 3")), 1);
            ASSERT_EQ(cvCast<CalculatedInput>(b)->equationParm.puts(Text(u"4 * 5")), 1);
        }
        InputSignal* other = c.other;
        makeManagers();
        QPointer<PanelCalculationView> row = rowFor(a, parent.get());
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->nameButton()->getButtonText(), Text(alpha));

        ASSERT_TRUE(row->rebind(b));
        EXPECT_EQ(row->getSignal(), b);
        EXPECT_EQ(row->nameButton()->getButtonText(), Text(beta));
        EXPECT_EQ(row->unitBox()->getText(), b->unitList.getSelectedName());
        // The name button opens the adjust window on the input bound.
        row->nameButton()->press();
        EXPECT_EQ(adjust->getCurrentSignal(), b);
        adjust->closeWindow();

        // The input shown first goes: the row goes on with the one bound.
        ASSERT_EQ(slot(c.a)->getTypeList().setSelectedName(kNone), 1);
        QCoreApplication::processEvents();
        ASSERT_FALSE(row.isNull());
        ASSERT_EQ(b->getNameParm().puts(Text((beta + u" 2").c_str())), 1);
        EXPECT_EQ(row->nameButton()->getButtonText(), Text((beta + u" 2").c_str()));

        // Another kind is refused; the row is as it was.
        EXPECT_FALSE(row->rebind(other));
        EXPECT_FALSE(row->rebind(nullptr)) << "a row made for an input stays for one";
        EXPECT_FALSE(row->rebind(system.get()));
        EXPECT_EQ(row->getSignal(), b);
        EXPECT_EQ(row->nameButton()->getButtonText(), Text((beta + u" 2").c_str()));
        // The very input again: the row shows and follows it as before.
        EXPECT_TRUE(row->rebind(b));
        ASSERT_EQ(b->getNameParm().puts(Text((beta + u" 3").c_str())), 1);
        EXPECT_EQ(row->nameButton()->getButtonText(), Text((beta + u" 3").c_str()));
        delete row.data();
        ASSERT_EQ(slot(c.b)->getTypeList().setSelectedName(kNone), 1);
        edit.reset();
        adjust.reset();
        display.reset();
    }
}

TEST_F(DisplayRowRebindTest, AnExternalRowKeepsItsZeroButtonOnlyForALoadWasher)
{
    krm_test::setProperty("LoadWasher", {int32_t(8)}, {int32_t(1)});
    auto* washer = cvCast<ExternalInput>(make(8, kExternal, u"Washer", u"Force"));
    auto* plain = cvCast<ExternalInput>(make(9, kExternal, u"Plain", u"Length"));
    auto* washerRow = cvCast<PanelExternalView>(rowFor(washer, parent.get()));
    auto* plainRow = cvCast<PanelExternalView>(rowFor(plain, parent.get()));
    ASSERT_NE(washerRow, nullptr);
    ASSERT_NE(plainRow, nullptr);
    ASSERT_NE(washerRow->zeroButton(), nullptr);
    ASSERT_EQ(plainRow->zeroButton(), nullptr);
    EXPECT_FALSE(washerRow->rebind(plain));
    EXPECT_FALSE(plainRow->rebind(washer));
    EXPECT_EQ(washerRow->getSignal(), washer);
    EXPECT_EQ(plainRow->getSignal(), plain);

    // The title strip shows no input: it is kept for none only.
    PanelTitleView title(parent.get(), 280, 14);
    EXPECT_TRUE(title.rebind(nullptr));
    EXPECT_FALSE(title.rebind(washer));
}

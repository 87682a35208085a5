/*
 * Exercises the editor of calculated constants: picking a constant, typing its name and value, the
 * list of calculations that use it, and the locks set by running tests and hydraulics. Constants
 * are reached by slot number, and open() builds the editor and checks that its definition group
 * exists. That one group is bound to each constant picked, so a pointer to it stays good across
 * selections but not across closing the window. Names used in an equation must exist before the
 * equation is entered. The last test swaps the board for one without constants, where no window
 * may appear.
 */
#include "SignalWindowsFixture.h"

#include "editors/signals/CalcVarDefView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/TextList.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SystemCalculatedConstant.h"

#include <QLineEdit>

using namespace sigwin;

namespace {

class CalcConstEditTest : public SignalWindowsTest
{
protected:
    SystemCalculatedConstant* constantSlot(int number) const
    {
        // Slot numbers count from 1 and the list from 0, so constantSlot(2) reads item 1.
        return cvCast<SystemCalculatedConstant>(system->constantHardwareList->getItemAt(number - 1));
    }
    // Dereferences the slot without a check, so the number must be one the board has.
    CalculatedConstant* constant(int number) const { return constantSlot(number)->getConstant(); }
    // Its assertions leave only this helper. Constants may be prepared before the call, to be
    // found when the window opens, or changed afterwards through the view.
    void open()
    {
        constants = std::make_unique<CalcConstEdit>(system.get(), nullptr, &font);
        ASSERT_EQ(constants->showWindow(), 1);
        ASSERT_NE(constants->definitionView(), nullptr);
    }
    // Uses EXPECT, since ASSERT needs a function that returns void. The input may therefore be
    // null, which is why the equation is entered under a check.
    CalculatedInput* calculation(const char16_t* name, const char16_t* equation)
    {
        const int n = firstFreeCalculation();
        auto* in = cvCast<CalculatedInput>(make(n, kCalculation, name));
        EXPECT_NE(in, nullptr);
        if (in) {
            EXPECT_EQ(in->equationParm.puts(Text(equation)), 1) << Text(equation).toUtf8();
        }
        return in;
    }
    int firstFreeCalculation() const
    {
        // A slot counts as free while it offers the calculation type and holds no calculated
        // input. Repeated calls of calculation() thus fill such slots in rising order, and 0 means
        // that none is left.
        for (int n = 1; n <= system->inputHardwareList->getCount(); ++n)
            if (slot(n)->getTypeList().getList()->includes(kCalculation) &&
                !cvCast<CalculatedInput>(input(n)))
                return n;
        return 0;
    }
    static std::vector<std::string> lines(const TextList* list)
    {
        std::vector<std::string> out;
        for (const Text& t : list->shownNames())
            out.push_back(t.toUtf8());
        return out;
    }
};

} // namespace

TEST_F(CalcConstEditTest, OpensOnTheFirstConstantAndReBindsTheSameGroupOnEachSelection)
{
    ASSERT_EQ(constant(2)->getNameParm().puts(Text(u"Area")), 1);
    ASSERT_EQ(constant(2)->valueNumber.setValue(2.5f), 1);
    open();
    EXPECT_EQ(constants->getWindow()->title(), Text::resource(3410));
    // Constant 2 was given a name and value beforehand, yet the window must still open on the
    // first one.
    EXPECT_EQ(constants->getCurrentSlot(), constantSlot(1));
    CalcVarDefView* view = constants->definitionView();
    EXPECT_EQ(view->getSlot(), constantSlot(1));
    EXPECT_EQ(view->nameLine()->lineEdit()->text(), QString::fromStdU16String(constant(1)->getName().str()));

    ASSERT_EQ(constants->constantChoice().setSelectedObject(constantSlot(2)), 1);
    EXPECT_EQ(constants->definitionView(), view) << "the group is re-bound, not rebuilt";
    EXPECT_EQ(view->getSlot(), constantSlot(2));
    EXPECT_EQ(view->nameLine()->lineEdit()->text(), QStringLiteral("Area"));
    EXPECT_EQ(view->valueLine()->lineEdit()->text(), QStringLiteral("2.5"));
    EXPECT_EQ(WindowProbe(view).byParameter(&constant(2)->valueNumber), view->valueLine());

    // Changing the display units changes the unit beside the value.
    ASSERT_GT(constant(2)->dimensionList.getCount(), 1);
    ASSERT_EQ(view->dimensionBox()->choose(1), 1);
    // The units are counted after the dimension is chosen, as they belong to it. A count of 0
    // would make the index below -1.
    ASSERT_GT(constant(2)->unitList.getCount(), 0);
    ASSERT_EQ(view->unitChoice()->choose(constant(2)->unitList.getCount() - 1), 1);
    EXPECT_EQ(view->unitBox()->getText(), constant(2)->unitList.getSelectedName());

    // Close and reopen: the same constant.
    constants->closeWindow();
    QCoreApplication::processEvents();
    // The closed window's contents are marked stale, so the next showWindow has to build them
    // again. The old view pointer is not used after this; the group is fetched anew, while the
    // selected constant is remembered.
    EXPECT_EQ(constants->isContentsStale(), 1);
    ASSERT_EQ(constants->showWindow(), 1);
    ASSERT_NE(constants->definitionView(), nullptr);
    EXPECT_EQ(constants->definitionView()->getSlot(), constantSlot(2));
    expectLooksRight(*constants, "constants");
}

TEST_F(CalcConstEditTest, ReferencedInFollowsTheCalculationsThatUseTheConstant)
{
    make(7, kDC, u"Load", u"Force");
    ASSERT_EQ(constant(1)->getNameParm().puts(Text(u"Area")), 1);
    calculation(u"Stress", u"{Load} / {Area}");
    calculation(u"Twice", u"{Area} * 2");
    open();
    // The unused constant comes first, so the two names found afterwards must have arrived with
    // the change of selection.
    ASSERT_EQ(constants->constantChoice().setSelectedObject(constantSlot(2)), 1);
    EXPECT_TRUE(lines(constants->definitionView()->referenceList()).empty());
    ASSERT_EQ(constants->constantChoice().setSelectedObject(constantSlot(1)), 1);
    // The order is that of the calculation slots: Stress was made first and took the lower one.
    // Each entry carries the prefix before the input's name.
    const std::vector<std::string> two{"Input::Stress", "Input::Twice"};
    EXPECT_EQ(lines(constants->definitionView()->referenceList()), two);
    // A third calculation defined while the constant is shown is listed at once.
    calculation(u"Half", u"{Area} / 2");
    EXPECT_EQ(lines(constants->definitionView()->referenceList()).size(), 3u);
    expectLooksRight(*constants, "constants with references");
}

// Each field has an entry line and a read-only twin, and the system state decides which of the two
// is visible.
TEST_F(CalcConstEditTest, NameDimensionAndValueFollowTestsAndHydraulics)
{
    open();
    CalcVarDefView* v = constants->definitionView();
    struct Case
    {
        long tests, hydraulics;
        bool name, dimension, value; // read-only
    };
    // A running test locks all three fields whatever the hydraulics do, while hydraulics alone
    // leave the name open. The case with both off comes last, so it also proves that the locks are
    // lifted again.
    const Case cases[] = {{1, 0, true, true, true},
                          {1, 1, true, true, true},
                          {0, 1, false, true, true},
                          {0, 0, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tests " << c.tests << " hydraulics " << c.hydraulics);
        setSystemStates(c.tests, c.hydraulics);
        EXPECT_EQ(v->nameTwin().isReadOnly(), c.name);
        EXPECT_EQ(v->dimensionTwin().isReadOnly(), c.dimension);
        EXPECT_EQ(v->valueTwin().isReadOnly(), c.value);
        EXPECT_EQ(v->nameLine()->isVisibleTo(v), !c.name);
        EXPECT_EQ(v->valueTwin().twin()->isVisibleTo(v), c.value);
        // The display unit can be chosen in each of these states, as it is not among the locked
        // fields.
        EXPECT_TRUE(v->unitChoice()->isVisibleTo(v));
        EXPECT_TRUE(v->unitBox()->isVisibleTo(v));
        EXPECT_TRUE(v->referenceList()->isVisibleTo(v));
    }
}

TEST_F(CalcConstEditTest, RefusedEntriesKeepTheOldValues)
{
    ASSERT_EQ(constant(2)->getNameParm().puts(Text(u"Area")), 1);
    open();
    CalcVarDefView* v = constants->definitionView();
    WindowProbe probe(v);
    const Text before = constant(1)->getName();
    struct Case
    {
        VfyEditLineView* line;
        const char16_t* typed;
        // The resource number of the message expected, or 0 when it is enough that some message
        // appears.
        int message;
    };
    // A blank name, a name that constant 2 already holds, and a value above the accepted range.
    // 2e20 still fits a float, so its refusal comes from the number's own limit and not from
    // overflow.
    const Case cases[] = {
        {v->nameLine(), u"  ", 1026}, {v->nameLine(), u"Area", 0}, {v->valueLine(), u"2e20", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.typed).toUtf8());
        if (c.message)
            modals->answerMessage(MessageBoxResult::Ok, Text::resource(c.message));
        else
            modals->answerMessage(MessageBoxResult::Ok);
        probe.type(c.line, Text(c.typed));
        EXPECT_EQ(modals->pendingSteps(), 0u);
    }
    EXPECT_EQ(constant(1)->getName(), before);
    EXPECT_EQ(constant(1)->valueNumber.getValue(), 0.0f);
    EXPECT_EQ(v->nameLine()->lineEdit()->text(), QString::fromStdU16String(before.str()));
    // Marks the limit from the inside: 1e20 is accepted where 2e20 was refused.
    ASSERT_TRUE(probe.type(v->valueLine(), Text(u"1e20")));
    EXPECT_EQ(constant(1)->valueNumber.getValue(), 1e20f);
}

TEST_F(CalcConstEditTest, ABoardWithoutConstantsHasNoWindow)
{
    // The fixture has already started a system with constants, so it is taken down and replaced.
    // The new board profile is put in place before the System that starts on it.
    station.reset();
    system.reset();
    modals.reset();
    station.emplace(TestStation::profile("910", "Standard"));
    system = std::make_unique<System>();
    MStatus status;
    ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
    modals = std::make_unique<Modals>();
    ASSERT_EQ(system->constantHardwareList->getCount(), 0);
    // Built directly and not through open(), which would fail here because it demands a window.
    constants = std::make_unique<CalcConstEdit>(system.get(), nullptr, &font);
    EXPECT_EQ(constants->isViewValid(), 0);
    EXPECT_EQ(constants->createWindow(), 0);
    // The return value is left aside; what counts is that the call does no harm and leaves no
    // window.
    constants->showWindow();
    EXPECT_EQ(constants->getWindow(), nullptr);
}

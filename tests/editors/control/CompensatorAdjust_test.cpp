// The compensator adjust window: the adjust group of each kind of compensator, how
// it follows the channel and compensator choices, closing and reopening, refused
// values, and its record.
#include "tests/editors/control/TuningFixture.h"

#include "control/PacCompensator.h"
#include "control/PeakValleyCompensator.h"
#include "editors/control/CompPacAdjustView.h"
#include "editors/control/CompValAdjustView.h"
#include "editors/control/CompensatorAdjust.h"
#include "platform/viewutil/RangeButton.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/winkit/VArchiver.h"

#include <QLineEdit>

namespace {

// Writes version 2 under the name of the compensator adjust window.
class VersionTwo : public CompensatorAdjust
{
public:
    VersionTwo(System* s, ApplicationViewManager* v) : CompensatorAdjust(s, v, nullptr) {}
    void putTo(VArchiver& a) override
    {
        a.putLong(2);
        ViewManager::putTo(a);
    }
};

class CompensatorAdjustTest : public tunetest::TuningTest
{
protected:
    std::unique_ptr<CompensatorAdjust> makeWindow()
    {
        return std::make_unique<CompensatorAdjust>(system.get(), views.get(), nullptr);
    }
    Compensator* compensator(int n, int number)
    {
        return cvCast<Compensator>(channel(n)->compensators->getItemAt(number - 1));
    }
    // The PAC compensator of channel n enabled, so that it is offered.
    PacCompensator* enabledPac(int n)
    {
        auto* pac = cvCast<PacCompensator>(compensator(n, 3));
        if (!pac)
            return nullptr;
        MStatus status;
        pac->enableState.setState(1, &status);
        EXPECT_EQ(pac->isDefined(), 1) << status.displayText().toUtf8();
        return pac;
    }
    static int rows(CompensatorAdjust& m)
    {
        auto* w = cvCast<OrderedView>(m.getWindow());
        return w ? w->getNumRows() : -1;
    }
};

TEST_F(CompensatorAdjustTest, EachCompensatorBringsItsGroupAndReChoosingRebuildsNothing)
{
    build(KRMObject::TotalSim);
    definedPidf(1, 1);
    PacCompensator* pac = enabledPac(1);
    ASSERT_NE(pac, nullptr);
    auto* pv = cvCast<PeakValleyCompensator>(compensator(1, 2));
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    EXPECT_EQ(m->shownChannel(), channel(1));
    EXPECT_EQ(m->compensatorChoice().getList(), static_cast<GenList*>(channel(1)->validCompensators));

    MStatus status;
    ASSERT_EQ(m->compensatorChoice().setSelectedObject(pv, &status), 1);
    ASSERT_NE(cvCast<CompValAdjustView>(m->group()), nullptr);
    VWindow* group = m->group();
    ASSERT_EQ(m->compensatorChoice().setSelectedObject(pv, &status), 1);
    EXPECT_EQ(m->group(), group) << "the shown compensator again rebuilds nothing";
    checkGeometry(*m, "peak/valley");

    ASSERT_EQ(m->compensatorChoice().setSelectedObject(pac, &status), 1);
    EXPECT_NE(cvCast<CompPacAdjustView>(m->group()), nullptr);
    // Each row names what it adjusts.
    std::vector<std::string> faces;
    for (RangeButton* b : WindowProbe(m->group()).all<RangeButton>())
        faces.push_back(b->shownText().toUtf8());
    EXPECT_EQ(faces, (std::vector<std::string>{"Convergence Rate: 0 .. 2", "Limit: 0 .. 200"}));
    EXPECT_EQ(m->shownCompensator(), pac);
    checkGeometry(*m, "PAC");

    // The None compensator, where the channel offers it, shows the two bars alone.
    Compensator* none = compensator(1, 1);
    if (m->compensatorChoice().getList()->getIndexOfItem(none) >= 0) {
        ASSERT_EQ(m->compensatorChoice().setSelectedObject(none, &status), 1);
        EXPECT_EQ(rows(*m), 2);
        EXPECT_EQ(m->group(), nullptr);
    }
}

TEST_F(CompensatorAdjustTest, ReopeningBuildsTheBarsOnceAndTheLastChannelClosesTheWindow)
{
    build(KRMObject::TotalSim);
    definedPidf(1, 1);
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    EXPECT_EQ(rows(*m), 3);
    m->getWindow()->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(m->getWindow(), nullptr);
    EXPECT_EQ(m->shownCompensator(), nullptr) << "forgotten with its group";
    ASSERT_EQ(m->showWindow(), 1);
    auto* window = cvCast<OrderedView>(m->getWindow());
    EXPECT_EQ(window->getNumRows(), 3);
    EXPECT_EQ(window->getNumControls(0), 1);
    EXPECT_EQ(window->getNumControls(1), 1);
    EXPECT_NE(cvCast<SelectorBar>(window->controlAt(1, 0)), nullptr);
    EXPECT_NE(m->group(), nullptr);

    // The channel's drive none: the channel leaves the list and the window closes.
    MStatus status;
    controller(1)->driveTypeChoice.setSelectedName(Text(u"None"), &status);
    EXPECT_EQ(m->getWindow(), nullptr);
    EXPECT_EQ(m->shownCompensator(), nullptr);
    EXPECT_EQ(m->showWindow(), 0);
}

TEST_F(CompensatorAdjustTest, RefusedValuesShowTheirMessages)
{
    build(KRMObject::RealController);
    definedPidf(1, 1);
    PacCompensator* pac = enabledPac(1);
    ASSERT_NE(pac, nullptr);
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    MStatus status;
    ASSERT_EQ(m->compensatorChoice().setSelectedObject(pac, &status), 1);
    auto* view = cvCast<CompPacAdjustView>(m->group());
    ASSERT_NE(view, nullptr);
    const struct
    {
        int control;
        const char* call;
        const char16_t* message;
    } cases[] = {{1, "SgcSetCompCRate", u"Error in setting compensator convergence rate"},
                 {4, "SgcSetCompMax", u"Error in setting compensator limit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        tunetest::ScriptedModals modals;
        modals.answerMessage(MessageBoxResult::Ok, Text(c.message));
        krm_test::injectStatus(c.call, 1061);
        auto* line = cvCast<VfyEditLineView>(view->controls()[static_cast<std::size_t>(c.control)]);
        ASSERT_NE(line, nullptr);
        const QString before = line->lineEdit()->text();
        line->lineEdit()->setText(QStringLiteral("1.5"));
        EXPECT_EQ(line->commit(), 0);
        EXPECT_EQ(line->lineEdit()->text(), before);
    }
    // Accepted ones go to the controller at once.
    krm_test::clearJournal();
    auto* rate = cvCast<VfyEditLineView>(view->controls()[1]);
    rate->lineEdit()->setText(QStringLiteral("0.75"));
    EXPECT_EQ(rate->commit(), 1);
    EXPECT_EQ(krm_test::calls("SgcSetCompCRate").size(), 1u);
}

TEST_F(CompensatorAdjustTest, TheRecordKeepsTheChannelAndRefusesOtherVersions)
{
    build(KRMObject::TotalSim);
    definedPidf(1, 1);
    definedPidf(2, 1);
    auto m = makeWindow();
    MStatus status;
    ASSERT_EQ(m->channelChoice().setSelectedObject(channel(2), &status), 1);
    {
        auto back = writtenAndRead<CompensatorAdjust>(*m);
        ASSERT_TRUE(back.system && back.manager);
        CompensatorAdjust& read = *back.manager;
        EXPECT_EQ(read.getSystem(), back.system.get());
        EXPECT_EQ(read.channelChoice().getSelectedIndex(), 1);
        EXPECT_EQ(read.barsPending(), 1);
        ASSERT_NE(read.shownChannel(), nullptr);
        EXPECT_EQ(read.shownChannel()->getName(), channel(2)->getName());
        back.manager.reset();
    }

    // The version comes first in this record: a 2 there is refused at once.
    VersionTwo writer(system.get(), views.get());
    tunetest::ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Invalid version of object CompensatorAdjust."));
    auto back = writtenAndRead<CompensatorAdjust>(writer);
    std::unique_ptr<CompensatorAdjust>& read = back.manager;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getSystem(), nullptr);
    read->attachSystem(back.system.get());
    EXPECT_EQ(read->isViewValid(), 1);
    read.reset();
}

} // namespace

// The panes of the fault and performance rate windows kept over File > Open: a pane
// made for one configuration's System (A) and bound to another's (B) shows B's faults
// and rates, follows B and holds nothing of A (A is then deleted under it); bound to
// anything but a System it refuses and stays as it was.

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/TextList.h"
#include "platform/viewutil/TrigButton.h"
#include "shell/FaultView.h"
#include "shell/UpdateRateView.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class KeptShellViewsTest : public NewConfigurationTest
{
protected:
    void SetUp() override
    {
        NewConfigurationTest::SetUp();
        other = writtenAndRead(*system);
        ASSERT_NE(other, nullptr);
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        parent.reset();
        other.reset();
        NewConfigurationTest::TearDown();
    }
    VObject* anInput(System& s) { return s.inputHardwareList->getItemAt(0); }

    std::unique_ptr<System> other;
    std::unique_ptr<QWidget> parent;
};

QStringList shownFaults(FaultView& view)
{
    QStringList out;
    for (int i = 0; i < view.list()->listWidget()->count(); ++i)
        out << view.list()->listWidget()->item(i)->text();
    return out;
}

} // namespace

TEST_F(KeptShellViewsTest, AFaultPaneFollowsTheFaultsOfTheSystemItIsBoundTo)
{
    system->faultList.addItem(Text(u"Emergency Stop InterLock"), nullptr);
    other->faultList.addItem(Text(u"Drp OverRun"), nullptr);
    auto* view = new FaultView(system.get(), parent.get(), 240, 80);
    EXPECT_FALSE(view->rebind(anInput(*other)));
    EXPECT_FALSE(view->rebind(nullptr));
    EXPECT_EQ(shownFaults(*view), QStringList{QStringLiteral("Emergency Stop InterLock")});

    ASSERT_TRUE(view->rebind(other.get()));
    EXPECT_EQ(shownFaults(*view), QStringList{QStringLiteral("Drp OverRun")});
    system.reset();
    QCoreApplication::processEvents();
    other->faultList.addItem(Text(u"Hydraulic Pressure Low"), nullptr);
    EXPECT_EQ(shownFaults(*view), (QStringList{QStringLiteral("Drp OverRun"), QStringLiteral("Hydraulic Pressure Low")}));
    // Bound to the System it shows (a refused file gives the windows back): as it was.
    ASSERT_TRUE(view->rebind(other.get()));
    EXPECT_EQ(shownFaults(*view).size(), 2);
}

TEST_F(KeptShellViewsTest, ARatePaneShowsTheRatesOfTheSystemItIsBoundTo)
{
    auto* view = new UpdateRateView(system.get(), parent.get(), 250, 55);
    EXPECT_FALSE(view->rebind(anInput(*other)));
    EXPECT_FALSE(view->rebind(nullptr)) << "a pane made for a System has rate controls";
    EXPECT_EQ(view->rateLine()->getParameter(), &system->updateRate);

    ASSERT_TRUE(view->rebind(other.get()));
    system.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->rateLine()->getParameter(), &other->updateRate);
    EXPECT_EQ(view->maxRateBox()->getParameter(), &other->maxRate);
    EXPECT_EQ(view->maxButton()->getParameter(), &other->applyMaxRate);
    EXPECT_EQ(view->rateLine()->lineEdit()->text().toStdString(),
              Text::number(other->updateRate.getDisplayValue()).toUtf8());
    MStatus status;
    other->updateRate.setValue(2500.0f, &status);
    EXPECT_EQ(view->rateLine()->lineEdit()->text().toStdString(),
              Text::number(other->updateRate.getDisplayValue()).toUtf8());

    // A pane made for none (no rate controls) takes none only.
    auto* empty = new UpdateRateView(nullptr, parent.get(), 250, 55);
    EXPECT_FALSE(empty->rebind(other.get()));
    EXPECT_TRUE(empty->rebind(nullptr));
}

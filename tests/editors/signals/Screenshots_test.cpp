/*
 * Opens the input-signal, constant and output windows on a few defined signals, saves a PNG of
 * each state and checks its layout. The tests define their signals and equations before they pick
 * pages, because the rows a window shows depend on the signal or slot selected in it. A manager's
 * window goes through pictureWindow, which sets the font and hands the widget to picture; a dialog
 * goes straight to picture from a callback. That callback is queued on the modals member before
 * the button press that opens the dialog.
 */
#include "SignalWindowsFixture.h"

#include "editors/signals/AccelView.h"
#include "editors/signals/AdjDCCondView.h"
#include "editors/signals/ExtTempSensorView.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/InChanExtDefView.h"
#include "editors/signals/SensorAssignView.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SystemCalculatedConstant.h"

#include <QDir>
#include <QTemporaryDir>

using namespace sigwin;

// Writes pictures of the input-signal windows into the folder named by
// CORVANTA_SCREENSHOTS (scripts/screenshots); without it, into a temporary folder.
// Each window pictured is checked as an operator would look at it at 8, 12 and 16
// points: a control that is empty, clipped, covered or too narrow fails.
class Screenshots : public SignalWindowsTest
{
protected:
    void SetUp() override
    {
        SignalWindowsTest::SetUp();
        folder = windowcheck::screenshotFolder(temp);
    }

    // An assertion here ends this helper and not the calling test, so a missing window is reported
    // under its name and the remaining pictures are still taken. Geometry problems are added one
    // by one as non-fatal failures, so that a single run lists them all.
    void picture(QWidget* window, const std::string& name)
    {
        ASSERT_NE(window, nullptr) << name;
        window->show();
        // Showing a widget leaves layout and paint events in the queue; they have to run before
        // the picture is taken and the geometry measured.
        QCoreApplication::processEvents();
        WindowProbe probe(window);
        EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/signals-") + QString::fromStdString(name) +
                                  QStringLiteral(".png")))
            << name;
        for (const std::string& p : probe.geometryProblems())
            ADD_FAILURE() << name << ": " << p;
    }

    // The manager's window pictured at the default font, then checked at 8, 12 and 16 points.
    void pictureWindow(ViewManager& m, const std::string& name)
    {
        const VFont standard;
        m.setViewFont(&standard);
        if (m.getWindow())
            m.getWindow()->setViewFont(&standard);
        if (auto* w = windowOf(m))
            w->setMaxSize(); // fitted to its rows, as a window opened afresh
        picture(m.getWindow(), name);
        expectLooksRight(m, name.c_str());
        // The size check works with other fonts, so the default is put back for whatever the test
        // does next with the same window.
        m.setViewFont(&standard);
        if (m.getWindow())
            m.getWindow()->setViewFont(&standard);
    }

    // A member rather than a local of SetUp, because QTemporaryDir deletes its folder when it is
    // destroyed and the pictures are written during the test body.
    QTemporaryDir temp;
    QString folder;
};

TEST_F(Screenshots, InputSignalWindows)
{
    make(1, kAC, u"Stroke", u"Length");
    make(2, kDC, u"Load", u"Force");
    krm_test::setProperty("LoadWasher", {int32_t(7)}, {int32_t(1)});
    make(7, kExternal, u"Washer", u"Force");
    const int calc = firstSlotOffering(kCalculation);
    auto* sum = cvCast<CalculatedInput>(make(calc, kCalculation, u"Twice Load"));
    ASSERT_EQ(sum->equationParm.puts(Text(u"{Load} * 2")), 1);
    makeManagers();

    ASSERT_EQ(edit->showWindow(), 1);
    const std::pair<int, const char*> pages[] = {
        {1, "editor-ac"}, {7, "editor-external"}, {calc, "editor-calculation"}, {3, "editor-none"}};
    for (auto [number, name] : pages) {
        ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(number)), 1);
        pictureWindow(*edit, name);
    }

    // The loop above ended on slot 3. The editor has to return to the external input, or the
    // control at row 2 would not be the group whose buttons are pressed below.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(7)), 1);
    auto* group = cvCast<InChanExtDefView>(windowOf(*edit)->controlAt(2, 0));
    ASSERT_NE(group, nullptr);
    // Queued before the press, since a modal dialog holds press() until it ends. The callback must
    // therefore end the dialog itself once the picture is taken.
    modals->runDialog([&](ModalRequest& r) {
        picture(r.dialog, "assign-sensor");
        r.endFromOutside();
    });
    group->assignButton()->press();
    modals->runDialog([&](ModalRequest& r) {
        picture(r.dialog, "define-external-sensor");
        r.endFromOutside();
    });
    group->temporaryButton()->press();

    ASSERT_EQ(adjust->showWindow(), 1);
    pictureWindow(*adjust, "adjust");
    ASSERT_EQ(display->showWindow(), 1);
    pictureWindow(*display, "display");
    // The range choices in pounds and kips: their longest texts.
    ASSERT_EQ(input(2)->unitList.setSelectedName(Text(u"lbf")), 1);
    ASSERT_EQ(input(7)->unitList.setSelectedName(Text(u"kip")), 1);
    pictureWindow(*display, "display-lbf");
}

TEST_F(Screenshots, AdjustViews)
{
    // Both slot numbers are filled in by startWithAccel and decide where the DC and external
    // inputs are made.
    int dcSlot = 0, extSlot = 0;
    startWithAccel(KRMObject::TotalSim, dcSlot, extSlot);
    int acSlot = 0;
    // Stops at the first slot that offers kAC and is not the DC input's. If dcSlot were 1 and
    // slots 1 and 2 both offered kAC, acSlot would become 2; 0 means none was found.
    for (int n = 1; n <= system->inputHardwareList->getCount() && !acSlot; ++n)
        if (n != dcSlot && slot(n)->getTypeList().getList()->includes(kAC))
            acSlot = n;
    ASSERT_GT(acSlot, 0);
    InputSignal* load = make(dcSlot, kDC, u"Load", u"Force");
    InputSignal* stroke = make(acSlot, kAC, u"Stroke", u"Length");
    InputSignal* washer = make(extSlot, kExternal, u"Washer", u"Force");
    const int calc = firstSlotOffering(kCalculation);
    auto* twice = cvCast<CalculatedInput>(make(calc, kCalculation, u"Twice Load"));
    ASSERT_EQ(twice->equationParm.puts(Text(u"{Load} * 2")), 1);
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);

    // The DC input with its compensation, the polarity list shown.
    ASSERT_EQ(adjust->signalChoice().setSelectedObject(load), 1);
    // Fetched after the selection, because the controls at rows 2 and 3 belong to the signal being
    // shown.
    auto* accel = cvCast<AccelView>(windowOf(*adjust)->controlAt(3, 0));
    ASSERT_NE(accel, nullptr);
    accel->showPolarityCB();
    pictureWindow(*adjust, "adjust-dc-compensated");
    auto* dc = cvCast<AdjDCCondView>(windowOf(*adjust)->controlAt(2, 0));
    ASSERT_NE(dc, nullptr);
    modals->runDialog([&](ModalRequest& r) {
        picture(r.dialog, "shunt-cal");
        r.endFromOutside();
    });
    dc->shuntButton()->press();

    const std::pair<InputSignal*, const char*> pages[] = {
        {stroke, "adjust-ac"}, {washer, "adjust-external-compensated"}, {twice, "adjust-calculation"}};
    for (auto [signal, name] : pages) {
        ASSERT_EQ(adjust->signalChoice().setSelectedObject(signal), 1);
        pictureWindow(*adjust, name);
    }
}

TEST_F(Screenshots, ConstantEditor)
{
    make(7, kDC, u"Load", u"Force");
    // The constant gets its name before any equation is entered, since both equations below refer
    // to it as {Area}.
    auto* area = cvCast<SystemCalculatedConstant>(system->constantHardwareList->getItemAt(0))->getConstant();
    ASSERT_EQ(area->getNameParm().puts(Text(u"Area")), 1);
    // Counts the calculations made and also picks their texts: at 0 the slot becomes "Twice Area",
    // at 1 "Stress", and at 2 the loop ends.
    int made = 0;
    for (int n = 1; n <= system->inputHardwareList->getCount() && made < 2; ++n) {
        if (!slot(n)->getTypeList().getList()->includes(kCalculation))
            continue;
        auto* in = cvCast<CalculatedInput>(make(n, kCalculation, made ? u"Stress" : u"Twice Area"));
        ASSERT_EQ(in->equationParm.puts(Text(made ? u"{Load} / {Area}" : u"{Area} * 2")), 1);
        ++made;
    }
    constants = std::make_unique<CalcConstEdit>(system.get(), nullptr, &font);
    ASSERT_EQ(constants->showWindow(), 1);
    pictureWindow(*constants, "constants");
}

TEST_F(Screenshots, OutputEditor)
{
    make(1, kAC, u"Stroke", u"Length");
    make(2, kDC, u"Load", u"Force");
    outputs = std::make_unique<OutputSignalEdit>(system.get(), nullptr, &font);
    ASSERT_EQ(outputs->showWindow(), 1);
    auto* first = cvCast<SystemOutputSignal>(system->outputHardwareList->getItemAt(0));
    const std::pair<int, const char*> kinds[] = {{4001, "outputs-readout"},
                                                 {4002, "outputs-programmable"},
                                                 {4003, "outputs-analog-bus"},
                                                 {4000, "outputs-none"}};
    for (auto [kind, name] : kinds) {
        ASSERT_EQ(first->getTypeList().setSelectedName(Text::resource(kind)), 1) << name;
        // The readout on a signal, so that the gain shows its unit.
        if (auto* readout = cvCast<Readout>(first->getOutput())) {
            ASSERT_EQ(readout->signalChoice.setSelectedName(Text(u"Load")), 1);
        }
        pictureWindow(*outputs, name);
    }
}

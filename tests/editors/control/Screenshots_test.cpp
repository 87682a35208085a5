// Pictures of the tuning window with each tuning group, the three auto-tuning
// dialogs and the compensator adjust window with each adjust group, written into
// the folder named by CORVANTA_SCREENSHOTS (scripts/screenshots), each checked as an
// operator would look at it, in each font looked at (8, 12 and 16 points).
#include "tests/editors/control/TuningFixture.h"

#include "control/PacCompensator.h"
#include "editors/control/AutoTuneInitView.h"
#include "editors/control/AutoTuneProgressView.h"
#include "editors/control/AutoTuneResultView.h"
#include "editors/control/CompensatorAdjust.h"
#include "editors/control/CtrlChanAdjust.h"

#include <QTemporaryDir>

namespace {

// Windows that already exist go through shoot, which changes their font in place. Dialogs go
// through shootDialog, which builds a new one for each size because the font is a constructor
// argument. Both show the widget, save a picture and then report each geometry problem as a
// failure of its own, so one bad size doesn't hide the others.
class Screenshots : public tunetest::TuningTest
{
protected:
    void SetUp() override
    {
        // The base set-up registers the control editor views that the windows need, so it runs
        // before anything else.
        TuningTest::SetUp();
        folder = windowcheck::screenshotFolder(temp);
    }
    // Checks the window in each font looked at and pictures it in each.
    void shoot(QWidget* window, const std::string& name, const std::function<void(const VFont&)>& setFont)
    {
        // ASSERT leaves only this helper, not the test that called it, so a missing window is
        // reported and the test goes on to the next picture.
        ASSERT_NE(window, nullptr) << name;
        for (int size : windowcheck::fontSizes()) {
            // Starts from the application's font and changes only the size, so the three pictures
            // of a window differ in nothing else.
            VFont font = VFont::fromQFont(QApplication::font());
            font.setPointSize(size);
            setFont(font);
            window->show();
            // Lets the pending layout and paint events run first; otherwise the picture and the
            // geometry check could catch the window before the new font has taken effect.
            QCoreApplication::processEvents();
            // For "tuning-clc" at 12 points this gives "control-tuning-clc-12pt.png". Names have
            // to differ between calls, or a later picture would take the same path as an earlier
            // one.
            const std::string file = "control-" + name + "-" + std::to_string(size) + "pt.png";
            WindowProbe probe(window);
            EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/") + QString::fromStdString(file))) << file;
            for (const std::string& p : probe.geometryProblems())
                ADD_FAILURE() << name << " at " << size << " points: " << p;
        }
    }
    void shootWindow(ViewManager& m, const std::string& name)
    {
        // The lambda holds `m` by reference, which is enough because shoot uses it only before it
        // returns.
        shoot(m.getWindow(), name, [&](const VFont& f) { m.setViewFont(&f); });
    }
    template <class Dialog, class... Args> void shootDialog(const std::string& name, Args... args)
    {
        for (int size : windowcheck::fontSizes()) {
            VFont font = VFont::fromQFont(QApplication::font());
            font.setPointSize(size);
            // The arguments after the font go to the constructor unchanged for every size. The
            // dialog is a local shown with show(), so nothing waits for an answer and it is gone
            // before the next size starts.
            Dialog d(&font, args...);
            d.show();
            QCoreApplication::processEvents();
            const std::string file = "control-" + name + "-" + std::to_string(size) + "pt.png";
            WindowProbe probe(&d);
            EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/") + QString::fromStdString(file))) << file;
            for (const std::string& p : probe.geometryProblems())
                ADD_FAILURE() << name << " at " << size << " points: " << p;
        }
    }

    // Must live as long as pictures are written: the directory and its contents are removed when
    // the fixture is destroyed.
    QTemporaryDir temp;
    QString folder;
};

TEST_F(Screenshots, TuningWindowDialogsAndCompensators)
{
    build(KRMObject::ControllerDefSim);
    // Needs the system made by build. The modes land in slots 1 to 4 of channel 1 and share one
    // Load input as feedback.
    const FourModes defined = defineFourModes();
    ASSERT_TRUE(defined.ok());
    PIDF* sg = defined.sg;

    CtrlChanAdjust tuning(system.get(), views.get(), nullptr);
    ASSERT_EQ(tuning.showWindow(), 1);
    const std::pair<ControlMode*, const char*> modes[] = {{defined.sg, "tuning-pidf-auto"},
                                                          {defined.pod, "tuning-pidf"},
                                                          {defined.casc, "tuning-casc"},
                                                          {defined.clc, "tuning-clc"}};
    // One window serves all four modes: selecting a mode swaps the group inside it, so the group
    // is checked again before each picture.
    for (auto [mode, name] : modes) {
        MStatus status;
        ASSERT_EQ(tuning.modeChoice().setSelectedObject(mode, &status), 1) << name;
        ASSERT_NE(tuning.group(), nullptr) << name;
        shootWindow(tuning, name);
    }

    QWidget* parent = tuning.getWindow();
    // No auto-tuning mode: the levels read-only at the ends of the range.
    shootDialog<AutoTuneInitView>("auto-tuning-start", sg, parent, 0, 20);
    shootDialog<AutoTuneProgressView>("auto-tuning-progress", sg, parent, 0, 20);
    PIDF::AutoTuneResult record;
    record.gains[PIDF::GainP] = 15.4f;
    record.gains[PIDF::GainI] = 1.54f;
    shootDialog<AutoTuneResultView>("auto-tuning-result", sg, parent, record, 0, 20);

    CompensatorAdjust compensators(system.get(), views.get(), nullptr);
    // The list counts from 0, so index 2 is the third compensator, the same one the loop further
    // down reaches as number 3.
    auto* pac = cvCast<PacCompensator>(channel(1)->compensators->getItemAt(2));
    ASSERT_NE(pac, nullptr);
    MStatus status;
    // Enabled before it is selected, because the choice offers only compensators that are running;
    // with none running its count is 0.
    pac->enableState.setState(1, &status);
    ASSERT_EQ(compensators.showWindow(), 1);
    shootWindow(compensators, "compensators-peak-valley");
    ASSERT_EQ(compensators.compensatorChoice().setSelectedObject(pac, &status), 1);
    shootWindow(compensators, "compensators-pac");
    // With no compensator running, the bars alone.
    for (int number : {2, 3})
        cvCast<Compensator>(channel(1)->compensators->getItemAt(number - 1))
            ->enableState.setState(0, &status);
    // The window is still open here and nobody refreshes it: switching the compensators off must
    // by itself empty the choice and remove the group.
    EXPECT_EQ(compensators.group(), nullptr);
    EXPECT_EQ(compensators.compensatorChoice().getCount(), 0);
    shootWindow(compensators, "compensators-none");
}

} // namespace

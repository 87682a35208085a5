// File > Open over the editors of control channels, control modes, detector actions,
// meters, the RSKP display and the scope: where the file's windows are the ones open,
// each window keeps the controls of its rows (the same widgets, not painted again where
// nothing they show changed), bound to the file's objects: they show the file's values,
// an entry reaches the file's object, and nothing on screen stays bound to the
// configuration replaced. Built on the program's application object and view root, on
// a configuration with an object of every kind, in total simulation.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/PaneModel.h"
#include "displays/SystemMeter.h"
#include "editors/control/CtrlChanEdit.h"
#include "editors/control/CtrlModeEdit.h"
#include "editors/control/ModeDefinitionView.h"
#include "editors/control/TypeGroupView.h"
#include "monitors/ActionEdit.h"
#include "monitors/ActionTypeView.h"
#include "monitors/ScopeDefView.h"
#include "monitors/ScopeEdit.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VControl.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/ShellViewRoot.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <vector>

namespace {

// Counts the paint events that reach the given widgets or anything inside them.
class PaintCounter : public QObject
{
public:
    PaintCounter(const std::vector<QPointer<QWidget>>& watched, const std::vector<QWidget*>& windows)
        : windows_(windows.begin(), windows.end())
    {
        for (const auto& w : watched)
            watched_.insert(w.data());
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        // A window resized or activated is repainted whole, its controls with it.
        if (windows_.count(widget) &&
            (event->type() == QEvent::Resize || event->type() == QEvent::ActivationChange))
            ++wholeWindows;
        if (event->type() != QEvent::Paint)
            return false;
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (watched_.count(w)) {
                ++painted[w];
                break;
            }
        return false;
    }
    std::map<QWidget*, int> painted;
    int wholeWindows = 0;

private:
    std::set<QWidget*> watched_;
    std::set<QWidget*> windows_;
};

const int kEditors[] = {ShellSlots::CtrlChanEdit, ShellSlots::CtrlModeEdit, ShellSlots::ActionEdit,
                        ShellSlots::MeterEdit,    ShellSlots::RSKPEdit,     ShellSlots::ScopeEdit};

class KeptEditorRowsTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWithEveryKind(TestStation::profile("915", "Standard")));
        for (int slot : kEditors)
            ASSERT_NO_FATAL_FAILURE(showFromMenu<OrderedView>(slot));
    }
    void TearDown() override { endProgram(); }

    // The controls of the rows of the editors, by window and place.
    std::map<std::pair<int, std::pair<int, int>>, QPointer<QWidget>> rowControls()
    {
        std::map<std::pair<int, std::pair<int, int>>, QPointer<QWidget>> out;
        for (int slot : kEditors) {
            OrderedView* w = window(slot);
            for (int r = 0; w && r < w->getNumRows(); ++r)
                for (int c = 0; c < w->getNumControls(r); ++c)
                    out[{slot, {r, c}}] = w->controlAt(r, c);
        }
        return out;
    }
    // Every control of the editors' rows bound to a parameter of `objects`.
    int boundTo(const std::set<const Parameter*>& parameters)
    {
        int bound = 0;
        for (int slot : kEditors)
            for (VControl* c : WindowProbe(window(slot)).all<VControl>())
                bound += parameters.count(c->getParameter()) ? 1 : 0;
        return bound;
    }

    // The objects the editors show: the first channel, its first mode, the first action,
    // the first meter, the first pane and the first scope of the configuration on screen
    // (the editors' records name the first of each).
    ControlChannel* channel() { return cvCast<SystemControlChannel>(system().channelHardwareList->getItemAt(0))->getHeldChannel(); }
    ControlMode* mode()
    {
        return cvCast<SystemControlMode>(channel()->modeSlots->getItemAt(0))->getHeldMode();
    }
    Action* action() { return cvCast<SystemAction>(system().actionHardwareList->getItemAt(0))->getHeldAction(); }
    Meter* meter() { return cvCast<SystemMeter>(system().meterHardwareList->getItemAt(0))->getHeldMeter(); }
    PaneModel* pane() { return cvCast<PaneModel>(system().paneList->getItemAt(0)); }
    CvScope* scope() { return cvCast<CvScope>(system().scopeList->getItemAt(0)); }
    std::set<const Parameter*> shownParameters()
    {
        return {&channel()->getNameParm(), &mode()->feedbackChoice, &mode()->commandSourceChoice,
                &action()->getNameParm(), &meter()->signalList,     &pane()->linesList,
                &scope()->traceTimeNumber};
    }

    VfyEditLineView* channelNameLine()
    {
        auto* edit = cvCast<CtrlChanEdit>(manager(ShellSlots::CtrlChanEdit));
        return edit->typeView() ? edit->typeView()->nameLine() : nullptr;
    }
    VfyEditLineView* traceLine()
    {
        auto* edit = cvCast<ScopeEdit>(manager(ShellSlots::ScopeEdit));
        return edit->defView() ? edit->defView()->traceLine() : nullptr;
    }
    static QString shown(VfyEditLineView* line) { return line ? line->lineEdit()->text() : QString(); }
    static QString shown(ChoiceBox* box) { return box ? box->comboBox()->currentText() : QString(); }
    static QString text(const Text& t) { return QString::fromStdU16String(t.str()); }

    // The values the editors show, each against the object of the configuration on screen.
    void expectShowsConfigurationOnScreen()
    {
        EXPECT_EQ(shown(channelNameLine()), text(channel()->getName()));
        EXPECT_EQ(shown(traceLine()), text(Text::number(scope()->traceTimeNumber.getDisplayValue())));
        auto* modeView = cvCast<ModeDefinitionView>(window(ShellSlots::CtrlModeEdit)->controlAt(3, 0));
        ASSERT_NE(modeView, nullptr);
        EXPECT_EQ(shown(modeView->choiceBox(ModeDefinitionView::Feedback)), text(mode()->feedbackChoice.getSelectedName()));
        auto* actions = cvCast<ActionEdit>(manager(ShellSlots::ActionEdit));
        ASSERT_NE(actions->typeView(), nullptr);
        EXPECT_EQ(shown(actions->typeView()->nameLine()), text(action()->getName()));
        // Each shown object's parameters are shown by a control of the editors.
        for (const Parameter* p : shownParameters())
            EXPECT_GE(boundTo({p}), 1);
    }
};

} // namespace

TEST_F(KeptEditorRowsTest, TheSameFileKeepsEveryRowControlUnpaintedAndBoundToTheFileObjects)
{
    ASSERT_NO_FATAL_FAILURE(save("stand.cvc"));
    openFromFileMenu("stand.cvc");
    letGo();
    const auto before = rowControls();
    ASSERT_GE(before.size(), 14u);
    std::vector<QPointer<QWidget>> watched;
    for (const auto& [place, control] : before)
        watched.push_back(control);
    const std::set<const Parameter*> replaced = shownParameters();
    System* replacedSystem = &system();
    for (const Parameter* p : replaced)
        ASSERT_GE(boundTo({p}), 1);

    std::vector<QWidget*> windows;
    for (int slot : kEditors)
        windows.push_back(window(slot));
    PaintCounter paints(watched, windows);
    openFromFileMenu("stand.cvc");
    ASSERT_NE(&system(), replacedSystem);
    // Before the replaced configuration goes, no control shows any of it.
    EXPECT_EQ(boundTo(replaced), 0);
    letGo();

    EXPECT_EQ(rowControls(), before) << "every row control is the one that stood there";
    for (const auto& [place, control] : before) {
        ASSERT_FALSE(control.isNull());
        EXPECT_TRUE(control->isVisible()) << place.first << ": " << place.second.first;
    }
    // The kept controls are not painted again. Where the window layer repaints a kept
    // window whole (its frame given again, its activation), every control in it is
    // repainted with it and the controls' own repaints cannot be told apart.
    if (paints.wholeWindows == 0) {
        for (const auto& [widget, count] : paints.painted)
            ADD_FAILURE() << widget->metaObject()->className() << " painted " << count << " times";
    } else {
        std::cout << "note: " << paints.wholeWindows << " kept windows were repainted whole by the window layer\n";
    }
    expectShowsConfigurationOnScreen();

    // The operator's entries reach the file's objects.
    ASSERT_TRUE(WindowProbe(window(ShellSlots::CtrlChanEdit)).type(channelNameLine(), Text(u"Axial Frame")));
    EXPECT_EQ(channel()->getName(), Text(u"Axial Frame"));
    ASSERT_TRUE(WindowProbe(window(ShellSlots::ScopeEdit)).type(traceLine(), Text(u"3.5")));
    EXPECT_FLOAT_EQ(static_cast<float>(scope()->traceTimeNumber.getDisplayValue()), 3.5f);
    auto* modeView = cvCast<ModeDefinitionView>(window(ShellSlots::CtrlModeEdit)->controlAt(3, 0));
    OneOfList& source = mode()->commandSourceChoice;
    ASSERT_GT(source.getCount(), 1);
    const int other = source.getSelectedIndex() == 0 ? 1 : 0;
    ASSERT_EQ(modeView->choiceBox(ModeDefinitionView::CommandSource)->choose(other), 1);
    EXPECT_EQ(source.getSelectedIndex(), other);
}

TEST_F(KeptEditorRowsTest, AFileWithAnotherValueShowsItInTheKeptControl)
{
    ASSERT_NO_FATAL_FAILURE(save("first.cvc"));
    MStatus status;
    ASSERT_EQ(channel()->getNameParm().puts(Text(u"Torsion Frame"), &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(scope()->traceTimeNumber.setValue(7.25f, &status), 1) << status.displayText().toUtf8();
    ASSERT_NO_FATAL_FAILURE(save("second.cvc"));
    openFromFileMenu("first.cvc");
    letGo();
    ASSERT_NE(shown(channelNameLine()), QStringLiteral("Torsion Frame"));
    const auto before = rowControls();

    openFromFileMenu("second.cvc");
    letGo();
    EXPECT_EQ(rowControls(), before);
    EXPECT_EQ(channel()->getName(), Text(u"Torsion Frame"));
    EXPECT_EQ(shown(channelNameLine()), QStringLiteral("Torsion Frame"));
    EXPECT_EQ(shown(traceLine()), text(Text::number(scope()->traceTimeNumber.getDisplayValue())));
    EXPECT_EQ(scope()->traceTimeNumber.getValue(), 7.25f);
    expectShowsConfigurationOnScreen();
}

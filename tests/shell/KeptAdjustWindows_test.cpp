// File > Open over the open adjust windows (input signals, drive, compensators,
// tuning, error and underpeak detectors): every control of their rows stays the same
// widget on the screen, bound to the file's objects; opening the same file again
// repaints none of them, and a file with another value shows that value in the
// control that stood there. Built on the program's application object and view root,
// in total simulation, on a configuration with every kind of object.

#include "control/CASC.h"
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/valves/Driver371.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "editors/control/Valve371.h"
#include "editors/signals/AdjustLimitsView.h"
#include "editors/signals/SignalAdjust.h"
#include "monitors/AdjustUnderPeak.h"
#include "monitors/ErrDetAdjust.h"
#include "monitors/ErrorDetActionView.h"
#include "monitors/UnderPeakView.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "signals/InputSignal.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/ShellViewRoot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Counts the paint events that reach the watched widgets or anything inside them,
// but for paints wholly inside the `spared` widgets.
class PaintCounter : public QObject
{
public:
    PaintCounter(const std::vector<QWidget*>& watched, const std::vector<QWidget*>& spared)
        : watched_(watched.begin(), watched.end()), spared_(spared.begin(), spared.end())
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    std::map<std::string, int> painted() const { return painted_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        QRegion area = static_cast<QPaintEvent*>(event)->region().translated(widget->mapToGlobal(QPoint(0, 0)));
        for (const QPointer<QWidget>& s : spared_)
            if (s)
                area -= QRect(s->mapToGlobal(QPoint(0, 0)), s->size());
        if (area.isEmpty())
            return false;
        for (const QPointer<QWidget>& w : watched_)
            if (w && (w == widget || w->isAncestorOf(widget))) {
                auto* control = dynamic_cast<VWindow*>(w.data());
                ++painted_[w->window()->windowTitle().toStdString() + ": " + (control ? control->iam()->name() : "?") +
                           "/" + widget->metaObject()->className()];
                break;
            }
        return false;
    }

private:
    // Controls that go (rebuilt rather than kept) are watched no more.
    std::vector<QPointer<QWidget>> watched_;
    std::vector<QPointer<QWidget>> spared_;
    std::map<std::string, int> painted_;
};

constexpr int kAdjustWindows[] = {ShellSlots::SignalAdjust,   ShellSlots::ValveAdjust,
                                  ShellSlots::CompensatorAdjust, ShellSlots::CtrlChanAdjust,
                                  ShellSlots::ErrDetAdjust,   ShellSlots::AdjustUnderPeak};

class KeptAdjustWindowsTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWithEveryKind(TestStation::twoChannelStation(KRMObject::TotalSim)));
    }
    void TearDown() override { endProgram(); }

    // File > Open from the main window's menu, the windows settled.
    void openFromFileMenu(const Text& file)
    {
        OpenOverWindows::openFromFileMenu(file);
        settle(kAdjustWindows);
    }

    // The input the signal window shows and its limit detector.
    InputSignal* shownSignal() { return cvCast<SignalAdjust>(manager(ShellSlots::SignalAdjust))->getCurrentSignal(); }
    LimitDetector* shownLimits()
    {
        InputSignal* signal = shownSignal();
        return signal ? cvCast<LimitDetector>(signal->limitDetector) : nullptr;
    }
    AdjustLimitsView* limitsView()
    {
        return cvCast<SignalAdjust>(manager(ShellSlots::SignalAdjust))->limitsView();
    }
    // The first channel's valve driver and the panel the drive window shows of it.
    Driver371* firstDriver()
    {
        auto* channel = cvCast<ControllerCtrlChan>(system().channelValidList->getItemAt(0));
        return channel ? cvCast<Driver371>(channel->valveDriver) : nullptr;
    }
    Valve371* valvePanel()
    {
        OrderedView* w = window(ShellSlots::ValveAdjust);
        return w && w->getNumRows() > 1 ? cvCast<Valve371>(w->controlAt(1, 0)) : nullptr;
    }

    // The controls of the rows of every adjust window.
    std::map<int, std::vector<QPointer<VWindow>>> rowControls()
    {
        std::map<int, std::vector<QPointer<VWindow>>> out;
        for (int slot : kAdjustWindows) {
            OrderedView* w = window(slot);
            if (!w)
                continue;
            for (int r = 0; r < w->getNumRows(); ++r)
                for (int c = 0; c < w->getNumControls(r); ++c)
                    out[slot].push_back(w->controlAt(r, c));
        }
        return out;
    }
    static std::vector<QWidget*> widgets(const std::map<int, std::vector<QPointer<VWindow>>>& rows)
    {
        std::vector<QWidget*> out;
        for (const auto& [slot, controls] : rows)
            for (const QPointer<VWindow>& c : controls)
                out.push_back(c);
        return out;
    }
    // The drop-downs on the detectors' actions. Reading a configuration binds its
    // detectors' action choices to its action list only after the windows are shown,
    // through an empty list: they are drawn again whatever they show.
    std::vector<QWidget*> actionBoxes()
    {
        std::vector<QWidget*> out{limitsView()->upperAction(), limitsView()->lowerAction()};
        if (auto* errors = cvCast<ErrDetAdjust>(manager(ShellSlots::ErrDetAdjust)))
            if (ErrorDetActionView* v = errors->actionView())
                out.insert(out.end(), {v->maximumActionBox(), v->minimumActionBox()});
        if (auto* under = cvCast<AdjustUnderPeak>(manager(ShellSlots::AdjustUnderPeak)))
            if (UnderPeakView* v = under->valuesView())
                out.push_back(v->actionBox());
        return out;
    }
    static float shownNumber(VfyEditLineView* line)
    {
        return line ? line->lineEdit()->text().toFloat() : -1.0f;
    }

    // Values of the file set where the windows show them.
    void setValues(float upperLimit, float balance)
    {
        MStatus status;
        ASSERT_NE(shownLimits(), nullptr);
        ASSERT_EQ(shownLimits()->getUpperLimit().setValue(upperLimit, &status), 1) << status.displayText().toUtf8();
        ASSERT_NE(firstDriver(), nullptr);
        ASSERT_EQ(firstDriver()->balanceA().setValue(balance, &status), 1) << status.displayText().toUtf8();
    }

};

} // namespace

TEST_F(KeptAdjustWindowsTest, TheSameFileKeepsEveryRowControlAndRepaintsNone)
{
    for (int slot : kAdjustWindows)
        ASSERT_NO_FATAL_FAILURE(showFromMenu<OrderedView>(slot));
    ASSERT_NO_FATAL_FAILURE(setValues(7.5f, 0.25f));
    ASSERT_NO_FATAL_FAILURE(save("same.cvc"));
    openFromFileMenu(path("same.cvc"));

    const auto before = rowControls();
    ASSERT_EQ(before.size(), std::size(kAdjustWindows));
    for (const auto& [slot, controls] : before)
        EXPECT_GE(controls.size(), 2u) << slot;
    System* replaced = &system();
    LimitDetector* oldLimits = shownLimits();
    {
        PaintCounter paints(widgets(before), actionBoxes());
        openFromFileMenu(path("same.cvc"));
        ASSERT_NE(&system(), replaced);
        EXPECT_EQ(paints.painted(), (std::map<std::string, int>{}));
    }
    const auto after = rowControls();
    for (const auto& [slot, controls] : before) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(after.count(slot), 1u);
        ASSERT_EQ(after.at(slot).size(), controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_FALSE(controls[i].isNull()) << i;
            EXPECT_EQ(after.at(slot)[i], controls[i]) << i;
        }
    }

    // The kept controls show the file's objects and work on them.
    LimitDetector* limits = shownLimits();
    ASSERT_NE(limits, nullptr);
    EXPECT_NE(limits, oldLimits);
    ASSERT_NE(limitsView(), nullptr);
    EXPECT_FLOAT_EQ(shownNumber(limitsView()->upperLine()), 7.5f);
    ASSERT_NE(valvePanel(), nullptr);
    EXPECT_FLOAT_EQ(shownNumber(valvePanel()->row(Valve371::BalanceA).editLine), 0.25f);
    QWidget* inputs = window(ShellSlots::SignalAdjust);
    ASSERT_TRUE(WindowProbe(inputs).type(limitsView()->upperLine(), Text(u"6")));
    EXPECT_FLOAT_EQ(limits->getUpperLimit().getValue(), 6.0f);
    QWidget* drive = window(ShellSlots::ValveAdjust);
    ASSERT_TRUE(WindowProbe(drive).type(valvePanel()->row(Valve371::BalanceA).editLine, Text(u"0.5")));
    EXPECT_FLOAT_EQ(firstDriver()->balanceA().getValue(), 0.5f);
}

TEST_F(KeptAdjustWindowsTest, AFileWithAnotherValueShowsItInTheControlThatStoodThere)
{
    for (int slot : kAdjustWindows)
        ASSERT_NO_FATAL_FAILURE(showFromMenu<OrderedView>(slot));
    ASSERT_NO_FATAL_FAILURE(setValues(7.5f, 0.25f));
    ASSERT_NO_FATAL_FAILURE(save("first.cvc"));
    ASSERT_NO_FATAL_FAILURE(setValues(9.25f, -0.5f));
    ASSERT_NO_FATAL_FAILURE(save("second.cvc"));
    openFromFileMenu(path("first.cvc"));
    const auto before = rowControls();
    VfyEditLineView* upper = limitsView()->upperLine();
    ASSERT_NE(valvePanel(), nullptr);
    VfyEditLineView* balance = valvePanel()->row(Valve371::BalanceA).editLine;
    EXPECT_FLOAT_EQ(shownNumber(upper), 7.5f);
    EXPECT_FLOAT_EQ(shownNumber(balance), 0.25f);

    openFromFileMenu(path("second.cvc"));
    EXPECT_EQ(rowControls(), before);
    ASSERT_EQ(limitsView()->upperLine(), upper);
    ASSERT_EQ(valvePanel()->row(Valve371::BalanceA).editLine, balance);
    EXPECT_FLOAT_EQ(shownNumber(upper), 9.25f);
    EXPECT_FLOAT_EQ(shownNumber(balance), -0.5f);
}

// File > Open over the "Display Detector Actions" window showing the file's own
// layout (the usual case: the same file, or the same station): the window keeps every
// control of its rows on the screen, bound to the file's choice, signals and channels;
// where the values are the ones shown nothing is repainted, a value that differs shows
// the file's, and the operator's entries go to the file's detectors. Built on the
// program's application object and view root, in total simulation, on a configuration
// with an object of every kind.

#include "core/system/CorvantaAppClass.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/system/System.h"
#include "monitors/DetControllerCtrlView.h"
#include "monitors/DetSelectView.h"
#include "monitors/DetSignalView.h"
#include "monitors/DetectorDisplay.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/ShellViewRoot.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Counts the Paint events that reach the widgets it watches.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const std::vector<QWidget*>& watched)
    {
        for (QWidget* w : watched) {
            watched_.insert(w);
            for (QWidget* child : w->findChildren<QWidget*>())
                watched_.insert(child);
        }
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && watched_.count(w))
                ++painted_[w];
        return false;
    }
    int total() const
    {
        int sum = 0;
        for (const auto& [w, n] : painted_)
            sum += n;
        return sum;
    }
    // The paints that reached `control` or a widget in it.
    int within(QWidget* control) const
    {
        QList<QWidget*> inside = control->findChildren<QWidget*>();
        inside.append(control);
        int sum = 0;
        for (QWidget* w : inside)
            if (auto at = painted_.find(w); at != painted_.end())
                sum += at->second;
        return sum;
    }

private:
    std::set<QWidget*> watched_;
    std::map<QWidget*, int> painted_;
};

class KeptDetectorDisplayTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWithEveryKind(TestStation::twoChannelStation(KRMObject::TotalSim)));
    }
    void TearDown() override { endProgram(); }

    DetectorDisplay* display() { return cvCast<DetectorDisplay>(manager(ShellSlots::DetectorDisplay)); }
    OrderedView* window() { return display() ? dynamic_cast<OrderedView*>(display()->getWindow()) : nullptr; }
    // File > Open from the main window's menu, the open settled as the event loop
    // settles it.
    void openFromFileMenu(const char* file)
    {
        OpenOverWindows::openFromFileMenu(file);
        letGo();
    }
    // The controls of the window's rows, in row order.
    std::vector<QWidget*> rowControls()
    {
        std::vector<QWidget*> out;
        OrderedView* w = window();
        for (int r = 0; w && r < w->getNumRows(); ++r)
            for (int c = 0; c < w->getNumControls(r); ++c)
                out.push_back(w->controlAt(r, c));
        return out;
    }
    // The row of the signal or channel named `name`.
    static Text nameOf(const DetSignalView* row) { return row->getSignal() ? row->getSignal()->getName() : Text(); }
    static Text nameOf(const DetControllerCtrlView* row)
    {
        return row->getChannel() ? row->getChannel()->getName() : Text();
    }
    template <class Row> Row* rowNamed(const char16_t* name)
    {
        for (QWidget* control : rowControls())
            if (auto* row = dynamic_cast<Row*>(control); row && nameOf(row) == Text(name))
                return row;
        return nullptr;
    }
    InputSignal* signalNamed(const char16_t* name)
    {
        GenList* list = system().inputValidList;
        for (int i = 0; list && i < list->getCount(); ++i)
            if (auto* s = cvCast<InputSignal>(list->getItemAt(i)); s && s->getName() == Text(name))
                return s;
        return nullptr;
    }
    ControlChannel* channelNamed(const char16_t* name)
    {
        GenList* list = system().channelValidList;
        for (int i = 0; list && i < list->getCount(); ++i)
            if (auto* c = cvCast<ControlChannel>(list->getItemAt(i)); c && c->getName() == Text(name))
                return c;
        return nullptr;
    }
    // The objects the rows show, in row order: each of the configuration on screen.
    std::vector<VObject*> shownObjects()
    {
        std::vector<VObject*> out;
        for (QWidget* control : rowControls()) {
            if (auto* s = dynamic_cast<DetSignalView*>(control))
                out.push_back(s->getSignal());
            else if (auto* c = dynamic_cast<DetControllerCtrlView*>(control))
                out.push_back(c->getChannel());
        }
        return out;
    }
    std::vector<VObject*> listed(DetectorDisplay::Kind kind)
    {
        std::vector<VObject*> out;
        GenList* list = kind == DetectorDisplay::Limits ? static_cast<GenList*>(system().inputValidList)
                                                        : static_cast<GenList*>(system().channelValidList);
        for (int i = 0; list && i < list->getCount(); ++i)
            out.push_back(list->getItemAt(i));
        return out;
    }
    static void setUpper(InputSignal* signal, double shown)
    {
        ASSERT_NE(signal, nullptr);
        MStatus status;
        ASSERT_EQ(DetSignalView::detectorOf(signal)->getUpperLimit().setDisplayValue(shown, &status), 1)
            << status.displayText().toUtf8();
    }
    static ErrorDetector* errorsOf(ControlChannel* channel)
    {
        return channel ? cvCast<ErrorDetector>(channel->errorDetector) : nullptr;
    }

};

TEST_F(KeptDetectorDisplayTest, TheSameFileKeepsEveryRowControlAndRepaintsNone)
{
    for (DetectorDisplay::Kind kind : {DetectorDisplay::Limits, DetectorDisplay::Control}) {
        SCOPED_TRACE(kind == DetectorDisplay::Limits ? "Limits" : "Control");
        if (!window()) {
            ASSERT_NO_FATAL_FAILURE(showFromMenu(ShellSlots::DetectorDisplay));
        }
        // The operator picks the table on the radio group.
        auto* group = dynamic_cast<DetSelectView*>(window()->controlAt(0, 0));
        ASSERT_NE(group, nullptr);
        if (display()->getShownKind() != kind) {
            ASSERT_EQ(group->press(kind), 1);
        }
        ASSERT_NO_FATAL_FAILURE(setUpper(signalNamed(u"Load"), 4));
        ASSERT_NO_FATAL_FAILURE(save("same.cvc"));
        openFromFileMenu("same.cvc");
        ASSERT_NE(window(), nullptr);

        const std::vector<QWidget*> before = rowControls();
        ASSERT_EQ(before.size(), listed(kind).size() + 3) << "the radio group, the titles, a row each, the tripped line";
        std::vector<QPointer<QWidget>> held(before.begin(), before.end());
        System* replaced = &system();
        PaintCounter paints(before);
        openFromFileMenu("same.cvc");
        ASSERT_NE(&system(), replaced);

        EXPECT_EQ(rowControls(), before) << "the same controls, in the same rows";
        for (const QPointer<QWidget>& control : held) {
            ASSERT_FALSE(control.isNull());
            EXPECT_TRUE(control->isVisible());
        }
        EXPECT_EQ(paints.total(), 0);
        // Bound to the file's objects: each row to the file's signal or channel of its
        // place, the radio group to the file's manager's choice.
        EXPECT_EQ(shownObjects(), listed(kind));
        EXPECT_EQ(group->getChoice(), &display()->kindChoice());
        EXPECT_EQ(display()->getShownKind(), kind);
        EXPECT_EQ(display()->trippedLine(), before.back());
        if (kind == DetectorDisplay::Limits) {
            DetSignalView* load = rowNamed<DetSignalView>(u"Load");
            ASSERT_NE(load, nullptr);
            EXPECT_EQ(load->upperLimitLine()->lineEdit()->text(), QStringLiteral("4"));
        }
    }
}

TEST_F(KeptDetectorDisplayTest, AFileWithAChangedValueShowsItInTheKeptControlAndEntriesReachTheFile)
{
    ASSERT_NO_FATAL_FAILURE(showFromMenu(ShellSlots::DetectorDisplay));
    ASSERT_NO_FATAL_FAILURE(setUpper(signalNamed(u"Load"), 4));
    ASSERT_NO_FATAL_FAILURE(save("four.cvc"));
    ASSERT_NO_FATAL_FAILURE(setUpper(signalNamed(u"Load"), 3));
    ASSERT_NO_FATAL_FAILURE(save("three.cvc"));
    openFromFileMenu("four.cvc");
    DetSignalView* load = rowNamed<DetSignalView>(u"Load");
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load->upperLimitLine()->lineEdit()->text(), QStringLiteral("4"));
    const std::vector<QWidget*> before = rowControls();
    PaintCounter paints(before);

    openFromFileMenu("three.cvc");
    EXPECT_EQ(rowControls(), before);
    // The row on screen is the one that stood there (else `load` is gone).
    ASSERT_EQ(rowNamed<DetSignalView>(u"Load"), load);
    EXPECT_EQ(load->upperLimitLine()->lineEdit()->text(), QStringLiteral("3"));
    EXPECT_GT(paints.within(load->upperLimitLine()), 0) << "the changed value is painted";
    // The rows whose values are the same are not repainted.
    for (QWidget* control : before)
        if (control != load) {
            EXPECT_EQ(paints.within(control), 0) << control->metaObject()->className();
        }

    // The operator's entries reach the file's detector, not the replaced one's.
    InputSignal* fileLoad = signalNamed(u"Load");
    ASSERT_EQ(load->getSignal(), fileLoad);
    LimitDetector* limits = DetSignalView::detectorOf(fileLoad);
    load->upperLimitLine()->lineEdit()->setText(QStringLiteral("2"));
    ASSERT_EQ(load->upperLimitLine()->commit(), 1);
    EXPECT_DOUBLE_EQ(limits->getUpperLimit().getDisplayValue(), 2.0);
    OneOfList& lower = limits->getLowerActionChoice();
    const int pick = lower.getSelectedIndex() == 0 ? 1 : 0;
    ASSERT_EQ(load->lowerActionBox()->choose(pick), 1);
    EXPECT_EQ(lower.getSelectedIndex(), pick);

    // The channels' table, the same way: the file's maximum-error action on screen.
    auto* group = dynamic_cast<DetSelectView*>(window()->controlAt(0, 0));
    ASSERT_EQ(group->press(DetectorDisplay::Control), 1);
    ErrorDetector* axial = errorsOf(channelNamed(u"Axial"));
    ASSERT_NE(axial, nullptr);
    ASSERT_EQ(axial->getMaxActionChoice().setSelectedIndex(0), 1);
    ASSERT_NO_FATAL_FAILURE(save("first.cvc"));
    ASSERT_EQ(axial->getMaxActionChoice().setSelectedIndex(1), 1);
    const Text second = axial->getMaxActionChoice().getItemNameAt(1);
    ASSERT_NO_FATAL_FAILURE(save("second.cvc"));
    openFromFileMenu("first.cvc");
    auto* row = rowNamed<DetControllerCtrlView>(u"Axial");
    ASSERT_NE(row, nullptr);
    const std::vector<QWidget*> channels = rowControls();
    openFromFileMenu("second.cvc");
    ASSERT_EQ(rowControls(), channels);
    EXPECT_EQ(row->maximumErrorBox()->comboBox()->currentText(), QString::fromStdU16String(second.str()));
    EXPECT_EQ(row->getChannel(), channelNamed(u"Axial"));
}

TEST_F(KeptDetectorDisplayTest, TheOtherTableInTheFileMakesItsRowsAndTheKindCanStillBeSwitched)
{
    ASSERT_NO_FATAL_FAILURE(showFromMenu(ShellSlots::DetectorDisplay));
    auto* group = dynamic_cast<DetSelectView*>(window()->controlAt(0, 0));
    ASSERT_EQ(group->press(DetectorDisplay::Control), 1);
    ASSERT_NO_FATAL_FAILURE(save("control.cvc"));
    ASSERT_EQ(group->press(DetectorDisplay::Limits), 1);
    openFromFileMenu("control.cvc");
    // The radio group is kept; the signals' rows give way to the file's channels.
    EXPECT_EQ(window()->controlAt(0, 0), group);
    EXPECT_EQ(display()->getShownKind(), DetectorDisplay::Control);
    EXPECT_EQ(shownObjects(), listed(DetectorDisplay::Control));
    EXPECT_EQ(rowNamed<DetSignalView>(u"Load"), nullptr);
    ASSERT_EQ(group->press(DetectorDisplay::Limits), 1);
    EXPECT_EQ(shownObjects(), listed(DetectorDisplay::Limits));
    EXPECT_EQ(static_cast<int>(rowControls().size()), window()->getNumRows());
    EXPECT_EQ(display()->trippedLine(), rowControls().back());
}

} // namespace

// The rows of the detector display kept over File > Open: a row made for one input
// signal or channel, bound to another of the same kind, shows the other's name, limits
// and actions, hands the operator's entries to it alone, and no longer hears of the
// first (which may then go); bound to an object of another kind it refuses and stays
// as it was. The radio group follows another choice; the titles and the line of the
// tripped detectors are kept for none only.

#include "monitors/CtrlChanTitleView.h"
#include "monitors/DetControllerCtrlView.h"
#include "monitors/DetSelectView.h"
#include "monitors/DetSignalView.h"
#include "monitors/SignalTitleView.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "tests/monitors/MonitorsFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace {

// Converts through UTF-16, the form that QString uses itself, so that a Text can be compared with
// what a widget shows.
QString q(const Text& text) { return QString::fromStdU16String(text.str()); }

// The rows are made directly from a signal, channel or choice, without a DetectorDisplay around
// them. What changes in a row therefore comes from rebind() or from the objects the row listens
// to.
class DetectorRowsRebindTest : public MonitorsTest
{
protected:
    // Reads the combo box and not the choice behind it, so a box that was rebound but not redrawn
    // would be noticed.
    static QString label(const ChoiceBox* box) { return box->comboBox()->currentText(); }
    static QString line(const VfyEditLineView* entry) { return entry->lineEdit()->text(); }
    // The name box and unit box of a signal row, in their places.
    static QString boxText(const QWidget* row, int index)
    {
        // QObject keeps its children in the order they were added, so the index counts the row's
        // text boxes in that order: 0 is the name and, in a signal row, 1 the unit. Boxes nested
        // deeper are not found.
        std::vector<TextBxView*> boxes;
        for (QObject* child : row->children())
            if (auto* box = dynamic_cast<TextBxView*>(child))
                boxes.push_back(box);
        // An index past the last box gives an empty string, so the comparison fails and nothing is
        // read out of range. The index itself must not be negative.
        return index < static_cast<int>(boxes.size()) ? q(boxes[static_cast<size_t>(index)]->getText()) : QString();
    }
    // Sets the upper limit of `signal` as the operator would read it: `shown` in the
    // limit's own unit.
    static void setUpper(InputSignal* signal, double shown)
    {
        // A failed ASSERT leaves this helper but not the test that called it. The callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE so that the test stops as well.
        MStatus status;
        ASSERT_EQ(DetSignalView::detectorOf(signal)->getUpperLimit().setDisplayValue(shown, &status), 1)
            << status.displayText().toUtf8();
    }
    // An action index of `choice` other than its selection.
    static int otherThanSelected(OneOfList& choice)
    {
        // This is an EXPECT because a fatal assertion cannot be used in a function that returns a
        // value. A selection of 0 gives 1, and any other, say 3, gives 0.
        EXPECT_GE(choice.getCount(), 2);
        return choice.getSelectedIndex() == 0 ? 1 : 0;
    }
    static void undefine(System& s, int input)
    {
        // Inputs are counted from 1 and the hardware list from 0, so input 1 is item 0. Choosing
        // type index 0 makes the signal undefined.
        auto* slot = cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(input - 1));
        ASSERT_EQ(slot->getTypeList().setSelectedIndex(0), 1);
    }
};

// Follows one row through its change from Load to Stroke. The limits differ from the start, so the
// text in the line tells whose value is shown: 4 for Load, then 3.5, 3 and 2.5 for Stroke.
TEST_F(DetectorRowsRebindTest, ASignalRowBoundToAnotherSignalShowsItAndWorksOnItAlone)
{
    InputSignal* load = definedInput(1, u"Load");
    InputSignal* stroke = definedInput(2, u"Stroke");
    ASSERT_NO_FATAL_FAILURE(setUpper(load, 4));
    ASSERT_NO_FATAL_FAILURE(setUpper(stroke, 3.5));
    LimitDetector* loadLimits = DetSignalView::detectorOf(load);
    LimitDetector* strokeLimits = DetSignalView::detectorOf(stroke);
    // The upper actions are set to different indexes as well. A box still on Load would show item
    // 0, where item 1 is expected after the rebinding.
    ASSERT_EQ(strokeLimits->getActionChoice().setSelectedIndex(1), 1);
    ASSERT_EQ(loadLimits->getActionChoice().setSelectedIndex(0), 1);

    DetSignalView row(load, nullptr, 395, 16);
    ASSERT_EQ(line(row.upperLimitLine()), QStringLiteral("4"));
    ASSERT_TRUE(row.rebind(stroke));
    EXPECT_EQ(row.getSignal(), stroke);
    EXPECT_EQ(boxText(&row, 0), QStringLiteral("Stroke"));
    EXPECT_EQ(boxText(&row, 1), q(stroke->unitList.getSelectedName()));
    EXPECT_EQ(line(row.upperLimitLine()), QStringLiteral("3.5"));
    EXPECT_EQ(label(row.upperActionBox()), q(strokeLimits->getActionChoice().getItemNameAt(1)));
    EXPECT_TRUE(row.upperLimitLine()->isEnabled());

    // The operator's entries reach Stroke's detector, not Load's.
    row.upperLimitLine()->lineEdit()->setText(QStringLiteral("3"));
    ASSERT_EQ(row.upperLimitLine()->commit(), 1);
    // Display values are compared because "3" was typed in the limit's own unit; the stored number
    // may be in another one. Load has to keep its 4.
    EXPECT_DOUBLE_EQ(strokeLimits->getUpperLimit().getDisplayValue(), 3.0);
    EXPECT_DOUBLE_EQ(loadLimits->getUpperLimit().getDisplayValue(), 4.0);
    const int lowerPick = otherThanSelected(strokeLimits->getLowerActionChoice());
    // Load's selection is noted first, so the test can tell that it did not move, whatever it was.
    const int loadLowerBefore = loadLimits->getLowerActionChoice().getSelectedIndex();
    ASSERT_EQ(row.lowerActionBox()->choose(lowerPick), 1);
    EXPECT_EQ(strokeLimits->getLowerActionChoice().getSelectedIndex(), lowerPick);
    EXPECT_EQ(loadLimits->getLowerActionChoice().getSelectedIndex(), loadLowerBefore);

    // Load's changes no longer reach the row, and Load can go.
    ASSERT_NO_FATAL_FAILURE(setUpper(load, 4.5));
    // Renaming Load, like moving its limit, would show in a row that still listened to it. The
    // name box and the line have to keep Stroke's text.
    ASSERT_EQ(load->getNameParm().puts(Text(u"Gone")), 1);
    EXPECT_EQ(line(row.upperLimitLine()), QStringLiteral("3"));
    EXPECT_EQ(boxText(&row, 0), QStringLiteral("Stroke"));
    // Load is undefined while the row is still alive. The change of Stroke's limit that follows
    // shows that the row goes on working without it.
    ASSERT_NO_FATAL_FAILURE(undefine(*system, 1));
    ASSERT_NO_FATAL_FAILURE(setUpper(stroke, 2.5));
    EXPECT_EQ(line(row.upperLimitLine()), QStringLiteral("2.5"));
}

// Binding to the same signal counts as success. It is the case where letting go of the old object
// and attaching to the new one concern the same signal, so the row could end up with no connection
// or with two.
TEST_F(DetectorRowsRebindTest, ARowBoundToTheSignalItShowsStaysAsItIs)
{
    InputSignal* load = definedInput(1, u"Load");
    ASSERT_NO_FATAL_FAILURE(setUpper(load, 4));
    DetSignalView row(load, nullptr, 395, 16);
    ASSERT_TRUE(row.rebind(load));
    EXPECT_EQ(line(row.upperLimitLine()), QStringLiteral("4"));
    ASSERT_NO_FATAL_FAILURE(setUpper(load, 3));
    EXPECT_EQ(line(row.upperLimitLine()), QStringLiteral("3")) << "it follows the signal once, not twice or never";
    // The other direction is tried too: after the binding to itself, an entry must still reach the
    // detector.
    row.upperLimitLine()->lineEdit()->setText(QStringLiteral("2"));
    ASSERT_EQ(row.upperLimitLine()->commit(), 1);
    EXPECT_DOUBLE_EQ(DetSignalView::detectorOf(load)->getUpperLimit().getDisplayValue(), 2.0);
}

// Both channels run on the same input, so the names and the detectors are all that tells them
// apart here.
TEST_F(DetectorRowsRebindTest, AChannelRowBoundToAnotherChannelShowsItsDetectorsAndWorksOnThemAlone)
{
    InputSignal* load = definedInput(1, u"Load");
    validChannel(1, load);
    validChannel(2, load);
    ASSERT_EQ(channel(1)->getNameParm().puts(Text(u"Axial")), 1);
    ASSERT_EQ(channel(2)->getNameParm().puts(Text(u"Torsion")), 1);
    auto* axialErrors = cvCast<ErrorDetector>(channel(1)->errorDetector);
    auto* torsionErrors = cvCast<ErrorDetector>(channel(2)->errorDetector);
    auto* torsionPeaks = cvCast<UnderPeakDetector>(channel(2)->underPeakDetector);
    // The three casts are checked together before any pointer is used.
    ASSERT_TRUE(axialErrors && torsionErrors && torsionPeaks);
    ASSERT_EQ(axialErrors->getMaxActionChoice().setSelectedIndex(0), 1);
    ASSERT_EQ(torsionErrors->getMaxActionChoice().setSelectedIndex(1), 1);

    DetControllerCtrlView row(channel(1), nullptr, 395, 16);
    ASSERT_TRUE(row.rebind(channel(2)));
    EXPECT_EQ(row.getChannel(), channel(2));
    EXPECT_EQ(boxText(&row, 0), QStringLiteral("Torsion"));
    EXPECT_EQ(label(row.maximumErrorBox()), q(torsionErrors->getMaxActionChoice().getItemNameAt(1)));
    EXPECT_EQ(label(row.underPeakBox()),
              q(torsionPeaks->getActionChoice().getItemNameAt(torsionPeaks->getActionChoice().getSelectedIndex())));

    // The minimum error box works on the error detector's plain getActionChoice(); the maximum box
    // has its own list in getMaxActionChoice().
    const int pick = otherThanSelected(torsionErrors->getActionChoice());
    const int axialBefore = axialErrors->getActionChoice().getSelectedIndex();
    ASSERT_EQ(row.minimumErrorBox()->choose(pick), 1);
    EXPECT_EQ(torsionErrors->getActionChoice().getSelectedIndex(), pick);
    EXPECT_EQ(axialErrors->getActionChoice().getSelectedIndex(), axialBefore);

    // Channel 1's changes no longer reach the row.
    ASSERT_EQ(channel(1)->getNameParm().puts(Text(u"Gone")), 1);
    // The maximum actions change places: Axial goes from 0 to 1 and Torsion from 1 to 0. The row
    // has to end on Torsion's item 0, and a row that followed Axial would show item 1.
    ASSERT_EQ(axialErrors->getMaxActionChoice().setSelectedIndex(1), 1);
    ASSERT_EQ(torsionErrors->getMaxActionChoice().setSelectedIndex(0), 1);
    EXPECT_EQ(boxText(&row, 0), QStringLiteral("Torsion"));
    EXPECT_EQ(label(row.maximumErrorBox()), q(torsionErrors->getMaxActionChoice().getItemNameAt(0)));
}

// What a row shows, to tell that a refused binding changed nothing.
struct Shown
{
    // The bindings are kept as addresses and compared without being followed. They reveal a
    // control moved to another parameter even when the text on the screen happens to be the same.
    std::vector<const Parameter*> parameters;
    std::vector<QString> texts;
    // The defaulted comparison goes through both vectors element by element, so a control added,
    // dropped or moved counts as a difference too.
    bool operator==(const Shown&) const = default;
};
Shown shownBy(QWidget* row)
{
    // findChildren also goes into nested widgets. Two calls on an unchanged row meet the children
    // in the same order, which makes the results comparable.
    Shown out;
    for (QObject* child : row->findChildren<QObject*>()) {
        auto* c = dynamic_cast<VControl*>(child);
        if (!c)
            continue;
        // Recorded for every VControl, with null for an unbound one. Texts are added only for the
        // three kinds below, so the two vectors need not be equally long.
        out.parameters.push_back(c->getParameter());
        if (auto* box = dynamic_cast<TextBxView*>(c))
            out.texts.push_back(q(box->getText()));
        else if (auto* choice = dynamic_cast<ChoiceBox*>(c))
            out.texts.push_back(choice->comboBox()->currentText());
        else if (auto* entry = dynamic_cast<VfyEditLineView*>(c))
            out.texts.push_back(entry->lineEdit()->text());
    }
    return out;
}

// Each case makes a row, offers it an object it must refuse, and compares what it shows before and
// after. A false result alone would not do, since a row might let go of its old object before it
// refuses the new one.
TEST_F(DetectorRowsRebindTest, AnObjectOfAnotherKindIsRefusedAndTheRowStaysAsItWas)
{
    InputSignal* load = definedInput(1, u"Load");
    validChannel(1, load);
    TwoState kind;
    kind.setStateNames(Text(u"Limits"), Text(u"Control"));
    struct Case
    {
        // `make` and `other` are functions, so a row exists only while its own case runs. They
        // hold references to locals of this test and must not outlive it.
        const char* name;
        std::function<VWindow*()> make;
        std::function<VObject*()> other;
    };
    // Null is an object of another kind for a row that is bound to something, and a real object is
    // one for a row bound to nothing. That is why the bound text box is offered null and the plain
    // text line a parameter.
    const Case cases[] = {
        {"signal row, a channel", [&] { return new DetSignalView(load, nullptr, 395, 16); },
         [&]() -> VObject* { return channel(1); }},
        {"signal row, none", [&] { return new DetSignalView(load, nullptr, 395, 16); },
         []() -> VObject* { return nullptr; }},
        {"signal row, a parameter", [&] { return new DetSignalView(load, nullptr, 395, 16); },
         [&]() -> VObject* { return &load->getNameParm(); }},
        {"channel row, a signal", [&] { return new DetControllerCtrlView(channel(1), nullptr, 395, 16); },
         [&]() -> VObject* { return load; }},
        {"channel row, none", [&] { return new DetControllerCtrlView(channel(1), nullptr, 395, 16); },
         []() -> VObject* { return nullptr; }},
        {"radio group, a signal", [&] { return new DetSelectView(&kind, nullptr, 395, 40); },
         [&]() -> VObject* { return load; }},
        {"radio group, none", [&] { return new DetSelectView(&kind, nullptr, 395, 40); },
         []() -> VObject* { return nullptr; }},
        {"signal titles, a signal", [] { return new SignalTitleView(nullptr, 395, 16); },
         [&]() -> VObject* { return load; }},
        {"channel titles, a channel", [] { return new CtrlChanTitleView(nullptr, 395, 16); },
         [&]() -> VObject* { return channel(1); }},
        {"text line, a parameter", [] { return new TextBxView(VFrame::fromSize(395, 16), nullptr); },
         [&]() -> VObject* { return &load->getNameParm(); }},
        {"bound text box, none", [&] { return new TextBxView(&load->getNameParm(), VFrame::fromSize(90, 16), nullptr); },
         []() -> VObject* { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes over the row from `make`, so it is deleted before the next case begins.
        std::unique_ptr<VWindow> row(c.make());
        const Shown before = shownBy(row.get());
        EXPECT_FALSE(row->rebind(c.other()));
        EXPECT_TRUE(shownBy(row.get()) == before);
    }
    // A row made for a signal with a limit detector is not one made without.
    DetSignalView row(load, nullptr, 395, 16);
    // Both signals are without a limit detector when rebind() is called. The refusal thus rests on
    // what the row was made with and not on a difference between the signals at that moment. The
    // detectors are kept aside and given back afterwards.
    KRMSysObject* detector = load->limitDetector;
    load->clearLimitDetector();
    InputSignal* bare = definedInput(2, u"Bare");
    KRMSysObject* bareDetector = bare->limitDetector;
    bare->clearLimitDetector();
    EXPECT_FALSE(row.rebind(bare));
    EXPECT_EQ(row.getSignal(), load);
    load->setLimitDetector(detector);
    bare->setLimitDetector(bareDetector);
}

TEST_F(DetectorRowsRebindTest, TheRadioGroupFollowsAnotherChoiceAndTheFixedRowsAreKeptForNone)
{
    TwoState first;
    TwoState second;
    for (TwoState* s : {&first, &second})
        s->setStateNames(Text(u"Limits"), Text(u"Control"));
    // The choices start in opposite states, so the checked button tells which one the group
    // follows: button 0 for the first, button 1 for the second.
    first.setState(0);
    second.setState(1);
    DetSelectView group(&first, nullptr, 395, 40);
    ASSERT_TRUE(group.rebind(&second));
    EXPECT_TRUE(group.buttonAt(1)->isChecked());
    EXPECT_FALSE(group.buttonAt(0)->isChecked());
    // Pressing button 0 moves the second choice from 1 to 0. The first is at 0 already and is set
    // to 1 afterwards; button 0 must stay checked then, as the second choice still says.
    ASSERT_EQ(group.press(0), 1);
    EXPECT_EQ(second.getSelectedIndex(), 0);
    EXPECT_EQ(first.getSelectedIndex(), 0) << "untouched";
    first.setState(1);
    EXPECT_TRUE(group.buttonAt(0)->isChecked()) << "the first choice no longer reaches the group";

    SignalTitleView signalTitles(nullptr, 395, 16);
    CtrlChanTitleView channelTitles(nullptr, 395, 16);
    TextBxView tripped(VFrame::fromSize(395, 16), nullptr);
    tripped.setText(Text(u"Tripped: none"));
    // These rows are bound to nothing, so null is the one binding offered here that suits them,
    // and they accept it. The list names its type because the three pointers have different ones.
    for (VWindow* fixed : std::initializer_list<VWindow*>{&signalTitles, &channelTitles, &tripped})
        EXPECT_TRUE(fixed->rebind(nullptr)) << fixed->iam()->name();
    // Keeping the row also keeps its text; accepting null must not clear the line.
    EXPECT_EQ(tripped.getText(), Text(u"Tripped: none"));
}

} // namespace

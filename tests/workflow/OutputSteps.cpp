// Step 5: the outputs. In the "Edit Output Signals" window the operator makes the
// first analog output a readout of the displacement, with its gain and offset, and
// the second a programmable output, which takes the first free programmable label.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>

namespace workflow {

namespace {

constexpr int kStep = 5;

// The signal the readout shows: the station's displacement when one is defined
// (the channel's feedback), else the first signal offered.
Text displacementIn(ChoiceBox* sources)
{
    QComboBox* box = sources->comboBox();
    for (const char16_t* name : {u"Displacement", u"Stroke", u"Position"})
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).contains(QString::fromStdU16String(name), Qt::CaseInsensitive))
                return Text(box->itemText(i).toStdU16String());
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) != QStringLiteral("Undefined"))
            return Text(box->itemText(i).toStdU16String());
    return Text();
}

OutputSignal* outputAt(OperatorSession& session, int index)
{
    auto* slot = cvCast<SystemOutputSignal>(session.system()->outputHardwareList->getItemAt(index));
    return slot ? slot->getOutput() : nullptr;
}

} // namespace

void defineOutputs(OperatorSession& session)
{
    const bool controller = session.runMode() == KRMObject::RealController;
    VWindow* window = session.open({Text::resource(2506), Text::resource(2508)}, Text::resource(4400));
    ASSERT_NE(window, nullptr);
    WindowProbe probe(window);
    auto bars = probe.all<SelectorBar>();
    ASSERT_FALSE(bars.empty());
    ChoiceBox* outputs = bars.front()->choiceBox();
    ASSERT_GE(outputs->comboBox()->count(), 2) << "the station has two analog outputs";
    const Text first(outputs->comboBox()->itemText(0).toStdU16String());
    const Text second(outputs->comboBox()->itemText(1).toStdU16String());

    // Output 1: a readout of the displacement, 2 per volt, offset 0.5.
    ASSERT_TRUE(probe.pick(outputs, first));
    ASSERT_TRUE(probe.pick(probe.byLabel(Text::resource(4404)), Text::resource(4001)));
    session.settle();
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(4403)), Text(u"Displacement Out")));
    auto* sources = dynamic_cast<ChoiceBox*>(probe.byLabel(Text::resource(4431)));
    ASSERT_NE(sources, nullptr) << "no \"Readout\" group";
    const Text shown = displacementIn(sources);
    ASSERT_FALSE(shown.isEmpty()) << "no signal to read out";
    session.clearCalls();
    ASSERT_TRUE(probe.pick(sources, shown));
    session.settle();
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(4433)), Text(u"2")));
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(4435)), Text(u"0.5")));
    session.settle();
    auto* readout = cvCast<Readout>(outputAt(session, 0));
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->getName(), Text(u"Displacement Out"));
    EXPECT_TRUE(readout->isDefined());
    EXPECT_FLOAT_EQ(readout->scale.getValue(), 2.0f);
    EXPECT_FLOAT_EQ(readout->offset.getValue(), 0.5f);
    auto* gain = dynamic_cast<VfyEditLineView*>(probe.byLabel(Text::resource(4433)));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->lineEdit()->text(), QStringLiteral("2"));
    // The controller maps the output to the signal and receives the last gain and offset.
    const std::vector<std::string> scales = session.calls("AioSetDAScale");
    if (controller) {
        ASSERT_FALSE(scales.empty());
        EXPECT_EQ(scales.back(), "AioSetDAScale(1, 2, 0.5)");
        EXPECT_FALSE(session.calls("AioMapOutputs").empty());
    } else {
        EXPECT_TRUE(scales.empty()) << "nothing is sent without a controller";
    }
    session.picture(kStep, window, "edit-output-signals-readout");

    // Output 2: programmable. Showing the group gives the output the first free label
    // and connects it; the operator picks another label, which connects the output to
    // that source.
    ASSERT_TRUE(probe.pick(outputs, second));
    session.settle();
    ASSERT_TRUE(probe.pick(probe.byLabel(Text::resource(4404)), Text::resource(4002)));
    session.settle();
    auto* labels = dynamic_cast<ChoiceBox*>(probe.byLabel(Text::resource(4421)));
    ASSERT_NE(labels, nullptr) << "no \"Programmable\" group";
    auto* programmable = cvCast<Programmable>(outputAt(session, 1));
    ASSERT_NE(programmable, nullptr);
    EXPECT_TRUE(programmable->isDefined());
    EXPECT_EQ(programmable->label, Programmable::labelOf(1));
    EXPECT_EQ(Text(labels->comboBox()->currentText().toStdU16String()), Programmable::labelOf(1));
    const Text label = Programmable::labelOf(2);
    session.clearCalls();
    ASSERT_TRUE(probe.pick(labels, label));
    session.settle();
    EXPECT_EQ(Text(labels->comboBox()->currentText().toStdU16String()), label);
    EXPECT_TRUE(programmable->isDefined());
    EXPECT_EQ(programmable->label, label);
    if (controller) {
        EXPECT_FALSE(session.calls("AioMapOutputs").empty()) << "the output is mapped to its source";
    }
    session.picture(kStep, window, "edit-output-signals-programmable");

    // Back on output 1, the window shows the readout as it was left.
    ASSERT_TRUE(probe.pick(outputs, first));
    session.settle();
    auto* again = dynamic_cast<ChoiceBox*>(probe.byLabel(Text::resource(4431)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(again->comboBox()->currentText().toStdU16String()), shown);
}

} // namespace workflow

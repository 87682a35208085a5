// A configuration with every output in use: written, read back as it was, and in
// the configuration report.

#include "core/objects/ValidGenList.h"
#include "outputs/AnalogBus.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "platform/viewutil/KRMPort.h"
#include "signals/Conditioner.h"
#include "tests/outputs/OutputsFixture.h"

namespace {

// Both tests start from the same full configuration, and their expected values depend on the
// names, labels and numbers set here.
class OutputsConfigurationTest : public OutputsTest
{
protected:
    // Outputs 1 and 2 on the analog buses, 3 and 4 reading out, 5 and 6 programmable.
    void useEveryOutput()
    {
        // Stroke and Load have different dimensions and conditioners, so a mix-up between the
        // outputs would show in the comparison or in the report.
        CondInputSignal* stroke = conditionedInput(1, u"AC Conditioner", u"Stroke", u"Length");
        CondInputSignal* load = conditionedInput(3, u"DC Conditioner", u"Load", u"Force");
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void.
        ASSERT_TRUE(stroke && load);
        MStatus status;
        auto* busA = make<AnalogBus>(1, u"Analog Bus");
        auto* busB = make<AnalogBus>(2, u"Analog Bus");
        ASSERT_EQ(busA->getDeviceList()->setSelectedObject(stroke->getConditioner(), &status), 1);
        ASSERT_EQ(busA->getSignalList()->setSelectedIndex(1, &status), 1);
        ASSERT_EQ(busB->getDeviceList()->setSelectedObject(load->getConditioner(), &status), 1);
        // Bus B takes position 2 and bus A position 1, so the two selections differ in signal as
        // well as in device.
        ASSERT_EQ(busB->getSignalList()->setSelectedIndex(2, &status), 1);
        auto* chart = make<Readout>(3, u"Readout");
        auto* scope = make<Readout>(4, u"Readout");
        ASSERT_EQ(chart->signalChoice.setSelectedObject(load, &status), 1);
        ASSERT_EQ(chart->scale.setValue(0.5f, &status), 1);
        ASSERT_EQ(chart->offset.setValue(-2.0f, &status), 1);
        ASSERT_EQ(scope->signalChoice.setSelectedObject(stroke, &status), 1);
        // The two programmable outputs need different labels, as a label held by one output is
        // kept from the others.
        ASSERT_EQ(make<Programmable>(5, u"Programmable")->setLabel(Text(u"Programmable2"), &status), 1);
        ASSERT_EQ(make<Programmable>(6, u"Programmable")->setLabel(Text(u"Programmable5"), &status), 1);
        ASSERT_EQ(output(4)->getNameParm().puts(Text(u"Scope")), 1);
        // An output counts as defined only once its settings are complete; the tests expect all
        // six in the valid list.
        for (int n = 1; n <= 6; ++n)
            ASSERT_EQ(output(n)->isDefined(), 1) << n;
    }
};

// The comparison goes slot by slot against the system that was written, then checks that the
// outputs of the read system know of each other's choices.
TEST_F(OutputsConfigurationTest, EveryOutputInUseComesBackAsItWasWritten)
{
    useEveryOutput();
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    MStatus status;
    // The whole configuration must come up without an error before single outputs are compared; on
    // failure the status text says what was wrong.
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(back->outputHardwareList->getCount(), 6);
    // Both systems get the same call, so that neither differs from the other by it.
    listSensors(*system);
    listSensors(*back);
    const char* classes[] = {"AnalogBus", "AnalogBus", "Readout", "Readout", "Programmable", "Programmable"};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        SystemOutputSignal* theirs = slot(*back, n);
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(theirs->getOutput(), nullptr);
        EXPECT_STREQ(theirs->getOutput()->iam()->name(), classes[n - 1]);
        EXPECT_EQ(theirs->getOutput()->isDefined(), 1);
        EXPECT_EQ(theirs->getTypeList().getSelectedName(), slot(n)->getTypeList().getSelectedName());
        // The device lists are built afresh whenever the editor or the report asks.
        if (auto* bus = cvCast<AnalogBus>(theirs->getOutput())) {
            // Called only for the rebuilding, on both sides, so that isEqual compares lists made
            // under the same conditions.
            bus->getDeviceList();
            cvCast<AnalogBus>(output(n))->getDeviceList();
        }
        EXPECT_TRUE(theirs->isEqual(slot(n)));
    }
    EXPECT_EQ(slot(*back, 4)->getOutput()->getName(), Text(u"Scope"));
    EXPECT_EQ(back->outputValidList->getCount(), 6);
    // What the other outputs hold is still kept from each of them.
    auto* readBusB = cvCast<AnalogBus>(slot(*back, 2)->getOutput());
    std::vector<std::string> offered;
    // The getDeviceList call in the condition refreshes deviceChoice before an item is read from
    // it. Bus A holds Stroke:Conditioner, so bus B is offered "Disconnect" and its own
    // Load:Conditioner.
    for (int i = 0; i < readBusB->getDeviceList()->getCount(); ++i)
        offered.push_back(readBusB->deviceChoice.getItemNameAt(i).toUtf8());
    EXPECT_EQ(offered, (std::vector<std::string>{"Disconnect", "Load:Conditioner"}));
    GenList labels;
    // Labels are numbered from 1 up to and including kSources.
    for (int n = 1; n <= Programmable::kSources; ++n)
        labels.addItem(Programmable::labelOf(n), nullptr);
    // Output 6 strikes out what other outputs hold: Programmable2 belongs to output 5 and goes,
    // giving index -1, while its own Programmable5 stays.
    cvCast<Programmable>(slot(*back, 6)->getOutput())->removeUsedLabels(labels);
    EXPECT_EQ(labels.getIndexOfName(Text(u"Programmable2")), -1);
    EXPECT_GE(labels.getIndexOfName(Text(u"Programmable5")), 0);
}

// One output of each kind is printed: 1 is an analog bus, 3 a readout and 5 programmable. The
// lines are compared as a whole, so order, indentation and spacing count.
TEST_F(OutputsConfigurationTest, ReportShowsEachOutputInUseWithItsSettings)
{
    useEveryOutput();
    KRMPort port;
    for (int n : {1, 3, 5})
        output(n)->printToPort(port);
    std::vector<std::string> lines;
    for (const auto& line : port.lines())
        lines.push_back(ReportWriter::indented(line).toUtf8());
    // The test picked this signal by position, so its name is taken from the output and not
    // spelled out in the expected lines.
    const std::string signalA = cvCast<AnalogBus>(output(1))->signalChoice.getSelectedName().toUtf8();
    // Each block has the output's name as its title and again in the first row. The readout shows
    // its scale of 0.5 in kN, as Load is a force, and its offset of -2.0 as "-2 V".
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Output 1",
                         "    Output Output 1",
                         "    Type  Analog Bus",
                         "    Device Stroke:Conditioner",
                         "    Signal " + signalA,
                         "Output 3",
                         "    Output Output 3",
                         "    Type  Readout",
                         "    Signal Load",
                         "    Scale 0.5 kN",
                         "    Offset -2 V",
                         "Output 5",
                         "    Output Output 5",
                         "    Type  Programmable",
                         "    Label Programmable2",
                     }));
}

} // namespace

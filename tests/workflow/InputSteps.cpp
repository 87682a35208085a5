// Step 1: the input signals. The operator defines, in the "Edit Input Signals" window,
// a DC input with a sensor of the station's database and an external input; in the
// constant editor a constant; back in the input editor a calculated input over the
// three; then zeroes and shunt-calibrates the DC input in the "Adjust Input Signals"
// window.
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include "core/objects/KRMObject.h"
#include "core/system/System.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/TextList.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/DCInput.h"
#include "signals/ExternalInput.h"
#include <QPlainTextEdit>

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace workflow {

namespace {

constexpr int kStep = 1;

const Text kLoad(u"Load");
const Text kTemperature(u"Temperature");
const Text kGain(u"Gain");
const Text kStress(u"Stress");

// The item names a choice box offers, as the operator reads them.
std::vector<Text> offered(ChoiceBox* box)
{
    std::vector<Text> out;
    for (int i = 0; box && i < box->comboBox()->count(); ++i)
        out.emplace_back(box->comboBox()->itemText(i).toStdU16String());
    return out;
}

bool offers(ChoiceBox* box, const Text& name)
{
    return box && box->comboBox()->findText(QString::fromStdU16String(name.str())) >= 0;
}

// The input editor as the operator works it: the slot choice at the top, the
// signal definition below, the type's own group under it.
struct InputEditor
{
    OperatorSession& session;
    VWindow* window;

    WindowProbe probe() const { return WindowProbe(window); }
    ChoiceBox* slotChoice() const
    {
        auto bars = probe().all<SelectorBar>();
        return bars.empty() ? nullptr : bars.front()->choiceBox();
    }
    ChoiceBox* choice(int labelId) const
    {
        return dynamic_cast<ChoiceBox*>(probe().byLabel(Text::resource(labelId)));
    }
    ChoiceBox* typeChoice() const { return choice(3404); }

    // The first slot, from `from` on, whose type choice offers `type`; the slot is
    // left chosen.
    Text chooseSlotOffering(const Text& type, int from = 0) const
    {
        const std::vector<Text> slotNames = offered(slotChoice());
        for (std::size_t i = static_cast<std::size_t>(from); i < slotNames.size(); ++i) {
            if (!probe().pick(slotChoice(), slotNames[i]))
                continue;
            session.settle();
            if (offers(typeChoice(), type) &&
                typeChoice()->comboBox()->currentText() == QStringLiteral("None"))
                return slotNames[i];
        }
        ADD_FAILURE() << "no free input slot offers " << type.toUtf8();
        return Text();
    }

    // Defines the chosen slot's signal: its type, then its name and dimension.
    void define(const Text& type, const Text& name, const Text& dimension = Text()) const
    {
        ASSERT_TRUE(probe().pick(typeChoice(), type)) << type.toUtf8();
        session.settle();
        ASSERT_TRUE(probe().type(probe().byLabel(Text::resource(3403)), name)) << name.toUtf8();
        if (!dimension.isEmpty()) {
            ASSERT_TRUE(probe().pick(choice(3405), dimension)) << dimension.toUtf8();
        }
        session.settle();
        EXPECT_EQ(typeChoice()->comboBox()->currentText().toStdU16String(), type.str());
    }

    // "Assign Sensor": the dialog offers the sensors the input may take; the first
    // one is assigned with "Ok". Answers its name.
    Text assignFirstSensor(const std::string& picture) const
    {
        Text chosen;
        session.modals().runDialog([&](ModalRequest& request) {
            ASSERT_NE(request.dialog, nullptr);
            WindowProbe dialog(request.dialog);
            auto* sensors = dynamic_cast<ChoiceBox*>(dialog.byLabel(Text::resource(3420)));
            ASSERT_NE(sensors, nullptr);
            const std::vector<Text> names = offered(sensors);
            ASSERT_GE(names.size(), 2u) << "the database offers no sensor";
            EXPECT_NE(std::find(names.begin(), names.end(), Text::resource(3019)), names.end())
                << "\"Sensor Calibration\" is offered";
            chosen = names.front();
            ASSERT_TRUE(dialog.pick(sensors, chosen));
            session.picture(kStep, request.dialog, picture);
            ASSERT_TRUE(session.clickOk(request.dialog));
        });
        EXPECT_TRUE(probe().click(probe().byLabel(Text::resource(3422))));
        session.settle();
        return chosen;
    }
};

InputSignal* signalNamed(OperatorSession& session, const Text& name)
{
    return cvCast<InputSignal>(session.system()->findSignalNamed(name));
}

void defineTheConstant(OperatorSession& session)
{
    VWindow* window = session.open({Text::resource(2506), Text::resource(2510)}, Text::resource(3410));
    ASSERT_NE(window, nullptr);
    WindowProbe probe(window);
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(3413)), kGain));
    ASSERT_TRUE(probe.type(probe.byLabel(Text::resource(3416)), Text(u"2.5")));
    session.settle();
    auto* gain = cvCast<CalculatedConstant>(session.system()->findConstantNamed(kGain));
    ASSERT_NE(gain, nullptr) << "the constant is not known by its new name";
    EXPECT_FLOAT_EQ(gain->valueNumber.getValue(), 2.5f);
    auto* value = dynamic_cast<VfyEditLineView*>(probe.byLabel(Text::resource(3416)));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->lineEdit()->text(), QStringLiteral("2.5"));
    session.picture(kStep, window);
}

} // namespace

void editInputSignals(OperatorSession& session)
{
    const bool controller = session.runMode() == KRMObject::RealController;
    VWindow* window = session.open({Text::resource(2506), Text::resource(2507)}, Text::resource(3400));
    ASSERT_NE(window, nullptr);
    InputEditor editor{session, window};
    ASSERT_NE(editor.slotChoice(), nullptr);

    // The adjust window waits for a defined signal.
    const std::initializer_list<Text> adjustItem = {Text::resource(2516), Text::resource(2517)};
    ASSERT_NE(session.menuItem(adjustItem), nullptr);
    EXPECT_FALSE(session.menuItem(adjustItem)->isItemEnabled());

    // A DC input carrying a force transducer of the station's database.
    const Text dcSlot = editor.chooseSlotOffering(Text::resource(3002));
    ASSERT_FALSE(dcSlot.isEmpty());
    editor.define(Text::resource(3002), kLoad, Text(u"Force"));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    session.clearCalls();
    const Text sensor = editor.assignFirstSensor("assign-sensor-dc");
    auto* load = cvCast<DCInput>(signalNamed(session, kLoad));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->sensorName, sensor);
    auto* sensorBox = cvCast<TextBxView>(editor.probe().byParameter(&load->sensorNameParm));
    ASSERT_NE(sensorBox, nullptr);
    EXPECT_EQ(sensorBox->getText(), sensor) << "the Sensor group shows the assigned sensor";
    EXPECT_TRUE(load->isDefined());
    EXPECT_TRUE(session.menuItem(adjustItem)->isItemEnabled()) << "a defined input can be adjusted";
    if (controller) {
        EXPECT_FALSE(session.calls("AioConnectADChannel").empty()) << "the sensor's A/D channel is connected";
    }
    session.picture(kStep, window, "edit-input-signals-dc");

    // An external input with a sensor of the external sensor file.
    editor.chooseSlotOffering(Text::resource(3003));
    editor.define(Text::resource(3003), kTemperature, Text(u"Temperature"));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Text external = editor.assignFirstSensor("assign-sensor-external");
    auto* temperature = cvCast<ExternalInput>(signalNamed(session, kTemperature));
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->sensorName, external);
    session.picture(kStep, window, "edit-input-signals-external");

    // The constant, in its own editor.
    defineTheConstant(session);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The calculated input over the three.
    editor.chooseSlotOffering(Text::resource(3004));
    editor.define(Text::resource(3004), kStress);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto entries = editor.probe().all<TextEntry>();
    ASSERT_EQ(entries.size(), 1u);
    const Text equation(u"{Load} * {Gain} + {Temperature}");
    ASSERT_TRUE(editor.probe().type(entries.front(), equation));
    session.settle();
    auto* stress = cvCast<CalculatedInput>(signalNamed(session, kStress));
    ASSERT_NE(stress, nullptr);
    // The equation is shown as the program reads it back: its code's leading "=" and
    // the present names.
    Text shown(u"=");
    shown += equation;
    EXPECT_EQ(stress->equationParm.gets(), shown);
    EXPECT_EQ(Text(entries.front()->editor()->toPlainText().toStdU16String()), shown);
    EXPECT_TRUE(stress->isDefined());
    session.picture(kStep, window, "edit-input-signals-calculation");
    // The constant editor lists the calculated input among the constant's users.
    if (VWindow* constants = session.window(Text::resource(3410))) {
        auto lists = WindowProbe(constants).all<TextList>();
        ASSERT_EQ(lists.size(), 1u);
        const std::vector<Text> users = lists.front()->shownNames();
        EXPECT_NE(std::find(users.begin(), users.end(), Text::format(Text::resource(3012), kStress)),
                  users.end())
            << "\"Referenced In\" does not name the calculated input";
    } else {
        ADD_FAILURE() << "the constant editor closed";
    }

    // The adjust window: zero and shunt-calibrate the DC input.
    VWindow* adjust = session.open(adjustItem, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    WindowProbe probe(adjust);
    auto bars = probe.all<SelectorBar>();
    ASSERT_FALSE(bars.empty());
    ASSERT_TRUE(probe.pick(bars.front()->choiceBox(), kLoad));
    session.settle();
    session.clearCalls();
    ASSERT_TRUE(probe.click(probe.byLabel(Text::resource(3082)))) << "\"Auto Zero\"";
    session.settle();
    VfyEditLineView* zero = nullptr;
    for (VfyEditLineView* line : probe.all<VfyEditLineView>())
        if (line->getParameter() == &load->zeroOffsetNumber)
            zero = line;
    ASSERT_NE(zero, nullptr) << "no zero entry";
    if (controller) {
        EXPECT_FALSE(session.calls("CdInputAutoZero").empty());
        EXPECT_NEAR(zero->lineEdit()->text().toFloat(), load->zeroOffsetNumber.getValue(), 1e-3)
            << "the zero entry shows the controller's offset";
    } else {
        EXPECT_FLOAT_EQ(load->zeroOffsetNumber.getValue(), 80.0f);
        EXPECT_EQ(zero->lineEdit()->text(), QStringLiteral("80"));
    }

    float reading = -1.0f;
    session.modals().runDialog([&](ModalRequest& request) {
        ASSERT_NE(request.dialog, nullptr);
        WindowProbe dialog(request.dialog);
        auto* value = dynamic_cast<TextBxView*>(dialog.byLabel(Text::resource(3449)));
        ASSERT_NE(value, nullptr);
        reading = std::stof(value->getText().toUtf8());
        session.picture(kStep, request.dialog, "shunt-cal");
        ASSERT_TRUE(session.clickOk(request.dialog));
    });
    ASSERT_TRUE(probe.click(probe.byLabel(Text::resource(3090)))) << "\"Shunt Cal\"";
    session.settle();
    EXPECT_NEAR(reading, load->lastShuntReading, 1e-4) << "the dialog shows the reading just taken";
    if (controller) {
        EXPECT_FALSE(session.calls("CondSetDCShuntCal").empty());
        // The stand's load cell carries nothing yet: the shunt alone reads, eight tenths
        // of the card's 10 V.
        EXPECT_NEAR(reading, 8.0f, 0.01f) << "the shunt across the load cell's bridge";
    } else {
        EXPECT_FLOAT_EQ(reading, 9.876f);
    }
    session.picture(kStep, adjust);
}

} // namespace workflow

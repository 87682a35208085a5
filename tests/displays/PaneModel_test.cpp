// Hand-held display panes on the simulated controller's pane screen: rows from the
// chosen lines, the selection moving over lines with an action (wrapping), the soft
// keys, the 13-line limit, redraws on a channel key, rows not rewritten when unchanged,
// the polling list, and panes saved and read back.

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/system/SystemDispatch.h"
#include "displays/PaneLine.h"
#include "displays/PaneModel.h"
#include "platform/controller/krm.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/NewConfigurationTest.h"
#include "tests/support/ScriptedOperator.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A new configuration made on the real controller (the simulated one), so the panes
// write to the controller's pane screen.
class PaneTest : public NewConfigurationTest
{
protected:
    // The valve card of channel 1 in card slot 11, so that channel can be given a drive.
    std::string profileText() const override
    {
        std::string profile = NewConfigurationTest::profileText();
        const std::string section = "[Control_Channel_Section]\n";
        const auto at = profile.find(section);
        if (at != std::string::npos)
            profile.insert(at + section.size(), "Valve_Slot_1=11\n");
        return profile;
    }

    void SetUp() override
    {
        station.emplace(profileText());
        KRMObject::programRunMode = KRMObject::RealController;
        system = std::make_unique<System>();
        MStatus status;
        ASSERT_EQ(system->initNewSystem(&status), 1) << status.displayText().toUtf8();
        ASSERT_GE(system->paneList->getCount(), 1);
        pane = cvCast<PaneModel>(system->paneList->getItemAt(0));
        ASSERT_NE(pane, nullptr);
        ASSERT_GT(pane->paneHandle, 0);
        axial = defineInput(2, u"Axial");
        torque = defineInput(3, u"Torque");
        header = cvCast<PaneLine>(system->paneLinesList->getItemAt(0));
        krm_test::clearJournal();
    }

    void TearDown() override
    {
        KRMObject::programRunMode = KRMObject::TotalSim;
        NewConfigurationTest::TearDown();
    }

    InputSignal* defineInput(int at, const char16_t* name)
    {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(at));
        MStatus status;
        EXPECT_EQ(
            slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeDC), &status),
            1);
        InputSignal* in = slot->getHeldSignal();
        Text n(name);
        in->getNameParm().puts(n);
        in->setDefined(1);
        return in;
    }

    void choose(std::initializer_list<KRMValidObject*> lines)
    {
        for (KRMValidObject* line : lines) {
            MStatus status;
            ASSERT_EQ(pane->linesList.selectObject(line, &status), 1) << status.displayText().toUtf8();
        }
    }

    void enable()
    {
        MStatus status;
        ASSERT_EQ(pane->displayList.setState(1, &status), 1) << status.displayText().toUtf8();
    }

    // What the pane screen shows on a row: attribute and text.
    std::pair<int, std::string> screenRow(int row) const
    {
        auto value = krm_test::property("PaneRow", {int32_t(pane->paneHandle), int32_t(row)});
        if (!value || value->size() < 3)
            return {7, padded("")}; // the pane screen starts blank
        return {ControllerCall::toInt((*value)[0]), Text(ControllerCall::toText((*value)[2])).toUtf8()};
    }

    static std::string padded(std::string text)
    {
        text.resize(40, ' ');
        return text;
    }

    int rowWrites() const { return static_cast<int>(krm_test::calls("PaneWriteAttrAtFW").size()); }
    int paneEvent(int base) const { return base + pane->paneNumber; }

    PaneModel* pane = nullptr;
    InputSignal* axial = nullptr;
    InputSignal* torque = nullptr;
    PaneLine* header = nullptr;
};

} // namespace

TEST_F(PaneTest, NewConfigurationMakesItsPanesOnTheController)
{
    ASSERT_EQ(system->paneList->getCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* p = cvCast<PaneModel>(system->paneList->getItemAt(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getName().toUtf8(), "Corvanta Pane " + std::to_string(i + 1));
        EXPECT_EQ(p->active, 1);
        EXPECT_EQ(p->enabled, 0);
        EXPECT_EQ(p->isDefined(), 0);
        EXPECT_EQ(p->displayList.getSelectedName().toUtf8(), "Disable Display");
        // The dispatcher bound the pane's keys to its events.
        EXPECT_EQ(krm_test::boundId("Pane:" + std::to_string(p->paneHandle) + ":0"), 260 + i + 1);
        EXPECT_EQ(system->dispatch->getEventCallbackCount(260 + i + 1), 1);
    }
}

TEST_F(PaneTest, RowsShowTheChosenLinesCutToTheWidthAndAreNotRewrittenUnchanged)
{
    const Text longText(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn"); // 50 characters
    PaneLine wide(system.get(), Text(u"Wide"), &longText);
    auto* blank = cvCast<PaneLine>(system->paneLinesList->getItemAt(2));
    choose({header, &wide, blank, axial});
    enable();
    ASSERT_EQ(pane->isDefined(), 1);
    EXPECT_GE(system->paneValidList->getIndexOfItem(pane), 0);
    krm_test::clearJournal();
    EXPECT_EQ(pane->refresh(), 1);
    EXPECT_EQ(screenRow(0), std::make_pair(7, padded("INPUT SIGNALS     CURRENT VALUE")));
    EXPECT_EQ(screenRow(1), std::make_pair(7, longText.toUtf8().substr(0, 40)));
    EXPECT_EQ(screenRow(2), std::make_pair(7, padded("")));
    Text axialLine;
    axial->getPaneLine(axialLine);
    EXPECT_EQ(screenRow(3).second, padded(axialLine.toUtf8()).substr(0, 40));
    EXPECT_EQ(krm_test::calls("PaneUpdate").size(), 1u);

    // A tick with nothing changed writes nothing.
    krm_test::clearJournal();
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 0);
    EXPECT_TRUE(krm_test::calls("PaneUpdate").empty());

    // Only the changed row is written again.
    MStatus status;
    Text changed(u"CHANGED");
    ASSERT_EQ(wide.textParm.puts(changed), 1);
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 1);
    EXPECT_EQ(screenRow(1), std::make_pair(7, padded("CHANGED")));

    // Removing every line blanks the rows once; later ticks write nothing.
    pane->linesList.clearSelection(&status);
    krm_test::clearJournal();
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(screenRow(row), std::make_pair(7, padded("")));
    krm_test::clearJournal();
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 0);
    pane->linesList.clearSelection(&status);
}

TEST_F(PaneTest, SoftKeysMoveTheSelectionOverLinesWithAnActionAndWrap)
{
    ASSERT_TRUE(axial->hasPaneAction());
    ASSERT_FALSE(header->hasPaneAction());
    choose({axial, header, torque});
    enable();
    pane->refresh();
    struct Step
    {
        int key;
        int row;
    } steps[] = {{268, 2}, {268, 0}, {264, 2}, {264, 0}};
    int previous = -1;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.key) + " -> " + std::to_string(s.row));
        system->dispatch->dispatchEvent(paneEvent(s.key));
        EXPECT_EQ(pane->selectedRow, s.row);
        EXPECT_EQ(pane->selectedObject, s.row == 0 ? axial : torque);
        EXPECT_EQ(screenRow(s.row).first, 112);
        if (previous >= 0 && previous != s.row) {
            EXPECT_EQ(screenRow(previous).first, 7);
        }
        EXPECT_EQ(screenRow(1).first, 7);
        previous = s.row;
    }
    Text label;
    axial->getPaneActionLabel(label);
    auto key1 = krm_test::property("PaneKeyLabel", {int32_t(pane->paneHandle), 1});
    ASSERT_TRUE(key1.has_value());
    EXPECT_EQ(ControllerCall::toText(key1->back()), label.str());

    // Soft key 1 runs the action: the row marked 240 while it runs, the message shown,
    // the row marked 112 again.
    krm_test::clearJournal();
    system->dispatch->dispatchEvent(paneEvent(260));
    const std::vector<std::string> calls = krm_test::calls("Pane");
    auto at = [&](const std::string& start) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    const std::string h = std::to_string(pane->paneHandle);
    const int acting = at("PaneWriteAttrAtFW(" + h + ", 240, 0");
    const int message = at("PaneWriteMessageW(1");
    const int selected = at("PaneWriteAttrAtFW(" + h + ", 112, 0");
    ASSERT_GE(acting, 0);
    EXPECT_GT(message, acting);
    EXPECT_GT(selected, message);
    EXPECT_EQ(pane->actionRunning, 0);

    // A selected line that leaves the pane takes the selection with it.
    MStatus status;
    ASSERT_EQ(pane->linesList.deselectObject(axial, &status), 1);
    pane->refresh();
    EXPECT_EQ(pane->selectedObject, nullptr);
    system->dispatch->dispatchEvent(paneEvent(268));
    EXPECT_EQ(pane->selectedObject, torque);
}

TEST_F(PaneTest, AtMostThirteenLinesAndAChannelKeyRedrawsAtOnce)
{
    std::vector<std::unique_ptr<PaneLine>> extra;
    for (int i = 0; i < 8; ++i) {
        const Text text = Text::fromUtf8("Extra " + std::to_string(i));
        extra.push_back(std::make_unique<PaneLine>(system.get(), text, &text));
    }
    for (int i = 0; i < system->paneDisplayList->getCount(); ++i) {
        MStatus status;
        const int accepted = pane->linesList.selectIndex(i, &status);
        if (i < 13) {
            EXPECT_EQ(accepted, 1) << i;
        } else {
            EXPECT_EQ(accepted, 0);
            EXPECT_EQ(status.getNumber(), 1313);
        }
    }
    ASSERT_GE(system->paneDisplayList->getCount(), 14);
    EXPECT_EQ(pane->linesList.getSelectedCount(), 13);

    enable();
    pane->refresh();
    // While a soft-key action runs the timer leaves the rows alone; a channel key
    // redraws at once.
    Text changed(u"NEW TEXT");
    PaneLine* first = cvCast<PaneLine>(pane->linesList.getSelectedAt(0));
    ASSERT_EQ(first->textParm.puts(changed), 1);
    pane->actionRunning = 1;
    pane->refresh();
    EXPECT_NE(screenRow(0).second, padded("NEW TEXT"));
    pane->actionRunning = 0;
    ASSERT_GE(system->numControlChannels, 1);
    system->dispatch->dispatchEvent(39);
    EXPECT_EQ(screenRow(0), std::make_pair(7, padded("NEW TEXT")));
    pane->linesList.clearSelection();
}

TEST_F(PaneTest, RefusedSwitchKeepsTheDisplayStateAndTheListBlanksOnSwitching)
{
    krm_test::injectStatus("PaneSetEnabled", 1060);
    MStatus status;
    EXPECT_EQ(pane->setEnabled(1, &status), 0);
    EXPECT_EQ(status.getNumber(), 1311);
    EXPECT_EQ(pane->enabled, 0);
    EXPECT_EQ(pane->isDefined(), 0);

    choose({header});
    enable();
    pane->refresh();
    EXPECT_EQ(screenRow(0).second, padded("INPUT SIGNALS     CURRENT VALUE"));
    system->paneValidList->setTimerEnabled(0);
    EXPECT_EQ(screenRow(0), std::make_pair(7, padded("")));
    EXPECT_TRUE(pane->rowTexts[0].isEmpty());
    pane->linesList.clearSelection();
}

TEST_F(PaneTest, PanesAreSavedAndReadBack)
{
    choose({header, axial, torque});
    enable();
    system->dispatch->dispatchEvent(paneEvent(268));
    ASSERT_EQ(pane->selectedObject, axial);
    // Read in total simulation: one System at a time takes the controller's events.
    KRMObject::programRunMode = KRMObject::TotalSim;
    std::unique_ptr<System> read = writtenAndRead(*system);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->isEqual(system.get()), 1);
    auto* p = cvCast<PaneModel>(read->paneList->getItemAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->isEqual(pane), 1);
    EXPECT_EQ(p->displayList.isEqual(&pane->displayList), 1);
    EXPECT_EQ(p->linesList.isEqual(&pane->linesList), 1);
    EXPECT_EQ(p->KRMValidObject::isEqual(pane), 1);
    EXPECT_EQ(p->enabled, 1);
    EXPECT_EQ(p->isDefined(), 1);
    ASSERT_EQ(p->linesList.getSelectedCount(), 3);
    EXPECT_EQ(cvCast<KRMSysObject>(p->linesList.getSelectedAt(1))->getName().toUtf8(), "Axial");
    EXPECT_EQ(p->selectedRow, 1);
    ASSERT_NE(p->selectedObject, nullptr);
    EXPECT_EQ(p->selectedObject->getName().toUtf8(), "Axial");
    // The first tick after reading draws the rows.
    EXPECT_EQ(p->refresh(), 1);
    EXPECT_EQ(p->rowTexts[0].toUtf8(), "INPUT SIGNALS     CURRENT VALUE");
    EXPECT_EQ(p->rowTexts[1].toUtf8(), [&] {
        Text line;
        axial->getPaneLine(line);
        return line.toUtf8();
    }());
    p->linesList.clearSelection();
    pane->linesList.clearSelection();
}

TEST_F(PaneTest, AControllerChannelThatRunsIsALineWithTheNextModeAction)
{
    // A controller channel with a drive and a defined mode joins the lines a pane
    // offers; its row shows its name and modes, and soft key 1 steps its next pod mode.
    auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(0));
    ASSERT_NE(slot, nullptr);
    ControlChannel* channel = slot->getHeldChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(system->paneDisplayList->getIndexOfItem(channel), -1);
    MStatus status;
    ASSERT_EQ(channel->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
    auto* modeSlot = cvCast<SystemControlMode>(channel->modeSlots->getItemAt(0));
    ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
    ControlMode* mode = modeSlot->getHeldMode();
    ASSERT_EQ(mode->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
    ASSERT_EQ(mode->feedbackChoice.setSelectedObject(axial, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(channel->getNameParm().puts(Text(u"Frame")), 1);
    ASSERT_EQ(mode->isDefined(), 1);
    ASSERT_EQ(channel->isDefined(), 1) << channel->driveTypeChoice.getSelectedName().toUtf8();
    ASSERT_GE(system->paneDisplayList->getIndexOfItem(channel), 0);

    choose({channel});
    enable();
    pane->refresh();
    Text line;
    channel->getPaneLine(line);
    EXPECT_EQ(screenRow(0).second, padded(line.toUtf8()));
    EXPECT_EQ(screenRow(0).second.rfind("Frame", 0), 0u);
    system->dispatch->dispatchEvent(paneEvent(268));
    EXPECT_EQ(pane->selectedObject, channel);

    // Read back, the pane shows the channel's line again.
    KRMObject::programRunMode = KRMObject::TotalSim;
    std::unique_ptr<System> read = writtenAndRead(*system);
    ASSERT_NE(read, nullptr);
    auto* p = cvCast<PaneModel>(read->paneList->getItemAt(0));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->linesList.getSelectedCount(), 1) << "the channel's line is lost";
    EXPECT_EQ(cvCast<KRMSysObject>(p->linesList.getSelectedAt(0))->getName().toUtf8(), "Frame");
    EXPECT_EQ(p->selectedRow, pane->selectedRow);
    ASSERT_NE(p->selectedObject, nullptr);
    EXPECT_EQ(p->selectedObject->getName().toUtf8(), "Frame");
    p->linesList.clearSelection();
    pane->linesList.clearSelection();
}

// A row write the controller refused leaves the pod showing the old row: the row is
// written again at the next update, though its line has not changed since, and so is
// a blanking the controller refused.
TEST_F(PaneTest, ARowWriteTheControllerRefusedIsWrittenAgainAtTheNextUpdate)
{
    const Text first(u"FIRST");
    PaneLine line(system.get(), Text(u"Line"), &first);
    choose({header, &line});
    enable();
    ASSERT_EQ(pane->refresh(), 1);
    ASSERT_EQ(screenRow(1), std::make_pair(7, padded("FIRST")));

    // The changed line's write refused: the pod still shows the old text.
    Text changed(u"CHANGED");
    ASSERT_EQ(line.textParm.puts(changed), 1);
    krm_test::injectStatus("PaneWriteAttrAtFW", 1061);
    system->paneValidList->timerTick();
    ASSERT_EQ(screenRow(1), std::make_pair(7, padded("FIRST")));
    // The next update sends it again; after that nothing is rewritten.
    krm_test::clearJournal();
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 1);
    EXPECT_EQ(screenRow(1), std::make_pair(7, padded("CHANGED")));
    krm_test::clearJournal();
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 0);

    // The line taken off the pane: its blanking refused, the next update blanks it.
    MStatus status;
    ASSERT_EQ(pane->linesList.deselectObject(&line, &status), 1) << status.displayText().toUtf8();
    krm_test::injectStatus("PaneWriteAttrAtFW", 1061);
    system->paneValidList->timerTick();
    ASSERT_EQ(screenRow(1), std::make_pair(7, padded("CHANGED")));
    system->paneValidList->timerTick();
    EXPECT_EQ(screenRow(1), std::make_pair(7, padded("")));
    EXPECT_EQ(screenRow(0), std::make_pair(7, padded("INPUT SIGNALS     CURRENT VALUE")));
    krm_test::clearJournal();
    system->paneValidList->timerTick();
    EXPECT_EQ(rowWrites(), 0);
    pane->linesList.clearSelection(&status);
}

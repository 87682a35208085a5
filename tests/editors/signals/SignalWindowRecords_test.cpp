/*
 * Writes window managers to a byte stream together with their System, reads them back and compares
 * the two sides. Each Read holds a System and a manager of its own, so lists and slots are
 * compared with those of the System that was read, not with the fixture's. A copy must be live as
 * well: it opens its window and follows later changes in its System. For the refusals, withVersion
 * alters the version in an intact record, and the reading must then show a message naming the
 * class and still leave a manager that can be called.
 */
#include "SignalWindowsFixture.h"

#include "core/objects/InpSigVTGenList.h"
#include "editors/signals/CalcVarDefView.h"
#include "outputs/SystemOutputSignal.h"
#include "signals/SystemCalculatedConstant.h"

using namespace sigwin;

namespace {

class SignalWindowRecords : public SignalWindowsTest
{
protected:
    // The System and one manager written to a stream.
    std::string written(ViewManager& m) { return windowcheck::written(*system, m); }
    using Read = windowcheck::Read;
    static void readBack(const std::string& bytes, Read& r) { windowcheck::readBack(bytes, r); }
    // The window's place and scroll position (whether it is open shows when the
    // view root opens the windows again).
    static void expectSameState(ViewManager& read, ViewManager& written)
    {
        // Only the frame carries the caption in its failure message, to tell which manager it was.
        EXPECT_EQ(read.windowState().frame, written.windowState().frame) << read.getCaption().toUtf8();
        EXPECT_EQ(read.windowState().scrollX, written.windowState().scrollX);
        EXPECT_EQ(read.windowState().scrollY, written.windowState().scrollY);
    }
    // The stream with the manager's own version (right before its System reference,
    // after `between` further longs) replaced.
    static std::string withVersion(std::string bytes, int between, char version)
    {
        const std::string reference{'R', 0, 0, 0, 0};
        // Searches from the end, because the manager is written after the System, whose bytes may
        // contain the same sequence.
        const auto at = bytes.rfind(reference);
        EXPECT_NE(at, std::string::npos);
        // A long takes 5 bytes here, the tag L and four bytes of value. With one long in between,
        // the version starts 10 bytes before the reference, and with none 5 bytes before it.
        const std::size_t versionAt = at - 5 * static_cast<std::size_t>(between + 1);
        // Confirms that a long of value 1 stands at this place, so that a changed record layout is
        // noticed instead of some other field being altered.
        EXPECT_EQ(bytes.substr(versionAt, 5), (std::string{'L', 1, 0, 0, 0}));
        // The lowest byte comes right after the tag and the three above it are zero, so the long
        // becomes exactly the given version.
        bytes[versionAt + 1] = version;
        return bytes;
    }
};

} // namespace

TEST_F(SignalWindowRecords, TheManagersComeBackWithTheirStateAndFollowTheSystemsLists)
{
    make(7, kDC, u"Load", u"Force");
    make(8, kExternal, u"Stroke", u"Length");
    makeManagers();
    // A slot other than the first is chosen, so that the selection found after reading cannot be a
    // mere default.
    ASSERT_EQ(edit->signalChoice().setSelectedObject(slot(8)), 1);
    ASSERT_EQ(edit->getLabelList()->setSelectedName(Text(u"Length 2")), 1);
    ASSERT_EQ(adjust->signalChoice().setSelectedObject(input(8)), 1);
    for (ViewManager* m : std::initializer_list<ViewManager*>{edit.get(), adjust.get(), display.get()}) {
        ASSERT_EQ(m->showWindow(), 1);
        // Lets the window settle before its state is written.
        QCoreApplication::processEvents();
    }

    Read e, a, d;
    readBack(written(*edit), e);
    readBack(written(*adjust), a);
    readBack(written(*display), d);
    auto* readEdit = cvCast<SignalEdit>(e.manager.get());
    auto* readAdjust = cvCast<SignalAdjust>(a.manager.get());
    auto* readDisplay = cvCast<SignalDisplay>(d.manager.get());
    ASSERT_TRUE(readEdit && readAdjust && readDisplay);

    expectSameState(*readEdit, *edit);
    EXPECT_EQ(readEdit->getSystem(), e.system.get());
    // A choice still tied to the fixture's list would fail here, even though that list has the
    // same contents.
    EXPECT_EQ(readEdit->signalChoice().getList(), e.system->inputHardwareList);
    EXPECT_EQ(readEdit->signalChoice().getSelectedIndex(), 7);
    EXPECT_EQ(readEdit->getCurrentSignal()->getName(), Text(u"Stroke"));
    EXPECT_EQ(readEdit->getLabelList()->getSelectedName(), Text(u"Length 2"));
    EXPECT_EQ(readEdit->isContentsStale(), edit->isContentsStale());

    expectSameState(*readAdjust, *adjust);
    EXPECT_EQ(readAdjust->signalChoice().getList(), a.system->inputValidList);
    EXPECT_EQ(readAdjust->signalChoice().getSelectedName(), Text(u"Stroke"));
    // Load and Stroke are the two; the signal defined below makes it three.
    EXPECT_EQ(readAdjust->getWatchedSignals().size(), 2u);

    expectSameState(*readDisplay, *display);
    EXPECT_EQ(readDisplay->getSignalList(), d.system->inputValidList);
    EXPECT_EQ(readDisplay->isViewValid(), 1);

    // A signal defined after the read appears in the selector.
    auto* readSlot = cvCast<SystemInputSignal>(a.system->inputHardwareList->getItemAt(8));
    ASSERT_EQ(readSlot->getTypeList().setSelectedName(kExternal), 1);
    auto* added = cvCast<SensorInputSignal>(readSlot->getHeldSignal());
    MStatus status;
    ListItem calibration(Text::resource(3019), nullptr);
    // The external input is given its calibration too before the test expects it among the valid
    // inputs.
    ASSERT_EQ(added->selectSensor(&calibration, &status), 1) << status.displayText().toUtf8();
    EXPECT_GE(readAdjust->signalChoice().getList()->getIndexOfItem(added), 0);
    EXPECT_EQ(readAdjust->getWatchedSignals().size(), 3u);

    // The same manager records are equal to themselves read twice.
    Read again;
    readBack(written(*edit), again);
    EXPECT_EQ(again.manager->isEqual(again.manager.get()), 1);
}

TEST_F(SignalWindowRecords, AnotherVersionIsRefusedByNameAndLeavesTheManagerUsable)
{
    make(7, kDC, u"Load", u"Force");
    makeManagers();
    struct Case
    {
        ViewManager* manager;
        int between; // longs between the version and the System reference
        const char* name;
    };
    const Case cases[] = {{edit.get(), 1, "SignalEdit"},
                          {adjust.get(), 1, "SignalAdjust"},
                          {display.get(), 0, "SignalDisplay"}};
    for (const Case& c : cases) {
        // These are the neighbours of the current version 1, one below and one above.
        for (char version : {char(0), char(2)}) {
            SCOPED_TRACE(std::string(c.name) + " version " + std::to_string(int(version)));
            // The record is written afresh for each version, so the change is always made to an
            // intact one.
            const std::string bytes = withVersion(written(*c.manager), c.between, version);
            // Queued before the reading, because the message comes up while readBack runs.
            modals->answerMessage(MessageBoxResult::Ok,
                                  Text::fromUtf8(std::string("Invalid version of object ") + c.name + "."));
            Read r;
            readBack(bytes, r);
            EXPECT_EQ(modals->pendingSteps(), 0u);
            ASSERT_NE(r.manager, nullptr);
            // Nothing of the record was taken: no System, no window to show.
            EXPECT_EQ(r.manager->isViewValid() == 0 || cvCast<SignalEdit>(r.manager.get()), true);
            // No result is compared: showing and closing merely have to get through on a manager
            // that took nothing from its record.
            r.manager->showWindow();
            r.manager->closeWindow();
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(SignalWindowRecords, TheConstantEditorComesBackOnItsConstant)
{
    // Made here because makeManagers is not called in this test.
    constants = std::make_unique<CalcConstEdit>(system.get(), nullptr, &font);
    auto* third = system->constantHardwareList->getItemAt(2);
    ASSERT_EQ(constants->constantChoice().setSelectedObject(third), 1);
    ASSERT_EQ(constants->showWindow(), 1);
    QCoreApplication::processEvents();

    Read r;
    readBack(written(*constants), r);
    auto* read = cvCast<CalcConstEdit>(r.manager.get());
    ASSERT_NE(read, nullptr);
    expectSameState(*read, *constants);
    EXPECT_EQ(read->constantChoice().getList(), r.system->constantHardwareList);
    EXPECT_EQ(read->constantChoice().getSelectedIndex(), 2);
    // The slot must be the object in the list of the System that was read, not the one at the same
    // place in the fixture's System.
    EXPECT_EQ(static_cast<VObject*>(read->getCurrentSlot()), r.system->constantHardwareList->getItemAt(2));
    EXPECT_EQ(read->isContentsStale(), constants->isContentsStale());
    EXPECT_EQ(read->isEqual(read), 1);
    // The place, the selected index and the stale mark were all found equal above, so it is the
    // System that tells the two apart.
    EXPECT_EQ(read->isEqual(constants.get()), 0) << "another System";
    ASSERT_EQ(read->showWindow(), 1);
    ASSERT_NE(read->definitionView(), nullptr);
    EXPECT_EQ(read->definitionView()->getSlot(), read->getCurrentSlot());
    read->closeWindow();

    for (char version : {char(0), char(2)}) {
        SCOPED_TRACE(version);
        modals->answerMessage(MessageBoxResult::Ok, Text(u"Invalid version of object CalcConstEdit."));
        Read bad;
        // One long lies between this manager's version and its System reference, hence the 1.
        readBack(withVersion(written(*constants), 1, version), bad);
        EXPECT_EQ(modals->pendingSteps(), 0u);
        ASSERT_NE(bad.manager, nullptr);
        EXPECT_EQ(bad.manager->isViewValid(), 0);
        bad.manager->showWindow();
        // Having refused its record, this manager must stay without a window even when asked to
        // show one.
        EXPECT_EQ(bad.manager->getWindow(), nullptr);
    }
}

TEST_F(SignalWindowRecords, TheOutputEditorComesBackOnItsOutput)
{
    outputs = std::make_unique<OutputSignalEdit>(system.get(), nullptr, &font);
    auto* fourth = cvCast<SystemOutputSignal>(system->outputHardwareList->getItemAt(3));
    // This kind brings a third row into the window, which the row counts below rely on.
    ASSERT_EQ(fourth->getTypeList().setSelectedName(Text::resource(4001)), 1);
    ASSERT_EQ(outputs->outputChoice().setSelectedObject(fourth), 1);
    ASSERT_EQ(outputs->showWindow(), 1);
    QCoreApplication::processEvents();

    Read r;
    readBack(written(*outputs), r);
    auto* read = cvCast<OutputSignalEdit>(r.manager.get());
    ASSERT_NE(read, nullptr);
    expectSameState(*read, *outputs);
    EXPECT_EQ(read->getSystem(), r.system.get());
    EXPECT_EQ(read->outputChoice().getList(), r.system->outputHardwareList);
    EXPECT_EQ(read->outputChoice().getSelectedIndex(), 3);
    auto* readSlot = cvCast<SystemOutputSignal>(r.system->outputHardwareList->getItemAt(3));
    EXPECT_EQ(read->getCurrentSlot(), readSlot);
    EXPECT_EQ(read->isContentsStale(), outputs->isContentsStale());
    EXPECT_EQ(read->isEqual(read), 1);
    EXPECT_EQ(read->isEqual(outputs.get()), 0) << "another System";
    ASSERT_EQ(read->showWindow(), 1);
    // The pointer is kept across the change of kind, so the same window has to go from 3 rows to 2
    // without being opened again.
    auto* w = windowOf(*read);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getNumRows(), 3);
    // The slot read follows its kind changes into the window.
    ASSERT_EQ(readSlot->getTypeList().setSelectedName(Text::resource(4000)), 1);
    EXPECT_EQ(w->getNumRows(), 2);
    read->closeWindow();

    for (char version : {char(0), char(2)}) {
        SCOPED_TRACE(version);
        modals->answerMessage(MessageBoxResult::Ok, Text(u"Invalid version of object OutputSignalEdit."));
        Read bad;
        readBack(withVersion(written(*outputs), 1, version), bad);
        EXPECT_EQ(modals->pendingSteps(), 0u);
        auto* m = cvCast<OutputSignalEdit>(bad.manager.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getCurrentSlot(), nullptr);
        // Unlike the constant editor, this one opens even without a current slot.
        EXPECT_EQ(m->showWindow(), 1);
        m->closeWindow();
    }
}

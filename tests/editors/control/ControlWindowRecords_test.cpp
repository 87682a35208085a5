/*
 * Writes each control window manager together with its System, reads both back and compares the
 * selections with objects of the System that was read, not with the fixture's own. Writers derived
 * from the managers override putTo to produce other layouts: an older one that the channel editor
 * still reads, and an unknown version that is refused with a message box. A refused manager has to
 * work once it is bound to a System.
 */
#include "ControlWindowsFixture.h"

#include "platform/winkit/VArchiver.h"

using namespace ctrledit;

namespace {

// Writers of records the program does not write (any more): an older version, or a
// version no program knows. They write under the class name of the manager they derive from.
struct ChanEditV1 : CtrlChanEdit
{
    using CtrlChanEdit::CtrlChanEdit;
    // The order of the puts is the layout of the version 1 record, so keep it. The selected holder
    // and the shown channel come twice, and an empty list fills the two places of choices that the
    // reader has to step over.
    void putTo(VArchiver& a) override
    {
        ViewManager::putTo(a);
        a.putLong(1);
        a.putLong(getBuildFlag());
        a.putObject(getSystem());
        a.putObject(&channelChoice(), 1);
        a.putObject(getSelectedHolder());
        a.putObject(getShownChannel());
        a.putObject(getLabelChoice(), 1);
        OneOfList dropped;
        a.putObject(&dropped, 1);
        a.putObject(getSelectedHolder());
        a.putObject(getShownChannel());
        a.putObject(&dropped, 1);
    }
};

template <class M> struct UnknownVersion : M
{
    using M::M;
    void putTo(VArchiver& a) override
    {
        // The mode editor's record starts with its version, ahead of the base part, so here the
        // record can end at once. The other two managers put the version after the base part,
        // followed by data that a refusing reader leaves alone.
        if (std::is_same_v<M, CtrlModeEdit>) {
            a.putLong(9);
            return;
        }
        ViewManager::putTo(a);
        a.putLong(9);
        a.putObject(this->getSystem());
        a.putLong(77);
    }
};

class ControlWindowRecords : public ControlWindowsTest
{
protected:
    std::string written(ViewManager& m) { return windowcheck::written(*system, m); }
    using Read = windowcheck::Read;
    static void readBack(const std::string& bytes, Read& r) { windowcheck::readBack(bytes, r); }
    // Counts from 1 like channelSlot, but looks in the System it is given, so that expectations
    // can name objects of the copy read back.
    SystemControlChannel* slotOf(System& s, int n)
    {
        return cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(n - 1));
    }
};

} // namespace

TEST_F(ControlWindowRecords, TheManagersComeBackWithTheirSelections)
{
    makeController(1);
    makeDefined(2);
    makeManagers();
    // The second channel and the second mode slot are chosen so that a reader falling back to the
    // first entry would be noticed.
    ASSERT_EQ(chanEdit->channelChoice().setSelectedObject(channelSlot(2)), 1);
    ASSERT_EQ(modeEdit->channelChoice().setSelectedObject(channelSlot(2)), 1);
    ASSERT_EQ(modeEdit->modeChoice().setSelectedIndex(1), 1);
    ASSERT_EQ(valve->channelChoice().setSelectedObject(controller(2)), 1);
    for (ViewManager* m : std::initializer_list<ViewManager*>{chanEdit.get(), modeEdit.get(), valve.get()})
        ASSERT_EQ(m->showWindow(), 1);

    {
        Read r;
        readBack(written(*chanEdit), r);
        auto* back = cvCast<CtrlChanEdit>(r.manager.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getSystem(), r.system.get());
        EXPECT_EQ(back->getSelectedHolder(), slotOf(*r.system, 2));
        EXPECT_EQ(back->getShownChannel(), slotOf(*r.system, 2)->getHeldChannel());
    }
    {
        Read r;
        readBack(written(*modeEdit), r);
        auto* back = cvCast<CtrlModeEdit>(r.manager.get());
        ASSERT_NE(back, nullptr);
        ControlChannel* ch = slotOf(*r.system, 2)->getHeldChannel();
        EXPECT_EQ(back->getShownChannel(), ch);
        EXPECT_EQ(back->getSelectedModeHolder(), ch->modeSlots->getItemAt(1));
        EXPECT_EQ(back->getCaption(), Text::resource(7414));
    }
    {
        Read r;
        readBack(written(*valve), r);
        auto* back = cvCast<ValveAdjust>(r.manager.get());
        ASSERT_NE(back, nullptr);
        // The drive window's list holds the channels themselves, while the channel editor's holds
        // their slots; hence getHeldChannel here.
        EXPECT_EQ(back->channelChoice().getSelectedObject(), slotOf(*r.system, 2)->getHeldChannel());
        EXPECT_EQ(back->isSelectorBarPending(), valve->isSelectorBarPending());
        EXPECT_EQ(back->windowState().frame, valve->windowState().frame);
    }
}

TEST_F(ControlWindowRecords, AnOlderChannelEditorRecordIsRead)
{
    makeController(2);
    ChanEditV1 older(system.get(), nullptr, &font);
    ASSERT_EQ(older.channelChoice().setSelectedObject(channelSlot(2)), 1);
    Read r;
    readBack(written(older), r);
    auto* back = cvCast<CtrlChanEdit>(r.manager.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getSelectedHolder(), slotOf(*r.system, 2));
    // The older version has to be read without any message box.
    EXPECT_EQ(modals->records().size(), 0u);
}

TEST_F(ControlWindowRecords, AnUnknownVersionIsRefusedAndLeavesAWorkingManager)
{
    makeDefined(1);
    auto check = [&](ViewManager& writer, const char* cls) {
        SCOPED_TRACE(cls);
        // Queued before reading, because the box opens while the record is being read. No step
        // left pending afterwards shows that it did open.
        modals->answerMessage(MessageBoxResult::Ok,
                              Text(u"Invalid version of object ") + Text::fromLatin1(cls) + Text(u"."));
        Read r;
        readBack(written(writer), r);
        EXPECT_EQ(modals->pendingSteps(), 0u);
        auto* bound = dynamic_cast<SystemBound*>(r.manager.get());
        ASSERT_NE(bound, nullptr);
        // The view root hands the refused manager its System: lists and callbacks follow.
        bound->bindSystem(r.system.get());
        ASSERT_EQ(r.manager->showWindow(), 1);
        EXPECT_GE(rowsOf(*r.manager), 1);
        // Event 22 switches hydraulics on in the System that was read, with the window open, so
        // the newly bound callbacks are exercised. The window is destroyed before r and its System
        // go out of scope.
        r.system->onHydraulicsEvent(22);
        r.manager->destroyWindow();
    };
    UnknownVersion<CtrlChanEdit> chan(system.get(), nullptr, &font);
    check(chan, "CtrlChanEdit");
    UnknownVersion<CtrlModeEdit> mode(system.get(), nullptr, &font);
    check(mode, "CtrlModeEdit");
    UnknownVersion<ValveAdjust> drive(system.get(), nullptr, &font);
    check(drive, "ValveAdjust");
}

// Archive records of the object model: every class written, read back and compared;
// records of the older format read base first; unknown versions and bad check marks
// refused with their messages.

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/CtrlerVGenList.h"
#include "core/objects/HardwareSlot.h"
#include "core/objects/HydSM.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/LoadPathStiffness.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/PIDFValidGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/RSKValOGenList.h"
#include "core/objects/SGOnlyGenList.h"
#include "core/objects/SysPlusGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidORGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "platform/parameters/ListItem.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace doubles;

// write() puts the fixture's System ahead of the objects in its list, so the owner each object
// refers to is already in the stream. The objects come back at the index they had in that list:
// plain at 0, item at 1.
TEST_F(ObjectModelTest, NamedAndValidObjectsRoundTrip)
{
    KRMSysObject plain(system.get(), nullptr);
    TestItem item(system.get(), u"Load Cell");
    item.setDefaultName(u"Input 1");
    item.setMaxNameLength(60);
    item.setConcrete(1);
    item.defineAs(1);
    item.setStatus(5);
    auto back = read(write({&plain, &item}), 2);
    ASSERT_NE(back->at<KRMSysObject>(0), nullptr);
    ASSERT_NE(back->at<TestItem>(1), nullptr);
    EXPECT_TRUE(back->at<KRMSysObject>(0)->isEqual(&plain));
    TestItem& r = *back->at<TestItem>(1);
    EXPECT_TRUE(r.isEqual(&item));
    // The owner is the System rebuilt from the same stream, not the fixture's: the reference
    // inside the record is resolved to the object read before it.
    EXPECT_EQ(r.getOwner(), back->system.get());
    EXPECT_EQ(r.getTag().str(), u"Item::Load Cell");
    EXPECT_EQ(r.isDefined(), 1);
    EXPECT_EQ(r.getMaxNameLength(), 60);
    // The read object is whole again: renames work and it follows the System's states.
    Text n(u"Force");
    // The rename goes through the name parameter and not the object, so it shows that the
    // parameter was tied to the name of the new object when the record was read.
    EXPECT_EQ(r.getNameParm().puts(n), 1);
    EXPECT_EQ(r.getName().str(), u"Force");
    // A callback compares equal to another made from the same object and method, so a fresh
    // StateCB is enough to look up the registration made while reading.
    EXPECT_EQ(back->system->hydraulicsOnCallbacks.includes(System::StateCB(&r, &KRMSysObject::hydraulicsOnChanged)), 1);

    // The original is changed after the comparison above, so the two now differ in this one flag,
    // which shows that isEqual takes it into account.
    item.setConcrete(0);
    EXPECT_FALSE(r.isEqual(&item));
}

// Writes a valid object as files of the older format held it: base record first.
class OldFormatItem : public TestItem
{
public:
    using TestItem::TestItem;
    // Left empty, the record ends with the object's own name, which is the mark the reader
    // expects. Other text set here is written in its place.
    Text checkMark;
    // The reader takes fields by position, so this order is the format: the base record, version 1
    // and the fields of the KRMSysObject part, then another version 1 and the fields of the
    // KRMValidObject part. Only putTo is overridden, so the record still passes for one of
    // TestItem.
    void putTo(VArchiver& a) override
    {
        KRMObject::putTo(a); // the KRMSysObject part, base first
        a.putLong(1);
        a.putObject(owner_);
        a.putObject(&name_);
        a.putObject(&nameParm_);
        a.putLong(maxNameLength_);
        // The getters return const references while putObject takes a non-const pointer, hence the
        // casts.
        a.putObject(const_cast<Text*>(&getTag()));
        a.putObject(const_cast<Text*>(&getDefaultName()));
        // The name goes out again to close the KRMSysObject part, just as it closes the
        // KRMValidObject part below.
        a.putObject(&name_);
        a.putLong(1); // the KRMValidObject part
        a.putLong(concrete_);
        a.putLong(defined_);
        a.putObject(checkMark.isEmpty() ? &name_ : &checkMark);
    }
};

TEST_F(ObjectModelTest, OlderFormatIsReadBaseFirstAndWrittenVersionFirst)
{
    OldFormatItem old(system.get(), u"Old");
    old.defineAs(1);
    old.setConcrete(1);
    std::string bytes = write({&old});
    // The last argument is the format. read() sets it after the System has been read and puts it
    // back to 2 at the end, so only the item is taken in the older order.
    auto back = read(bytes, 1, 1);
    ASSERT_NE(back->at<TestItem>(0), nullptr);
    EXPECT_TRUE(back->at<TestItem>(0)->isEqual(&old));

    // Written again, it is written in the present format.
    VArchiver a;
    // write() is not used here because it would put the fixture's System first, while this item
    // belongs to the System read back.
    a.openBufferForWrite();
    a.putObject(back->system.get()); // its own System first: the object refers to it
    a.putObject(back->at<TestItem>(0));
    // This read uses the default format 2, so the item comes back equal only if it was written in
    // the present order and not in the one it was read from.
    auto again = read(a.buffer(), 1);
    ASSERT_NE(again->at<TestItem>(0), nullptr);
    EXPECT_TRUE(again->at<TestItem>(0)->isEqual(&old));
}

TEST_F(ObjectModelTest, WrongCheckMarkIsReported)
{
    OldFormatItem old(system.get(), u"Old");
    // The mark differs from the name "Old", which is what the reader compares it with.
    old.checkMark = u"Other";
    std::string bytes = write({&old});
    // The message names the class, the object and where in the stream its record ends.
    op.expect(MessageAnswer::Ok, u"Invalid version of object TestItem \"Old\": its record does not end with its own "
                                 u"name (in the record of TestItem, at byte ");
    auto back = read(bytes, 1, 1);
    // A wrong mark is reported but does not cost the object. The stream stays good too, as read()
    // itself expects ok() after the last object.
    EXPECT_NE(back->at<TestItem>(0), nullptr);
}

// Writes a record whose own version is 7.
template <class Base> class WrongVersion : public Base
{
public:
    using Base::Base;
    // Must be set before the object is written: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(VArchiver&)> writer;
    void putTo(VArchiver& a) override { writer(a); }
};

// Objects and lists differ here. An object with an unknown version is still delivered with its
// base part and the stream goes on, while the pane list puts the stream into error. Each case has
// its own scope and its own expected message, which is set up before the read that brings it up.
TEST_F(ObjectModelTest, UnknownVersionsAreRefusedByName)
{
    {
        WrongVersion<TestItem> bad(system.get(), u"Bad");
        bad.defineAs(1);
        bad.writer = [&](VArchiver& a) {
            a.putLong(7);
            // The qualified call bypasses virtual dispatch. A plain bad.putTo(a) would come back
            // to this writer and recurse without end.
            bad.KRMSysObject::putTo(a);
        };
        op.expect(MessageAnswer::Ok, u"Invalid version of object KRMValidObject.");
        auto back = read(write({&bad}), 1);
        ASSERT_NE(back->at<TestItem>(0), nullptr);
        EXPECT_EQ(back->at<TestItem>(0)->getName().str(), u"Bad"); // the base part is read
        // The object was defined before it was written, so 0 here shows that the flag was not
        // taken from the refused record.
        EXPECT_EQ(back->at<TestItem>(0)->isDefined(), 0);          // its own fields are not
    }
    {
        WrongVersion<PaneVTGenList> bad;
        bad.writer = [&](VArchiver& a) {
            // In this list the base record comes first and the version of the class itself after
            // it, the reverse of the object records in the cases before and after.
            bad.ValidTimerGenList::putTo(a);
            a.putLong(2);
        };
        // A valid list that others follow is read whole or not at all: an unknown
        // version of it stops the stream with the format error.
        op.expect(MessageAnswer::Ok, u"Invalid version of object PaneList.");
        // The archive is read by hand because read() expects the stream to stay good, and here it
        // has to fail. The System still comes first and must be taken out before the list.
        VArchiver a;
        ASSERT_TRUE(a.openBufferForRead(write({&bad})));
        std::unique_ptr<System> readSystem(cvCast<System>(a.getObject()));
        VObject* list = a.getObject();
        EXPECT_FALSE(a.ok());
        EXPECT_EQ(a.error().number, VArchiver::fileFormatError);
        // The failed read may or may not hand over a list. If it does, the test has to delete it.
        if (list)
            list->deleteSelf();
    }
    {
        WrongVersion<HardwareSlot> bad(system.get(), 4, u"Slot");
        bad.writer = [&](VArchiver& a) {
            a.putLong(3);
            bad.KRMSysObject::putTo(a);
        };
        op.expect(MessageAnswer::Ok, u"Invalid version of object HardwareSlot.");
        auto back = read(write({&bad}), 1);
        ASSERT_NE(back->at<HardwareSlot>(0), nullptr);
        // The slot is delivered, but its own fields after the refused version are not read, and
        // its bus number stands at -1.
        EXPECT_EQ(back->at<HardwareSlot>(0)->getBusNumber(), -1);
    }
}

// A lock belongs to a thread of the run that saved the list, so it means nothing to the run that
// reads it. Both the older record, which carries a lock flag and a mutex, and the present one must
// give an unlocked list.
TEST_F(ObjectModelTest, MutexListOfTheOlderVersionReadsUnlocked)
{
    TestItem a(system.get(), u"A");
    WrongVersion<MutexGenList> old(u"Meter Hardware List");
    old.addItem(u"A", &a);
    // The writer holds this by reference and writes it as the last part of the older record, so it
    // has to live until write() is done.
    MutexSem oldMutex;
    old.writer = [&](VArchiver& ar) {
        old.GenList::putTo(ar);
        ar.putLong(1);
        ar.putLong(1); // locked when it was saved
        ar.putObject(&oldMutex);
    };
    // The item object is written before the list, so the list's reference leads to the object read
    // back at index 0, which is checked below.
    auto back = read(write({&a, &old}), 2);
    auto* list = back->at<MutexGenList>(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->isListLocked(), 0);
    EXPECT_EQ(list->getCount(), 1);
    EXPECT_EQ(list->getItemAt(0), back->objects[0]);

    // A list written locked comes back unlocked, and is written as the present version.
    MutexGenList locked(u"Pane List");
    locked.lockList();
    auto again = read(write({&locked}), 1);
    EXPECT_EQ(again->at<MutexGenList>(0)->isListLocked(), 0);
    // One list is locked and the other is not at this point, so isEqual leaves the lock state out
    // of the comparison.
    EXPECT_TRUE(again->at<MutexGenList>(0)->isEqual(&locked));
    locked.unlockList();
}

// Every list class: filled, written after its objects, read back and compared; the read
// list follows its objects again.
struct ListCase
{
    // Serves three purposes: the suffix of the test's name, the text printed for the case, and the
    // parameter name given to the list and checked after reading.
    const char* name;
    // Returns a new list that the caller owns.
    std::function<MutexGenList*()> make;
};

// GoogleTest finds this function by argument lookup and prints the case by its name. Without it,
// failures would show the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListRecordTest : public ObjectModelTest, public ::testing::WithParamInterface<ListCase>
{
};

// One body serves all the list classes: cvCast finds out what the list can do, and the steps that
// do not apply are skipped. The objects are held by pointer so that they can be deleted before the
// list at the end.
TEST_P(ListRecordTest, RoundTrip)
{
    auto pidf = std::make_unique<PIDF>(system.get(), u"P1", ControlModeKind::SourcePod);
    auto channel = std::make_unique<ControlChannel>(system.get(), u"Channel 1", 1, 1);
    auto none = std::make_unique<ControlMode>(system.get(), u"None", ControlModeKind::SourceNone,
                                              ControlModeKind::ModeNone);
    // Valid lists take defined objects only, so both must be defined or such a list would stay
    // empty.
    pidf->setDefined(1);
    channel->setDefined(1);
    std::unique_ptr<MutexGenList> list(GetParam().make());
    list->setParmName(Text::fromUtf8(GetParam().name));
    // A list with a plus or fallback object gets one, so that its record holds this extra
    // reference as well.
    if (auto* plus = cvCast<ValidPlusGenList>(list.get()))
        plus->setPlusObject(none.get());
    if (auto* orList = cvCast<ValidORGenList>(list.get()))
        orList->setFallbackObject(none.get());
    if (auto* sysPlus = cvCast<SysPlusGenList>(list.get()))
        sysPlus->setPlusObject(none.get());
    // The list type is spelled out because the two pointers have different classes, from which a
    // plain braced list could not deduce a common type.
    for (KRMValidObject* o : std::initializer_list<KRMValidObject*>{pidf.get(), channel.get()}) {
        // Valid and system lists follow an object and make the item themselves. A plain
        // MutexGenList has no such following, so its item is added by hand.
        if (auto* v = cvCast<ValidGenList>(list.get()))
            v->watchObject(o);
        else if (auto* s = cvCast<SysGenList>(list.get()))
            s->watchObject(o);
        else
            list->addItem(o->getName(), o);
    }
    // Some lists may accept just one of the two objects, so no exact count is expected. An empty
    // list would make the comparison below prove little.
    ASSERT_GT(list->getCount(), 0);

    // The three objects go ahead of the list that refers to them, including the plus or fallback
    // object, so the list is at index 3.
    auto back = read(write({pidf.get(), channel.get(), none.get(), list.get()}), 4);
    // From here on this local name hides the fixture's read().
    auto* read = cvCast<MutexGenList>(back->objects[3]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->iam(), list->iam());
    EXPECT_TRUE(read->isEqual(list.get()));
    EXPECT_TRUE(list->isEqual(read));
    EXPECT_EQ(read->getParmName().str(), Text::fromUtf8(GetParam().name).str());
    if (auto* timer = cvCast<ValidTimerGenList>(read)) {
        EXPECT_EQ(timer->isTimerEnabled(), 0); // comes back switched off
        EXPECT_EQ(timer->getTimerPeriod(), cvCast<ValidTimerGenList>(list.get())->getTimerPeriod());
    }
    // The read list follows the read objects: deleting one drops its item.
    int count = read->getCount();
    auto* readPidf = back->objects[0];
    // Deletion is tried only if the list took the PIDF and follows its objects. A plain list would
    // not notice the object going.
    if (read->getIndexOfItem(readPidf) >= 0 && (cvCast<ValidGenList>(read) || cvCast<SysGenList>(read))) {
        // The entry is cleared first because the ReadBack destructor deletes whatever is still in
        // the vector, and the object would otherwise be deleted twice.
        back->objects[0] = nullptr;
        readPidf->deleteSelf();
        EXPECT_LT(read->getIndexOfName(u"P1"), 0);
        // A fallback list that loses its last item shows its fallback object instead, so its count
        // may go from 1 to 1 and not to 0.
        if (!cvCast<ValidORGenList>(read)) {
            EXPECT_EQ(read->getCount(), count - 1);
        }
    }
    // The originals go before the list that follows them.
    pidf.reset();
    channel.reset();
    none.reset();
}

// The last argument turns each case name into the test's suffix, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListRecordTest,
    ::testing::Values(ListCase{"MutexGenList", [] { return new MutexGenList(); }},
                      ListCase{"SysGenList", [] { return new SysGenList(); }},
                      ListCase{"OrdSysGenList", [] { return new OrdSysGenList(); }},
                      ListCase{"SysPlusGenList", [] { return new SysPlusGenList(); }},
                      ListCase{"ValidGenList", [] { return new ValidGenList(); }},
                      ListCase{"ValidFullGenList", [] { return new ValidFullGenList(); }},
                      ListCase{"ValidORGenList", [] { return new ValidORGenList(); }},
                      ListCase{"ValidPlusGenList", [] { return new ValidPlusGenList(); }},
                      ListCase{"ValidTimerGenList", [] { return new ValidTimerGenList(); }},
                      ListCase{"InpSigVTGenList", [] { return new InpSigVTGenList(); }},
                      ListCase{"CtrlChanVTGenList", [] { return new CtrlChanVTGenList(); }},
                      ListCase{"MeterVTGenList", [] { return new MeterVTGenList(); }},
                      ListCase{"PaneVTGenList", [] { return new PaneVTGenList(); }},
                      ListCase{"NonCLCValidGenList", [] { return new NonCLCValidGenList(); }},
                      ListCase{"PIDFValidGenList", [] { return new PIDFValidGenList(); }},
                      ListCase{"SGOnlyGenList", [] { return new SGOnlyGenList(); }},
                      ListCase{"RSKValOGenList", [] { return new RSKValOGenList(); }},
                      ListCase{"CtrlerVGenList", [] { return new CtrlerVGenList(); }}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST_F(ObjectModelTest, HardwareObjectsRoundTrip)
{
    HardwareSlot slot(system.get(), 7, u"Valve 7");
    slot.attachAnalogBus(2, nullptr);
    ControlChannel channel(system.get(), u"Channel 2", 2);
    // This replaces the whole profile of the fixture. The key ends in the channel's number, 2, and
    // the file stays in place until the records are read, because the manifold type is taken from
    // it again then.
    writeProfile("[Hydraulic_Section]\nMan_Type_2=3\nLow_Rate=5\nHigh_Rate=50\nOff_Rate=10\nLow_Level=20.5\n");
    HydSM hsm(system.get(), &channel);
    // The fixture has made dir the data directory, which is where the set is looked up. The
    // section name A is what setDataSet is given and what the record brings back.
    writeFile(dir / "lpk.ini", "[A]\nDescription=Set A\n");
    LoadPathStiffness lps(system.get());
    ASSERT_EQ(lps.setDataSet(u"A", nullptr), 1);

    auto back = read(write({&slot, &channel, &hsm, &lps}), 4);
    auto* rSlot = back->at<HardwareSlot>(0);
    auto* rHsm = back->at<HydSM>(2);
    auto* rLps = back->at<LoadPathStiffness>(3);
    ASSERT_TRUE(rSlot && rHsm && rLps);
    EXPECT_TRUE(rSlot->isEqual(&slot));
    EXPECT_EQ(rSlot->getBusNumber(), 2);
    EXPECT_TRUE(rHsm->isEqual(&hsm));
    // The channel was written ahead of the HydSM in the same stream, so the reference leads to the
    // channel read at index 1 and not to the original.
    EXPECT_EQ(rHsm->getChannel(), back->objects[1]);
    EXPECT_EQ(rHsm->getManifoldNumber(), 2);
    EXPECT_EQ(rHsm->getManifoldType(), 3); // the present profile, read again
    EXPECT_TRUE(rLps->isEqual(&lps));
    EXPECT_EQ(rLps->getSelectedName().str(), u"A");

    // The original keeps hearing its own events.
    system->dispatch->dispatchEvent(28);
    EXPECT_EQ(hsm.getStateIndex(), HydSM::StateLow);
}

} // namespace

// The monitoring windows' records: each written and read back with the configuration
// it refers to, the older versions they read, and a record of an unknown version
// refused with its message, leaving a manager that still works once the view root
// hands it the configuration.

#include "MonitorFixture.h"

#include "monitors/ScopeDefView.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/winkit/VArchiver.h"

#include <functional>

using namespace monitortest;

namespace {

// Stored under its base's class name: writes the record `write` gives after the view
// library's part.
template <class Base> class RecordWriter : public Base
{
public:
    explicit RecordWriter(std::function<void(VArchiver&)> write) : write_(std::move(write)) {}
    // Calls the ViewManager part directly and skips Base's own putTo, which would write its own
    // version number and fields. What follows comes from the callback, for example the long 1 and
    // then the System for an old meter display.
    void putTo(VArchiver& a) override
    {
        ViewManager::putTo(a);
        write_(a);
    }

private:
    // The callbacks in these tests capture by reference, so what they name has to live until the
    // record is written.
    std::function<void(VArchiver&)> write_;
};

} // namespace

// Keeps one read pair, a System and the manager that refers to it. Each readBack replaces the
// pair, so a manager returned by an earlier call must not be used after the next one.
class MonitorRecordsTest : public MonitorTest
{
protected:
    // Writes the System and `manager`, reads both back: the manager of the new System.
    template <class M> M* readBack(VObject* manager)
    {
        VArchiver out;
        out.openBufferForWrite();
        // The System goes first, so that the manager's reference to it, read second, leads to the
        // System just read and not to a second copy.
        out.putObject(system.get());
        out.putObject(manager);
        EXPECT_TRUE(out.ok());
        VArchiver in;
        EXPECT_TRUE(in.openBufferForRead(out.buffer()));
        // The earlier manager goes before the System it refers to is replaced.
        readManager.reset();
        readSystem.reset(cvCast<System>(in.getObject()));
        EXPECT_NE(readSystem, nullptr);
        VObject* read = in.getObject();
        auto* m = cvCast<M>(read);
        EXPECT_NE(m, nullptr);
        // The fixture owns the manager from here on; the caller gets a plain pointer.
        readManager.reset(m);
        return m;
    }

    void TearDown() override
    {
        // Same order as in readBack: the manager first, then its System, and the fixture's own
        // configuration last.
        readManager.reset();
        readSystem.reset();
        MonitorTest::TearDown();
    }

    std::unique_ptr<VObject> readManager;
    std::unique_ptr<System> readSystem;
};

TEST_F(MonitorRecordsTest, MeterDisplayVersionsTwoAndOne)
{
    defineMeter(0, 2, axial);
    makeViews();
    ASSERT_EQ(meterDisplay()->showWindow(), 1);
    // Box differs from the Vertical that a version 1 record gives below, so finding it again shows
    // that the alignment was stored.
    meterDisplay()->setBox();
    auto* d = readBack<MeterDisplay>(meterDisplay());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getSystem(), readSystem.get());
    EXPECT_EQ(d->getAlignment(), MeterDisplay::Box);
    EXPECT_EQ(d->getMeterList(), readSystem->meterValidList);
    EXPECT_EQ(d->isViewValid(), 1);
    EXPECT_EQ(d->getHelpId(), 503);

    // Version 1 is just the number and the System. It holds no alignment, so the reader has to
    // supply Vertical itself.
    RecordWriter<MeterDisplay> old([&](VArchiver& a) {
        a.putLong(1);
        a.putObject(system.get());
    });
    d = readBack<MeterDisplay>(&old);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getSystem(), readSystem.get());
    EXPECT_EQ(d->getAlignment(), MeterDisplay::Vertical);
}

TEST_F(MonitorRecordsTest, MeterEditVersionOneReselectsItsSlot)
{
    makeViews();
    // Slot 2 is picked because finding slot 0 again would not tell a restored selection from a
    // fresh editor.
    ASSERT_EQ(meterEdit()->getMeterChoice().setSelectedIndex(2), 1);
    auto* e = readBack<MeterEdit>(meterEdit());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getSystem(), readSystem.get());
    EXPECT_EQ(e->getMeterChoice().getList(), readSystem->meterHardwareList);
    EXPECT_EQ(e->getCurrentSlot(), readSystem->meterHardwareList->getItemAt(2));
    // A retype of the read slot is followed.
    auto* slot = cvCast<SystemMeter>(readSystem->meterHardwareList->getItemAt(2));
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_EQ(slot->getTypeList().setSelectedIndex(4), 1);
    // A None slot has two rows, and the retype to kind 4 adds the definition row: 2 + 1 = 3.
    EXPECT_EQ(e->window()->getNumRows(), 3);
}

TEST_F(MonitorRecordsTest, ScopeDisplayVersionsTwoAndOne)
{
    makeViews();
    auto* d = readBack<ScopeDisplay>(scopeDisplay());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getSystem(), readSystem.get());
    EXPECT_EQ(d->getScopeList(), readSystem->scopeValidList);
    EXPECT_EQ(d->displayFont().faceName(), scopeDisplay()->displayFont().faceName());
    EXPECT_EQ(d->displayFont().pointSize(), scopeDisplay()->displayFont().pointSize());
    EXPECT_EQ(d->recordCharSet(), scopeDisplay()->recordCharSet());

    Text face(u"Courier New");
    auto version = [&](long v, long charSet, long arrangement) {
        // The numbers are captured by value because they are parameters of the outer lambda and
        // are gone when the record is written. The face and the fixture outlive both lambdas and
        // are taken by reference.
        return [&, v, charSet, arrangement](VArchiver& a) {
            a.putLong(v);
            a.putObject(system.get());
            a.putObject(&face);
            a.putLong(14);
            // Four font attributes follow the size. Just the second is set, and it has to come
            // back as Italic.
            for (int i = 0; i < 4; ++i)
                a.putLong(i == 1 ? 1 : 0);
            // Version 1 has no character set here. A reader that expected one would take the
            // arrangement for it.
            if (v == 2)
                a.putLong(charSet);
            a.putLong(arrangement);
        };
    };
    RecordWriter<ScopeDisplay> two(version(2, 128, 1));
    d = readBack<ScopeDisplay>(&two);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->displayFont().faceName(), face);
    EXPECT_EQ(d->displayFont().pointSize(), 14);
    EXPECT_EQ(d->displayFont().attribute(VFont::Italic), 1);
    EXPECT_EQ(d->displayFont().charSet(), 128);
    EXPECT_EQ(d->recordCharSet(), 128);
    EXPECT_EQ(d->getArrangement(), 1);
    RecordWriter<ScopeDisplay> one(version(1, 0, 0));
    // The character set 0 passed here is not written for version 1, so the 1 found below is the
    // reader's own default.
    d = readBack<ScopeDisplay>(&one);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->displayFont().charSet(), 1);
    EXPECT_EQ(d->getArrangement(), 0);
    EXPECT_EQ(d->getSystem(), readSystem.get());
}

TEST_F(MonitorRecordsTest, ScopeEditVersionOne)
{
    // Gives the scope list an item at index 1, so the test can select a scope that is not the
    // first.
    addScope();
    makeViews();
    ASSERT_EQ(scopeEdit()->getScopeChoice().setSelectedIndex(1), 1);
    auto* e = readBack<ScopeEdit>(scopeEdit());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getSystem(), readSystem.get());
    EXPECT_EQ(e->getCurrentScope(), readSystem->scopeList->getItemAt(1));
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_NE(e->defView(), nullptr);
    EXPECT_EQ(e->defView()->getScope(), readSystem->scopeList->getItemAt(1));
}

TEST_F(MonitorRecordsTest, AnUnknownVersionIsRefusedAndTheManagerStillWorks)
{
    defineMeter(0, 1, axial);
    makeViews();
    auto bad = [&](VArchiver& a) {
        a.putLong(9);
        a.putObject(system.get());
        a.putLong(0);
    };
    // Queues the message for the named class, reads the record back, and then hands the manager
    // the read System, as the refused record left it without one to rely on. The pending count
    // shows that the message really came.
    auto refused = [&](auto& writer, const char* name) -> ViewManager* {
        modals->answerMessage(MessageBoxResult::Ok,
                              Text(u"Invalid version of object ") + Text::fromLatin1(name) + Text(u"."));
        using M = std::remove_reference_t<decltype(writer)>;
        ViewManager* m = readBack<typename M::Base>(&writer);
        EXPECT_EQ(modals->pendingSteps(), 0u) << name;
        if (m)
            m->adoptModel(readSystem.get());
        return m;
    };
    (void)refused;
    // A template parameter cannot be named from outside its class, so each writer repeats its
    // manager class as a member, which the lambda uses to choose what to read back.
    struct Meters : RecordWriter<MeterDisplay>
    {
        using Base = MeterDisplay;
        using RecordWriter::RecordWriter;
    } meters(bad);
    struct Editor : RecordWriter<MeterEdit>
    {
        using Base = MeterEdit;
        using RecordWriter::RecordWriter;
    } editor(bad);
    struct Scopes : RecordWriter<ScopeDisplay>
    {
        using Base = ScopeDisplay;
        using RecordWriter::RecordWriter;
    } scopes(bad);
    struct ScopeEditor : RecordWriter<ScopeEdit>
    {
        using Base = ScopeEdit;
        using RecordWriter::RecordWriter;
    } scopeEditor(bad);

    auto* d = static_cast<MeterDisplay*>(refused(meters, "MeterDisplay"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getSystem(), readSystem.get());
    EXPECT_EQ(d->isViewValid(), 1);
    EXPECT_EQ(d->showWindow(), 1);

    auto* e = static_cast<MeterEdit*>(refused(editor, "MeterEdit"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getCurrentSlot(), readSystem->meterHardwareList->getItemAt(0));
    EXPECT_EQ(e->showWindow(), 1);

    // The scope is defined before the record is written, because readBack copies the System as it
    // stands at that moment.
    defineScope(scope(), axial, torque);
    auto* s = static_cast<ScopeDisplay*>(refused(scopes, "ScopeDisplay"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getScopeList(), readSystem->scopeValidList);
    // Valid with the real controller (the configurations were made and read without it).
    realController();
    EXPECT_EQ(s->isViewValid(), 1);
    // Back to the mode in which the other records were written and read, before the scope editor's
    // turn.
    KRMObject::programRunMode = KRMObject::TotalSim;

    auto* se = static_cast<ScopeEdit*>(refused(scopeEditor, "ScopeEdit"));
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(se->getCurrentScope(), readSystem->scopeList->getItemAt(0));
    EXPECT_EQ(se->showWindow(), 1);
}

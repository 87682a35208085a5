#pragma once
// The configuration tests' fixture: stand-ins for the slot holders and fixed objects
// of the model subsystems (a holder that keeps its held object in its record,
// registered in Configuration_test.cpp), a profile for a board, and building, writing
// and reading a System.

#include "core/objects/KRMObject.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "core/system/System.h"
#include "core/system/SystemParts.h"
#include "platform/winkit/VArchiver.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/system/SystemFixture.h"
#include "tests/support/TestStation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A slot holder that keeps its held object in its record, as the real holders do.
class RecordHolder : public KRMSysObject, public SlotHolder
{
    CV_CLASS(RecordHolder)
public:
    RecordHolder() = default;
    explicit RecordHolder(sysdoubles::Held* held) : held_(held) {}
    ~RecordHolder() override
    {
        setDeletingFlag();
        delete held_;
    }
    KRMSysObject* getHeldObject() const override { return held_; }
    void putTo(VArchiver& archiver) override
    {
        KRMSysObject::putTo(archiver);
        archiver.putObject(held_);
    }
    void getFrom(VArchiver& archiver) override
    {
        KRMSysObject::getFrom(archiver);
        held_ = cvCast<sysdoubles::Held>(archiver.getObject());
    }

private:
    sysdoubles::Held* held_ = nullptr;
};

// A pane of the Pane List: a pane model (the class the list's place holds) with the
// controller's pane id the System's dispatcher binds.
class RecordPane : public doubles::PaneModel, public SlotObject
{
    CV_CLASS(RecordPane)
public:
    RecordPane() = default;
    RecordPane(System* owner, short number, const Text& name) : doubles::PaneModel(owner, name), number_(number)
    {
        setDefaultName(name);
    }
    short getSlotNumber() const override { return number_; }

private:
    short number_ = 0;
};

namespace configtest {

using sysdoubles::Held;

inline KRMSysObject* holder(System* system, short n, const char16_t* prefix)
{
    const Text name = Text(prefix) + Text(u" ") + Text::number(long(n));
    return new RecordHolder(new Held(system, n, name, name));
}

inline KRMValidObject* named(System* system, short n, const Text& name)
{
    return new Held(system, n, name, name);
}

// Stand-ins for every kind the System builds.
inline void installParts()
{
    SystemParts& p = SystemParts::get();
    p.constantHolder = [](System* s, short n) { return holder(s, n, u"Constant"); };
    p.actionHolder = [](System* s, int, short n) { return holder(s, n, u"Action"); };
    p.undefinedSignal = [](System* s, const Text& name) { return named(s, -1, name); };
    p.undefinedInputSignal = [](System* s) { return named(s, -1, Text(u"Undefined")); };
    p.timeSignal = [](System* s) { return named(s, 0, Text(u"Time")); };
    p.inputHolder = [](System* s, short n) { return holder(s, n, u"Input"); };
    p.outputHolder = [](System* s, short n) { return holder(s, n, u"Output"); };
    p.channelHolder = [](System* s, int, short n) { return holder(s, n, u"Channel"); };
    p.pane = [](System* s, short n) -> KRMValidObject* {
        return new RecordPane(s, n, Text(u"Pane ") + Text::number(long(n)));
    };
    p.paneLine = [](System* s, const Text& name, const Text*) { return named(s, 0, name); };
    p.meterHolder = [](System* s, short n) { return holder(s, n, u"Meter"); };
    p.scope = [](System* s, short n) { return named(s, n, Text(u"Scope ") + Text::number(long(n))); };
    p.shiftInputNumber = nullptr;
}

// A profile of the board (TestStation::profile) in the run mode `mode`, the profile's
// own value ("Total_Sim", "Real", "Controller_Def_Sim").
inline std::string profileWith(const std::string& processor, const std::string& aio, int channels = 2,
                               const std::string& mode = "Total_Sim")
{
    std::string text = TestStation::profile(processor, aio, channels);
    const std::string from = "Program_Run_Mode=Total_Sim";
    text.replace(text.find(from), from.size(), "Program_Run_Mode=" + mode);
    return text;
}

class ConfigurationTest : public SystemTest
{
protected:
    void SetUp() override
    {
        installParts();
        SystemTest::SetUp();
    }
    void TearDown() override
    {
        SystemParts::get() = SystemParts();
        SystemTest::TearDown();
    }

    // A new configuration on the profile's hardware.
    std::unique_ptr<System> build(const std::string& profile, int runMode = KRMObject::TotalSim)
    {
        start(runMode, profile);
        system.reset();
        auto made = std::make_unique<System>();
        MStatus status;
        EXPECT_EQ(made->initNewSystem(&status), 1) << status.displayText().toUtf8();
        return made;
    }

    // Writes `s` into a memory stream and reads it back as a new System.
    static std::string write(System& s)
    {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(&s);
        EXPECT_TRUE(out.ok());
        return out.buffer();
    }
    static std::unique_ptr<System> read(const std::string& bytes)
    {
        VArchiver in;
        EXPECT_TRUE(in.openBufferForRead(bytes));
        return std::unique_ptr<System>(cvCast<System>(in.getObject()));
    }
};

} // namespace configtest

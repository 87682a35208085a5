/*
 * Gives the object lists something to hold, poll and archive without the real subsystems. The
 * doubles take naming, tags and archiving from KRMValidObject, and those for modes, channels,
 * signals, meters and panes add the small interface through which list code can reach them.
 * Constructor arguments decide what the getters answer, while polling calls are recorded in public
 * vectors and counters that a test reads afterwards. Default constructors leave neutral values for
 * objects that are filled from an archive.
 */
#pragma once
// Small stand-ins for the model classes of the control, meter and pane subsystems, as
// the object lists see them. They register under the names the lists test for
// ("ControlMode", "ErrorCtrlMode", "ControlChannel", ...), inside a namespace of their
// own, and live only in the tests.

#include "core/objects/ControlModeKind.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/PolledControlChannel.h"
#include "core/objects/PolledInputSignal.h"
#include "core/objects/PolledMeter.h"
#include "core/objects/PolledPane.h"
#include "platform/winkit/VArchiver.h"

#include <set>
#include <vector>

namespace doubles {

// A named valid object with a tag "Item::<name>", an optional None object and an
// optional set of names its kind already uses.
class TestItem : public KRMValidObject
{
    CV_CLASS(TestItem)
public:
    TestItem() = default;
    // The owner may be null; tests use that for objects that belong to no system.
    TestItem(System* owner, const Text& name, const char16_t* tagPrefix = u"Item::")
        : KRMValidObject(owner, &name), prefix_(tagPrefix)
    {
        // Needed here because a virtual call made while the base is being constructed cannot reach
        // this override, and prefix_ is not set until the base is done.
        nameChanged();
    }
    // Derived destructors run first, so the flag is already set when the base classes begin their
    // own cleanup.
    ~TestItem() override { setDeletingFlag(); }

    // Reference lists are keyed by tag, so building it from the name makes each rename change the
    // key too.
    void nameChanged() override { setTag(Text(prefix_) + getName()); }
    KRMSysObject* getNoneObject() override { return none_; }
    // Returns 1 for a name in use, which refuses the rename. Case is ignored because both sides
    // are lowered; for a free name the status is left untouched.
    int isNameUsed(const Text& name, MStatus* status) override
    {
        if (!usedNames_.count(name.toLower().str()))
            return 0;
        MStatus::handleIt(MStatus(1165), status);
        return 1;
    }
    int canDelete(MStatus* status) override
    {
        // A refusal answers at once, without asking the users of this object through the base
        // class.
        if (refuseDelete_) {
            MStatus::handleIt(MStatus(1285), status);
            return 0;
        }
        return KRMValidObject::canDelete(status);
    }
    int hydraulicsOnChanged(long on) override
    {
        hydraulicsCalls.push_back(on);
        return 1;
    }

    void setNone(KRMSysObject* none) { none_ = none; }
    void useName(const Text& name) { usedNames_.insert(name.toLower().str()); }
    void setRefuseDelete(bool refuse) { refuseDelete_ = refuse; }
    void defineAs(long defined) { setDefined(defined); }

    std::vector<long> hydraulicsCalls;

private:
    std::u16string prefix_ = u"Item::";
    KRMSysObject* none_ = nullptr;
    std::set<std::u16string> usedNames_;
    bool refuseDelete_ = false;
};

class ControlMode : public KRMValidObject, public ControlModeKind
{
    CV_CLASS(ControlMode)
public:
    ControlMode() = default;
    ControlMode(System* owner, const Text& name, long source, long type = ModeCommand)
        : KRMValidObject(owner, &name), type_(type), source_(source)
    {
    }
    ~ControlMode() override { setDeletingFlag(); }
    long getModeType() const override { return type_; }
    long getCommandSourceKind() const override { return source_; }
    // The source is stored before the dispatch, so a listener that asks for it during the callback
    // gets the new value.
    void setCommandSourceKind(long source)
    {
        source_ = source;
        dispatchSetupChanges();
    }

protected:
    // This class does not archive the two fields, so a mode read back has ModeNone and SourceNone
    // whatever was written.
    long type_ = ModeNone;
    long source_ = SourceNone;
};

class ErrorCtrlMode : public ControlMode
{
    CV_CLASS(ErrorCtrlMode)
public:
    ErrorCtrlMode() = default;
    ErrorCtrlMode(System* owner, const Text& name, long source, long type) : ControlMode(owner, name, source, type) {}
};

class PIDF : public ErrorCtrlMode
{
    CV_CLASS(PIDF)
public:
    PIDF() = default;
    // The mode type is fixed by this constructor; only the command source is left to the caller.
    PIDF(System* owner, const Text& name, long source = SourceSegmentGenerator)
        : ErrorCtrlMode(owner, name, source, ModePIDF)
    {
    }
};

class CASC : public ErrorCtrlMode
{
    CV_CLASS(CASC)
public:
    CASC() = default;
    CASC(System* owner, const Text& name, long source = SourceSegmentGenerator)
        : ErrorCtrlMode(owner, name, source, ModeCASC)
    {
    }
};

class CLC : public ControlMode
{
    CV_CLASS(CLC)
public:
    CLC() = default;
    CLC(System* owner, const Text& name, long source = SourceSegmentGenerator) : ControlMode(owner, name, source, ModeCLC)
    {
    }
};

class ControlChannel : public KRMValidObject, public PolledControlChannel
{
    CV_CLASS(ControlChannel)
public:
    ControlChannel() = default;
    ControlChannel(System* owner, const Text& name, short number, long type = 1, short handle = 0)
        : KRMValidObject(owner, &name), number_(number), type_(type), handle_(handle)
    {
    }
    ~ControlChannel() override { setDeletingFlag(); }
    short getChannelNumber() const override { return number_; }
    void setNumber(short number) { number_ = number; }
    long getChannelType() const override { return type_; }
    short getSegmentGeneratorHandle() const override { return handle_; }
    // Keeps each mode in order, so a test can see repeated and missing updates as well as the last
    // value.
    void setCurrentMode(short mode) override { modes.push_back(mode); }
    void putTo(VArchiver& a) override
    {
        // The base record goes first, then number and type; getFrom must read in the same order.
        // The generator handle is not written and is 0 after a read.
        KRMValidObject::putTo(a);
        a.putLong(number_);
        a.putLong(type_);
    }
    void getFrom(VArchiver& a) override
    {
        KRMValidObject::getFrom(a);
        // The archive holds the number as a long, so it is narrowed again; a value written from a
        // short comes back unchanged.
        number_ = static_cast<short>(a.getLong());
        type_ = a.getLong();
    }

    std::vector<short> modes;

private:
    short number_ = 0;
    long type_ = 0;
    short handle_ = 0;
};

class InputSignal : public KRMValidObject, public PolledInputSignal
{
    CV_CLASS(InputSignal)
public:
    InputSignal() = default;
    InputSignal(System* owner, const Text& name, short channel) : KRMValidObject(owner, &name), channel_(channel) {}
    ~InputSignal() override { setDeletingFlag(); }
    short getControllerChannel() const override { return channel_; }
    int setCurrentValue(float value) override
    {
        // Each polled value is kept, and the result 1 reports success to the caller.
        values.push_back(value);
        return 1;
    }

    std::vector<float> values;

private:
    short channel_ = 0;
};

class Meter : public KRMValidObject, public PolledMeter
{
    CV_CLASS(Meter)
public:
    Meter() = default;
    Meter(System* owner, const Text& name) : KRMValidObject(owner, &name) {}
    ~Meter() override { setDeletingFlag(); }
    // Returns the new count, so the first call already gives a nonzero result, 1.
    int update() override { return ++updates; }

    int updates = 0;
};

class PaneModel : public KRMValidObject, public PolledPane
{
    CV_CLASS(PaneModel)
public:
    PaneModel() = default;
    PaneModel(System* owner, const Text& name) : KRMValidObject(owner, &name) {}
    ~PaneModel() override { setDeletingFlag(); }
    int refresh() override { return ++refreshes; }
    void clearAllRows() override { ++clears; }

    // Refreshes and clears are counted apart, so a test can tell a pane that was emptied from one
    // that was redrawn.
    int refreshes = 0;
    int clears = 0;
};

} // namespace doubles

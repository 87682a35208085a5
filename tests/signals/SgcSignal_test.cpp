// The signals inside a control channel's servo loop: names, defined flag and range
// from the channel, the command and error signals following the current mode's
// feedback, the controller channel number, the links when objects go away, and the
// record with its older versions.

#include "signals/SgcSignal.h"

#include "core/objects/FeedbackControlMode.h"
#include "core/objects/ServoLoopChannel.h"
#include "core/objects/ValidPlusGenList.h"
#include "tests/signals/FirstFormatSignal.h"
#include "tests/signals/SignalsFixture.h"

#include <vector>

namespace sgctest {

// A control mode as the command and error signals see it: a feedback choice whose
// select callback takes the feedback signal, as the control modes do.
class SgcTestMode : public KRMValidObject, public FeedbackControlMode
{
    CV_CLASS(SgcTestMode)
public:
    SgcTestMode() { bind(); }
    SgcTestMode(System* system, const Text& name) : KRMValidObject(system, &name) { bind(); }
    ~SgcTestMode() override { setDeletingFlag(); }

    OneOfList& getFeedbackChoice() override { return feedbackChoice; }
    Signal* getFeedbackSignal() const override { return feedback; }

    // The operator picks a feedback signal (none: the feedback is cleared).
    void chooseFeedback(Signal* signal)
    {
        if (!signal) {
            feedback = nullptr;
            feedbackChoice.dispatchSelectionChanges();
            return;
        }
        if (candidates.getIndexOfItem(signal) < 0)
            candidates.addItem(signal->getName(), signal);
        feedbackChoice.setList(&candidates, candidates.getIndexOfItem(signal));
    }

    int feedbackSelected(ListItem& item, MStatus*)
    {
        feedback = cvCast<Signal>(item.getObject());
        return 1;
    }

    void putTo(VArchiver& a) override
    {
        a.putLong(1);
        KRMValidObject::putTo(a);
        a.putObject(feedback);
    }
    void getFrom(VArchiver& a) override
    {
        long version = readVersionAndBase(a, [&] { KRMValidObject::getFrom(a); });
        if (version != 1) {
            reportInvalidVersion(a, classInfo());
            return;
        }
        if (auto* signal = cvCast<Signal>(a.getObject()))
            chooseFeedback(signal);
    }

    GenList candidates;
    OneOfList feedbackChoice;
    Signal* feedback = nullptr;

private:
    void bind() { feedbackChoice.setSelectCB(this, &SgcTestMode::feedbackSelected); }
};

// A control channel as its servo-loop signals see it. It owns its modes; the first is
// its None mode.
class SgcTestChannel : public KRMValidObject, public ServoLoopChannel
{
    CV_CLASS(SgcTestChannel)
public:
    SgcTestChannel() { bind(); }
    SgcTestChannel(System* system, const Text& name, short channelNumber)
        : KRMValidObject(system, &name), number(channelNumber)
    {
        bind();
        noneMode = new SgcTestMode(system, u"None");
        modes.addItem(noneMode->getName(), noneMode);
        modeChoice.setList(&modes, 0);
    }
    ~SgcTestChannel() override
    {
        setDeletingFlag();
        modeChoice.releaseList();
        modes.freeContents();
    }

    short getChannelNumber() const override { return number; }
    long isChannelDefined() const override { return isDefined(); }
    OneOfList& getCurrentModeChoice() override { return modeChoice; }
    KRMSysObject* getCurrentModeObject() const override { return current; }
    KRMSysObject* getNoneModeObject() const override { return noneMode; }

    SgcTestMode* addMode(const Text& name)
    {
        auto* mode = new SgcTestMode(getOwner(), name);
        modes.addItem(name, mode);
        return mode;
    }
    void selectMode(KRMSysObject* mode) { modeChoice.setSelectedObject(mode); }
    // A mode deleted elsewhere leaves the channel's list (compares the address only).
    void forgetMode(const VObject* mode) { modes.removeItem(const_cast<VObject*>(mode)); }

    // The current mode follows the choice, also when the list moves it; the channel
    // hears of it before its signals do.
    int modeChoiceMoved(OneOfList& choice, MStatus*)
    {
        current = cvCast<KRMSysObject>(choice.getSelectedObject());
        return 1;
    }

    int isEqual(const VObject* other) const override
    {
        const auto* o = cvCast<SgcTestChannel>(other);
        return o && (o == this || (KRMValidObject::isEqual(other) && o->number == number));
    }
    void putTo(VArchiver& a) override
    {
        a.putLong(1);
        KRMValidObject::putTo(a);
        a.putLong(number);
        a.putLong(modes.getCount());
        for (int i = 0; i < modes.getCount(); ++i)
            a.putObject(modes.getItemAt(i));
        a.putObject(noneMode);
        a.putObject(current);
    }
    void getFrom(VArchiver& a) override
    {
        long version = readVersionAndBase(a, [&] { KRMValidObject::getFrom(a); });
        if (version != 1) {
            reportInvalidVersion(a, classInfo());
            return;
        }
        number = static_cast<short>(a.getLong());
        const long count = a.getCount();
        for (long i = 0; i < count; ++i)
            if (auto* mode = cvCast<SgcTestMode>(a.getObject()))
                modes.addItem(mode->getName(), mode);
        noneMode = cvCast<SgcTestMode>(a.getObject());
        VObject* chosen = a.getObject();
        modeChoice.setList(&modes, modes.getIndexOfItem(chosen));
    }

    short number = 0;
    GenList modes;
    OneOfList modeChoice;
    SgcTestMode* noneMode = nullptr;
    KRMSysObject* current = nullptr;

private:
    void bind() { modeChoice.conSelectionChangeCB(this, &SgcTestChannel::modeChoiceMoved); }
};

// An SgcSignal that writes its record in an older layout: the record version given,
// and in the first file format (base record before the version) when asked.
class SgcOldRecord : public FirstFormatSignal<SgcSignal>
{
    CV_CLASS(SgcOldRecord)
public:
    SgcOldRecord() = default;
    // Not registered: the System's lists would store it in the System's own record.
    SgcOldRecord(System* system, int k, KRMSysObject* own) : FirstFormatSignal(0, system, k, own) {}

    static inline long writtenVersion = 3;
    static inline bool firstFormat = false;

    void putTo(VArchiver& a) override
    {
        if (firstFormat) {
            putSignalFirstFormat(a);
            a.putLong(writtenVersion);
        } else {
            a.putLong(writtenVersion);
            Signal::putTo(a);
        }
        a.putLong(kind);
        a.putObject(owner);
        a.putObject(feedbackSignal);
        a.putObject(&name_);
    }

    // Stored fields the present record would not carry.
    void storeRange(float minimum, float maximum) { fullScaleRange.setLimits(minimum, maximum); }
    void storeDimension(const Text& name) { selectDimension(name); }
};

CV_REGISTER(SgcTestMode, KRMValidObject)
CV_REGISTER(SgcTestChannel, KRMValidObject)
CV_REGISTER(SgcOldRecord, SgcSignal)

} // namespace sgctest

using namespace sgctest;

namespace {

Text t(const char16_t* s)
{
    return Text(s);
}

class SgcSignalTest : public SignalsTest
{
protected:
    void SetUp() override
    {
        SignalsTest::SetUp();
        makeStation();
    }
    void TearDown() override
    {
        SgcOldRecord::writtenVersion = 3;
        SgcOldRecord::firstFormat = false;
        dropStation();
        SignalsTest::TearDown();
    }

    // Channel 2 "Axial" with its None mode and a PIDF mode; a load feedback in kN
    // (-100 to 100) and a stroke feedback in mm.
    void makeStation()
    {
        const Text force(u"Force"), length(u"Length"), loadName(u"Load"), strokeName(u"Stroke");
        load = new Signal(system.get(), 1, &loadName, &force);
        load->fullScaleRange.setLimits(-100.0f, 100.0f);
        stroke = new Signal(system.get(), 2, &strokeName, &length);
        axial = new SgcTestChannel(system.get(), u"Axial", 2);
        pidf = axial->addMode(u"PIDF");
    }
    void dropStation()
    {
        delete axial;
        delete load;
        delete stroke;
        axial = nullptr;
        load = stroke = nullptr;
    }

    static bool rangeIs(const Signal& s, float minimum, float maximum)
    {
        return s.fullScaleRange.getMinimum() == minimum && s.fullScaleRange.getMaximum() == maximum;
    }

    Signal* load = nullptr;
    Signal* stroke = nullptr;
    SgcTestChannel* axial = nullptr;
    SgcTestMode* pidf = nullptr;
};

// What one stream read back: every object in the order read.
struct ReadStream
{
    std::unique_ptr<System> system;
    std::vector<VObject*> objects;
};

} // namespace

TEST_F(SgcSignalTest, NamesComeFromTheChannelAndFollowItsRenames)
{
    struct Case
    {
        long kind;
        const char16_t* name;
        const char16_t* renamed;
    };
    const Case cases[] = {
        {SgcSignal::KindValve, u"Axial:Valve", u"Torsion:Valve"},
        {SgcSignal::KindCommand, u"Axial:Command", u"Torsion:Command"},
        {SgcSignal::KindError, u"Axial:Error", u"Torsion:Error"},
        {SgcSignal::KindSegmentCount, u"Axial:Segment Count", u"Torsion:Segment Count"},
    };
    for (const Case& c : cases) {
        axial->getNameParm().puts(t(u"Axial"));
        SgcSignal signal(system.get(), static_cast<int>(c.kind), axial);
        EXPECT_EQ(signal.getName(), t(c.name));
        EXPECT_EQ(signal.index, 2);
        EXPECT_EQ(signal.channel, -1); // no controller number in the simulation
        EXPECT_EQ(signal.isConcrete(), 1);
        EXPECT_EQ(signal.getMaxNameLength(), 96);
        MStatus status;
        ASSERT_EQ(axial->getNameParm().puts(t(u"Torsion"), &status), 1);
        EXPECT_EQ(signal.getName(), t(c.renamed));
    }

    // The name is the channel's: it is taken whole even when it is longer than an
    // operator's name may be.
    const Text longName(std::u16string(90, u'x'));
    axial->setMaxNameLength(200);
    ASSERT_EQ(axial->getNameParm().puts(longName), 1);
    SgcSignal count(system.get(), SgcSignal::KindSegmentCount, axial);
    EXPECT_EQ(count.getName(), longName + t(u":Segment Count"));
}

TEST_F(SgcSignalTest, ValveAndSegmentCountHaveFixedDimensionsWhateverTheMode)
{
    SgcSignal valve(system.get(), SgcSignal::KindValve, axial);
    SgcSignal count(system.get(), SgcSignal::KindSegmentCount, axial);
    pidf->chooseFeedback(load);

    for (KRMSysObject* mode : {static_cast<KRMSysObject*>(axial->noneMode), static_cast<KRMSysObject*>(pidf)}) {
        axial->selectMode(mode);
        EXPECT_EQ(valve.dimensionName, t(u"Volts"));
        EXPECT_EQ(valve.unitSymbol, t(u"V"));
        EXPECT_EQ(valve.dimensionList.getSelectedName(), t(u"Volts"));
        EXPECT_TRUE(rangeIs(valve, -10.0f, 10.0f));
        EXPECT_EQ(valve.fullScaleRange.getDimension(), valve.dimId);

        EXPECT_EQ(count.dimensionName, t(u"SegmentCount"));
        EXPECT_EQ(count.unitSymbol, t(u"segments"));
        EXPECT_TRUE(rangeIs(count, 0.0f, 2147483648.0f));
        EXPECT_EQ(count.fullScaleRange.getDimension(), count.dimId);
        EXPECT_EQ(count.feedbackSignal, nullptr);
        EXPECT_EQ(count.followedMode, nullptr);
    }
}

TEST_F(SgcSignalTest, DefinedFlagFollowsTheChannelAndTheSystemListsOfferDefinedSignals)
{
    SgcSignal valve(system.get(), SgcSignal::KindValve, axial);
    SgcSignal command(system.get(), SgcSignal::KindCommand, axial);
    ValidPlusGenList* lists[] = {system->signalPlusUndefinedList, system->signalPlusTimeList};
    for (ValidPlusGenList* list : lists) {
        ASSERT_NE(list, nullptr);
        EXPECT_LT(list->getIndexOfItem(&valve), 0);
    }
    EXPECT_EQ(valve.isDefined(), 0);

    axial->setDefined(1);
    EXPECT_EQ(valve.isDefined(), 1);
    // The command signal waits for a real mode.
    EXPECT_EQ(command.isDefined(), 0);
    for (ValidPlusGenList* list : lists) {
        EXPECT_GE(list->getIndexOfItem(&valve), 0);
        EXPECT_LT(list->getIndexOfItem(&command), 0);
    }
    axial->selectMode(pidf);
    EXPECT_EQ(command.isDefined(), 1);
    for (ValidPlusGenList* list : lists)
        EXPECT_GE(list->getIndexOfItem(&command), 0);

    axial->setDefined(0);
    EXPECT_EQ(valve.isDefined(), 0);
    EXPECT_EQ(command.isDefined(), 0);
    for (ValidPlusGenList* list : lists)
        EXPECT_LT(list->getIndexOfItem(&valve), 0);

    // A signal made as a subclass's base part is not registered.
    axial->setDefined(1);
    SgcSignal unlisted(0, system.get(), SgcSignal::KindValve, axial);
    EXPECT_EQ(unlisted.isDefined(), 1);
    for (ValidPlusGenList* list : lists)
        EXPECT_LT(list->getIndexOfItem(&unlisted), 0);
}

TEST_F(SgcSignalTest, CommandAndErrorFollowTheCurrentModesFeedback)
{
    const Text undefinedName(u"Undefined");
    system->undefinedSignal = new Signal(system.get(), -1, &undefinedName, nullptr); // the System's to delete
    axial->setDefined(1);
    for (long kind : {SgcSignal::KindCommand, SgcSignal::KindError}) {
        axial->selectMode(axial->noneMode);
        pidf->chooseFeedback(nullptr);
        SgcSignal signal(system.get(), static_cast<int>(kind), axial);
        EXPECT_EQ(signal.isDefined(), 0) << kind;
        EXPECT_TRUE(rangeIs(signal, -10.0f, 10.0f));

        // A real mode without feedback: defined, still -10 to 10.
        axial->selectMode(pidf);
        EXPECT_EQ(signal.followedMode, pidf);
        EXPECT_EQ(signal.feedbackSignal, nullptr);
        EXPECT_EQ(signal.isDefined(), 1);
        EXPECT_TRUE(rangeIs(signal, -10.0f, 10.0f));

        // The mode takes the load in kN: dimension, unit and range follow.
        pidf->chooseFeedback(load);
        EXPECT_EQ(signal.feedbackSignal, load);
        EXPECT_EQ(signal.dimensionName, t(u"Force"));
        EXPECT_EQ(signal.dimensionList.getSelectedName(), t(u"Force"));
        EXPECT_EQ(signal.unitSymbol, t(u"kN"));
        EXPECT_TRUE(rangeIs(signal, -100.0f, 100.0f));
        EXPECT_EQ(signal.fullScaleRange.getDimension(), load->dimId);

        // Changes of the feedback's range and unit are copied.
        load->fullScaleRange.setLimits(-50.0f, 250.0f);
        EXPECT_TRUE(rangeIs(signal, -50.0f, 250.0f));
        ASSERT_EQ(load->unitList.setSelectedName(t(u"lbf")), 1);
        EXPECT_EQ(load->unitSymbol, t(u"lbf"));
        EXPECT_EQ(signal.unitSymbol, t(u"lbf"));
        EXPECT_EQ(signal.unitList.getSelectedName(), t(u"lbf"));

        // Another feedback: the old one is no longer followed.
        pidf->chooseFeedback(stroke);
        EXPECT_EQ(signal.feedbackSignal, stroke);
        EXPECT_EQ(signal.dimensionName, t(u"Length"));
        EXPECT_EQ(signal.unitSymbol, t(u"mm"));
        load->fullScaleRange.setLimits(-1.0f, 1.0f);
        EXPECT_EQ(signal.fullScaleRange.getDimension(), stroke->dimId);
        EXPECT_TRUE(rangeIs(signal, stroke->fullScaleRange.getMinimum(), stroke->fullScaleRange.getMaximum()));

        // The "Undefined" signal as feedback is no feedback.
        pidf->chooseFeedback(cvCast<Signal>(system->undefinedSignal));
        EXPECT_EQ(signal.feedbackSignal, nullptr);
        EXPECT_EQ(signal.followedMode, pidf);
        EXPECT_TRUE(rangeIs(signal, -10.0f, 10.0f));
        EXPECT_EQ(signal.isDefined(), 1);

        // Back to the None mode: -10 to 10, not defined, nothing followed.
        axial->selectMode(axial->noneMode);
        EXPECT_EQ(signal.followedMode, nullptr);
        EXPECT_EQ(signal.feedbackSignal, nullptr);
        EXPECT_EQ(signal.isDefined(), 0);
        EXPECT_TRUE(rangeIs(signal, -10.0f, 10.0f));
        stroke->fullScaleRange.setLimits(-7.0f, 7.0f);
        pidf->chooseFeedback(load);
        EXPECT_TRUE(rangeIs(signal, -10.0f, 10.0f));
        load->fullScaleRange.setLimits(-100.0f, 100.0f);
        ASSERT_EQ(load->unitList.setSelectedName(t(u"kN")), 1);
    }

    // A signal made while the channel runs a real mode follows its feedback at once.
    axial->selectMode(pidf);
    pidf->chooseFeedback(load);
    SgcSignal late(system.get(), SgcSignal::KindCommand, axial);
    EXPECT_EQ(late.followedMode, pidf);
    EXPECT_EQ(late.feedbackSignal, load);
    EXPECT_EQ(late.unitSymbol, t(u"kN"));
    EXPECT_TRUE(rangeIs(late, -100.0f, 100.0f));
    EXPECT_EQ(late.isDefined(), 1);
}

TEST_F(SgcSignalTest, RealControllerGivesTheInternalSignalsChannelNumbers)
{
    struct Case
    {
        int runMode;
        long kind;
        const char* call; // none: no call
        short channel;
    };
    // The simulated controller numbers kind k of channel n as 44 + (k - 2) * 4 + n.
    const Case cases[] = {
        {KRMObject::RealController, SgcSignal::KindValve, "MciGetChanNum(2, 2)", 46},
        {KRMObject::RealController, SgcSignal::KindCommand, "MciGetChanNum(3, 2)", 50},
        {KRMObject::RealController, SgcSignal::KindError, "MciGetChanNum(4, 2)", 54},
        {KRMObject::RealController, SgcSignal::KindSegmentCount, "MciGetChanNum(5, 2)", 58},
        {KRMObject::ControllerDefSim, SgcSignal::KindCommand, nullptr, -1},
        {KRMObject::TotalSim, SgcSignal::KindValve, nullptr, -1},
    };
    for (const Case& c : cases) {
        dropStation();
        start(c.runMode);
        makeStation();
        krm_test::clearJournal();
        SgcSignal signal(system.get(), static_cast<int>(c.kind), axial);
        const auto calls = krm_test::calls("Mci");
        if (c.call) {
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
        }
        else {
            EXPECT_TRUE(calls.empty()) << calls.front();
        }
        EXPECT_EQ(signal.channel, c.channel) << c.kind;
        // Nothing is sent for the signal itself.
        EXPECT_TRUE(krm_test::calls("Cd").empty());
    }
}

TEST_F(SgcSignalTest, NoLinkOutlivesTheChannelTheModeOrTheFeedback)
{
    axial->setDefined(1);
    axial->selectMode(pidf);
    pidf->chooseFeedback(load);
    const int renameLinks = axial->nameChangeCallbackCount();

    // The feedback goes while followed: the signal drops it and takes -10 to 10.
    {
        SgcSignal command(system.get(), SgcSignal::KindCommand, axial);
        ASSERT_EQ(command.feedbackSignal, load);
        delete load;
        load = nullptr;
        EXPECT_EQ(command.feedbackSignal, nullptr);
        EXPECT_EQ(command.followedMode, pidf);
        EXPECT_TRUE(rangeIs(command, -10.0f, 10.0f));
        pidf->feedback = nullptr;
        pidf->candidates.removeAll();
    }

    // The followed mode goes: mode and feedback are dropped.
    {
        pidf->chooseFeedback(stroke);
        SgcSignal command(system.get(), SgcSignal::KindCommand, axial);
        SgcSignal error(system.get(), SgcSignal::KindError, axial);
        ASSERT_EQ(error.followedMode, pidf);
        ASSERT_EQ(error.feedbackSignal, stroke);
        stroke->fullScaleRange.setLimits(-3.0f, 3.0f);
        delete pidf;
        EXPECT_EQ(command.followedMode, nullptr);
        EXPECT_EQ(command.feedbackSignal, nullptr);
        EXPECT_EQ(error.followedMode, nullptr);
        EXPECT_TRUE(rangeIs(error, -10.0f, 10.0f));
        // Its feedback changes no more reach the signals.
        stroke->fullScaleRange.setLimits(-4.0f, 4.0f);
        EXPECT_TRUE(rangeIs(error, -10.0f, 10.0f));
        axial->forgetMode(pidf);
        pidf = nullptr;
        EXPECT_EQ(axial->current, axial->noneMode);
        EXPECT_EQ(command.isDefined(), 0);
    }
    // Deleted signals leave no rename link behind.
    EXPECT_EQ(axial->nameChangeCallbackCount(), renameLinks);

    // The channel goes before its signal: the signal keeps nothing of it.
    pidf = axial->addMode(u"CASC");
    pidf->chooseFeedback(stroke);
    axial->selectMode(pidf);
    auto* valve = new SgcSignal(system.get(), SgcSignal::KindValve, axial);
    auto* command = new SgcSignal(system.get(), SgcSignal::KindCommand, axial);
    ASSERT_EQ(command->feedbackSignal, stroke);
    ASSERT_EQ(valve->isDefined(), 1);
    delete axial;
    axial = nullptr;
    pidf = nullptr;
    for (SgcSignal* s : {valve, command}) {
        EXPECT_EQ(s->owner, nullptr);
        EXPECT_EQ(s->followedMode, nullptr);
        EXPECT_EQ(s->feedbackSignal, nullptr);
        EXPECT_EQ(s->isDefined(), 0);
        EXPECT_LT(system->signalPlusTimeList->getIndexOfItem(s), 0);
    }
    stroke->fullScaleRange.setLimits(-5.0f, 5.0f);
    EXPECT_TRUE(rangeIs(*command, -10.0f, 10.0f));
    delete valve;
    delete command;
}

TEST_F(SgcSignalTest, RecordRoundTripKeepsTheLinks)
{
    axial->setDefined(1);
    axial->selectMode(pidf);
    pidf->chooseFeedback(load);
    // Not registered: the System's lists would store them in the System's own record.
    SgcSignal command(0, system.get(), SgcSignal::KindCommand, axial);
    SgcSignal count(0, system.get(), SgcSignal::KindSegmentCount, axial);
    ASSERT_EQ(command.feedbackSignal, load);

    VArchiver w;
    w.openBufferForWrite();
    w.putObject(system.get());
    w.putObject(&command);
    w.putObject(&count);
    ASSERT_TRUE(w.ok());

    VArchiver r;
    ASSERT_TRUE(r.openBufferForRead(w.buffer()));
    std::unique_ptr<System> readSystem(cvCast<System>(r.getObject()));
    auto* backCommand = cvCast<SgcSignal>(r.getObject());
    auto* backCount = cvCast<SgcSignal>(r.getObject());
    ASSERT_TRUE(r.ok()) << r.error().number << " " << Text(r.error().text);
    ASSERT_NE(backCommand, nullptr);
    ASSERT_NE(backCount, nullptr);
    auto* backChannel = cvCast<SgcTestChannel>(backCommand->owner);
    ASSERT_NE(backChannel, nullptr);
    Signal* backLoad = backCommand->feedbackSignal;
    ASSERT_NE(backLoad, nullptr);

    EXPECT_EQ(backCount->isEqual(&count), 1);
    EXPECT_EQ(backCount->isEqual(&command), 0);
    EXPECT_EQ(backCommand->kind, SgcSignal::KindCommand);
    EXPECT_EQ(backCommand->getName(), t(u"Axial:Command"));
    EXPECT_EQ(backCommand->getMaxNameLength(), 96);
    EXPECT_EQ(backCommand->followedMode, backChannel->current);
    EXPECT_NE(backCommand->followedMode, backChannel->noneMode);
    EXPECT_EQ(backLoad->getName(), t(u"Load"));
    EXPECT_EQ(backCommand->unitSymbol, t(u"kN"));
    EXPECT_TRUE(rangeIs(*backCommand, -100.0f, 100.0f));
    EXPECT_EQ(backCount->owner, backChannel);
    EXPECT_TRUE(rangeIs(*backCount, 0.0f, 2147483648.0f));

    // The links are made again: feedback range, channel name, current mode.
    backLoad->fullScaleRange.setLimits(-20.0f, 20.0f);
    EXPECT_TRUE(rangeIs(*backCommand, -20.0f, 20.0f));
    ASSERT_EQ(backChannel->getNameParm().puts(t(u"Torsion")), 1);
    EXPECT_EQ(backCommand->getName(), t(u"Torsion:Command"));
    EXPECT_EQ(backCount->getName(), t(u"Torsion:Segment Count"));
    backChannel->selectMode(backChannel->noneMode);
    EXPECT_EQ(backCommand->followedMode, nullptr);
    EXPECT_EQ(backCommand->isDefined(), 0);

    delete backCommand;
    delete backChannel;
    delete backCount;
    delete backLoad;
}

TEST_F(SgcSignalTest, OlderRecordsAreRead)
{
    axial->setDefined(1);
    axial->selectMode(pidf);
    struct Case
    {
        bool firstFormat;
        long version;
        long kind;
        bool fed;               // the record stores a feedback signal
        bool followsMode;       // the read signal follows the channel's current mode
        const char16_t* dimension; // segment count: the dimension after reading
        float maximum;          // segment count: the range maximum after reading
    };
    const Case cases[] = {
        {true, 1, SgcSignal::KindCommand, true, true, nullptr, 0.0f},
        {true, 2, SgcSignal::KindError, false, false, nullptr, 0.0f},
        {true, 2, SgcSignal::KindSegmentCount, false, false, u"SegmentCount", 2147483648.0f},
        {false, 2, SgcSignal::KindSegmentCount, false, false, u"Volts", 2147483648.0f},
        {false, 2, SgcSignal::KindCommand, true, true, nullptr, 0.0f},
        {false, 3, SgcSignal::KindCommand, true, true, nullptr, 0.0f},
        {false, 3, SgcSignal::KindCommand, false, false, nullptr, 0.0f},
        {false, 3, SgcSignal::KindSegmentCount, false, false, u"Volts", 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << (c.firstFormat ? 1 : 2) << " version " << c.version
                                        << " kind " << c.kind);
        pidf->chooseFeedback(c.fed ? load : nullptr);
        SgcOldRecord old(system.get(), static_cast<int>(c.kind), axial);
        if (c.kind == SgcSignal::KindSegmentCount) {
            // A stored segment count in Volts with a range of 0 to 5.
            old.storeDimension(u"Volts");
            old.storeRange(0.0f, 5.0f);
        }
        ASSERT_EQ(old.feedbackSignal, c.fed ? load : nullptr);
        SgcOldRecord::writtenVersion = c.version;
        SgcOldRecord::firstFormat = c.firstFormat;

        // The channel (and with it its modes and the feedback) is stored before the
        // signal, in the present format; the signal's record refers to it.
        VArchiver w;
        w.openBufferForWrite();
        w.putObject(system.get());
        w.putObject(axial);
        w.putObject(&old);
        ASSERT_TRUE(w.ok());

        VArchiver r;
        ASSERT_TRUE(r.openBufferForRead(w.buffer()));
        std::unique_ptr<System> readSystem(cvCast<System>(r.getObject()));
        auto* channel = cvCast<SgcTestChannel>(r.getObject());
        ASSERT_NE(channel, nullptr);
        KRMObject::systemArchiveVersion = c.firstFormat ? 1 : 2;
        auto* back = cvCast<SgcSignal>(r.getObject());
        KRMObject::systemArchiveVersion = 2;
        ASSERT_TRUE(r.ok());
        ASSERT_NE(back, nullptr);

        EXPECT_EQ(back->kind, c.kind);
        EXPECT_EQ(back->owner, channel);
        EXPECT_EQ(back->getName(), old.getName());
        EXPECT_EQ(back->index, 2);
        EXPECT_EQ(back->followedMode, c.followsMode ? channel->current : nullptr);
        EXPECT_EQ(back->feedbackSignal != nullptr, c.fed);
        if (c.dimension) {
            EXPECT_EQ(back->dimensionName, t(c.dimension));
            EXPECT_TRUE(rangeIs(*back, 0.0f, c.maximum));
        }
        Signal* backLoad = back->feedbackSignal;
        if (backLoad) {
            // The read signal follows its feedback and its mode's feedback choice.
            backLoad->fullScaleRange.setLimits(-30.0f, 30.0f);
            EXPECT_TRUE(rangeIs(*back, -30.0f, 30.0f));
            auto* backMode = cvCast<SgcTestMode>(back->followedMode);
            ASSERT_NE(backMode, nullptr);
            backMode->chooseFeedback(nullptr);
            EXPECT_EQ(back->feedbackSignal, nullptr);
        }
        delete back;
        delete channel;
        delete backLoad;
    }
}

TEST_F(SgcSignalTest, UnknownRecordVersionsAreRefused)
{
    struct Case
    {
        bool firstFormat;
        long version;
    };
    for (const Case c : {Case{true, 3}, Case{true, 4}, Case{false, 1}, Case{false, 5}}) {
        SCOPED_TRACE(testing::Message() << "format " << (c.firstFormat ? 1 : 2) << " version " << c.version);
        SgcOldRecord old(system.get(), SgcSignal::KindValve, axial);
        SgcOldRecord::writtenVersion = c.version;
        SgcOldRecord::firstFormat = c.firstFormat;
        VArchiver w;
        w.openBufferForWrite();
        w.putObject(system.get());
        w.putObject(axial);
        w.putObject(&old);
        Text after(u"after");
        w.putObject(&after, 1);
        ASSERT_TRUE(w.ok());

        ScriptedOperator op;
        op.expect(MessageAnswer::Ok, u"Invalid version of object SgcSignal.");
        VArchiver r;
        ASSERT_TRUE(r.openBufferForRead(w.buffer()));
        std::unique_ptr<System> readSystem(cvCast<System>(r.getObject()));
        auto* channel = cvCast<SgcTestChannel>(r.getObject());
        KRMObject::systemArchiveVersion = c.firstFormat ? 1 : 2;
        auto* back = cvCast<SgcSignal>(r.getObject());
        KRMObject::systemArchiveVersion = 2;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->owner, nullptr);
        // Reading goes on with the next item.
        Text next;
        r.getObject(&next);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(next, t(u"after"));
        delete back;
        delete channel;
    }
}

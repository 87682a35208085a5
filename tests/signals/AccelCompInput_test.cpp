// Acceleration-compensated inputs, on a DC conditioner and on the external connector:
// gain and polarity sent to the card when made, read and changed; refusals keep the
// old values; the polarity lock with hydraulics on; the check against the
// acceleration table; views, report, record and the slot's choice of class.

#include "platform/viewutil/KRMFile.h"
#include "signals/AccelCompDCInput.h"
#include "signals/AccelCompExtInput.h"
#include "signals/InputViewFactory.h"
#include "signals/SystemInputSignal.h"
#include "tests/signals/SignalsFixture.h"
#include "tests/signals/SystemListsDetach.h"

#include <QWidget>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The two compensated kinds, with what differs between them.
struct ExternalKind
{
    using Input = AccelCompExtInput;
    using Plain = ExternalInput;
    // Passed to SystemInputSignal in the slot test, so that the slot has to pick between Input and
    // Plain of this kind.
    static constexpr int type = SystemInputSignal::TypeExternal;
    // Names under which the views test registers its makers. accelView is the one makeView has to
    // ask for with ViewAccel; adjustView is registered as well, so the detector view can ask for
    // it.
    static constexpr const char* accelView = "AccelExtView";
    static constexpr const char* adjustView = "AdjExtView";
    // Compared with the text of the message box, so it has to change together with the class's own
    // wording.
    static constexpr const char16_t* versionMessage = u"Invalid version of object AccelCompExtInput.";
};

// Has the same member names as ExternalKind, because the typed tests reach a kind through those
// names alone. A member added to one struct has to be added to the other.
struct DCKind
{
    using Input = AccelCompDCInput;
    using Plain = DCInput;
    static constexpr int type = SystemInputSignal::TypeDC;
    static constexpr const char* accelView = "AccelView";
    static constexpr const char* adjustView = "AdjDCCondView";
    static constexpr const char16_t* versionMessage = u"Invalid version of object AccelCompDCInput.";
};

// Fixture of the typed tests. Its type depends on Kind, so the test bodies have to reach its
// members through this->.
template <class Kind> class AccelCompTest : public SignalsTest
{
protected:
    // The same 12 as Accel_Slot in the ini file below, and the first argument of every Acp call
    // the tests expect.
    static constexpr int16_t kSlot = 12;

    void SetUp() override
    {
        // The base set-up comes first, since the ini file is written into the fixture's dir; the
        // file in turn has to be there before startAccel reads the table.
        SignalsTest::SetUp();
        // Inputs 9 and 10 are compensated, on the card's channels 0 (phase 1) and 1
        // (phase 0).
        std::ofstream(dir / "corvanta.ini", std::ios::binary)
            << "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n[KrmWin_Section]\nLanguage=English\n"
               "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=12\nNum_Accel_Chan=2\n"
               "Accel_Channel_1=9\nAccel_Phase_1=1\nAccel_Channel_2=10\nAccel_Phase_2=0\n";
        // The real-controller mode lets the gain and phase calls reach the journal. Tests of a
        // simulation call startAccel again with their own mode.
        startAccel(KRMObject::RealController);
    }

    // A new System in the run mode with the acceleration table read; the journal starts empty.
    void startAccel(int runMode)
    {
        // Replaces the System, so inputs made with the previous one have to be gone before this
        // call. The AccelCard property is set before readAccelComp, and the journal is cleared
        // last, so that calls made while starting stay out of the exact lists the tests compare.
        start(runMode);
        krm_test::setProperty("AccelCard", {int32_t(kSlot)}, {int32_t(1)});
        MStatus status;
        ASSERT_EQ(system->firmware->readAccelComp(&status), 1) << status.displayText();
        krm_test::clearJournal();
    }

    using Input = typename Kind::Input;

    // The constructor already sends gain and phase. A test that looks at later calls has to clear
    // the journal after making the input. The caller owns the result.
    std::unique_ptr<Input> input(short index = 9)
    {
        Text force(u"Force");
        return std::make_unique<Input>(system.get(), index, nullptr, &force, nullptr, 0.0f, 0.0f,
                                                   0);
    }

    // The gain and phase calls, in order.
    static std::vector<std::string> acp()
    {
        // rfind with position 0 matches a prefix only, so calls beginning with AcpGetType are
        // dropped and the other Acp calls keep their journal order.
        std::vector<std::string> sent;
        for (const std::string& call : krm_test::calls("Acp"))
            if (call.rfind("AcpGetType", 0) != 0)
                sent.push_back(call);
        return sent;
    }

    // Reads the System, which takes the station's acceleration table as a System being
    // loaded does, then the input.
    ReadBack<Input> readAccel(const std::string& bytes)
    {
        // Uses EXPECT and early returns, because the ASSERT macros need a function returning void.
        // A caller therefore has to check the result before using it.
        ReadBack<Input> back;
        VArchiver r;
        EXPECT_TRUE(r.openBufferForRead(bytes));
        back.system.reset(cvCast<System>(r.getObject()));
        if (!back.system)
            return back;
        // Copied before the input is read, so that both Systems agree on how many hardware and
        // calculated inputs there are.
        back.system->numHardwareInputs = system->numHardwareInputs;
        back.system->numCalculatedInputs = system->numCalculatedInputs;
        MStatus status;
        EXPECT_NE(back.system->firmware, nullptr);
        // The table has to be in place before the input's record is read, because that reading
        // already sends gain and phase to the channel the table gives, channel 0 for input 9.
        if (back.system->firmware) {
            EXPECT_EQ(back.system->firmware->readAccelComp(&status), 1);
        }
        VObject* object = r.getObject();
        back.object = cvCast<Input>(object);
        // An object of another class would be held by nobody after the failed cast, so it is
        // deleted here.
        if (object && !back.object)
            object->deleteSelf();
        EXPECT_TRUE(r.ok());
        return back;
    }
};

// Writes its own record with a version this program does not read.
template <class Kind> class FutureAccel : public Kind::Input
{
public:
    using Kind::Input::Input;
    // Skips Kind::Input::putTo and calls the plain class's version directly, so gain and polarity
    // are never written. Whatever the reader ends up with for them cannot come from this record.
    void putTo(VArchiver& archiver) override
    {
        archiver.putLong(2);
        Kind::Plain::putTo(archiver);
        archiver.putLong(1);
        archiver.putObject(&this->name_);
    }
};

using Kinds = ::testing::Types<ExternalKind, DCKind>;
// Has to stand before the first TYPED_TEST. Each test below then runs once for the external kind
// and once for the DC kind.
TYPED_TEST_SUITE(AccelCompTest, Kinds);

} // namespace

// Input 9 is entry 1 of the table: channel 0 with phase 1, which gives the name Inverted and the
// calls (12, 0, 0) for gain and (12, 0, 1) for phase. Input 10 is entry 2: channel 1 with phase 0,
// so Normal.
TYPED_TEST(AccelCompTest, NewInputTakesThePhaseOfTheTableAndSendsGainThenPhase)
{
    {
        // Both inputs live in this block, so that they are destroyed before startAccel below
        // replaces their System.
        auto in = this->input(9);
        EXPECT_EQ(in->accel.accelPolarity, 1);
        EXPECT_EQ(in->accel.accelPolarityChoice.getSelectedName(), Text(u"Inverted"));
        EXPECT_FLOAT_EQ(in->accel.accelGainValue, 0.0f);
        EXPECT_FLOAT_EQ(in->accel.accelGain.getValue(), 0.0f);
        EXPECT_EQ(in->accel.accelGain.getParmName(), Text(u"Gain"));
        EXPECT_EQ(in->accel.accelPolarityChoice.getParmName(), Text(u"Polarity"));
        EXPECT_FLOAT_EQ(in->accel.accelGainRange.getMaximum(), 10.0f);
        EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 0, 0)", "AcpPhase(12, 0, 1)"}));

        krm_test::clearJournal();
        auto second = this->input(10);
        EXPECT_EQ(second->accel.accelPolarityChoice.getSelectedName(), Text(u"Normal"));
        EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 1, 0)", "AcpPhase(12, 1, 0)"}));
    }

    // The simulations send nothing to the card.
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim}) {
        this->startAccel(mode);
        auto sim = this->input(9);
        // The phase still comes from the table in a simulation; just the sending is left out.
        EXPECT_EQ(sim->accel.accelPolarity, 1);
        EXPECT_TRUE(this->acp().empty()) << mode;
    }
}

// sendAccelComp sends the gain first and stops at the first refusal, so a refused gain leaves a
// single call in the journal.
TYPED_TEST(AccelCompTest, RefusedGainSendsNoPhase)
{
    auto in = this->input(9);
    krm_test::clearJournal();
    krm_test::injectStatus("AcpGainDac", 1500);
    MStatus status;
    EXPECT_EQ(in->accel.sendAccelComp(&status), 0);
    EXPECT_EQ(status.getNumber(), 1052);
    EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 0, 0)"}));

    krm_test::injectStatus("AcpPhase", 1500);
    EXPECT_EQ(in->accel.sendAccelComp(&status), 0);
    // The card's status 1500 is turned into message 1052 here for a refused phase too. When the
    // operator changes the polarity, a refused phase gives 1053 instead, as the next test expects.
    EXPECT_EQ(status.getNumber(), 1052);
}

// A change goes to the card first and is taken over only if the card accepts it. Gain 2.5 and
// state 0 are set beforehand, so that the refused 4.0 and state 1 can be told from the values
// kept.
TYPED_TEST(AccelCompTest, OperatorChangesAndTheirRefusals)
{
    auto in = this->input(9);
    auto& a = in->accel;
    MStatus status;
    krm_test::clearJournal();
    ASSERT_EQ(a.accelGain.setValue(2.5f, &status), 1) << status.displayText();
    ASSERT_EQ(a.accelPolarityChoice.setState(0, &status), 1);
    EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 0, 2.5)", "AcpPhase(12, 0, 0)"}));
    EXPECT_FLOAT_EQ(a.accelGainValue, 2.5f);
    EXPECT_EQ(a.accelPolarity, 0);

    struct Case
    {
        const char* refusing;
        long message;
    };
    for (const Case c : {Case{"AcpGainDac", 1052}, Case{"AcpPhase", 1053}}) {
        krm_test::injectStatus(c.refusing, 1500);
        // Gain and polarity are parameters of different types, so the refused function's name
        // selects which one is changed.
        const int taken = std::string(c.refusing) == "AcpGainDac"
                              ? a.accelGain.setValue(4.0f, &status)
                              : a.accelPolarityChoice.setState(1, &status);
        EXPECT_EQ(taken, 0) << c.refusing;
        EXPECT_EQ(status.getNumber(), c.message);
        // The old values stay, in the model and in what the views show.
        EXPECT_FLOAT_EQ(a.accelGainValue, 2.5f);
        EXPECT_FLOAT_EQ(a.accelGain.getValue(), 2.5f);
        EXPECT_EQ(a.accelPolarity, 0);
        EXPECT_EQ(a.accelPolarityChoice.getState(), 0);
    }
    // A gain beyond the range never reaches the card.
    krm_test::clearJournal();
    // 12 lies above the range's maximum of 10, so the range refuses it before any card call is
    // made.
    EXPECT_EQ(a.accelGain.setValue(12.0f, &status), 0);
    EXPECT_TRUE(this->acp().empty());
}

TYPED_TEST(AccelCompTest, PolarityIsLockedWhileHydraulicsAreOn)
{
    auto in = this->input(9);
    this->system->notifyHydraulicsOn(1);
    EXPECT_EQ(in->accel.accelPolarityChoice.isLocked(), 1);
    EXPECT_EQ(in->accel.accelGain.isLocked(), 0);
    this->system->notifyHydraulicsOn(0);
    EXPECT_EQ(in->accel.accelPolarityChoice.isLocked(), 0);

    // An input made while hydraulics are on starts locked.
    this->system->hydraulicsOn = 1;
    // The flag was set without a notification, so this lock can only come from the constructor
    // looking at the flag.
    auto later = this->input(10);
    EXPECT_EQ(later->accel.accelPolarityChoice.isLocked(), 1);
    this->system->hydraulicsOn = 0;
}

TYPED_TEST(AccelCompTest, CheckAfterLoadingFollowsTheAccelerationTable)
{
    auto in = this->input(9);
    MStatus status;
    EXPECT_EQ(in->getErrorStatus(&status), 1) << status.displayText();
    // Gives channel 0 to input 10 and leaves the other entries at -1, so input 9 is no longer in
    // the table. The input itself is unchanged; the check has to compare it with the table and
    // answer 1054.
    this->system->firmware->accelChannels = {10, -1, -1, -1};
    EXPECT_EQ(in->getErrorStatus(&status), 0);
    EXPECT_EQ(status.getNumber(), 1054);
}

TYPED_TEST(AccelCompTest, RecordRoundTripSendsTheSettingsAgain)
{
    auto in = this->input(9);
    MStatus status;
    ASSERT_EQ(in->accel.accelGain.setValue(2.5f, &status), 1);
    ASSERT_EQ(in->accel.accelPolarityChoice.setState(0, &status), 1);
    // Taken out of the System's lists before writing, so that the input is stored once, as the
    // object after the System.
    detachFromSystemLists(*this->system, in.get());
    const std::string bytes = this->write(in.get());
    krm_test::clearJournal();
    {
        auto back = this->readAccel(bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(in.get()));
        EXPECT_FLOAT_EQ(back->accel.accelGain.getValue(), 2.5f);
        EXPECT_FLOAT_EQ(back->accel.accelGainRange.getMaximum(), 10.0f);
        EXPECT_EQ(back->accel.accelPolarityChoice.getState(), 0);
        // The record wins over the table: phase 0 is sent although the table gives input 9 phase
        // 1.
        EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 0, 2.5)", "AcpPhase(12, 0, 0)"}));
        // The read input follows the operator again.
        krm_test::clearJournal();
        ASSERT_EQ(back->accel.accelGain.setValue(1.0f, &status), 1);
        EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 0, 1)"}));
        EXPECT_EQ(back->getErrorStatus(&status), 1) << status.displayText();
    }
    // Refused by the card while reading: reported by the check after loading.
    krm_test::injectStatus("AcpGainDac", 1500);
    // A refusal does not make the reading fail: the object comes back and the archive stays ok.
    // The input keeps the refusal until getErrorStatus asks for it.
    auto refused = this->readAccel(bytes);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->getErrorStatus(&status), 0);
    EXPECT_EQ(status.getNumber(), 1052);

    // Set straight in the field, so neither the range nor the card is involved.
    in->accel.accelGainValue = 3.0f;
    EXPECT_FALSE(refused->isEqual(in.get()));
}

TYPED_TEST(AccelCompTest, UnknownRecordVersionStillSendsTheDefaults)
{
    Text force(u"Force");
    FutureAccel<TypeParam> future(this->system.get(), 9, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    MStatus status;
    // Gain 5 is set on the writing side, so the gain of 0 found after reading shows that nothing
    // was carried over.
    ASSERT_EQ(future.accel.accelGain.setValue(5.0f, &status), 1);
    detachFromSystemLists(*this->system, &future);
    const std::string bytes = this->write(&future);
    krm_test::clearJournal();
    // Has to exist before the reading starts, because the message box comes up in the middle of
    // it.
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, TypeParam::versionMessage);
    auto back = this->readAccel(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(op.pending(), 0u);
    // Gain 0.0 and phase 0, the values of an input made for reading.
    EXPECT_EQ(this->acp(), (std::vector<std::string>{"AcpGainDac(12, 0, 0)", "AcpPhase(12, 0, 0)"}));
    EXPECT_FLOAT_EQ(back->accel.accelGainValue, 0.0f);
    // An input newly made at index 9 would have taken polarity 1 from the table.
    EXPECT_EQ(back->accel.accelPolarity, 0);
}

TYPED_TEST(AccelCompTest, ViewsByKind)
{
    auto in = this->input(9);
    Text force(u"Force");
    typename TypeParam::Plain plain(this->system.get(), 11, nullptr, &force, nullptr, 0.0f, 0.0f, 0);
    QWidget parent;
    std::map<std::string, std::pair<int, int>> made;
    // These makers stand in for the real views: each notes the size asked for under its class name
    // and returns an empty widget, which its parent deletes.
    for (const char* cls : {"DetSignalView", TypeParam::accelView, TypeParam::adjustView})
        InputViewFactory::registerMaker(
            cls, [&made, name = std::string(cls)](InputSignal*, QWidget* p, int w, int h) {
                made[name] = {w, h};
                return new QWidget(p);
            });
    EXPECT_NE(in->makeView(&parent, InputSignal::ViewAccel), nullptr);
    EXPECT_EQ(made.at(TypeParam::accelView), std::make_pair(320, 48));
    made.clear();
    EXPECT_NE(in->makeView(&parent, InputSignal::ViewDetector), nullptr);
    // A copy, because made is cleared before the plain input fills it. Both kinds have to ask for
    // the same detector views at the same sizes.
    const auto compensated = made;
    made.clear();
    EXPECT_NE(plain.makeView(&parent, InputSignal::ViewDetector), nullptr);
    EXPECT_EQ(made, compensated);
    EXPECT_EQ(made.at("DetSignalView"), std::make_pair(395, 16));
    EXPECT_EQ(plain.makeView(&parent, InputSignal::ViewAccel), nullptr);
    // The makers hold a reference to the local map made, so they are replaced by empty ones before
    // the map goes away.
    for (const char* cls : {"DetSignalView", TypeParam::accelView, TypeParam::adjustView})
        InputViewFactory::registerMaker(cls, {});
}

TYPED_TEST(AccelCompTest, ReportEndsWithTheCompensationGroup)
{
    this->startAccel(KRMObject::TotalSim);
    auto in = this->input(9);
    MStatus status;
    ASSERT_EQ(in->accel.accelGain.setValue(1.5f, &status), 1);
    const auto path = this->dir / "report.txt";
    KRMFile file;
    ASSERT_TRUE(file.open(Text::fromUtf8(path.string())));
    in->printToFile(file);
    ASSERT_TRUE(file.close());
    std::ifstream text(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Guards the index size() - 2 below. Gain and polarity are the last two lines, in that order.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Slot 9");
    EXPECT_NE(lines[lines.size() - 2].find("Accel Comp Gain"), std::string::npos);
    EXPECT_NE(lines[lines.size() - 2].find("1.5"), std::string::npos);
    EXPECT_NE(lines.back().find("Polarity"), std::string::npos);
    EXPECT_NE(lines.back().find("Inverted"), std::string::npos);
}

TYPED_TEST(AccelCompTest, SlotChoosesTheClassByTheAccelerationTable)
{
    struct Case
    {
        short slot;
        bool compensated;
    };
    for (const Case c : {Case{9, true}, Case{10, true}, Case{11, false}}) {
        SystemInputSignal slot(this->system.get(), TypeParam::type, c.slot, nullptr, nullptr,
                               nullptr);
        // Holds in all three cases, because the compensated class derives from the plain one. The
        // cast to Input on the next line is what tells them apart.
        EXPECT_NE(cvCast<typename TypeParam::Plain>(slot.getHeldSignal()), nullptr);
        EXPECT_EQ(cvCast<typename TypeParam::Input>(slot.getHeldSignal()) != nullptr, c.compensated) << c.slot;
    }
    // Without an acceleration table every external input is a plain one.
    this->system->firmware->accelChannels = {-1, -1, -1, -1};
    // Slot 9 was compensated a moment ago, so the table is the only thing that changed.
    SystemInputSignal slot(this->system.get(), TypeParam::type, 9, nullptr, nullptr, nullptr);
    EXPECT_EQ(cvCast<typename TypeParam::Input>(slot.getHeldSignal()), nullptr);
}

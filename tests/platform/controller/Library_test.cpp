/*
 * Checks the simulated controller library call by call: what a setter stores, which status a wrong
 * call gives, and how handles, firmware files, measurements and outputs behave. Most tests share
 * one pattern: make a call, look at its status word, then read the result through a getter or,
 * where the test has none to use, straight from the simulated state by property name and keys. The
 * krm_test helpers also force failures, cut the link, step time and list the calls made. The calls
 * act on one shared controller, so the order of steps within a test matters.
 */
#include "ControllerFixture.h"

#include <functional>
#include <random>

class LibraryTest : public ControllerFixture
{
};

// What is defined reads back, through the library's getters or the controller's state.
TEST_F(LibraryTest, DefinitionsReadBack)
{
    int16_t status = -1;
    AioSetADScale(5, 2.5f, -0.25f, &status);
    float fullScale = 0, offset = 0;
    AioGetADScale(5, &fullScale, &offset, &status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(fullScale, 2.5f);
    EXPECT_FLOAT_EQ(offset, -0.25f);
    AioGetADScale(6, &fullScale, &offset, &status);
    EXPECT_FLOAT_EQ(fullScale, 1.0f) << "an untouched channel has the default";

    AioSetADPolarity(5, 1, &status);
    int16_t polarity = 0;
    AioGetADPolarity(5, &polarity, &status);
    EXPECT_EQ(polarity, 1);

    AioSetConstant(3, 9.81f, &status);
    float constant = 0;
    AioGetConstant(3, &constant, &status);
    EXPECT_FLOAT_EQ(constant, 9.81f);

    CdSetInputOffsetZero(4, 12.5f, &status);
    EXPECT_FLOAT_EQ(CdGetInputOffsetZero(4, &status), 12.5f);
    CdSetInputCurrentRange(4, 3, &status);
    EXPECT_EQ(CdGetInputCurrentRange(4, &status), 3);

    RtcSetRate(3000, &status);
    int32_t rate = 0;
    RtcGetRate(&rate, &status);
    // 5,000,000 / 3000 is 1666.67 ticks; cut to 1666 whole ticks this gives 3001.2 Hz, read back
    // as 3001. Rounding up to 1667 would give 2999.
    EXPECT_EQ(rate, 3001) << "a whole period of the 5 MHz clock";

    // Each row runs its setter and then names where the value must be found. The leading arguments
    // that pick a channel or side become the keys and the rest the value, so HioSetHsmConfig(2, 3,
    // 2) is kept as {3, 2} under key 2. NumCtrl and PropValve exist once for the controller and
    // have no key.
    const struct
    {
        std::function<void()> define;
        std::string property;
        CallArgs keys;
        CallArgs expected;
    } stored[] = {
        {[&] { CdSetInputType(7, 2, &status); }, "InputType", {7}, {2}},
        {[&] { CdSetInputNameW(7, u"Load", &status); }, "InputName", {7}, {std::u16string(u"Load")}},
        {[&] { CdSetInputDimW(7, u"Force", &status); }, "InputDim", {7}, {std::u16string(u"Force")}},
        {[&] { CdSetInputLabelW(7, u"F1", &status); }, "InputLabel", {7}, {std::u16string(u"F1")}},
        {[&] { CdSetInputEquation(7, "=A01 * 2", &status); }, "InputEquation", {7}, {std::string("=A01 * 2")}},
        {[&] { AioSetADLimit(7, 1, 90.0f, &status); }, "ADLimit", {7, 1}, {90.0f}},
        {[&] { AioSetADLimit(7, 0, -90.0f, &status); }, "ADLimit", {7, 0}, {-90.0f}},
        {[&] { AioDefineEquation(2, "=C01 + 1", &status); }, "Equation", {2}, {std::string("=C01 + 1")}},
        {[&] { CdSetCalcConstNameW(2, u"Area", &status); }, "ConstantName", {2}, {std::u16string(u"Area")}},
        {[&] { CdSetNumCtrl(2, &status); }, "NumCtrl", {}, {2}},
        {[&] { HioSetHsmConfig(2, 3, 2, &status); }, "HsmConfig", {2}, {3, 2}},
        {[&] { HioPropValve(20.5f, 5, 100.0f, 50, 10, &status); }, "PropValve", {}, {20.5f, 5, 100.0f, 50, 10}},
    };
    for (const auto& s : stored) {
        s.define();
        EXPECT_EQ(status, 0) << s.property;
        EXPECT_EQ(krm_test::property(s.property, s.keys), s.expected) << s.property;
    }
}

TEST_F(LibraryTest, ConditionerSetUpReadsBackPerHandle)
{
    int16_t status = -1, h = 0, type = 0;
    CondAllocate(&h, 3, &status);
    ASSERT_EQ(status, 0);
    CondGetType(h, &type, &status);
    EXPECT_EQ(type, 2) << "a DC card sits in slot 3";
    CondDefType(h, 2, &status);
    // Adds one range, which makes range 1 selectable below while range 2 is still refused.
    CondAddRange(h, &status);
    CondSetRange(h, 1, &status);
    CondSetADRangeScale(h, 100.0f, 0.5f, &status);
    CondSetExcitation(h, 10.0f, &status);
    EXPECT_EQ(status, 0);
    // Kept under the handle and not the slot number, so the key is h rather than 3.
    EXPECT_EQ(krm_test::property("CondADRangeScale", {h}), (CallArgs{100.0f, 0.5f}));
    EXPECT_EQ(krm_test::property("CondExcitation", {h}), (CallArgs{10.0f}));
    CondSetRange(h, 2, &status);
    EXPECT_EQ(status, KRM_BAD_ARGUMENT) << "only added ranges can be chosen";

    int16_t empty = 0;
    CondAllocate(&empty, 9, &status);
    // Slot 9 holds no card, which shows when the type is asked for.
    CondGetType(empty, &type, &status);
    EXPECT_EQ(status, KRM_NO_CARD);
    int16_t valve = 0;
    ValGetType(11, &valve, &status);
    EXPECT_EQ(valve, 7);
}

TEST_F(LibraryTest, HandlesAreFreedOnceAndUnknownHandlesGiveAStatus)
{
    int16_t status = -1, cond = 0, sgc = 0, cal = 0, buffer = 0;
    CondAllocate(&cond, 1, &status);
    SgcAllocate(&sgc, 1, 1, &status);
    CalCreate(&cal, &status);
    BufAllocate(&buffer, 1, 2, 0, &status);
    ASSERT_EQ(krm_test::liveHandles(), 4);
    // Handle numbers are not counted afresh for each family, so the first conditioner and the
    // first segment generator must differ.
    EXPECT_NE(cond, sgc);

    const struct
    {
        std::string name;
        std::function<void(int16_t*)> close;
    } closes[] = {
        {"CondClose", [&](int16_t* s) { CondClose(cond, s); }},
        {"SgcClose", [&](int16_t* s) { SgcClose(sgc, s); }},
        {"BufClose", [&](int16_t* s) { BufClose(buffer, s); }},
    };
    // The same number is closed twice: the first close frees it, the second must be told that the
    // handle is unknown.
    for (const auto& c : closes) {
        c.close(&status);
        EXPECT_EQ(status, 0) << c.name;
        c.close(&status);
        EXPECT_EQ(status, KRM_BAD_HANDLE) << c.name << " twice";
    }
    CalFree(cal);
    CalFree(cal); // no status word: a second free does nothing
    EXPECT_EQ(krm_test::liveHandles(), 0);

    // Zero, a negative number, one never handed out and one already closed are all refused alike,
    // by setters and getters of different families.
    for (int16_t unknown : {int16_t(0), int16_t(-3), int16_t(999), cond}) {
        CondSetIntlk(unknown, 1, &status);
        EXPECT_EQ(status, KRM_BAD_HANDLE);
        int16_t mode = 0;
        SgcGetMode(unknown, &mode, &status);
        EXPECT_EQ(status, KRM_BAD_HANDLE);
    }
    CondSetIntlk(1, 1, nullptr); // a null status pointer is allowed
}

TEST_F(LibraryTest, StatusesTheProgramRelisOn)
{
    int16_t status = 0;
    MciCorvantaInitW(u"node", &status);
    EXPECT_EQ(status, 0);
    MciCorvantaInitW(u"node", &status);
    EXPECT_EQ(status, KRM_ALREADY_STARTED);
    // Ends this program's own start first, so that the next refusal can come only from the other
    // instance.
    MciClose();
    krm_test::setOtherInstanceRunning(true);
    MciCorvantaInitW(nullptr, &status);
    EXPECT_EQ(status, KRM_ALREADY_STARTED);

    // The feedback mark is put straight into the state. With it, input 4 refuses both ways of
    // zeroing: an offset given by hand and the automatic one.
    krm_test::setProperty("InputFeedback", {4}, {1});
    CdSetInputOffsetZero(4, 0.0f, &status);
    EXPECT_EQ(status, KRM_ZERO_REFUSED);
    CdInputAutoZero(4, &status);
    EXPECT_EQ(status, KRM_ZERO_REFUSED);

    int16_t pod = 0;
    // Third argument 0 asks for the pod reservation of channel 1; the second request fails while
    // the first handle is still held.
    SgcAllocate(&pod, 1, 0, &status);
    EXPECT_EQ(status, 0);
    int16_t second = 0;
    SgcAllocate(&second, 1, 0, &status);
    EXPECT_EQ(status, KRM_NO_SEGMENT_GEN) << "one pod reservation per channel";
    AioDefineEquation(1, "A01", &status);
    EXPECT_NE(status, 0) << "a code text begins with =";
}

TEST_F(LibraryTest, BoxResetChecksTheFirmwareFiles)
{
    const std::u16string data = utf16::fromUtf8(krm_test::shippedDataDir().string());
    const std::u16string config = data + u"/firmware/corv915.c04", firmware = data + u"/firmware/corv915.btl";
    int16_t status = -1;
    MciResetBoxW(config.c_str(), nullptr, firmware.c_str(), 100, 0, &status);
    EXPECT_EQ(status, 0);
    // The name "none" stands for no skip file, just as a null pointer does, and the
    // $(CORVANTA_DATA) in the path is replaced before the file is looked for.
    MciResetBoxW(config.c_str(), u"none", u"$(CORVANTA_DATA)/firmware/corv915.btl", 100, 0, &status);
    EXPECT_EQ(status, 0);
    MciResetBoxW(config.c_str(), nullptr, (data + u"/firmware/missing.btl").c_str(), 100, 0, &status);
    EXPECT_EQ(status, KRM_FILE_NOT_FOUND);
    // Any other skip name must lead to a real file; a missing one fails the reset even though the
    // configuration and image are good.
    MciResetBoxW(config.c_str(), u"skip.bin", firmware.c_str(), 100, 0, &status);
    EXPECT_EQ(status, KRM_FILE_NOT_FOUND);
    MciResetBoxW(u"", nullptr, firmware.c_str(), 100, 0, &status);
    EXPECT_EQ(status, KRM_FILE_NOT_FOUND);

    // The box takes only files that carry its header, each of its own kind: any other
    // file, however named, is not found, as is anything but a regular file.
    const auto text = dir / "notes.btl", noise = dir / "noise.btl", crlf = dir / "crlf.btl";
    writeText(text, "Corvanta firmware\n");
    std::string bytes;
    // A fixed seed gives the same bytes on every run, so the outcome does not vary.
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i)
        bytes.push_back(static_cast<char>(random()));
    writeText(noise, bytes);
    // The header line must be recognised with a carriage return before its line feed as well.
    writeText(crlf, "#CVBOX image\r\nwritten on another system\r\n");
    const auto zero = dir / "zero.btl";
    // This path exists and opens but never ends, so the check for a regular file has to come
    // before any attempt to read it whole.
    std::filesystem::create_symlink("/dev/zero", zero);
    auto name = [](const std::filesystem::path& p) { return utf16::fromUtf8(p.string()); };
    // An empty skip is handed over as a null pointer in the loop below. Each refused row has one
    // unfit file among good ones, so the status can be traced to it. The last row is the one
    // accepted: an image may also serve as the skip file.
    struct Case
    {
        std::u16string config, skip, firmware;
        int16_t status;
    } cases[] = {
        {config, u"", name(text), KRM_FILE_NOT_FOUND},
        {config, u"", name(noise), KRM_FILE_NOT_FOUND},
        {config, u"", name(zero), KRM_FILE_NOT_FOUND},
        {config, name(text), firmware, KRM_FILE_NOT_FOUND},
        {firmware, u"", firmware, KRM_FILE_NOT_FOUND}, // an image as the box configuration
        {config, u"", config, KRM_FILE_NOT_FOUND},     // the box configuration as the image
        {config, firmware, name(crlf), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16::toUtf8(c.config + u" " + c.skip + u" " + c.firmware));
        MciResetBoxW(c.config.c_str(), c.skip.empty() ? nullptr : c.skip.c_str(), c.firmware.c_str(), 100, 0, &status);
        EXPECT_EQ(status, c.status);
    }

    krm_test::setBoxResponding(false);
    // The files are the good ones from the first reset, so only the silent box can cause this
    // failure.
    MciResetBoxW(config.c_str(), nullptr, firmware.c_str(), 100, 0, &status);
    EXPECT_EQ(status, KRM_NO_RESPONSE);
}

TEST_F(LibraryTest, JournalInjectionAndLostLink)
{
    int16_t status = -1;
    HioConnectEvent(17, 1, &status);
    AioSetADScale(3, 1.5f, 0.0f, &status);
    CdSetInputNameW(3, u"Strain", &status);
    // The journal's text leaves out the status pointer, writes 0.0f as 0 and shows UTF-16 names as
    // quoted plain text.
    EXPECT_EQ(krm_test::calls(), (std::vector<std::string>{"HioConnectEvent(17, 1)", "AioSetADScale(3, 1.5, 0)",
                                                           "CdSetInputNameW(3, \"Strain\")"}));
    // The argument selects calls by the start of their name.
    EXPECT_EQ(krm_test::calls("Aio"), (std::vector<std::string>{"AioSetADScale(3, 1.5, 0)"}));

    // The next call fails and does nothing; the one after it works again.
    krm_test::injectStatus("AioSetADScale", 1234);
    AioSetADScale(3, 9.0f, 0.0f, &status);
    EXPECT_EQ(status, 1234);
    EXPECT_EQ(krm_test::journal().back().status, 1234);
    float fullScale = 0, offset = 0;
    AioGetADScale(3, &fullScale, &offset, &status);
    EXPECT_FLOAT_EQ(fullScale, 1.5f);
    // Every call, until cleared.
    krm_test::injectStatus("AioGetADScale", 77, true);
    for (int i = 0; i < 3; ++i) {
        fullScale = -1;
        AioGetADScale(3, &fullScale, &offset, &status);
        EXPECT_EQ(status, 77);
        EXPECT_FLOAT_EQ(fullScale, -1.0f) << "a failed getter leaves its out values alone";
    }
    krm_test::injectStatus("AioGetADScale", 0, true);
    AioGetADScale(3, &fullScale, &offset, &status);
    EXPECT_EQ(status, 0);

    krm_test::loseLink(KRM_BOX_LOST);
    float values[KRM_AD_VALUE_COUNT] = {};
    AioADReadAllPlusSgc(values, &status);
    EXPECT_EQ(status, KRM_BOX_LOST);
    CdSetInputType(1, 1, &status);
    EXPECT_EQ(status, KRM_BOX_LOST);
    EXPECT_EQ(FltCmp(1.0f, 1.0f), 1) << "local functions work on";
    // The reset restores the link and also empties the journal, so only the call made after it is
    // listed.
    krm_test::reset();
    CdSetInputType(1, 1, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(krm_test::calls(), (std::vector<std::string>{"CdSetInputType(1, 1)"}));
}

// Uses a journal of its own, without the fixture, because the fixture's recording would hide the
// state a new journal starts in.
TEST(CallJournal, KeepsNothingUntilTurnedOnAndThenOnlyTheNewestCalls)
{
    // The program never turns it on: every call it makes would otherwise be kept.
    CallJournal journal;
    const ControllerCall call{"HioHydOff", {}};
    for (int i = 0; i < 1000; ++i)
        journal.record(call, 0);
    EXPECT_TRUE(journal.entries().empty());

    journal.setRecording(true);
    // Five calls more than fit, each with its own count modulo 1000 as argument. The last index is
    // kCapacity + 4, which is what the newest entry must show.
    for (std::size_t i = 0; i < CallJournal::kCapacity + 5; ++i)
        journal.record(ControllerCall{"CdSetNumCtrl", {int32_t(i % 1000)}}, 0);
    const auto kept = journal.entries();
    ASSERT_EQ(kept.size(), CallJournal::kCapacity) << "a ring: the oldest calls go";
    EXPECT_EQ(kept.back().call.text(), "CdSetNumCtrl(" + std::to_string((CallJournal::kCapacity + 4) % 1000) + ")");
    // Turning recording off stops new entries but keeps those already there.
    journal.setRecording(false);
    journal.record(call, 0);
    EXPECT_EQ(journal.entries().size(), CallJournal::kCapacity);
}

TEST_F(LibraryTest, JournalIsKeptOnlyWhileATestRecords)
{
    int16_t status = -1;
    krm_test::recordCalls(false);
    HioConnectEvent(17, 1, &status);
    EXPECT_TRUE(krm_test::calls().empty());
    // Recording has to be on again before the reset, as the reset keeps the setting it finds.
    krm_test::recordCalls();
    krm_test::reset();
    HioConnectEvent(17, 1, &status);
    EXPECT_EQ(krm_test::calls(), (std::vector<std::string>{"HioConnectEvent(17, 1)"})) << "a reset keeps recording";
}

TEST_F(LibraryTest, MeasurementsArePlausible)
{
    int16_t status = -1;
    AioSetADScale(2, 10.0f, -0.5f, &status); // 100 units full scale, offset -0.5 V: around 5
    float values[KRM_AD_VALUE_COUNT];
    AioADReadAllPlusSgc(values, &status);
    ASSERT_EQ(status, 0);
    // The raw reading swings by 2.5 either way; times the scale of 10 that is 25 around 5, so from
    // -20 to 30.
    EXPECT_GE(values[2], 5.0f - 25.0f);
    EXPECT_LE(values[2], 5.0f + 25.0f);
    for (int c = 1; c < KRM_AD_VALUE_COUNT; ++c)
        EXPECT_LE(std::abs(values[c]), 100.0f) << c;

    // Turns a kind of signal and a number within it into an index for the array of readings: kind
    // 0 number 5 is 5, kind 2 number 1 is 45. An unknown kind gives -1, which must not be used as
    // an index.
    EXPECT_EQ(MciGetChanNum(0, 5), 5);
    EXPECT_EQ(MciGetChanNum(2, 1), 45);
    EXPECT_LT(MciGetChanNum(5, 4), KRM_AD_VALUE_COUNT);
    EXPECT_EQ(MciGetChanNum(9, 1), -1);

    // A timed acquisition fills the caller's samples over its time, read through the
    // pointer.
    krm_test::SteppedTime stepped;
    int16_t buffer = 0, drp = 0;
    float* samples = nullptr;
    BufAllocate(&buffer, 0, 256, 0, &status);
    BufConnect(buffer, 2, &samples, &status);
    DrpTimed(&drp, buffer, 0.001f, 256, 0, &status);
    DrpStart(drp, &status);
    ASSERT_EQ(status, 0);
    // 256 samples 0.001 s apart take 0.256 s, so a step of 0.3 s fills the buffer without any real
    // waiting.
    krm_test::stepTime(0.3);
    EXPECT_EQ(BufCount(buffer), 256);
    ASSERT_NE(samples, nullptr);
    // Channel 2 still has the scale set above, so its samples keep to the same -20 to 30.
    EXPECT_GE(samples[255], -20.0f);
    EXPECT_LE(samples[255], 30.0f);
    // Taken down in reverse order: the reduction is stopped and closed before the buffer it writes
    // to.
    DrpStop(drp, &status);
    DrpClose(drp, &status);
    BufClose(buffer, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(BufCount(buffer), 0) << "a closed buffer counts nothing";
}

TEST_F(LibraryTest, FloatComparison)
{
    // The tolerance needs both a relative and an absolute part. 1000 and 1000.001 differ by a
    // millionth of their size and count as equal, while 0 and 1e-7 have no useful ratio and pass
    // only by their small difference. 5000 and 4999, 0.02 percent apart, are already unequal.
    const struct
    {
        float a, b;
        int16_t equal;
    } cases[] = {
        {1.0f, 1.0f, 1}, {1000.0f, 1000.001f, 1}, {0.0f, 1e-7f, 1}, {1.0f, 1.001f, 0},
        {5000.0f, 4999.0f, 0}, {-2.0f, 2.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FltCmp(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST_F(LibraryTest, OutputsKeepTheirScaleSourceAndDefinition)
{
    // The six programmable sources have channels of their own, past the channels'
    // internal signals.
    for (int16_t n = 1; n <= 6; ++n)
        EXPECT_EQ(MciGetChanNum(6, n), MciGetChanNum(5, 4) + n) << n;
    EXPECT_EQ(MciGetChanNum(6, 7), -1);

    int16_t status = -1;
    AioSetDAScale(2, 0.5f, -1.0f, &status);
    EXPECT_EQ(status, 0);
    // The source is given as a channel number, so programmable source 6 has to go through
    // MciGetChanNum first.
    AioMapOutputs(2, MciGetChanNum(6, 6), &status);
    EXPECT_EQ(status, 0);
    CdSetOutputPrgmLabelW(2, u"Programmable6", &status);
    CdSetOutputStateValid(2, 1, &status);
    EXPECT_EQ(*krm_test::property("DAScale", {2}), (CallArgs{0.5f, -1.0f}));
    EXPECT_EQ(*krm_test::property("OutputSource", {2}), (CallArgs{int32_t(MciGetChanNum(6, 6))}));
    EXPECT_EQ(*krm_test::property("OutputValid", {2}), (CallArgs{int32_t(1)}));
    EXPECT_EQ(*krm_test::property("OutputPrgmLabel", {2}), (CallArgs{std::u16string(u"Programmable6")}));

    // Neither an output nor a source that does not exist is taken; the mapping stays.
    struct Case
    {
        // Outputs 0 and 17 lie just outside the valid numbers. Source -1 is what MciGetChanNum
        // returns for an unknown signal, so a failed lookup passed straight on is refused too.
        int16_t output, source;
    } refused[] = {{0, 1}, {17, 1}, {2, -1}, {2, 200}};
    for (const Case& c : refused) {
        // Cleared for each row, so that a refusal left from the row before cannot satisfy the
        // check.
        status = 0;
        AioMapOutputs(c.output, c.source, &status);
        EXPECT_EQ(status, KRM_BAD_ARGUMENT) << c.output << " " << c.source;
    }
    // Two of the refused calls named output 2, which must still have the source mapped earlier.
    EXPECT_EQ(*krm_test::property("OutputSource", {2}), (CallArgs{int32_t(MciGetChanNum(6, 6))}));
}

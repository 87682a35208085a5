#pragma once
// HostileReferences: the program holding a configuration of every object kind, and
// files made from its own saved file by changing records and references, with the
// checksum made to fit again (ArchiveSurgery). openHostile opens one as File > Open
// does and checks what the program must do with it: refused with the configuration on
// screen as it was, or loaded whole so that it prints, saves and reads back equal.
// Places finds the records and items of a saved file by class, list name and order.

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "outputs/AnalogBus.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/parameters/OperatorMessages.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "shell/CVConfigPreview.h"
#include "shell/ShellSlots.h"
#include "signals/CalculatedInput.h"
#include "core/system/StartupTimer.h"
#include "signals/CondInputSignal.h"
#include "signals/Conditioner.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Shape
{
    std::string what;
    std::string bytes;
};

class HostileReferences : public ProgramTest
{
protected:
    template <class H> H* holder(MutexGenList* list, int n) const { return cvCast<H>(list->getItemAt(n - 1)); }

    ControlMode* makeMode(ControllerCtrlChan* channel, int slot, const char16_t* type, Signal* feedback)
    {
        MStatus status;
        auto* modeSlot = cvCast<SystemControlMode>(channel->modeSlots->getItemAt(slot - 1));
        EXPECT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(type), &status), 1) << status.displayText().toUtf8();
        ControlMode* mode = modeSlot->getHeldMode();
        mode->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status);
        EXPECT_EQ(mode->feedbackChoice.setSelectedObject(feedback, &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(mode->feedback, feedback) << Text(type).toUtf8();
        return mode;
    }

    // Inputs of every kind, a constant and a calculated input; two channels (a 371
    // and a 375 drive) with PIDF, CASC and CLC modes; a hold on a mode that the
    // channel's error detector fires; a limit of the load input firing it too; an
    // analog bus output on the load's card.
    void populateAll()
    {
        populate();
        System& s = *system();
        MStatus status;
        auto* stroke = holder<SystemInputSignal>(s.inputHardwareList, s.numHardwareInputs + 1)->getHeldSignal();
        auto* load = holder<SystemInputSignal>(s.inputHardwareList, 2)->getHeldSignal();
        load->dimensionList.setSelectedName(Text(u"Force"), &status);
        if (auto* sensorInput = cvCast<SensorInputSignal>(load)) {
            OneOfList* sensors = sensorInput->getSensorList();
            ASSERT_TRUE(sensors && sensors->getCount() > 1);
            ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
            ASSERT_EQ(sensorInput->selectSensor(&pick, &status), 1) << status.displayText().toUtf8();
        }
        ASSERT_EQ(stroke->isDefined(), 1);
        ASSERT_EQ(load->isDefined(), 1);
        auto* one = cvCast<ControllerCtrlChan>(holder<SystemControlChannel>(s.channelHardwareList, 1)->getHeldChannel());
        auto* two = cvCast<ControllerCtrlChan>(holder<SystemControlChannel>(s.channelHardwareList, 2)->getHeldChannel());
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        ControlMode* pidf = makeMode(one, 1, u"PIDF", load);
        ASSERT_EQ(cvCast<CalculatedInput>(stroke)->equationParm.puts(Text(u"{Load} * {Gain}"), &status), 1);
        auto* casc = cvCast<CASC>(makeMode(one, 2, u"CASC", load));
        ASSERT_NE(casc, nullptr);
        ASSERT_EQ(casc->getInnerFeedbackList()->setSelectedObject(stroke, &status), 1);
        makeMode(two, 1, u"PIDF", stroke);
        auto* clc = cvCast<CLC>(makeMode(two, 2, u"Channel Limited Channel", stroke));
        ASSERT_NE(clc, nullptr);
        clc->getLimitChannelList().setSelectedObject(load, &status);
        ASSERT_EQ(one->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1);
        ASSERT_EQ(two->driveTypeChoice.setSelectedName(Text(u"375/376 Valve"), &status), 1)
            << status.displayText().toUtf8();
        EXPECT_EQ(one->isDefined(), 1) << pidf->isDefined() << two->isDefined();

        auto* holdSlot = holder<SystemAction>(s.actionHardwareList, 5);
        ASSERT_EQ(holdSlot->getTypeList().setSelectedName(Text(u"Hold"), &status), 1);
        auto* hold = cvCast<ActionHold>(holdSlot->getHeldAction());
        ASSERT_NE(hold, nullptr);
        ASSERT_EQ(hold->getModeChoice().setSelectedObject(pidf, &status), 1);
        auto* error = cvCast<ErrorDetector>(one->errorDetector);
        ASSERT_NE(error, nullptr);
        error->getActionChoice().setSelectedObject(hold, &status);
        if (auto* limit = cvCast<LimitDetector>(dynamic_cast<KRMSysObject*>(load->getLimits())))
            limit->getLowerActionChoice().setSelectedObject(hold, &status);

        auto* busSlot = holder<SystemOutputSignal>(s.outputHardwareList, 1);
        ASSERT_EQ(busSlot->getTypeList().setSelectedName(Text(u"Analog Bus"), &status), 1);
        auto* bus = cvCast<AnalogBus>(busSlot->getOutput());
        ASSERT_NE(bus, nullptr);
        auto* card = cvCast<CondInputSignal>(load)->getConditioner();
        ASSERT_EQ(bus->getDeviceList()->setSelectedObject(card, &status), 1) << status.displayText().toUtf8();
    }

    // The configuration on screen as the program saves it (with its checksum).
    std::string savedFile()
    {
        const std::filesystem::path path = dir / "station.cvc";
        MStatus status;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1);
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The configuration report of the configuration on screen, every section.
    void printReport()
    {
        auto* preview = cvCast<CVConfigPreview>(views()->viewModelAt(ShellSlots::ConfigPreview));
        ASSERT_NE(preview, nullptr);
        KRMPort port;
        preview->printReport(port);
    }

    // Opens `bytes` (a sealed file) into the program. Refused: the configuration on
    // screen is as it was, and the status says why. Loaded: it prints, saves, and the
    // saved file opens again to the same configuration; then `original` opens again.
    // Returns whether the file loaded.
    bool openHostile(const std::string& bytes, const std::string& original, const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::string before = settingsBytes();
        RecordingOperator op;
        MStatus status;
        const bool loaded = open(writeFile("hostile.cvc", bytes), status) == 1;
        EXPECT_LE(op.messages.size(), 1u) << "one read shows at most one box";
        if (!loaded) {
            EXPECT_FALSE(status.isOk());
            EXPECT_EQ(settingsBytes(), before) << "a refused file changed the configuration on screen";
            return false;
        }
        printReport();
        const std::string saved = settingsBytes();
        MStatus again;
        EXPECT_EQ(open(writeFile("saved.cvc", savedFile()), again), 1) << again.displayText().toUtf8();
        EXPECT_EQ(settingsBytes(), saved) << "what loaded reads back equal";
        EXPECT_EQ(open(writeFile("original.cvc", original), again), 1) << again.displayText().toUtf8();
        return true;
    }

    // With CORVANTA_WRITE_SHAPES=<folder>, `bytes` (a sealed file) is written there,
    // named after `what` (the regression seeds of the whole-file fuzz target,
    // tests/fuzz/corpus/config/).
    static void writeSeed(const std::string& what, const std::string& bytes)
    {
        if (const char* folder = std::getenv("CORVANTA_WRITE_SHAPES")) {
            std::string name;
            for (char c : what)
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
            name = name.substr(0, 100) + ".cvc";
            std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << bytes;
        }
    }

    // One shape, which must be refused; with `seed` it is also a regression seed
    // (writeSeed). False once the test has failed: the caller stops trying shapes.
    bool expectRefused(const std::string& bytes, const std::string& original, const std::string& what, bool seed)
    {
        EXPECT_FALSE(openHostile(bytes, original, what)) << what;
        if (seed)
            writeSeed(what, bytes);
        return !HasFailure();
    }
    // The same for the shapes of a table test, counted in `tried`: the first is the seed.
    bool expectRefused(const std::string& bytes, const std::string& original, const std::string& what, int& tried)
    {
        return expectRefused(bytes, original, what, tried++ == 0);
    }

    // Each shape (a sealed file) is refused with the format error. With
    // CORVANTA_WRITE_SHAPES=<folder> each is also written there (the regression seeds
    // of the whole-file fuzz target, tests/fuzz/corpus/config/).
    void expectFormatErrors(const std::vector<Shape>& shapes, const std::string& original)
    {
        for (const Shape& shape : shapes) {
            const std::string bytes = ArchiveSurgery::resealed(shape.bytes);
            writeSeed(shape.what, bytes);
            EXPECT_FALSE(openHostile(bytes, original, shape.what)) << shape.what;
            MStatus status;
            open(writeFile("refused.cvc", bytes), status);
            EXPECT_EQ(status.getNumber(), 1320) << shape.what;
        }
    }

    // The program started again as the operator "operator", whose default configuration
    // holds `bytes`: it starts on a new configuration once the one box, containing
    // `told`, is answered, and saves it. `endStarts` puts the start-up settings back.
    void startOnDefaultConfiguration(const std::string& bytes, const char16_t* told)
    {
        const std::filesystem::path users = dir / "config" / "users";
        std::filesystem::create_directories(users);
        std::ofstream(users / "operator.cvc", std::ios::binary | std::ios::trunc) << bytes;
        app->releaseConfiguration();
        app.reset();
        app = std::make_unique<CorvantaAppClass>();
        startup::setApplication(app.get());
        std::u16string program = u"corvanta";
        char16_t* words[] = {program.data()};
        startup::setArguments(1, words);
        startup::setLogin(Text(u"operator"), Text());
        {
            ScriptedOperator scripted;
            scripted.expect(MessageAnswer::Ok, told);
            StartupTimer timer;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!app->getSystem() && std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents();
            ASSERT_NE(app->getSystem(), nullptr);
            letGo();
        }
        EXPECT_EQ(startup::exitCode(), 0);
        MStatus status;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8((dir / "after.cvc").string()), &status), 1)
            << status.displayText().toUtf8();
    }
    static void endStarts()
    {
        startup::writeHandOver(Text(), Text());
        startup::setApplication(nullptr);
        startup::setArguments(0, nullptr);
    }
};

// Finding places in a saved file.
struct Places
{
    explicit Places(const std::string& bytes) : s(bytes) {}

    std::u16string stringAt(std::size_t start) const
    {
        const std::string& b = s.bytes();
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k)
            n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[start + 1 + static_cast<std::size_t>(k)])) << (8 * k);
        std::u16string out;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t at = start + 5 + 2 * i;
            out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8)));
        }
        return out;
    }
    const std::string& className(int i) const { return s.records()[static_cast<std::size_t>(i)].className; }
    // The n-th record (from 0) of a class, or of a class held (at any depth) by `within`.
    int nth(const std::string& cls, int n = 0, int within = -1) const
    {
        for (int i = 0; i < static_cast<int>(s.records().size()); ++i)
            if (className(i) == cls && (within < 0 || holds(within, i)) && n-- == 0)
                return i;
        ADD_FAILURE() << "no " << cls;
        return -1;
    }
    bool holds(int holder, int i) const
    {
        for (int p = s.records()[static_cast<std::size_t>(i)].parent; p >= 0; p = s.records()[static_cast<std::size_t>(p)].parent)
            if (p == holder)
                return true;
        return false;
    }
    // The list record whose name is `name`.
    int listNamed(const std::u16string& name) const
    {
        for (int i = 0; i < static_cast<int>(s.records().size()); ++i)
            for (const auto& item : s.items(i))
                if (item.tag == 'S' && stringAt(item.start) == name)
                    return i;
        ADD_FAILURE() << "no list named " << Text(name).toUtf8();
        return -1;
    }
    // The first item of record i with the tag (and, for 'R', naming object `number`).
    ArchiveSurgery::Item item(int i, char tag, long number = -1) const
    {
        for (const auto& it : s.items(i))
            if (it.tag == tag && (number < 0 || it.value == static_cast<std::uint32_t>(number)))
                return it;
        ADD_FAILURE() << "no such item in " << className(i);
        return {};
    }
    // The first object item of class `cls` that record i holds directly.
    ArchiveSurgery::Item childItem(int i, const std::string& cls) const
    {
        for (const auto& it : s.items(i))
            if (it.record >= 0 && className(it.record) == cls)
                return it;
        ADD_FAILURE() << "no " << cls << " in " << className(i);
        return {};
    }
    int child(int i, const std::string& cls) const { return childItem(i, cls).record; }
    // Record i's item at `start` replaced by `with`.
    std::string replacedItem(int i, const ArchiveSurgery::Item& it, const std::string& with) const
    {
        const std::size_t end = it.record >= 0 ? s.records()[static_cast<std::size_t>(it.record)].end
                                : it.tag == 'N'                 ? it.start + 1
                                                                : it.start + 5;
        return s.replaced(i, it.start, end, with);
    }

    ArchiveSurgery s;
};

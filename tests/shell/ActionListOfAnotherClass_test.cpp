// The System's list of action slots read as another list class: the file names a
// list with one plus object (SysPlusGenList) over the slot list's own record. The
// slots hold the fixed actions the System names on its own. The file is refused by File > Open with the configuration on screen left as it was,
// and as the operator's default configuration the program starts on a new
// configuration, tells why, and exits cleanly; nothing the refused read made is
// released twice or used after its release.

#include "core/system/StartupTimer.h"
#include "tests/shell/HostileFixture.h"
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>

#include <chrono>

namespace {

class ActionListOfAnotherClass : public HostileReferences
{
protected:
    // The saved file with the action slot list's record named as class SysPlusGenList,
    // a class the stream names only later: the record names it in full, and every
    // record after it that names a class by number counts that class too.
    std::vector<Shape> shapes(const std::string& original) const
    {
        const Places p(original);
        EXPECT_TRUE(p.s.ok());
        const int list = p.listNamed(u"Action Hardware List");
        const auto& record = p.s.records()[static_cast<std::size_t>(list)];
        EXPECT_EQ(p.s.bytes()[record.start], 'O') << "the slot list's class is named before it";
        EXPECT_GT(p.s.items(list).size(), 8u) << "the slot list holds its slots";
        const auto before = static_cast<std::uint32_t>(p.s.classesBefore(list));
        const std::string name = "SysPlusGenList";
        const std::string header = "C" + std::string(1, static_cast<char>(name.size())) + name;
        std::string out = p.s.replaced(record.parent, record.start, record.start + 5, header);
        const std::size_t grown = header.size() - 5;
        for (const auto& r : p.s.records()) {
            if (r.start <= record.start || p.s.bytes()[r.start] != 'O')
                continue;
            const std::size_t at = r.start + grown + 1;
            std::uint32_t c = 0;
            for (int k = 0; k < 4; ++k)
                c |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(out[at + static_cast<std::size_t>(k)])) << (8 * k);
            if (c >= before)
                ++c;
            for (int k = 0; k < 4; ++k)
                out[at + static_cast<std::size_t>(k)] = static_cast<char>(c >> (8 * k));
        }
        const ArchiveSurgery retagged(out);
        EXPECT_TRUE(retagged.ok()) << "the damaged stream still walks";
        EXPECT_EQ(retagged.records()[static_cast<std::size_t>(list)].className, name);
        return {{"the slot list's record read as a plus list", ArchiveSurgery::resealed(out)}};
    }
};

} // namespace

// Before: the refusal released the slots the list had read, and with them the fixed
// actions, which the System still named and released again as it went.
TEST_F(ActionListOfAnotherClass, IsRefusedByFileOpenWithTheConfigurationOnScreenKept)
{
    populateAll();
    const std::string original = savedFile();
    for (const Shape& shape : shapes(original)) {
        EXPECT_FALSE(openHostile(shape.bytes, original, shape.what)) << shape.what;
        writeSeed(shape.what, shape.bytes);
        MStatus status;
        open(writeFile("refused.cvc", shape.bytes), status);
        EXPECT_EQ(status.getNumber(), 1320) << shape.what << ": " << status.displayText().toUtf8();
        if (HasFatalFailure())
            return;
    }
}

// As the operator's default configuration: the program starts on a new configuration,
// says why the file was not read, saves and exits cleanly.
TEST_F(ActionListOfAnotherClass, AsTheDefaultConfigurationTheProgramStartsAndExits)
{
    populateAll();
    const std::string original = savedFile();
    for (const Shape& shape : shapes(original)) {
        SCOPED_TRACE(shape.what);
        ASSERT_NO_FATAL_FAILURE(startOnDefaultConfiguration(shape.bytes, u"File format error"));
    }
    endStarts();
}

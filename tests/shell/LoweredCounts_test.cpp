// A list's item count lowered in a saved file, the list's record keeping its length
// (a hand edit, a tool, a bad sector mended by a checksum written again): the items
// past the count are still in the record, unread. Such a file is damaged, not a
// shorter list: File > Open refuses it with a box naming the file and the record
// left unfinished, and the configuration on screen stays as it was. The program holds
// an object of every kind, in total simulation.

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/winkit/VArchiver.h"
#include "shell/ShellSlots.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/support/ArchiveSurgery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class LoweredCountTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startWithEveryKind(TestStation::twoChannelStation(KRMObject::TotalSim)));
        ASSERT_NO_FATAL_FAILURE(save("every-kind.cvc"));
        std::ifstream in(station->dir() / "every-kind.cvc", std::ios::binary);
        sealed = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void TearDown() override { endProgram(); }

    // The configuration on screen, its model part as the program writes it.
    std::string image()
    {
        VArchiver out;
        out.openBufferForWrite();
        MStatus status;
        EXPECT_EQ(app->writeModelOnly(out, &status), 1) << status.displayText().toUtf8();
        return out.buffer();
    }

    // The list records directly held by a record of class `holder`, of class `list`,
    // that hold at least one item: the list, its count item and the first byte of its
    // last item (its name).
    struct Place
    {
        int list = -1;
        ArchiveSurgery::Item count;
        std::size_t lastItem = 0;
    };
    std::vector<Place> listsIn(const ArchiveSurgery& s, const std::string& holder, const std::string& list) const
    {
        std::vector<Place> out;
        for (int i = 0; i < static_cast<int>(s.records().size()); ++i) {
            if (s.records()[static_cast<std::size_t>(i)].className != holder)
                continue;
            for (const auto& item : s.items(i)) {
                if (item.record < 0 || s.records()[static_cast<std::size_t>(item.record)].className != list)
                    continue;
                // A list's items are each a name (a string) and an object, after the
                // count (a long); the parameter's own texts before it are strings too.
                const auto items = s.items(item.record);
                Place place{item.record, {}, 0};
                for (std::size_t k = 0; k < items.size(); ++k) {
                    const std::size_t n = items[k].tag == 'L' ? items[k].value : 0;
                    bool pairs = n > 0 && k + 2 * n < items.size();
                    for (std::size_t j = 0; pairs && j < n; ++j)
                        pairs = items[k + 1 + 2 * j].tag == 'S' && items[k + 2 + 2 * j].tag != 'S';
                    if (pairs) {
                        place.count = items[k];
                        place.lastItem = items[k + 1 + 2 * (n - 1)].start;
                    }
                }
                if (place.count.tag == 'L')
                    out.push_back(place);
            }
        }
        return out;
    }

    std::string sealed;
};

} // namespace

// Before: a CLC mode's dependency list with its count lowered by one loaded without a
// word, the mode depending on one channel fewer; a channel's mode slots likewise.
TEST_F(LoweredCountTest, AListCountLoweredWithItsRecordKeptIsRefusedByFileOpenNamingTheRecord)
{
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    struct Case
    {
        const char* what;
        const char* holder;
        const char* list;
    } cases[] = {
        {"a CLC mode's dependency list", "CLC", "GenList"},
        {"a channel's mode slots", "ControllerCtrlChan", "MutexGenList"},
    };
    const std::string onScreen = image();
    System* before = &system();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Place> places = listsIn(s, c.holder, c.list);
        ASSERT_FALSE(places.empty()) << "the saved file holds " << c.what;
        const Place& place = places.front();
        const std::string damaged =
            ArchiveSurgery::resealed(s.withValue(place.count.start, place.count.value - 1));
        const std::filesystem::path file = station->dir() / "lowered.cvc";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

        const std::size_t boxesBefore = modals.messages().size();
        openRefusedFile(file);

        const std::vector<std::string> boxes = modals.messages();
        ASSERT_EQ(boxes.size(), boxesBefore + 1) << "one box: the refusal";
        const std::string told = boxes.back();
        EXPECT_NE(told.find("File format error"), std::string::npos) << told;
        EXPECT_NE(told.find(file.string()), std::string::npos) << told;
        // The place is the list's record, at its first item left unread.
        const std::string at = "in the record of " + std::string(c.list) + ", at byte " + std::to_string(place.lastItem);
        EXPECT_NE(told.find(at), std::string::npos) << told << "\nexpected: " << at;
        EXPECT_EQ(&system(), before);
        EXPECT_EQ(image(), onScreen) << "the configuration on screen stays as it was";
    }
    // The file as saved opens.
    openFromFileMenu("every-kind.cvc");
    letGo();
    EXPECT_NE(&system(), before);
}

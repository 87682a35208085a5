// The window layout of a configuration file: each window record is taken only at its
// own place and of its own kind, and the number of windows is the program's. Before, two
// window records exchanged (Edit Input Signals and Edit Meters) opened with no box and
// left the window table with two Meters editors and none for Edit > Input Signals, for
// good (File > Save kept it); a record written twice with the count raised shifted every
// later window by one place; a toolbar entry of -1 was dropped without a word.

#include "platform/winkit/VClass.h"
#include "shell/CorvantaViews.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"

#include <string>

namespace {

class WindowLayoutRecords : public ProgramTest
{
protected:
    static int recordOf(const ArchiveSurgery& s, const std::string& className)
    {
        for (int i = 0; i < static_cast<int>(s.records().size()); ++i)
            if (s.records()[static_cast<std::size_t>(i)].className == className)
                return i;
        return -1;
    }
    // The item of the view root's record that holds its first window record.
    static std::size_t firstWindowItem(const ArchiveSurgery& s, const std::vector<ArchiveSurgery::Item>& items)
    {
        const int first = recordOf(s, "FileOpenViewManager");
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].record == first)
                return k;
        return items.size();
    }
    // Every place holds its own window, once.
    void expectEveryWindowAtItsPlace() const
    {
        ASSERT_EQ(views()->getNumViewManagers(), ShellSlots::Count);
        for (int i = 0; i < ShellSlots::Count; ++i) {
            const ViewManager* held = views()->viewModelAt(i);
            ASSERT_NE(held, nullptr) << i;
            const auto* reserved = cvCast<ReservedViewManager>(held);
            const VClass* own = VClass::find(ShellSlots::slot(i).className);
            EXPECT_TRUE((reserved && reserved->getSlot() == i) || (own && held->iam()->isA(own)))
                << "place " << i << " holds " << held->iam()->name();
        }
    }
    std::string toldOf(const RecordingOperator& op) const
    {
        std::string all;
        for (const auto& m : op.messages)
            all += m.text.toUtf8() + "\n";
        return all;
    }
};

} // namespace

TEST_F(WindowLayoutRecords, AWindowRecordAtAnotherPlaceIsToldAndEveryWindowStandsAtItsOwn)
{
    const std::string original = fileBytes();
    ArchiveSurgery surgery(original);
    ASSERT_TRUE(surgery.ok());
    const int signalEdit = recordOf(surgery, "SignalEdit");
    const int meterEdit = recordOf(surgery, "MeterEdit");
    const int root = recordOf(surgery, "CorvantaViews");
    ASSERT_GE(signalEdit, 0);
    ASSERT_GE(meterEdit, 0);
    ASSERT_GE(root, 0);
    const std::vector<ArchiveSurgery::Item> items = surgery.items(root);
    const std::size_t first = firstWindowItem(surgery, items);
    ASSERT_GT(first, 0u);
    ASSERT_LT(first + ShellSlots::Count, items.size());
    const ArchiveSurgery::Item count = items[first - 1];
    ASSERT_EQ(count.tag, 'L');
    ASSERT_EQ(count.value, static_cast<std::uint32_t>(ShellSlots::Count));
    // The count stands before the duplicated record: its place is the same in the copy.
    const std::string twice = ArchiveSurgery(surgery.duplicated(signalEdit)).withValue(count.start, ShellSlots::Count + 1);

    const struct
    {
        const char* what;
        std::string bytes;
        const char* told;
    } cases[] = {
        {"two window records exchanged", surgery.swapped(signalEdit, meterEdit),
         "Window layout: the place of Edit Input Signals (window 5) holds the record of Edit Meters"},
        {"a window record written twice, the count raised", twice,
         "Window layout: the file holds 29 window records where the program has 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MStatus status;
        {
            RecordingOperator op;
            ASSERT_EQ(open(writeFile("layout.cvc", c.bytes), status), 1) << status.displayText().toUtf8();
            const std::string told = toldOf(op);
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        }
        expectEveryWindowAtItsPlace();
        // File > Save keeps the program's layout: the saved file opens without a word.
        RecordingOperator quiet;
        ASSERT_EQ(open(writeFile("saved.cvc", fileBytes()), status), 1) << status.displayText().toUtf8();
        EXPECT_TRUE(quiet.messages.empty()) << toldOf(quiet);
        expectEveryWindowAtItsPlace();
    }
}

TEST_F(WindowLayoutRecords, AToolbarEntryThatNamesNoWindowIsTold)
{
    const std::string original = fileBytes();
    ArchiveSurgery surgery(original);
    ASSERT_TRUE(surgery.ok());
    const int root = recordOf(surgery, "CorvantaViews");
    ASSERT_GE(root, 0);
    const std::vector<ArchiveSurgery::Item> items = surgery.items(root);
    const std::size_t first = firstWindowItem(surgery, items);
    ASSERT_LT(first + ShellSlots::Count + 1, items.size());
    const ArchiveSurgery::Item selected = items[first + ShellSlots::Count];
    ASSERT_EQ(selected.tag, 'L');
    ASSERT_GT(selected.value, 0u) << "a new configuration has toolbar buttons";
    const ArchiveSurgery::Item entry = items[first + ShellSlots::Count + 1];
    ASSERT_EQ(entry.tag, 'L');
    for (const std::int32_t bad : {-1, 40}) {
        SCOPED_TRACE(bad);
        RecordingOperator op;
        MStatus status;
        ASSERT_EQ(open(writeFile("toolbar.cvc", surgery.withValue(entry.start, static_cast<std::uint32_t>(bad))), status),
                  1)
            << status.displayText().toUtf8();
        const std::string told = toldOf(op);
        EXPECT_NE(told.find("Toolbar: the file's toolbar entry " + std::to_string(bad) + " names no window"),
                  std::string::npos)
            << told;
        for (const int index : views()->getToolbarSelection())
            EXPECT_TRUE(index >= 0 && index < ShellSlots::Count) << index;
        expectEveryWindowAtItsPlace();
    }
}

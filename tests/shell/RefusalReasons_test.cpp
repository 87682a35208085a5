// Every box that File > Open shows says why: a record of a version the program does not
// read names its class, a file refused as damaged says so, and a channel reset after the
// load names what was wrong with it. Before, a list that must be read whole with a
// version of its own refused the file but first showed a box reading "Error 1"; and a
// channel of an unread version was reset "(Error 1)".

#include "shell/FileOpenViewManager.h"
#include "tests/shell/HostileFixture.h"
#include "tests/support/WindowCheck.h"

#include <regex>

namespace {

struct DamagedVersion
{
    const char* what;
    // The record damaged and the item of its version, in the saved file.
    std::function<std::pair<int, ArchiveSurgery::Item>(const Places&)> version;
    std::uint32_t written;             // the version the program writes
    bool loads;                        // the file still loads (the record is reset)
    std::vector<std::vector<std::string>> boxes; // what each box shown says, in order
};

class RefusalReasons : public HostileReferences
{
};

} // namespace

TEST_F(RefusalReasons, EveryBoxOfFileOpenNamesWhyARecordOfAnotherVersionWasRefused)
{
    populateAll();
    const std::string original = savedFile();
    const Places p(original);
    ASSERT_TRUE(p.s.ok());
    const std::vector<DamagedVersion> cases = {
        {"the control channel valid list",
         [](const Places& at) {
             // Its version comes right before the objects it follows.
             const int list = at.listNamed(u"Control Channel Valid List");
             const auto& items = at.s.items(list);
             const ArchiveSurgery::Item watched = at.childItem(list, "VOrdCollect");
             ArchiveSurgery::Item version;
             for (std::size_t i = 1; i < items.size(); ++i)
                 if (items[i].start == watched.start)
                     version = items[i - 1];
             return std::make_pair(list, version);
         },
         1u,
         false,
         {{"File format error", "Invalid version of object ValidGenList."}}},
        {"the first control channel",
         [](const Places& at) {
             const int channel = at.nth("ControllerCtrlChan", 0);
             return std::make_pair(channel, at.s.items(channel).front());
         },
         4u,
         false,
         {{"File format error", "Invalid version of object ControllerCtrlChan."}}},
        {"the 375 drive of the second channel",
         [](const Places& at) {
             const int drive = at.nth("Driver375", 0);
             return std::make_pair(drive, at.s.items(drive).front());
         },
         2u,
         true,
         {{"parts of it could not be read and were reset:\nInvalid version of object Driver375.",
           "Control Channel 2: its settings were refused (Invalid version of object Driver375.); its drive type was set "
           "to None."}}},
    };
    const std::regex bareNumber("Error [0-9]+");
    auto* fileOpen = cvCast<FileOpenViewManager>(views()->viewModelAt(ShellSlots::FileOpen));
    ASSERT_NE(fileOpen, nullptr);
    for (const DamagedVersion& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [record, version] = c.version(p);
        ASSERT_EQ(version.tag, 'L') << p.className(record);
        ASSERT_EQ(version.value, c.written) << "not the version of " << p.className(record);
        const std::filesystem::path damaged =
            writeFile("damaged.cvc", ArchiveSurgery::resealed(p.s.withValue(version.start, 99)));

        // The operator picks the file in File > Open and answers every box.
        RecordingOperator op;
        windowcheck::ScriptedModals modals;
        modals.chooseFile(ModalRequest::Kind::OpenFile, Text::fromUtf8(damaged.string()));
        modals.answerMessage(MessageBoxResult::Ok);
        if (!c.loads) {
            // Refused: the dialog comes back for another file; the operator cancels it.
            modals.cancelFile(ModalRequest::Kind::OpenFile);
        }
        EXPECT_EQ(fileOpen->openConfiguration(), c.loads ? 1 : 0);
        QCoreApplication::processEvents();

        std::vector<std::string> shown;
        for (const OperatorMessage& m : op.messages)
            shown.push_back(m.text.toUtf8());
        for (const std::string& text : modals.messages())
            shown.push_back(text);
        ASSERT_EQ(shown.size(), c.boxes.size()) << ::testing::PrintToString(shown);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (const std::string& reason : c.boxes[i])
                EXPECT_NE(shown[i].find(reason), std::string::npos) << shown[i];
            EXPECT_FALSE(std::regex_search(shown[i], bareNumber)) << "a number with no reason: " << shown[i];
        }
        if (c.loads) {
            MStatus status;
            ASSERT_EQ(open(writeFile("original.cvc", original), status), 1) << status.displayText().toUtf8();
        }
    }
}

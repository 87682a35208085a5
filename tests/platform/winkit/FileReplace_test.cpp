// The safe write of a configuration file as the file system sees it: another user's
// file stays theirs, a hard-linked file stays one file and is whole under every name
// whenever a save in place is cut short, and the leftovers of a killed save are removed
// by the next save into that folder (never a save that is running).
#include "platform/winkit/FileReplace.h"
#include "platform/winkit/InPlaceSave.h"
#include "platform/winkit/LocalFileName.h"
#include "platform/winkit/VArchiveWriteFailure.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileReplaceTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    static struct stat info(const std::string& file)
    {
        struct stat st{};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        return st;
    }
    QTemporaryDir dir;
};

} // namespace

// A file of another user (group-writable, as a shared station folder holds them) keeps
// its owner, group and mode; a file with a second hard link stays the one file both
// names show. On a full disk such a file keeps its old text.
TEST_F(FileReplaceTest, AFileKeepsItsOwnerModeAndHardLinks)
{
    const std::string other = path("other.cvc");
    write(other, "old text of another user");
    ASSERT_EQ(::chown(other.c_str(), 4321, 4321), 0) << "the tests run as the superuser";
    ASSERT_EQ(::chmod(other.c_str(), 0664), 0);
    EXPECT_EQ(FileReplace::write(VPathString(LocalFileName::text(other)), "new"), u"");
    EXPECT_EQ(read(other), "new");
    EXPECT_EQ(info(other).st_uid, 4321u);
    EXPECT_EQ(info(other).st_gid, 4321u);
    EXPECT_EQ(info(other).st_mode & 07777, 0664u);

    const std::string linked = path("linked.cvc");
    const std::string second = path("second-name.cvc");
    write(linked, "old text, two names");
    ASSERT_EQ(::link(linked.c_str(), second.c_str()), 0);
    const ino_t inode = info(linked).st_ino;
    EXPECT_EQ(FileReplace::write(VPathString(LocalFileName::text(linked)), "new text"), u"");
    EXPECT_EQ(read(second), "new text");
    EXPECT_EQ(read(linked), "new text");
    EXPECT_EQ(info(linked).st_ino, inode);
    EXPECT_EQ(info(linked).st_nlink, 2u);
    {
        VArchiveWriteFailure full(3);
        EXPECT_NE(FileReplace::write(VPathString(LocalFileName::text(linked)), "a longer text that does not fit"), u"");
    }
    EXPECT_EQ(read(second), "new text") << "the old text is put back";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no new file is left";
}

// Saved by a user who may write another user's file but not give a file away: the
// file is written over in place, and stays the other user's.
TEST_F(FileReplaceTest, AUserWhoCannotGiveAFileAwayWritesItInPlace)
{
    ASSERT_EQ(::chmod(dir.path().toStdString().c_str(), 0777), 0);
    const std::string shared = path("shared.cvc");
    write(shared, "the owner's text");
    ASSERT_EQ(::chown(shared.c_str(), 4321, 4400), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another member of the group, without the superuser's rights.
        const gid_t groups[] = {4400};
        const bool dropped = ::setgroups(1, groups) == 0 && ::setgid(4401) == 0 && ::setuid(4322) == 0;
        ::_exit(dropped && FileReplace::write(VPathString(LocalFileName::text(shared)), "the member's text").empty() ? 0 : 1);
    }
    int result = -1;
    ASSERT_EQ(::waitpid(child, &result, 0), child);
    EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0);
    EXPECT_EQ(read(shared), "the member's text");
    EXPECT_EQ(info(shared).st_uid, 4321u);
    EXPECT_EQ(info(shared).st_gid, 4400u);
    EXPECT_EQ(info(shared).st_mode & 07777, 0664u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The new file of a save killed before its rename is removed by the next save into the
// folder: only this user's, only one no save holds, only one older than a minute.
TEST_F(FileReplaceTest, TheLeftoversOfAKilledSaveAreRemovedByTheNextSave)
{
    struct Case
    {
        const char* name;
        bool old;
        bool locked;
        bool ours;
        bool removed;
    } cases[] = {
        {".cvsave-Ab3dE9", true, false, true, true},
        {".cvsave-fresh1", false, false, true, false},
        {".cvsave-Held12", true, true, true, false},
        {".cvsave-Other1", true, false, false, false},
        {".cvsave-toolong", true, false, true, false},
        {"cvsave-Ab3dE9", true, false, true, false},
    };
    std::vector<int> held;
    for (const Case& c : cases) {
        const std::string file = path(c.name);
        write(file, std::string(142000, 'x'));
        if (!c.ours) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
        }
        if (c.old) {
            const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        if (c.locked) {
            held.push_back(::open(file.c_str(), O_RDONLY));
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        }
    }
    EXPECT_EQ(FileReplace::write(VPathString(LocalFileName::text(path("station.cvc"))), "saved"), u"");
    for (const Case& c : cases)
        EXPECT_EQ(::access(path(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    for (int fd : held)
        ::close(fd);
}

// A hard-linked configuration saved in place, the save cut short (as a kill or a power
// loss would) at each step: until the next open of its folder the file may be torn,
// and from then on it is whole under every name, the new text once the copy beside it
// was complete, the old one before; nothing of the save is left in the folder.
TEST_F(FileReplaceTest, ASaveInPlaceCutShortLeavesTheFileWholeUnderEveryName)
{
    auto archive = [](const std::string& words) {
        VArchiver out;
        out.openBufferForWrite(true);
        out.putObject(nullptr);
        for (const char c : words)
            out.putLong(c);
        out.close();
        return out.buffer();
    };
    const std::string oldText = archive("the old configuration, longer than the new one, so that a tail stays");
    const std::string newText = archive("the new configuration");
    const struct
    {
        InPlaceSave::Step step;
        bool saved;
    } cases[] = {
        {InPlaceSave::Step::CopyHalfWritten, false},
        {InPlaceSave::Step::CopyWritten, true},
        {InPlaceSave::Step::FileWritten, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        QTemporaryDir station;
        const std::string folder = station.path().toStdString();
        const std::string first = folder + "/station.cvc";
        const std::string second = folder + "/second-name.cvc";
        ASSERT_TRUE(QDir(station.path()).mkdir("elsewhere"));
        const std::string third = folder + "/elsewhere/third-name.cvc";
        write(first, oldText);
        ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
        ASSERT_EQ(::link(first.c_str(), third.c_str()), 0);
        {
            InPlaceSave::Interruption kill(c.step);
            EXPECT_EQ(FileReplace::write(VPathString(LocalFileName::text(first)), newText), u"interrupted");
        }
        if (c.step == InPlaceSave::Step::FileWritten) {
            EXPECT_EQ(read(third), newText + oldText.substr(newText.size())) << "torn until the folder is opened";
            VArchiver torn;
            EXPECT_FALSE(torn.openForRead(VPathString(LocalFileName::text(third))));
        }
        // The next start, a while later, opens the file under its second name.
        for (const QString& left : QDir(station.path()).entryList({".cvinplace-*"}, QDir::Files | QDir::Hidden)) {
            const std::string name = folder + "/" + left.toStdString();
            const timespec times[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
        }
        VArchiver in;
        EXPECT_TRUE(in.openForRead(VPathString(LocalFileName::text(second))));
        for (const std::string& name : {first, second, third}) {
            EXPECT_EQ(read(name), c.saved ? newText : oldText) << name;
            VArchiver again;
            EXPECT_TRUE(again.openForRead(VPathString(LocalFileName::text(name)))) << name;
        }
        EXPECT_EQ(info(first).st_nlink, 3u);
        EXPECT_TRUE(QDir(station.path()).entryList({".cvinplace-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A save in place cut short, and the file then written by another program: a newer
// file of the length the cut-short save left, holding the old bytes and some of the
// save's own, is no file the save left (the copy says exactly what it left: the file
// untouched, or written and not yet cut to its length). The next open of the folder
// keeps the newer file under every name, removes the copy and names the file.
TEST_F(FileReplaceTest, ACutShortSaveIsNotFinishedOverANewerFileHoldingPartsOfIt)
{
    auto archive = [](const std::string& words) {
        VArchiver out;
        out.openBufferForWrite(true);
        for (const char c : words)
            out.putLong(c);
        out.close();
        return out.buffer();
    };
    const std::string oldText = archive("the old configuration, longer than the new one: a tail stays");
    const std::string newText = archive("the NEW configuration, SHORTER");
    // The old bytes with the first `share` of the new text's edits (by place).
    auto mixed = [&](std::size_t length, double share) {
        std::string out = oldText.substr(0, length);
        std::vector<std::size_t> edits;
        for (std::size_t i = 0; i < std::min(length, newText.size()); ++i)
            if (newText[i] != oldText[i])
                edits.push_back(i);
        for (std::size_t k = 0; k < static_cast<std::size_t>(share * static_cast<double>(edits.size())); ++k)
            out[edits[k]] = newText[edits[k]];
        return out;
    };
    for (const InPlaceSave::Step step : {InPlaceSave::Step::CopyWritten, InPlaceSave::Step::FileWritten}) {
        for (const double share : {0.3, 0.7}) {
            SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step) << ", share " << share);
            QTemporaryDir station;
            const std::string folder = station.path().toStdString();
            const std::string first = folder + "/station.cvc";
            const std::string second = folder + "/second-name.cvc";
            write(first, oldText);
            ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
            InPlaceSave::takeUnfinished();
            {
                InPlaceSave::Interruption kill(step);
                EXPECT_EQ(FileReplace::write(VPathString(LocalFileName::text(first)), newText), u"interrupted");
            }
            const std::string left = read(first);
            ASSERT_EQ(left.size(), oldText.size());
            // Another program writes the file in place, a while later.
            const std::string newer = mixed(left.size(), share);
            ASSERT_NE(newer, left);
            ASSERT_NE(newer, oldText);
            {
                std::fstream out(second, std::ios::binary | std::ios::in | std::ios::out);
                out.write(newer.data(), static_cast<std::streamsize>(newer.size()));
            }
            for (const QString& copy : QDir(station.path()).entryList({".cvinplace-*"}, QDir::Files | QDir::Hidden)) {
                const std::string name = folder + "/" + copy.toStdString();
                const timespec times[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
            }
            InPlaceSave::recover(QByteArray::fromStdString(folder));
            EXPECT_EQ(read(first), newer) << "the cut-short save was finished over a newer file";
            EXPECT_EQ(read(second), newer);
            EXPECT_TRUE(QDir(station.path()).entryList({".cvinplace-*"}, QDir::Files | QDir::Hidden).isEmpty());
            const std::vector<std::string> named = InPlaceSave::takeUnfinished();
            ASSERT_EQ(named.size(), 1u);
            EXPECT_EQ(named[0], first);
        }
    }
}

// A save in place whose folder cannot hold the copy written first is refused with the
// reason, and the file keeps its text; a save that runs leaves no copy behind.
TEST_F(FileReplaceTest, ASaveInPlaceIntoAFolderThatCannotHoldItsCopyIsRefused)
{
    const std::string linked = path("linked.cvc");
    write(linked, "the text of two names");
    ASSERT_EQ(::link(linked.c_str(), path("other-name.cvc").c_str()), 0);
    ASSERT_EQ(::chmod(linked.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.path().toStdString().c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user who may write the file but not its folder.
        const bool dropped = ::setgid(4401) == 0 && ::setuid(4322) == 0;
        const std::u16string reason = FileReplace::write(VPathString(LocalFileName::text(linked)), "new");
        ::_exit(dropped && reason.find(u"cannot hold the copy") != std::u16string::npos ? 0 : 1);
    }
    int result = -1;
    ASSERT_EQ(::waitpid(child, &result, 0), child);
    EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0);
    EXPECT_EQ(read(path("other-name.cvc")), "the text of two names");

    EXPECT_EQ(FileReplace::write(VPathString(LocalFileName::text(linked)), "new"), u"");
    EXPECT_EQ(read(path("other-name.cvc")), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A file name that is not UTF-8 keeps every byte through the program's texts, the
// file names the archiver opens.
TEST(LocalFileName, ANameThatIsNotUtf8KeepsEveryByte)
{
    for (const std::string& bytes : {std::string("/tmp/caf\xe9.cvc"), std::string("\xff\xfe/x"), std::string("\xed\xa0\x80"),
                                    std::string("\xc0\xaf"), std::string("plain/\xc3\xa9t\xc3\xa9.cvc"),
                                    std::string("\xf0\x9f\x94\xa7 cut \xe2\x82")}) {
        EXPECT_EQ(LocalFileName::bytes(LocalFileName::text(bytes)), bytes);
    }
    EXPECT_EQ(LocalFileName::text("plain/\xc3\xa9t\xc3\xa9.cvc"), u"plain/\u00e9t\u00e9.cvc");
}

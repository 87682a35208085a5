// A name given to File > Open or File > Save under which no configuration file can be
// read or written is refused with the system's own reason: a folder, a loop of
// symbolic links and a name too long are each told as what they are, never as "No
// such file or directory" nor as a bare error number.

#include "tests/shell/ProgramFixture.h"

#include <cstring>
#include <filesystem>
#include <string>

TEST_F(ProgramTest, AFolderALoopOfLinksAndANameTooLongAreToldWithTheirReason)
{
    std::filesystem::create_directory(dir / "folder.cvc");
    std::filesystem::create_symlink("loop-b.cvc", dir / "loop-a.cvc");
    std::filesystem::create_symlink("loop-a.cvc", dir / "loop-b.cvc");
    const struct
    {
        const char* what;
        std::filesystem::path path;
        int reason;
    } cases[] = {
        {"a folder", dir / "folder.cvc", EISDIR},
        {"a loop of links", dir / "loop-a.cvc", ELOOP},
        {"a name too long", dir / (std::string(300, 'n') + ".cvc"), ENAMETOOLONG},
    };
    RecordingOperator op;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Text path = Text::fromUtf8(c.path.string());
        const std::string reason = std::strerror(c.reason);
        MStatus opened;
        EXPECT_EQ(app->restoreApplication(path, &opened), 0);
        MStatus saved;
        EXPECT_EQ(app->archiveApplication(path, &saved), 0);
        for (const MStatus* status : {&opened, &saved}) {
            const std::string text = status->displayText().toUtf8();
            EXPECT_NE(text.find(reason), std::string::npos) << text;
            EXPECT_EQ(text.find(std::strerror(ENOENT)), std::string::npos) << text;
            EXPECT_EQ(text.rfind("Error ", 0) == 0 && text.size() < 10, false) << text;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.cvc")) << "the folder is as it was";
}

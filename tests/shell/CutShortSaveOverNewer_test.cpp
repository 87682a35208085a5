// A configuration with a second name in another folder (a hard link), saved in place
// and killed between the copy the save writes first and the overwrite; the operator
// then opens it by its other name and saves a newer configuration there. The next open
// or save in the first folder finds the old save's copy: it must not write the older
// configuration back over the newer one under both names. The newer one stays, the
// copy goes, and the operator is told.

#include "platform/winkit/InPlaceSave.h"
#include "signals/CalculatedConstant.h"
#include "signals/SystemCalculatedConstant.h"
#include "tests/shell/ProgramFixture.h"

#include <QDir>

#include <unistd.h>

namespace {

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CutShortSaveOverNewer : public ProgramTest
{
protected:
    CalculatedConstant& gain() const
    {
        auto* holder = cvCast<SystemCalculatedConstant>(system()->constantHardwareList->getItemAt(0));
        return *cvCast<CalculatedConstant>(holder->getHeldObject());
    }
    void setGain(float value)
    {
        MStatus status;
        ASSERT_EQ(gain().valueNumber.setValue(value, &status), 1) << status.displayText().toUtf8();
    }
    int save(const std::filesystem::path& file, MStatus& status)
    {
        return app->archiveApplication(Text::fromUtf8(file.string()), &status);
    }
    static QStringList copiesIn(const std::filesystem::path& folder)
    {
        return QDir(QString::fromStdString(folder.string()))
            .entryList({QString::fromLatin1(InPlaceSave::kCopyPrefix) + "*"}, QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(CutShortSaveOverNewer, TheNextOpenOrSaveInTheFirstFolderKeepsTheNewerConfiguration)
{
    enum class Next { Open, SaveAnother };
    for (const Next next : {Next::Open, Next::SaveAnother}) {
        SCOPED_TRACE(next == Next::Open ? "the next open in the first folder" : "the next save into the first folder");
        const std::filesystem::path first = dir / (next == Next::Open ? "first-a" : "first-b");
        const std::filesystem::path second = dir / (next == Next::Open ? "second-a" : "second-b");
        std::filesystem::create_directories(first);
        std::filesystem::create_directories(second);
        const std::filesystem::path file = first / "stand.cvc";
        const std::filesystem::path otherName = second / "stand-link.cvc";
        MStatus status;

        ASSERT_NO_FATAL_FAILURE(setGain(2.5f));
        ASSERT_EQ(save(file, status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(::link(file.c_str(), otherName.c_str()), 0);

        // A save in place (the file has two names) killed after its copy was on the disk.
        ASSERT_NO_FATAL_FAILURE(setGain(7.0f));
        {
            RecordingOperator quiet;
            InPlaceSave::Interruption kill(InPlaceSave::Step::CopyWritten);
            EXPECT_EQ(save(file, status), 0);
        }
        ASSERT_EQ(copiesIn(first).size(), 1) << "the killed save's copy";

        // The operator opens the file by its other name and saves a newer configuration.
        ASSERT_EQ(open(otherName, status), 1) << status.displayText().toUtf8();
        EXPECT_FLOAT_EQ(gain().valueNumber.getValue(), 2.5f);
        ASSERT_NO_FATAL_FAILURE(setGain(9.0f));
        ASSERT_EQ(save(otherName, status), 1) << status.displayText().toUtf8();
        const std::string newer = bytesOf(otherName);
        ASSERT_EQ(bytesOf(file), newer);

        // The next open or save in the first folder.
        RecordingOperator op;
        if (next == Next::Open) {
            ASSERT_EQ(open(file, status), 1) << status.displayText().toUtf8();
            EXPECT_FLOAT_EQ(gain().valueNumber.getValue(), 9.0f) << "the newer configuration opens";
        } else {
            ASSERT_EQ(save(first / "another.cvc", status), 1) << status.displayText().toUtf8();
        }
        EXPECT_EQ(bytesOf(file), newer) << "the older configuration was written back";
        EXPECT_EQ(bytesOf(otherName), newer) << "the older configuration was written back";
        EXPECT_TRUE(copiesIn(first).isEmpty());
        ASSERT_EQ(op.messages.size(), 1u) << "the operator is told";
        const std::string told = op.messages[0].text.toUtf8();
        EXPECT_NE(told.find("The older save was not finished"), std::string::npos) << told;
        EXPECT_NE(told.find(file.string()), std::string::npos) << told;
    }
}

// The same copy with nothing written since: the next open in its folder finishes the
// save, as a kill between the copy and the overwrite leaves it to, without a box.
TEST_F(CutShortSaveOverNewer, ACopyWhoseFileWasNotWrittenSinceIsFinished)
{
    const std::filesystem::path first = dir / "first";
    const std::filesystem::path second = dir / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const std::filesystem::path file = first / "stand.cvc";
    const std::filesystem::path otherName = second / "stand-link.cvc";
    MStatus status;
    ASSERT_NO_FATAL_FAILURE(setGain(2.5f));
    ASSERT_EQ(save(file, status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(::link(file.c_str(), otherName.c_str()), 0);
    const struct
    {
        InPlaceSave::Step step;
        float gain;
    } cases[] = {{InPlaceSave::Step::CopyWritten, 7.0f}, {InPlaceSave::Step::FileWritten, 8.0f}};
    for (const auto& [step, value] : cases) {
        SCOPED_TRACE(static_cast<int>(step));
        ASSERT_NO_FATAL_FAILURE(setGain(value));
        {
            RecordingOperator quiet;
            InPlaceSave::Interruption kill(step);
            EXPECT_EQ(save(file, status), 0);
        }
        RecordingOperator op;
        ASSERT_EQ(open(file, status), 1) << status.displayText().toUtf8();
        EXPECT_FLOAT_EQ(gain().valueNumber.getValue(), value) << "the cut-short save was finished";
        EXPECT_EQ(bytesOf(otherName), bytesOf(file));
        EXPECT_TRUE(copiesIn(first).isEmpty());
        EXPECT_TRUE(op.messages.empty());
    }
}

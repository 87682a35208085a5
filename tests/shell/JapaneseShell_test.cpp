/*
 * Checks how the shell behaves under Japanese: which font it starts with, what a font choice
 * writes to the profile, what the archived records keep, and how a report with a Japanese file
 * name is printed. The fixture switches the process-wide language mode before the shell is built,
 * and the tests then reach the window managers through their slots. Dialogs are answered by steps
 * queued beforehand, whose callbacks check what the dialog was opened with. Record tests write the
 * system ahead of the object under test and read both back in that order.
 */
#include "ShellFixture.h"

#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/OrderedView.h"
#include "shell/CVConfigPreview.h"
#include "shell/FontSelectViewManager.h"
#include "shell/ShellFonts.h"
#include "shell/ShellSlots.h"

#include <fstream>
#include <sstream>

using shelltest::ScriptedModals;
using shelltest::ShellTest;

namespace {

// "MS Gothic" in full-width letters, as the Japanese Windows font names itself.
const Text kGothic(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");

// The status is tested apart from the text, so a failed read gives "<unread>" and cannot pass for
// a key that holds an empty value.
Text profileValue(const char16_t* key)
{
    char16_t buffer[KRM_TEXT_LENGTH] = {};
    int16_t status = 0;
    ProfReadStringW(u"Corvanta_Fonts_Section", key, buffer, KRM_TEXT_LENGTH, &status);
    return status == 0 ? Text(buffer) : Text(u"<unread>");
}

template <class T> T* manager(CorvantaViews* views, int index) { return cvCast<T>(views->viewModelAt(index)); }

// The preview's record read back into a preview of its own.
std::unique_ptr<VObject> copyOf(System* system, CVConfigPreview* preview, std::unique_ptr<VObject>& systemCopy)
{
    // The archive is sequential: the system goes in first and must come out first. The caller
    // receives both copies, the system through systemCopy, so that it can outlive this function
    // together with the preview. If the buffer cannot be opened the result is null and systemCopy
    // is left as it was.
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system);
    out.putObject(preview, 1);
    VArchiver in;
    if (!in.openBufferForRead(out.buffer()))
        return nullptr;
    systemCopy.reset(in.getObject());
    return std::unique_ptr<VObject>(in.getObject());
}

class JapaneseShell : public ShellTest
{
protected:
    const char* profileLanguage() const override { return "Japan"; }
    void SetUp() override
    {
        // The mode is a static shared by every test in the process, so the old value is kept for
        // TearDown. It has to change before the base SetUp runs, or the base would do its work
        // under the previous language.
        savedLanguageMode = KRMObject::languageMode;
        KRMObject::languageMode = KRMObject::LanguageJapanese;
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base is taken down while the mode is still Japanese, and only
        // then is the old mode put back for later tests.
        ShellTest::TearDown();
        KRMObject::languageMode = savedLanguageMode;
    }
    int savedLanguageMode = 0;
};

} // namespace

TEST(ShellFonts, TheGothicFaceIsTheTextOfItsShiftJisBytes)
{
    EXPECT_EQ(ShellFonts::japaneseGothicFace(), kGothic);
    EXPECT_EQ(CorvantaViews::fontDefaults(Text(u"Japan"), 1200).faceName, kGothic);
    // A file that kept the face as its thirteen bytes names the same face; any
    // other face is kept as it is.
    static const unsigned char bytes[] = {0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53,
                                          0x83, 0x56, 0x83, 0x62, 0x83, 0x4E};
    // The array has no terminating zero, so its length is passed explicitly through sizeof.
    const Text byteForm =
        Text::fromLatin1(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    EXPECT_EQ(ShellFonts::faceFromRecord(byteForm), kGothic);
    EXPECT_EQ(ShellFonts::faceFromRecord(Text(u"Arial")), Text(u"Arial"));
    EXPECT_EQ(ShellFonts::faceFromRecord(kGothic), kGothic);
}

TEST_F(JapaneseShell, TheViewFontIsTheGothicFaceAtNinePointsInTheJapaneseCharacterSet)
{
    const VFont* font = views()->viewFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->faceName(), kGothic);
    EXPECT_EQ(font->pointSize(), 9);
    EXPECT_EQ(font->charSet(), 128);
    // The windows ask for that face by its name.
    EXPECT_EQ(views()->getMainWindow()->font().family().toStdU16String(), kGothic.str());
    EXPECT_EQ(*views()->viewModelAt(ShellSlots::Fault)->getViewFont(), *font);
}

TEST_F(JapaneseShell, FontSelectionStartsFromTheJapaneseFontAndRecordsItsCharacterSet)
{
    auto* fonts = manager<FontSelectViewManager>(views(), ShellSlots::FontSelect);
    ASSERT_NE(fonts, nullptr);
    ScriptedModals modals;
    // Queued before selectFont runs, because the dialog is answered from this step. The two sizes
    // differ on purpose: the request must open with 9 points, and the answer of 11 must be what
    // the view font and the profile hold afterwards.
    auto& step = modals.chooseFont(VFont(kGothic, 11, {0, 0, 0, 0}, 128));
    step.during = [](ModalRequest& r) {
        // A failed ASSERT returns from the lambda only. It protects the reads of r.font below,
        // while the test itself goes on.
        ASSERT_NE(r.font, nullptr);
        EXPECT_EQ(r.font->faceName(), kGothic);
        EXPECT_EQ(r.font->pointSize(), 9);
        EXPECT_EQ(r.font->charSet(), 128);
    };
    EXPECT_EQ(fonts->selectFont(), 1);
    EXPECT_EQ(views()->viewFont()->pointSize(), 11);
    EXPECT_EQ(views()->viewFont()->charSet(), 128);
    EXPECT_EQ(profileValue(u"FaceName"), kGothic);
    EXPECT_EQ(profileValue(u"PointSize"), Text(u"11"));
    // One value joins size and face with a dot, so 11 points gives "11." followed by the face
    // name.
    EXPECT_EQ(profileValue(u"NameSize"), Text(u"11.") + kGothic);
    EXPECT_EQ(profileValue(u"CharSet"), Text(u"128"));
}

TEST_F(JapaneseShell, ThePreviewKeepsTheGothicFaceAndTheJapaneseCharacterSetInItsRecord)
{
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->displayFont(), nullptr);
    // Made with the window system's default character set; the face and size are
    // the Japanese defaults.
    EXPECT_EQ(preview->displayFont()->faceName(), kGothic);
    EXPECT_EQ(preview->displayFont()->pointSize(), 10);
    // The font in memory has character set 1, yet the copy read from the record below must have
    // 128. The two differ by design, so neither check can stand in for the other.
    EXPECT_EQ(preview->displayFont()->charSet(), 1);

    // The record carries the Japanese character set: read back, the font has it.
    std::unique_ptr<VObject> systemCopy;
    // Declared after systemCopy, so the preview's copy is destroyed before the system's copy when
    // the test ends.
    std::unique_ptr<VObject> read = copyOf(system(), preview, systemCopy);
    auto* copy = cvCast<CVConfigPreview>(read.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->displayFont(), nullptr);
    EXPECT_EQ(copy->displayFont()->faceName(), kGothic);
    EXPECT_EQ(copy->displayFont()->charSet(), 128);

    // The preview's own font choice starts from its font with the default set and
    // keeps the Japanese set in the record.
    ASSERT_EQ(preview->showWindow(), 1);
    {
        ScriptedModals modals;
        auto& step = modals.chooseFont(VFont(kGothic, 14, {0, 0, 0, 0}, 1));
        step.during = [](ModalRequest& r) {
            ASSERT_NE(r.font, nullptr);
            EXPECT_EQ(r.font->faceName(), kGothic);
            EXPECT_EQ(r.font->charSet(), 1);
        };
        preview->selectFont();
    }
    EXPECT_EQ(preview->displayFont()->pointSize(), 14);
    read = copyOf(system(), preview, systemCopy);
    // The assignment above destroyed the object that copy pointed to, so the pointer has to be
    // taken again.
    copy = cvCast<CVConfigPreview>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->displayFont()->pointSize(), 14);
    EXPECT_EQ(copy->displayFont()->charSet(), 128);

    // The application's font does not reach the preview.
    const VFont before = *preview->displayFont();
    VFont other(Text(u"Serif"), 12);
    views()->setViewFont(&other);
    // The earlier font was saved by value, so this also notices a change made in place, which
    // comparing pointers would miss.
    EXPECT_EQ(*preview->displayFont(), before);
}

TEST_F(JapaneseShell, TheReportOfAJapaneseNamedFileIsTheSameOnScreenAndInTheFile)
{
    const Text config = file("\xE8\xA9\xA6\xE9\xA8\x93.cvc"); // 試験.cvc
    app->setFileName(config);
    auto* preview = manager<CVConfigPreview>(views(), ShellSlots::ConfigPreview);
    ASSERT_EQ(preview->showWindow(), 1);

    KRMPort port;
    preview->printReport(port);
    std::vector<Text> screen;
    for (const auto& l : port.lines())
        screen.push_back(ReportWriter::indented(l));
    ASSERT_GE(screen.size(), 3u);
    EXPECT_EQ(screen[2], ReportWriter::labelLine(27, Text(u"Configuration File Name"), config));

    // Print To File proposes the configuration's own name.
    ScriptedModals modals;
    auto& step = modals.chooseFile(ModalRequest::Kind::SaveFile, file("\xE8\xA9\xA6\xE9\xA8\x93.TXT"));
    // The proposal is the bare name with .cvc replaced by .TXT, without a directory.
    step.during = [](ModalRequest& r) { EXPECT_EQ(r.path, Text(u"\u8A66\u9A13.TXT")); };
    preview->printToTextFile();
    std::ifstream in(dir / std::filesystem::u8path("\xE8\xA9\xA6\xE9\xA8\x93.TXT"), std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::string got = text.str();
    // Carriage returns are dropped so that the comparison does not depend on the file's line
    // ending.
    got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
    std::istringstream gotLines(got);
    std::string line;
    std::vector<std::string> fileLines;
    while (std::getline(gotLines, line))
        fileLines.push_back(line);
    // Fatal, because the loop below indexes fileLines with positions taken from screen.
    ASSERT_EQ(fileLines.size(), screen.size());
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (i == 4)
            continue; // the printout date may have moved on
        EXPECT_EQ(fileLines[i], screen[i].toUtf8()) << i;
    }
}

TEST_F(JapaneseShell, RecordsThatKeptTheFaceAsBytesComeBackWithTheGothicFace)
{
    static const unsigned char bytes[] = {0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53,
                                          0x83, 0x56, 0x83, 0x62, 0x83, 0x4E};
    const Text byteForm =
        Text::fromLatin1(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    // A view root's record whose face is the byte form.
    VFont bytesFont(byteForm, 9, {0, 0, 0, 0}, 128);
    views()->setViewFont(&bytesFont);
    // Confirms that setting the font leaves the byte form alone; otherwise the record would
    // already hold the converted face and the final check would prove nothing about reading.
    ASSERT_EQ(views()->viewFont()->faceName(), byteForm);
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system(), 1);
    out.putObject(views(), 1);
    ApplicationViewManager::setAppClass(nullptr);
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    std::unique_ptr<VObject> s(in.getObject());
    std::unique_ptr<VObject> v(in.getObject());
    ApplicationViewManager::setAppClass(app.get());
    auto* read = cvCast<CorvantaViews>(v.get());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->viewFont(), nullptr);
    EXPECT_EQ(read->viewFont()->faceName(), kGothic);
    EXPECT_EQ(read->viewFont()->charSet(), 128);
    // Destroys the view root that was read back while its system, s, still exists; read must not
    // be used after this.
    v.reset();
}

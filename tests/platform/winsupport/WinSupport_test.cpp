/*
 * Checks the way from command line words to a login. GetArguments turns the words into a
 * null-terminated UTF-16 vector, and LoginChkParameters takes the user name from that vector or
 * from the account running the process. The command line set here and the text behind loginRefusal
 * outlive a single call, so the order of calls matters and the fixture resets the command line
 * after each test.
 */
#include "platform/controller/Utf16.h"
#include "platform/winsupport/ArgumentSource.h"
#include "platform/winsupport/krmw.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {
std::string utf8(const char16_t* text)
{
    return utf16::toUtf8(utf16::view(text));
}
} // namespace

class WinSupportTest : public ::testing::Test
{
protected:
    // Without this, words set by one test would still be the command line of the next; nullopt
    // brings back the process's own.
    void TearDown() override { winsupport::setCommandLine(std::nullopt); }
};

TEST_F(WinSupportTest, ArgumentsComeFromTheCommandLineAtMostNineteenWords)
{
    std::vector<std::string> words{"/opt/corvanta/corvanta"};
    for (int i = 1; i <= 25; ++i)
        words.push_back("w" + std::to_string(i));
    // Replaces w1 with a non-ASCII name, so the conversion from UTF-8 is checked as well.
    words[1] = "Prüfung.cvc";
    winsupport::setCommandLine(words);
    int16_t count = 0;
    char16_t** vector = GetArguments(&count);
    // 26 words go in and 19 come out: the program at index 0 and words 1 to 18 after it.
    ASSERT_EQ(count, 19);
    EXPECT_EQ(utf8(vector[0]), "/opt/corvanta/corvanta");
    EXPECT_EQ(utf8(vector[1]), "Prüfung.cvc");
    EXPECT_EQ(utf8(vector[18]), "w18");
    EXPECT_EQ(vector[19], nullptr);
    FreeArguments(count, vector);
    FreeArguments(count, vector); // a second release does nothing

    winsupport::setCommandLine(std::nullopt);
    vector = GetArguments(&count);
    EXPECT_GE(count, 1) << "the process's own command line";
    FreeArguments(count, vector);
}

TEST_F(WinSupportTest, LoginTakesTheAccountOrTheUserWordAndNeverAPassword)
{
    // The effective user id decides which account name is expected when no user word applies.
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    std::u16string user = u"operator1", secret = u"secret", file = u"test.cvc", program = u"corvanta";
    char16_t* words[] = {program.data(), user.data(), secret.data(), file.data(), nullptr};

    const struct
    {
        int16_t count;
        // Each case uses the first count words of the same array. With 2, "operator1" stands alone
        // without a password and is not taken as the user, so the account name is expected; from 3
        // on it is.
        std::string expected;
    } cases[] = {{1, pw->pw_name}, {2, pw->pw_name}, {3, "operator1"}, {4, "operator1"}};
    for (const auto& c : cases) {
        LoginInfo info;
        // Filled beforehand, so an empty password afterwards shows that the call cleared it.
        std::fill(std::begin(info.password), std::end(info.password), u'x');
        EXPECT_EQ(LoginChkParameters(c.count, words, u"KRM Corvanta", u"2026", 998, &info), 1) << c.count;
        EXPECT_EQ(utf8(info.userName), c.expected) << c.count;
        EXPECT_EQ(utf8(info.password), "") << "no password is kept";
    }

    // 60 characters against a limit of 39.
    std::u16string tooLong(60, u'a');
    char16_t* longWords[] = {program.data(), tooLong.data(), secret.data(), nullptr};
    LoginInfo info;
    EXPECT_EQ(LoginChkParameters(3, longWords, u"", u"", 998, &info), 0) << "a name that does not fit is refused";
    // ... and says why, for the operator who started the program.
    const std::string why = utf16::toUtf8(winsupport::loginRefusal());
    EXPECT_NE(why.find("longer than 39 characters"), std::string::npos) << why;
    EXPECT_EQ(LoginChkParameters(3, words, u"", u"", 998, &info), 1);
    // Success clears the earlier reason, so the text speaks for the latest call.
    EXPECT_TRUE(winsupport::loginRefusal().empty());
    EXPECT_EQ(LoginChkParameters(1, words, u"", u"", 998, nullptr), 0);
    // Only has to return when there is no window.
    CenterWindow(nullptr);
}

// Words that cannot be read as [user password] [configuration file] are refused
// with the reason, never taken as a user name: two file names, an option, too many.
TEST_F(WinSupportTest, WordsThatAreNotALoginAndAFileAreRefusedWithTheReason)
{
    // Two words after the program are read as user and password, so a .cvc name in either place is
    // refused; one word alone may be the file. Four words with the program are the most accepted,
    // and the case with five is refused.
    const struct
    {
        std::vector<std::string> words;
        const char* reason; // nullptr: accepted
    } cases[] = {
        {{"corvanta", "A.cvc", "B.cvc"}, "\"A.cvc\" stands where the user name goes"},
        {{"corvanta", "operator1", "station.cvc"}, "\"station.cvc\" stands where the password goes"},
        {{"corvanta", "--help", "A.cvc"}, "takes no options (\"--help\")"},
        {{"corvanta", "-platform", "offscreen"}, "takes no options (\"-platform\")"},
        {{"corvanta", "--help"}, "takes no options"},
        {{"corvanta", "u", "p", "f.cvc", "g.cvc"}, "more words than"},
        {{"corvanta", "operator1", "secret", "station.cvc"}, nullptr},
        {{"corvanta", "station.cvc"}, nullptr},
        {{"corvanta"}, nullptr},
    };
    for (const auto& c : cases) {
        winsupport::setCommandLine(c.words);
        int16_t count = 0;
        char16_t** vector = GetArguments(&count);
        LoginInfo info;
        const int16_t result = LoginChkParameters(count, vector, u"", u"", 998, &info);
        const std::string why = utf16::toUtf8(winsupport::loginRefusal());
        SCOPED_TRACE(c.words.back());
        if (c.reason) {
            EXPECT_EQ(result, 0);
            // Only part of the message is compared, so the wording around it can change, but the
            // usage line must be there too.
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            EXPECT_NE(why.find("corvanta [user password] [configuration file]"), std::string::npos) << why;
            // Holds even where a usable name was given, as with "operator1" before "station.cvc".
            EXPECT_EQ(utf8(info.userName), "") << "no user is handed over";
        } else {
            EXPECT_EQ(result, 1) << why;
        }
        FreeArguments(count, vector);
    }
}

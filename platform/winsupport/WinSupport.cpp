// The window support library's functions.
#include "platform/controller/Utf16.h"
#include "platform/winsupport/ArgumentSource.h"
#include "platform/winsupport/krmw.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kMaxWords = 19; // the program and at most 18 words

// One argument vector as handed out: each pointer leads into the storage of the string in words at
// the same index, so the strings must neither move nor change while the caller holds it.
struct Vector
{
    std::vector<std::u16string> words;
    std::vector<char16_t*> pointers;
};

// What the functions here share. The mutex guards every other field; vectors is keyed by the very
// pointer GetArguments returned, which is how FreeArguments finds the storage again.
struct State
{
    std::mutex mutex;
    std::optional<std::vector<std::string>> commandLine;
    std::map<char16_t**, Vector> vectors;
    std::u16string loginRefusal;
};
State& state()
{
    static State s;
    return s;
}

// Asks the system for the effective user's name first and turns to the environment only when that
// gives none; empty when both fail, which the login check refuses.
std::string accountName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    for (const char* name : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}
} // namespace

namespace winsupport {

void setCommandLine(std::optional<std::vector<std::string>> words)
{
    std::lock_guard lock(state().mutex);
    state().commandLine = std::move(words);
}

std::u16string loginRefusal()
{
    std::lock_guard lock(state().mutex);
    return state().loginRefusal;
}

std::vector<std::string> commandLine()
{
    {
        // The inner block ends the lock before the file is read.
        std::lock_guard lock(state().mutex);
        if (state().commandLine)
            return *state().commandLine;
    }
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    std::size_t start = 0;
    // A zero byte ends each word, so "a\0b\0" gives two words and no empty third; an empty
    // argument between two others is kept as an empty word.
    while (start < text.size()) {
        const auto end = text.find('\0', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return words;
}

} // namespace winsupport

char16_t** GetArguments(int16_t* count)
{
    std::vector<std::string> words = winsupport::commandLine();
    // Callers can count on element 0, even when the command line could not be read.
    if (words.empty())
        words.push_back("corvanta");
    if (words.size() > kMaxWords)
        words.resize(kMaxWords);
    Vector vector;
    for (const auto& word : words)
        vector.words.push_back(utf16::fromFileName(word)); // a file name keeps every byte
    // The pointers are taken only once all words are in: a growing vector moves its strings, and a
    // short string carries its characters inside itself.
    for (auto& word : vector.words)
        vector.pointers.push_back(word.data());
    // The closing null is not part of the count.
    vector.pointers.push_back(nullptr);
    char16_t** result = vector.pointers.data();
    if (count)
        *count = static_cast<int16_t>(vector.words.size());
    std::lock_guard lock(state().mutex);
    // The string objects stay at their addresses too, so the pointers taken above remain good and
    // result still equals the start of the stored array.
    state().vectors[result] = std::move(vector); // moving keeps the storage
    return result;
}

void FreeArguments(int16_t, char16_t** vector)
{
    std::lock_guard lock(state().mutex);
    // A pointer that is not in the map, null included, erases nothing.
    state().vectors.erase(vector);
}

namespace {
constexpr char16_t kUsage[] = u"The command line is: corvanta [user password] [configuration file].";

// Whether a word stands for a configuration file rather than a user name or a password.
bool looksLikeFile(const std::u16string& word)
{
    // The ending alone is enough, whether or not the file exists; any other word counts only when
    // it names something existing that is not a directory.
    const std::string name = utf16::toUtf8(word);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".cvc") == 0)
        return true;
    struct stat st{};
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Why the words of the command line cannot be read as [user password] [file]: empty
// when they can.
std::u16string commandLineProblem(int16_t count, char16_t** vector)
{
    // The program itself is counted, so 4 is the fullest form: program, user, password, file.
    if (count > 4)
        return u"The command line has more words than a user name, a password and a configuration file. " +
               std::u16string(kUsage);
    for (int16_t i = 1; i < count && vector; ++i) {
        const std::u16string word = vector[i] ? vector[i] : u"";
        if (!word.empty() && word[0] == u'-')
            return u"Corvanta takes no options (\"" + word + u"\"). " + kUsage;
    }
    // With a count of 2 the single word is the file itself, so there is nothing to check; with 4,
    // the last word is likewise left out.
    if ((count == 3 || count == 4) && vector) {
        for (int16_t i = 1; i <= 2; ++i) {
            const std::u16string word = vector[i] ? vector[i] : u"";
            if (looksLikeFile(word))
                return u"\"" + word + u"\" stands where the " + (i == 1 ? u"user name" : u"password") +
                       u" goes, but names a configuration file. " + kUsage;
        }
    }
    return {};
}
} // namespace

int16_t LoginChkParameters(int16_t count, char16_t** vector, const char16_t*, const char16_t*, int16_t,
                           LoginInfo* info)
{
    if (!info)
        return 0;
    *info = LoginInfo{};
    auto refuse = [](std::u16string why) {
        std::lock_guard lock(state().mutex);
        state().loginRefusal = std::move(why);
        return int16_t{0};
    };
    // Words that cannot be read as the login and a file are not guessed at.
    if (std::u16string problem = commandLineProblem(count, vector); !problem.empty())
        return refuse(std::move(problem));
    std::u16string user;
    if ((count == 3 || count == 4) && vector && vector[1] && vector[1][0])
        user = vector[1];
    else
        user = utf16::fromUtf8(accountName());
    const std::size_t limit = std::size(info->userName) - 1;
    if (user.empty())
        return refuse(u"No user name: the account has no name and none was given.");
    if (user.size() > limit)
        return refuse(u"The user name \"" + user.substr(0, 20) + u"...\" is longer than " +
                      utf16::fromUtf8(std::to_string(limit)) + u" characters.");
    // Called for its side effect only: the empty text clears the reason left by an earlier
    // refusal.
    refuse(u"");
    utf16::copyOut(user, info->userName, static_cast<int>(std::size(info->userName)));
    return 1;
}

void CenterWindow(void*)
{
}

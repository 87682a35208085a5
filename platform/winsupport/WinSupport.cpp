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
#include <unistd.h>

namespace {
constexpr std::size_t kMaxWords = 19; // the program and at most 18 words

struct Vector
{
    std::vector<std::u16string> words;
    std::vector<char16_t*> pointers;
};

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
        std::lock_guard lock(state().mutex);
        if (state().commandLine)
            return *state().commandLine;
    }
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    std::size_t start = 0;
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
    if (words.empty())
        words.push_back("corvanta");
    if (words.size() > kMaxWords)
        words.resize(kMaxWords);
    Vector vector;
    for (const auto& word : words)
        vector.words.push_back(utf16::fromUtf8(word));
    for (auto& word : vector.words)
        vector.pointers.push_back(word.data());
    vector.pointers.push_back(nullptr);
    char16_t** result = vector.pointers.data();
    if (count)
        *count = static_cast<int16_t>(vector.words.size());
    std::lock_guard lock(state().mutex);
    state().vectors[result] = std::move(vector); // moving keeps the storage
    return result;
}

void FreeArguments(int16_t, char16_t** vector)
{
    std::lock_guard lock(state().mutex);
    state().vectors.erase(vector);
}

int16_t LoginChkParameters(int16_t count, char16_t** vector, const char16_t*, const char16_t*, int16_t,
                           LoginInfo* info)
{
    if (!info)
        return 0;
    *info = LoginInfo{};
    std::u16string user;
    if ((count == 3 || count == 4) && vector && vector[1] && vector[1][0])
        user = vector[1];
    else
        user = utf16::fromUtf8(accountName());
    auto refuse = [](std::u16string why) {
        std::lock_guard lock(state().mutex);
        state().loginRefusal = std::move(why);
        return int16_t{0};
    };
    const std::size_t limit = std::size(info->userName) - 1;
    if (user.empty())
        return refuse(u"No user name: the account has no name and none was given.");
    if (user.size() > limit)
        return refuse(u"The user name \"" + user.substr(0, 20) + u"...\" is longer than " +
                      utf16::fromUtf8(std::to_string(limit)) + u" characters.");
    refuse(u"");
    utf16::copyOut(user, info->userName, static_cast<int>(std::size(info->userName)));
    return 1;
}

void CenterWindow(void*)
{
}

// The profile, the message log, language and date texts, the user's configuration
// name and float comparison (Prof, Ml, Intl, Sa, Flt): answered by the library itself.
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <ctime>

using LocalCall = ControllerAccess::LocalCall;
using krm_call::text;

void ProfReadStringW(const char16_t* section, const char16_t* key, char16_t* buffer, int16_t length,
                     int16_t* status)
{
    // The call object is built first with the arguments and status; failed() then decides whether
    // the profile is touched, and finish() reports the outcome. The other functions here follow
    // the same pattern.
    LocalCall call("ProfReadStringW", {text(section), text(key), length}, status);
    utf16::copyOut(u"", buffer, length); // a failed read leaves the empty text
    if (call.failed())
        return;
    if (!buffer || length < 1 || !section || !key) {
        call.finish(KRM_BAD_ARGUMENT);
        return;
    }
    std::u16string value;
    // The value is read into a string of free length first, so that a text too long for the buffer
    // can be told apart from a failed read.
    const int16_t code = ControllerAccess::instance().profile().read(text(section), text(key), value);
    const bool whole = utf16::copyOut(value, buffer, length);
    // KRM_VALUE_TOO_LONG replaces only a successful read; when the read itself fails, its own code
    // is kept.
    call.finish(code == KRM_OK && !whole ? int16_t(KRM_VALUE_TOO_LONG) : code);
}

void ProfWriteStringW(const char16_t* section, const char16_t* key, const char16_t* value, int16_t* status)
{
    LocalCall call("ProfWriteStringW", {text(section), text(key), text(value)}, status);
    if (call.failed())
        return;
    call.finish(ControllerAccess::instance().profile().write(text(section), text(key), text(value)));
}

// The path and both statuses come from one check(), so they describe the same moment. When the
// call has failed, the path is emptied but readStatus and writeStatus keep what the caller had in
// them; either pointer may be null.
void ProfGetFileW(char16_t* path, int16_t length, int16_t* readStatus, int16_t* writeStatus, int16_t* status)
{
    LocalCall call("ProfGetFileW", {length}, status);
    utf16::copyOut(u"", path, length);
    if (call.failed())
        return;
    ProfileStore& profile = ControllerAccess::instance().profile();
    const ProfileStore::FileCheck check = profile.check();
    utf16::copyOut(utf16::fromUtf8(check.path.string()), path, length);
    if (readStatus)
        *readStatus = check.readStatus;
    if (writeStatus)
        *writeStatus = check.writeStatus;
}

void ProfGetProblemW(char16_t* buffer, int16_t length, int16_t* status)
{
    LocalCall call("ProfGetProblemW", {length}, status);
    utf16::copyOut(u"", buffer, length);
    if (call.failed())
        return;
    utf16::copyOut(utf16::fromUtf8(ControllerAccess::instance().profile().check().problem), buffer, length);
}

// A null section or key gives the empty text without setting an error code here.
void ProfGetPlaceW(const char16_t* section, const char16_t* key, char16_t* buffer, int16_t length, int16_t* status)
{
    LocalCall call("ProfGetPlaceW", {text(section), text(key), length}, status);
    utf16::copyOut(u"", buffer, length);
    if (call.failed() || !section || !key)
        return;
    const std::string place =
        ControllerAccess::instance().profile().place(utf16::toUtf8(text(section)), utf16::toUtf8(text(key)));
    utf16::copyOut(utf16::fromUtf8(place), buffer, length);
}

void MlWriteMessageW(const char16_t* source, int16_t level, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatting comes before the call object because the finished message is one of the arguments
    // it is given. The argument list is ended straight after its single use.
    const std::u16string message = utf16::vformat(format, args);
    va_end(args);
    LocalCall call("MlWriteMessageW", {text(source), level, message}, nullptr);
    if (!call.failed())
        ControllerAccess::instance().log().write(utf16::view(source), level, message);
}

void MlScreen(int16_t on, int16_t* status)
{
    LocalCall call("MlScreen", {on}, status);
    if (!call.failed())
        call.finish(ControllerAccess::instance().log().setScreen(on != 0));
}

void MlFileW(const char16_t* name, int16_t mode, int16_t* status)
{
    LocalCall call("MlFileW", {text(name), mode}, status);
    if (!call.failed())
        call.finish(ControllerAccess::instance().log().setFile(utf16::view(name), mode));
}

// There is no status, so the buffer gets a language on every path. The conditions run in order: a
// failed call skips the profile read, and an unreadable or empty entry also ends in English.
void IntlCVLanguageStrW(char16_t* buffer, int16_t length)
{
    LocalCall call("IntlCVLanguageStrW", {length}, nullptr);
    std::u16string language;
    if (call.failed() ||
        ControllerAccess::instance().profile().read(u"KrmWin_Section", u"Language", language) != KRM_OK ||
        language.empty())
        language = u"English";
    utf16::copyOut(language, buffer, length);
}

void IntlConvDateTimeW(int32_t time, char16_t* buffer, int16_t length)
{
    LocalCall call("IntlConvDateTimeW", {time, length}, nullptr);
    const std::time_t t = time;
    std::tm local{};
    // Starts empty so that a time localtime_r cannot convert yields an empty text. Otherwise the
    // result is in the local time zone: 0 gives "01/01/1970 00:00:00" where that zone is UTC.
    char text[64] = "";
    if (localtime_r(&t, &local))
        std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    utf16::copyOut(utf16::fromUtf8(text), buffer, length);
}

void SaGetUserConfigName(const char16_t* user, char16_t* path, int16_t* status)
{
    LocalCall call("SaGetUserConfigName", {text(user)}, status);
    utf16::copyOut(u"", path, KRM_PATH_LENGTH);
    if (call.failed())
        return;
    if (!path) {
        call.finish(KRM_BAD_ARGUMENT);
        return;
    }
    // One default configuration per user in the configuration folder; the name is
    // made safe for a file name so that no user name can point elsewhere.
    std::string name;
    // Works on UTF-8 bytes, so "lab/a b" becomes "lab_a_b", and a character of several bytes can
    // become several underscores. The cast matters because isalnum is undefined for negative char
    // values.
    for (char c : utf16::toUtf8(utf16::view(user)))
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    // An empty name, or one of dots alone such as "..", would pass the filter above unchanged, so
    // it is replaced here and leads to users/default.cvc.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "default";
    const std::filesystem::path file = ControllerAccess::instance().profile().configDir() / "users" / (name + ".cvc");
    call.finish(utf16::copyOut(utf16::fromUtf8(file.string()), path, KRM_PATH_LENGTH) ? KRM_OK : KRM_BAD_ARGUMENT);
}

// Returns 1 for equal and 0 for different, not an ordering as strcmp does. The exact test comes
// first so that two equal infinities match; after it, an infinity or NaN gives 0.
int16_t FltCmp(float a, float b)
{
    // Equal within a relative tolerance of a few float steps, or absolutely near zero.
    if (a == b)
        return 1;
    if (!std::isfinite(a) || !std::isfinite(b))
        return 0;
    // The floor of 1 keeps the tolerance from vanishing near zero: 0 and 0.000005 are equal, as
    // the limit is 0.00001. For 1000000 and 1000005 the limit is about 10, so they are equal too.
    const float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1.0e-5f * scale ? 1 : 0;
}

// The unit-set library's functions, over the profile of the controller access library.
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"
#include "platform/unitset/krmx.h"

#include <string>

namespace {
constexpr const char16_t* kSection = u"Unit_Set_Section";
constexpr const char16_t* kShippedGlobalSet = u"SI";

// Why the last call refused the set the profile names; empty when it did not.
std::u16string& problem()
{
    static std::u16string text;
    return text;
}

// The set the profile names under `key`; empty when it names none. A name too long for
// the caller's buffer is refused with its place, not cut or dropped for another set.
std::u16string readKey(const char16_t* key)
{
    char16_t value[KRMX_UNIT_SET_LENGTH] = {};
    int16_t status = 0;
    ProfReadStringW(kSection, key, value, KRMX_UNIT_SET_LENGTH, &status);
    if (status == KRM_VALUE_TOO_LONG) {
        char16_t place[512] = {};
        int16_t ignored = 0;
        ProfGetPlaceW(kSection, key, place, 512, &ignored);
        const std::string most = std::to_string(KRMX_UNIT_SET_LENGTH - 1);
        problem() = std::u16string(place) + u": the unit set's name is longer than " +
                    std::u16string(most.begin(), most.end()) + u" characters";
    }
    return status == 0 ? std::u16string(value) : std::u16string();
}
} // namespace

int16_t UserGetUnitSetProblem(char16_t* buffer, int16_t length)
{
    return utf16::copyOut(problem(), buffer, length) ? 1 : 0;
}

int16_t UserGetActiveUnitSet(const char16_t* user, char16_t* buffer, int16_t length)
{
    utf16::copyOut(u"", buffer, length);
    problem().clear();
    if (!user || !*user)
        return 0;
    const std::u16string set = readKey(user);
    if (set.empty())
        return 0;
    return utf16::copyOut(set, buffer, length) ? 1 : 0;
}

int16_t UserGetGlobalUnitSet(char16_t* buffer, int16_t length)
{
    utf16::copyOut(u"", buffer, length);
    problem().clear();
    std::u16string set = readKey(u"Global_Unit_Set");
    if (!problem().empty())
        return 0;
    if (set.empty())
        set = kShippedGlobalSet;
    utf16::copyOut(set, buffer, length);
    return 1;
}

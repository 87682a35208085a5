// The unit-set library's functions, over the profile of the controller access library.
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"
#include "platform/unitset/krmx.h"

namespace {
constexpr const char16_t* kSection = u"Unit_Set_Section";
constexpr const char16_t* kShippedGlobalSet = u"SI";

std::u16string readKey(const char16_t* key)
{
    char16_t value[KRMX_UNIT_SET_LENGTH] = {};
    int16_t status = 0;
    ProfReadStringW(kSection, key, value, KRMX_UNIT_SET_LENGTH, &status);
    return status == 0 ? std::u16string(value) : std::u16string();
}
} // namespace

int16_t UserGetActiveUnitSet(const char16_t* user, char16_t* buffer, int16_t length)
{
    utf16::copyOut(u"", buffer, length);
    if (!user || !*user)
        return 0;
    const std::u16string set = readKey(user);
    if (set.empty())
        return 0;
    return utf16::copyOut(set, buffer, length) ? 1 : 0;
}

int16_t UserGetGlobalUnitSet(char16_t* buffer, int16_t length)
{
    std::u16string set = readKey(u"Global_Unit_Set");
    if (set.empty())
        set = kShippedGlobalSet;
    utf16::copyOut(set, buffer, length);
    return 1;
}

#pragma once
// The language name that chooses the default fonts of the windows, and
// the Japanese Gothic face they take when it is "Japan".

#include "platform/controller/krm.h"
#include "platform/parameters/Text.h"

#include <string_view>

namespace ShellFonts {

// The configured language, as the controller access library names it.
inline Text languageName()
{
    char16_t buffer[KRM_TEXT_LENGTH] = {};
    IntlCVLanguageStrW(buffer, KRM_TEXT_LENGTH);
    buffer[KRM_TEXT_LENGTH - 1] = u'\0';
    return Text(buffer);
}

// A point size a window record may hold: none (0, the default) up to four inches. A
// damaged file's size beyond that would have the windows lay out text for ever.
inline bool isRecordSize(long pointSize) { return pointSize >= 0 && pointSize <= 288; }

inline bool isJapanese(const Text& language) { return language == Text(u"Japan"); }

// The Windows Japanese Gothic face, "MS Gothic" in full-width letters: the text of
// the Shift-JIS bytes 82 6C 82 72 20 83 53 83 56 83 62 83 4E.
inline Text japaneseGothicFace() { return Text(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"); }

// A face name as a configuration file holds it. Files whose Japanese face was kept
// as its thirteen Shift-JIS bytes, one character each, name the Gothic face by its
// text, so the font is found.
inline Text faceFromRecord(const Text& face)
{
    static constexpr std::u16string_view bytes = u"\u0082\u006C\u0082\u0072\u0020\u0083\u0053\u0083\u0056"
                                                 u"\u0083\u0062\u0083\u004E";
    return face.str() == bytes ? japaneseGothicFace() : face;
}

} // namespace ShellFonts

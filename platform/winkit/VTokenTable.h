#pragma once
// VTokenTable: the keywords and symbols of a small language, each with the class
// number a token stream gives it. Words match whole and exactly (case counts);
// symbols match at any place, the longest first.
//
// Classes a stream gives by itself: 0 the end of the text, 1 a whole number,
// 2 a number with a decimal point or exponent, 3 a word that is not in the table,
// 4 any other character that begins no entry of the table. A table's own classes
// should be other numbers.

#include "platform/winkit/VObject.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VTokenTable : public VObject
{
    CV_CLASS(VTokenTable)
public:
    static constexpr int endClass = 0;
    static constexpr int integerClass = 1;
    static constexpr int realClass = 2;
    static constexpr int wordClass = 3;
    static constexpr int otherClass = 4;

    VTokenTable() = default;

    // Enters `text` with class `tokenClass`; a text entered again takes the new class.
    // Empty texts are ignored.
    void add(int tokenClass, std::u16string_view text);
    void clear();
    int count() const { return static_cast<int>(words_.size() + symbols_.size()); }

    // The class of a whole word, or wordClass when the table does not hold it.
    int wordClassOf(std::u16string_view word) const;
    // The longest symbol entry that `text` begins with: its class and length;
    // {otherClass, 0} when none does.
    std::pair<int, std::size_t> matchSymbol(std::u16string_view text) const;

    // Letters, digits and the underscore make words.
    static bool isWordStart(char16_t c);
    static bool isWordChar(char16_t c);

private:
    struct Entry
    {
        std::u16string text;
        int tokenClass;
    };
    std::vector<Entry> words_;
    std::vector<Entry> symbols_;
};

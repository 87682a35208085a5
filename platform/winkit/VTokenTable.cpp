/*
 * Files each entry as a word or as a symbol by its characters, because words are looked up whole
 * and symbols as the beginning of a text.
 */
#include "platform/winkit/VTokenTable.h"

#include <QChar>

CV_REGISTER(VTokenTable, VObject)

bool VTokenTable::isWordStart(char16_t c)
{
    return c == u'_' || QChar(c).isLetter();
}

bool VTokenTable::isWordChar(char16_t c)
{
    return c == u'_' || QChar(c).isLetterOrNumber();
}

void VTokenTable::add(int tokenClass, std::u16string_view text)
{
    if (text.empty())
        return;
    bool word = isWordStart(text[0]);
    // One character outside the word set makes the whole text a symbol.
    for (char16_t c : text)
        word = word && isWordChar(c);
    auto& entries = word ? words_ : symbols_;
    for (Entry& e : entries)
        if (e.text == text) {
            e.tokenClass = tokenClass;
            return;
        }
    entries.push_back({std::u16string(text), tokenClass});
}

void VTokenTable::clear()
{
    words_.clear();
    symbols_.clear();
}

int VTokenTable::wordClassOf(std::u16string_view word) const
{
    for (const Entry& e : words_)
        if (e.text == word)
            return e.tokenClass;
    return wordClass;
}

std::pair<int, std::size_t> VTokenTable::matchSymbol(std::u16string_view text) const
{
    std::pair<int, std::size_t> best{otherClass, 0};
    // The strict comparison makes the order of entry irrelevant: for "<=5", with "<" and "<="
    // entered, the best length ends at 2 either way.
    for (const Entry& e : symbols_)
        if (e.text.size() > best.second && text.substr(0, e.text.size()) == e.text)
            best = {e.tokenClass, e.text.size()};
    return best;
}

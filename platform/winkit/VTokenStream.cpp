/*
 * Cuts the input into tokens on demand. Each call of next() skips blanks, tries a number, then a
 * word, then a symbol of the table, and otherwise takes one character, so short of the end it
 * moves on by at least one. next(), read() and seek() share one position, kept between 0 and the
 * input's size. The table is only borrowed and may be absent; words and symbols then get the
 * stream's own classes.
 */
#include "platform/winkit/VTokenStream.h"

#include "platform/winkit/VTokenTable.h"

#include <QChar>

#include <algorithm>

CV_REGISTER(VTokenStream, VObject)

bool VTokenStream::isBlank(char16_t c)
{
    return QChar(c).isSpace();
}

void VTokenStream::setInput(std::u16string_view text)
{
    input_.assign(text);
    position_ = 0;
}

void VTokenStream::seek(int position)
{
    if (position < 0)
        position = 0;
    // A target past the end stops at the end: seek(99) in a text of 5 gives 5.
    position_ = static_cast<std::size_t>(position) > input_.size() ? input_.size() : static_cast<std::size_t>(position);
}

std::u16string VTokenStream::read(int count)
{
    if (count <= 0 || position_ >= input_.size())
        return {};
    // The test above keeps the position below the size, so the subtraction cannot wrap. At 3 in
    // "abcde", a count of 10 gives min(10, 2), the text "de".
    std::size_t n = std::min(static_cast<std::size_t>(count), input_.size() - position_);
    std::u16string out = input_.substr(position_, n);
    position_ += n;
    return out;
}

std::size_t VTokenStream::numberLength(std::size_t at, bool& real) const
{
    const std::size_t size = input_.size();
    std::size_t i = at;
    real = false;
    std::size_t digits = 0;
    while (i < size && isDigit(input_[i])) {
        ++i;
        ++digits;
    }
    if (i < size && input_[i] == u'.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < size && isDigit(input_[j])) {
            ++j;
            ++fraction;
        }
        // A lone "." has no digit on either side and is left to the symbols; "5." counts as a real
        // number of length 2.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
            real = true;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it: "2e" is the number 2 and the word e.
    if (i < size && (input_[i] == u'e' || input_[i] == u'E')) {
        std::size_t j = i + 1;
        if (j < size && (input_[j] == u'+' || input_[j] == u'-'))
            ++j;
        if (j < size && isDigit(input_[j])) {
            while (j < size && isDigit(input_[j]))
                ++j;
            i = j;
            real = true;
        }
    }
    return i - at;
}

int VTokenStream::next(std::u16string* text)
{
    const std::size_t size = input_.size();
    while (position_ < size && isBlank(input_[position_]))
        ++position_;
    if (position_ >= size) {
        if (text)
            text->clear();
        return VTokenTable::endClass;
    }
    const std::size_t start = position_;
    int tokenClass;
    std::size_t length;
    bool real = false;
    char16_t c = input_[start];
    if ((length = numberLength(start, real)) > 0) {
        tokenClass = real ? VTokenTable::realClass : VTokenTable::integerClass;
    } else if (VTokenTable::isWordStart(c)) {
        length = 1;
        while (start + length < size && VTokenTable::isWordChar(input_[start + length]))
            ++length;
        std::u16string_view word(input_.data() + start, length);
        tokenClass = table_ ? table_->wordClassOf(word) : VTokenTable::wordClass;
    } else {
        auto match = table_ ? table_->matchSymbol(std::u16string_view(input_).substr(start))
                            : std::pair<int, std::size_t>{VTokenTable::otherClass, 0};
        tokenClass = match.first;
        // A length of 0 would leave the position where it is and a reading loop would never end.
        length = match.second > 0 ? match.second : 1;
    }
    position_ = start + length;
    if (text)
        text->assign(input_, start, length);
    return tokenClass;
}

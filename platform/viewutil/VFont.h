#pragma once
// VFont: a font as the configuration keeps it: face name, point size, four
// further attributes (weight, italic, underline, strike-out, in that order) and
// a character set, realised as a QFont for the windows.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

#include <QFont>

#include <array>
#include <cstdint>

class VFont : public VObject
{
    CV_CLASS(VFont)
public:
    // Indices of the four further attributes.
    enum Attribute { Weight = 0, Italic = 1, Underline = 2, StrikeOut = 3 };

    // The application's default font.
    VFont();
    VFont(const Text& faceName, int pointSize, std::array<int, 4> attributes = {0, 0, 0, 0},
          std::uint8_t charSet = 0);
    static VFont fromQFont(const QFont& font);

    const Text& faceName() const { return face_; }
    void setFaceName(const Text& face) { face_ = face; }
    int pointSize() const { return pointSize_; }
    void setPointSize(int size) { pointSize_ = size; }
    int attribute(int i) const { return i >= 0 && i < 4 ? attributes_[static_cast<size_t>(i)] : 0; }
    const std::array<int, 4>& attributes() const { return attributes_; }
    void setAttributes(const std::array<int, 4>& a) { attributes_ = a; }
    std::uint8_t charSet() const { return charSet_; }
    void setCharSet(std::uint8_t cs) { charSet_ = cs; }

    QFont toQFont() const;

    int isEqual(const VObject* other) const override;
    friend bool operator==(const VFont& a, const VFont& b)
    {
        return a.face_ == b.face_ && a.pointSize_ == b.pointSize_ && a.attributes_ == b.attributes_ &&
               a.charSet_ == b.charSet_;
    }

private:
    Text face_;
    int pointSize_ = 0;
    std::array<int, 4> attributes_{0, 0, 0, 0};
    std::uint8_t charSet_ = 0;
};

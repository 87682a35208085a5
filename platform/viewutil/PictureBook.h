#pragma once
// PictureBook: the program's toolbar pictures, drawn from simple vector
// descriptions (resources/bitmaps/pictures.inc). A bitmap name such as
// "CV_METER2_BMP" names the picture "METER" in its look 2: 1 normal, 2 pressed
// (sunken, shifted), 3 disabled (grey). An unknown name gives a neutral frame.

#include "platform/parameters/Text.h"

#include <QPixmap>
#include <QString>

#include <vector>

namespace PictureBook {

inline constexpr int kSize = 24;

// The stem and the look of a bitmap name: "CV_METER2_BMP" -> "METER", 2; a name
// of another form gives its whole text and look 1.
void parseName(const Text& name, QString& stem, int& look);

bool hasPicture(const QString& stem);
std::vector<QString> stems();

QPixmap pixmap(const Text& bitmapName, int size = kSize);
QPixmap pixmap(const QString& stem, int look, int size);

} // namespace PictureBook

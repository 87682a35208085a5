/*
 * Turns a bitmap name into a pixmap by running a small drawing language through QPainter. The name
 * is split into a stem and a look; the stem picks a command string from a static table, which is
 * drawn on a grid scaled to the asked size. The look then alters the result: 2 is drawn pressed, 3
 * and above are greyed pixel by pixel. Results are kept in QPixmapCache, so drawing happens only
 * when the cache has no entry.
 */
#include "platform/viewutil/PictureBook.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace {

struct Picture
{
    const char* stem;
    const char* commands;
};

const Picture kPictures[] = {
#include "resources/bitmaps/pictures.inc"
};

const Picture* find(const QString& stem)
{
    for (const Picture& p : kPictures)
        if (stem == QLatin1String(p.stem))
            return &p;
    return nullptr;
}

// Draws one picture's commands on a 24 x 24 grid.
void draw(QPainter& painter, const char* commands)
{
    const QStringList tokens = QString::fromLatin1(commands).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype i = 0;
    // Past the last token this gives 0 without advancing, so a command string that ends early
    // never reads out of range.
    auto number = [&]() -> double { return i < tokens.size() ? tokens[i++].toDouble() : 0.0; };
    auto points = [&]() {
        QPolygonF poly;
        // Coordinates must come in pairs: ";" is looked for only where an x would start, so in the
        // place of a y it would be read as a number.
        while (i + 1 < tokens.size() && tokens[i] != QLatin1String(";")) {
            const double x = number();
            const double y = number();
            poly << QPointF(x, y);
        }
        if (i < tokens.size() && tokens[i] == QLatin1String(";"))
            ++i;
        return poly;
    };
    while (i < tokens.size()) {
        const QString op = tokens[i++];
        if (op == QLatin1String("f")) {
            const QString c = i < tokens.size() ? tokens[i++] : QString();
            painter.setBrush(c == QLatin1String("none") ? QBrush(Qt::NoBrush) : QBrush(QColor(c)));
        } else if (op == QLatin1String("s")) {
            const QString c = i < tokens.size() ? tokens[i++] : QString();
            // "none" takes no width token, while a colour is followed by one, in grid units.
            if (c == QLatin1String("none")) {
                painter.setPen(Qt::NoPen);
            } else {
                QPen pen(QColor(c), number());
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                painter.setPen(pen);
            }
        } else if (op == QLatin1String("r")) {
            // Separate declarators are evaluated left to right; number() calls written directly as
            // function arguments would have no fixed order.
            const double x = number(), y = number(), w = number(), h = number();
            painter.drawRect(QRectF(x, y, w, h));
        } else if (op == QLatin1String("o")) {
            const double cx = number(), cy = number(), rx = number(), ry = number();
            painter.drawEllipse(QPointF(cx, cy), rx, ry);
        } else if (op == QLatin1String("p")) {
            painter.drawPolyline(points());
        } else if (op == QLatin1String("P")) {
            painter.drawPolygon(points());
        } else if (op == QLatin1String("a")) {
            const double cx = number(), cy = number(), r = number(), start = number(), span = number();
            QPainterPath path;
            // Moves to the start of the arc first, else arcTo would join it to the path's origin
            // with a line. Angles are in degrees, counter-clockwise.
            path.arcMoveTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), start);
            path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), start, span);
            painter.drawPath(path);
        }
    }
}

} // namespace

namespace PictureBook {

void parseName(const Text& name, QString& stem, int& look)
{
    // The last digit before "_BMP" is the look: "CV_A12_BMP" gives stem "A1" and look 2. A name
    // that doesn't match, such as one ending in 5, is itself the stem.
    static const QRegularExpression re(QStringLiteral("^CV_([A-Z0-9]+?)([1-4])_BMP$"));
    const QString n = QString::fromStdU16String(name.str());
    const auto m = re.match(n);
    if (m.hasMatch()) {
        stem = m.captured(1);
        look = m.captured(2).toInt();
    } else {
        stem = n;
        look = 1;
    }
}

bool hasPicture(const QString& stem) { return find(stem) != nullptr; }

std::vector<QString> stems()
{
    std::vector<QString> out;
    for (const Picture& p : kPictures)
        out.push_back(QString::fromLatin1(p.stem));
    return out;
}

QPixmap pixmap(const Text& bitmapName, int size)
{
    QString stem;
    int look = 1;
    parseName(bitmapName, stem, look);
    return pixmap(stem, look, size);
}

QPixmap pixmap(const QString& stem, int look, int size)
{
    const QString key = QStringLiteral("cvpic:%1:%2:%3").arg(stem).arg(look).arg(size);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter's scope ends before the pixels are edited directly below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = size / 24.0;
        painter.scale(scale, scale);
        if (look == 2) {
            // Pressed: sunk into the bar.
            painter.fillRect(QRectF(0, 0, 24, 24), QColor(0, 0, 0, 40));
            // The far edge lands at 0.8 + 0.94 * 24 = 23.36, still inside the grid.
            painter.translate(0.8, 0.8);
            painter.scale(0.94, 0.94);
        }
        if (const Picture* p = find(stem)) {
            draw(painter, p->commands);
        } else {
            // An unknown stem gets a grey outlined square, cached like a picture.
            painter.setPen(QPen(QColor(0x8a, 0x94, 0x9c), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(3, 3, 18, 18));
        }
    }
    if (look >= 3) {
        // Disabled: grey and faded.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                const int a = qAlpha(c) / 2;
                // Colours are premultiplied, so the grey is divided by alpha, with zero alpha kept
                // out of the division. It is then lightened halfway to white and multiplied by the
                // halved alpha: opaque black gives a = 127 and v = 127 * 127 / 255 = 63. v never
                // exceeds a, as the format requires.
                const int unpremultiplied = qAlpha(c) ? std::min(255, qGray(c) * 255 / qAlpha(c)) : 0;
                const int v = (unpremultiplied + 255) / 2 * a / 255;
                line[x] = qRgba(v, v, v, a);
            }
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace PictureBook

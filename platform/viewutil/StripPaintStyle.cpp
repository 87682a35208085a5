#include "platform/viewutil/StripPaintStyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 4;
} // namespace

StripPaintStyle::StripPaintStyle(QStyle* base) : QProxyStyle(base) {}

bool StripPaintStyle::stripsPaintTheSame(const QStyleOptionComplex& option, const QPainter& painter)
{
    // A raster painter that only moves what it paints, at full opacity, blending over:
    // there a picture laid at whole pixels is the same as the painting. A printer, a
    // scaled or half-transparent painting is left to the style as it is.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device)
        return false;
    const qreal ratio = device->devicePixelRatio();
    return option.rect.height() > kStripHeight && option.rect.width() > 0 &&
           painter.deviceTransform().type() <= QTransform::TxTranslate && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver && ratio == std::round(ratio);
}

void StripPaintStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !option || !painter || !stripsPaintTheSame(*option, *painter)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The style paints a line or two beyond the scroll bar's rectangle (the handle's
    // edge): the strips take a margin round it, where nothing painted stays clear.
    const QRect all = option->rect.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const int ratio = static_cast<int>(painter->device()->devicePixelRatio());
    QImage strip(all.width() * ratio, kStripHeight * ratio, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(ratio);
    for (int top = all.top(); top <= all.bottom(); top += kStripHeight) {
        strip.fill(Qt::transparent);
        {
            QPainter p(&strip);
            p.setRenderHints(painter->renderHints());
            p.setFont(painter->font());
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.translate(-all.left(), -top);
            p.setBrushOrigin(painter->brushOrigin());
            QProxyStyle::drawComplexControl(control, option, &p, widget);
        }
        const int height = std::min(kStripHeight, all.bottom() + 1 - top);
        painter->drawImage(QRect(all.left(), top, all.width(), height), strip,
                           QRect(0, 0, all.width() * ratio, height * ratio));
    }
}

QIcon StripPaintStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // The arrows of the back and forward buttons point the way the layout reads; the
    // rest of the icons are the same for every caller.
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    const std::pair<int, int> key(static_cast<int>(icon), static_cast<int>(direction));
    {
        std::lock_guard lock(iconsMutex_);
        if (auto found = icons_.find(key); found != icons_.end())
            return found->second;
    }
    QIcon made = QProxyStyle::standardIcon(icon, option, widget);
    std::lock_guard lock(iconsMutex_);
    return icons_.try_emplace(key, made).first->second;
}

void StripPaintStyle::install()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QStyle* present = QApplication::style();
    if (!present || dynamic_cast<StripPaintStyle*>(present))
        return;
    // A style of the same name, for the application's own goes when it is replaced.
    QStyle* base = QStyleFactory::create(present->name());
    if (!base)
        return;
    QApplication::setStyle(new StripPaintStyle(base));
}

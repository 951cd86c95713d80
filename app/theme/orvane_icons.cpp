/*
 * Turns the code points of an icon font into text, pixmaps and icons. iconFamily() registers the
 * font on first use, font() builds on that name, pixmap() draws one character with it, and icon()
 * pairs two such pixmaps.
 */
#include "theme/orvane_icons.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

namespace {

// Loads the icon font from the resources once and gives its family name.
QString iconFamily()
{
    // Runs once. If the font cannot be loaded, the empty name is kept for the rest of the run and
    // loading is not tried again.
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/assets/icons/orvane_icons.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

QFont OrvaneIcons::font(int pixelSize)
{
    QFont result(iconFamily());
    result.setPixelSize(pixelSize);
    // Keeps Qt from taking a missing symbol from another font.
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

QString OrvaneIcons::text(Glyph glyph)
{
    return QString(QChar(char16_t(glyph)));
}

QPixmap OrvaneIcons::pixmap(Glyph glyph, QColor color, int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // At ratio 2 a size of 24 makes 48 × 48 device pixels, while the painter below still works in
    // 24 logical ones.
    QPixmap result(QSize(size, size) * ratio);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(font(size));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text(glyph));
    return result;
}

QIcon OrvaneIcons::icon(Glyph glyph, QColor color, int size, QColor disabledColor)
{
    QIcon result;
    result.addPixmap(pixmap(glyph, color, size), QIcon::Normal);
    result.addPixmap(pixmap(glyph, disabledColor.isValid() ? disabledColor : color, size),
                     QIcon::Disabled);
    return result;
}

#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

// The launcher's symbols, drawn from the Material Icons font shipped in the application's
// resources. Each symbol is named by its meaning; its value is the font's code point. The font
// in the resources holds only these symbols: tools/icon-font/subset makes it, and is run again
// after a symbol is added here.
class OrvaneIcons
{
public:
    enum class Glyph : char16_t {
        logOut = 0xe9ba,
        refresh = 0xe5d5,
        cloudOff = 0xe2c1,
        systemUpdate = 0xe62a,
        download = 0xf090,
        downloading = 0xf001,
        installDesktop = 0xeb71,
        atSign = 0xe0e6,
        lock = 0xe897,
        eye = 0xe8f4,
        eyeOff = 0xe8f5,
        back = 0xe5e0,
    };

    // The icon font at a pixel size (the symbols fill a square of that size).
    static QFont font(int pixelSize);
    // The symbol as text, for painting with font().
    static QString text(Glyph glyph);

    // The symbol in one colour on a transparent square of size × size logical pixels, drawn for
    // the screen's pixel density.
    static QPixmap pixmap(Glyph glyph, QColor color, int size);
    // An icon with the symbol in `color`, and in `disabledColor` when its button is disabled
    // (the same colour when none is given).
    static QIcon icon(Glyph glyph, QColor color, int size, QColor disabledColor = QColor());
};

#pragma once

#include <QRgb>

// Each channel of a premultiplied pixel times factor / 255 (factor 0 to 255), rounded as Qt's
// raster engine rounds its blends, so that pixels made here match the ones Qt draws.
inline QRgb multipliedPixel(QRgb pixel, uint factor)
{
    uint redBlue = (pixel & 0xff00ff) * factor;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * factor;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

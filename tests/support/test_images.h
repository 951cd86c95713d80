#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// Images for tests of icon loading.
class TestImages
{
public:
    // A PNG file of one colour: small on the wire whatever its pixel size.
    static QByteArray png(QSize size, QColor colour);
};

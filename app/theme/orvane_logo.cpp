#include "theme/orvane_logo.h"

#include <QFile>
#include <QImageReader>

namespace {

// Decoded by Qt's own PNG reader: a reader left to find the format itself loads every image
// plug-in installed (and their libraries) before the first frame.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

namespace OrvaneLogo {

QImage atHeight(int pixels)
{
    const QString prescaled =
        QStringLiteral(":/assets/branding/orvane_core_logo_%1.png").arg(pixels);
    if (QFile::exists(prescaled))
        return readPng(prescaled);
    return readPng(QStringLiteral(":/assets/branding/orvane_core_logo.png"))
        .scaledToHeight(pixels, Qt::SmoothTransformation);
}

} // namespace OrvaneLogo

/*
 * Fills an image with one colour and encodes it as PNG into a memory buffer.
 */
#include "test_images.h"

#include <QBuffer>
#include <QImage>

QByteArray TestImages::png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/*
 * Turns icon bytes into a picture of the requested pixel size, or a null image when they are
 * refused. The caller's flag, not the data, picks the raster or the SVG path. Both check their
 * bounds first, then decode through QImageReader and paint the result on a transparent canvas, at
 * the place centredIn() gives. The SVG check reads the XML once to build a tree of elements, which
 * elementsDrawn() then counts from the root.
 */
#include "screens/home/icon_picture.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QXmlStreamReader>
#include <vector>

namespace {

// One element of an SVG document: its children and the element a <use> draws again.
struct SvgElement
{
    std::vector<qsizetype> children;
    QString reference;
};

// Counts the elements drawing `element` takes, every <use> expanded, stopping once past `limit`.
// A reference cycle counts as past the limit.
qint64 elementsDrawn(qsizetype element, const std::vector<SvgElement> &elements,
                     const QHash<QString, qsizetype> &ids, std::vector<qint64> &counted,
                     qint64 limit)
{
    // A count of -1 means not visited yet, -2 still being counted further up the call stack, and
    // zero or more is final. Meeting -2 again therefore means a cycle.
    constexpr qint64 inProgress = -2;
    if (counted[element] == inProgress)
        return limit + 1;
    if (counted[element] >= 0)
        return counted[element];
    counted[element] = inProgress;
    // The element itself counts as one. A group of two shapes counts 3 and a use of it 4, so a
    // root holding that group and two such uses counts 1 + 3 + 4 + 4 = 12.
    qint64 total = 1;
    for (qsizetype child : elements[element].children) {
        if (total > limit)
            break;
        total += elementsDrawn(child, elements, ids, counted, limit);
    }
    const auto target = ids.constFind(elements[element].reference);
    if (total <= limit && target != ids.constEnd())
        total += elementsDrawn(*target, elements, ids, counted, limit);
    // The cap keeps nested uses, which multiply, from overflowing: a sum within the limit grows by
    // at most limit + 1 before the next test.
    counted[element] = qMin(total, limit + 1);
    return counted[element];
}

QRectF centredIn(const QRectF &square, QSizeF size, Qt::AspectRatioMode mode)
{
    // For a 48x48 square and a 100x50 picture, KeepAspectRatio gives 48x24 at (0, 12), and
    // KeepAspectRatioByExpanding gives 96x48 at (-24, 0).
    size.scale(square.size(), mode);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(square.center());
    return target;
}

QImage transparentSquare(QSize pixelSize)
{
    QImage picture(pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the icon does not paint.
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

QImage IconPicture::render(const QByteArray &data, bool svg, QSize pixelSize)
{
    if (pixelSize.isEmpty())
        return {};
    return svg ? _renderSvg(data, pixelSize) : _renderRaster(data, pixelSize);
}

bool IconPicture::svgWithinBounds(const QByteArray &document)
{
    if (document.size() > maxSvgBytes)
        return false;
    std::vector<SvgElement> elements;
    QHash<QString, qsizetype> ids;
    std::vector<qsizetype> open;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && !open.empty()) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // An embedded or linked raster image escapes the raster bounds.
        if (xml.name() == QLatin1String("image") ||
            qsizetype(elements.size()) >= maxSvgElementsDrawn)
            return false;
        const qsizetype index = qsizetype(elements.size());
        const QXmlStreamAttributes attributes = xml.attributes();
        QString reference = attributes.value(QLatin1String("href")).toString();
        if (reference.isEmpty())
            reference = attributes.value(QLatin1String("xlink:href")).toString();
        elements.push_back(
            {{}, reference.startsWith(QLatin1Char('#')) ? reference.mid(1) : QString()});
        const QString id = attributes.value(QLatin1String("id")).toString();
        // Empty ids stay out of the table, so an element without a reference finds no target when
        // counted.
        if (!id.isEmpty())
            ids.insert(id, index);
        if (!open.empty())
            elements[open.back()].children.push_back(index);
        open.push_back(index);
    }
    if (xml.hasError() || elements.empty())
        return false;
    // Elements are stored in document order, so index 0 is the root.
    std::vector<qint64> counted(elements.size(), -1);
    return elementsDrawn(0, elements, ids, counted, maxSvgElementsDrawn) <= maxSvgElementsDrawn;
}

QImage IconPicture::_renderRaster(const QByteArray &data, QSize pixelSize)
{
    if (data.size() > maxRasterBytes)
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isEmpty() || size.width() > maxRasterSide || size.height() > maxRasterSide)
        return {};
    // Decoded at no more than the covering size where the format allows it.
    const QSize covering = size.scaled(pixelSize, Qt::KeepAspectRatioByExpanding);
    // Only ever shrinks: 1024x512 for a 48x48 square is decoded at 96x48, while a 32x32 icon is
    // decoded as it is and enlarged by the painter.
    if (covering.width() < size.width())
        reader.setScaledSize(covering);
    const QImage raster = reader.read();
    if (raster.isNull())
        return {};
    QImage picture = transparentSquare(pixelSize);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(QPointF(0, 0), QSizeF(pixelSize));
    painter.drawImage(centredIn(square, raster.size(), Qt::KeepAspectRatioByExpanding), raster);
    return picture;
}

QImage IconPicture::_renderSvg(const QByteArray &document, QSize pixelSize)
{
    if (!svgWithinBounds(document))
        return {};
    // Drawn by Qt's SVG image plug-in, which brings the SVG library in with the first SVG icon
    // instead of with the program.
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setAutoDetectImageFormat(false);
    const QRectF square(QPointF(0, 0), QSizeF(pixelSize));
    const QSize natural = reader.size();
    const QRectF target =
        centredIn(square, natural.isEmpty() ? square.size() : QSizeF(natural), Qt::KeepAspectRatio);
    // The drawing is rendered at its final size, so it is painted below without further scaling.
    reader.setScaledSize(target.size().toSize());
    const QImage drawing = reader.read();
    if (drawing.isNull())
        return {};
    QImage picture = transparentSquare(pixelSize);
    QPainter painter(&picture);
    painter.drawImage(target.topLeft(), drawing);
    return picture;
}

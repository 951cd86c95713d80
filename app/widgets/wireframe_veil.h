#pragma once

#include <QHash>
#include <QList>
#include <QRadialGradient>
#include <QRgb>
#include <QSize>
#include <array>
#include <span>
#include <utility>

// The radial veil over the sign-in backdrop, kept as runs of one colour along each row of device
// pixels instead of as an image: about a quarter of a megabyte at 1100 x 760 (a run is a column
// and a colour index, four bytes; rows up to 65535 device pixels wide) where the image takes more
// than three, and nothing to read from memory for each pixel. Blending it is one multiply per
// pixel with the run's colour, the same arithmetic as Qt's source-over blend of the gradient, so
// the pixels are the same. Over the plain background the veil gives a colour known per run.
class WireframeVeil
{
public:
    // The veil's gradient for an area of this size.
    static QRadialGradient gradient(QSizeF size);

    // Makes the runs for an area of this size, unless they were made for it already.
    void prepare(QSize size, qreal devicePixelRatio);
    // Blends the veil over the pixels of row y in `columns` (each [first, second), from left to
    // right) within [left, right), from `source` into `target`, which may be the same row; both
    // point at the row's column 0.
    void blend(const QRgb *source, QRgb *target, int y, int left, int right,
               std::span<const std::pair<int, int>> columns) const;
    // Blends a layer's pixels as if they had been drawn over `unveiled`, the row without the veil,
    // before the veil, into `target`, which holds that row veiled: the pixels [left, right) of row
    // y, each pointer pointing at pixel `left`.
    void blendUnder(const QRgb *layer, const QRgb *unveiled, QRgb *target, int y, int left,
                    int right) const;
    // Writes the veil over the background into the pixels [left, right) of row y; `target`
    // points at the row's column 0.
    void fillGround(QRgb *target, int y, int left, int right) const;

private:
    struct Run
    {
        // One past its last column.
        quint16 end;
        // The run's colour in `_colours` and, over the background, in `_groundColours`.
        quint16 colour;
    };
    // Runs row after row.
    struct Rows
    {
        QList<Run> runs;
        // Where each row's runs start, and one past the last row's.
        QList<qsizetype> starts{0};

        // Adds a run to the last row, joined to the one before it if they have the same colour.
        void append(int end, quint16 colour);
        void endRow() { starts.append(runs.size()); }
        // The run that holds pixel (x, y).
        const Run *find(int x, int y) const;
    };
    // The palette's indices by colour, and the last colour found for each alpha: the veil's
    // colours are one colour at many opacities, so the alpha mostly tells the colour.
    struct Indices
    {
        QHash<QRgb, quint16> byColour;
        std::array<int, 256> lastByAlpha;
    };
    void _appendRow(const QRgb *pixels, int width, Indices &indices);
    // The colour's index in the palettes, added to them if new.
    quint16 _colourIndex(QRgb colour, Indices &indices);

    QSize _size;
    qreal _devicePixelRatio = 0;
    Rows _veil;
    // The veil's few hundred distinct colours, premultiplied, and each over the background: a run
    // holds an index, so one set of runs serves both.
    QList<QRgb> _colours;
    QList<QRgb> _groundColours;
};

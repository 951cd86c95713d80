#pragma once

#include <QImage>
#include <QWidget>

// An application's icon in a 56 × 56 square with a near-black ground and corners of radius 12.
// The picture is fetched and drawn in the background (IconLoader); a raster image covers the
// square, an SVG picture (address ending ".svg") fits inside it. Until the picture is ready, and
// when it cannot be fetched or drawn, the name's first letter stands in its place.
class AppIcon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 56;

    explicit AppIcon(QWidget *parent = nullptr);

    void rebuild(const QString &iconUrl, const QString &name);

    // The stand-in: the name's first character in upper case, "?" for an empty name.
    static QString fallbackLetter(const QString &name);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize _pixelSize() const;
    void _pictureFinished(const QString &iconUrl, QSize pixelSize);

    QString _iconUrl;
    QString _name;
    QImage _picture;
};

#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// An application's icon in a 56 × 56 square with a near-black ground and corners of radius 12.
// The picture is fetched from its address in the background; a raster image covers the square,
// an SVG picture (address ending ".svg") fits inside it. Until the picture is ready, and when it
// cannot be fetched or decoded, the name's first letter stands in its place.
class AppIcon : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 56;

    explicit AppIcon(QWidget *parent = nullptr);

    void rebuild(const QString &iconUrl, const QString &name);

    // The stand-in: the name's first character in upper case, "?" for an empty name.
    static QString fallbackLetter(const QString &name);
    bool isShowingPicture() const { return !_picture.isNull(); }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _showPicture(const QImage &raster, const QByteArray &svg);

    QString _iconUrl;
    QString _name;
    QPixmap _picture;
};

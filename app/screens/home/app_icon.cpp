/*
 * Paints an application's icon from a picture kept by the shared IconLoader, or a letter while
 * there is none. A rebuild takes the picture from the loader's cache or requests it; the loader's
 * finished signal then leads back to the cache, matched by address and pixel size. Painting only
 * chooses between the stored picture and the letter.
 */
#include "screens/home/app_icon.h"

#include "screens/home/icon_loader.h"
#include "theme/orvane_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int cornerRadius = 12;

} // namespace

AppIcon::AppIcon(QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    connect(&IconLoader::instance(), &IconLoader::finished, this, &AppIcon::_pictureFinished);
}

QString AppIcon::fallbackLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // The first character, a surrogate pair kept whole.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

void AppIcon::rebuild(const QString &iconUrl, const QString &name)
{
    if (iconUrl == _iconUrl && name == _name)
        return;
    // Compared before the address is overwritten. A change of name alone keeps the picture and
    // needs just the repaint.
    const bool newPicture = iconUrl != _iconUrl;
    _iconUrl = iconUrl;
    _name = name;
    update();
    if (!newPicture)
        return;
    // Dropped at once, so the old address's picture is not painted for the new one.
    _picture = QImage();
    if (iconUrl.isEmpty())
        return;
    const QSize pixels = _pixelSize();
    if (const std::optional<QImage> cached = IconLoader::instance().cached(iconUrl, pixels)) {
        _picture = *cached;
        return;
    }
    IconLoader::instance().request(iconUrl, pixels);
}

QSize AppIcon::_pixelSize() const
{
    // In device pixels: at a ratio of 2, the side of 56 becomes 112.
    return QSize(side, side) * devicePixelRatioF();
}

void AppIcon::_pictureFinished(const QString &iconUrl, QSize pixelSize)
{
    // The loader is shared, so this can hear of pictures for other icons, or for an address this
    // icon has since left.
    if (iconUrl != _iconUrl || pixelSize != _pixelSize())
        return;
    // Without a cached picture the image is null, which paints as the letter.
    _picture = IconLoader::instance().cached(iconUrl, pixelSize).value_or(QImage());
    update();
}

void AppIcon::paintEvent(QPaintEvent *)
{
    const OrvaneTheme &theme = OrvaneTheme::dark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), theme.appIconGround);
    if (!_picture.isNull()) {
        painter.drawImage(QRectF(rect()), _picture);
        return;
    }
    painter.setPen(theme.appIconLetter);
    painter.setFont(OrvaneTheme::font(22, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, fallbackLetter(_name));
}

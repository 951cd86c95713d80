#include "screens/home/app_icon.h"

#include "support/http_client.h"
#include "theme/orvane_theme.h"

#include <QCoroTask>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr int cornerRadius = 12;
constexpr QRgb ground = 0xFF0A0A0A;
constexpr QRgb accent = 0xFFFF6A2B;
// Icons are small; anything bigger is not an icon.
constexpr qint64 maxIconBytes = 4 * 1024 * 1024;

// A fetched icon: raster pixels or an SVG document.
struct IconData
{
    QImage raster;
    QByteArray svg;
};

bool isSvg(const QString &iconUrl)
{
    return iconUrl.endsWith(QLatin1String(".svg"), Qt::CaseSensitive);
}

// Icons already fetched, by address, for the life of the process (a refresh builds new cards
// for the same icons).
QHash<QString, IconData> &iconCache()
{
    static QHash<QString, IconData> cache;
    return cache;
}

HttpClient &iconClient()
{
    static auto *client = new HttpClient;
    return *client;
}

// Fetches and decodes the icon; an empty result when either fails.
QCoro::Task<std::optional<IconData>> fetchIcon(QString iconUrl)
{
    try {
        const HttpResponse response = co_await iconClient().get(QUrl(iconUrl), 30s, maxIconBytes);
        if (response.status != 200)
            co_return std::nullopt;
        IconData data;
        if (isSvg(iconUrl)) {
            if (!QSvgRenderer(response.body).isValid())
                co_return std::nullopt;
            data.svg = response.body;
        } else {
            data.raster = QImage::fromData(response.body);
            if (data.raster.isNull())
                co_return std::nullopt;
        }
        iconCache().insert(iconUrl, data);
        co_return data;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> loadInto(QPointer<AppIcon> icon, QString iconUrl,
                       std::function<void(AppIcon *, const IconData &)> show)
{
    const std::optional<IconData> data = co_await fetchIcon(iconUrl);
    if (icon && data)
        show(icon, *data);
}

} // namespace

AppIcon::AppIcon(QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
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
    const bool newPicture = iconUrl != _iconUrl;
    _iconUrl = iconUrl;
    _name = name;
    setAccessibleName(name);
    update();
    if (!newPicture)
        return;
    _picture = QPixmap();
    if (iconUrl.isEmpty())
        return;
    if (const auto cached = iconCache().constFind(iconUrl); cached != iconCache().constEnd()) {
        _showPicture(cached->raster, cached->svg);
        return;
    }
    loadInto(this, iconUrl, [iconUrl](AppIcon *icon, const IconData &data) {
        if (icon->_iconUrl == iconUrl)
            icon->_showPicture(data.raster, data.svg);
    });
}

void AppIcon::_showPicture(const QImage &raster, const QByteArray &svg)
{
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, side, side);
    if (!svg.isEmpty()) {
        QSvgRenderer renderer(svg);
        QSizeF size =
            renderer.defaultSize().isEmpty() ? QSizeF(side, side) : QSizeF(renderer.defaultSize());
        size.scale(square.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(square.center());
        renderer.render(&painter, target);
    } else {
        QSizeF size = raster.size();
        size.scale(square.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(0, 0), size);
        target.moveCenter(square.center());
        painter.drawImage(target, raster);
    }
    painter.end();
    _picture = picture;
    update();
}

void AppIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QColor(ground));
    if (!_picture.isNull()) {
        painter.drawPixmap(0, 0, _picture);
        return;
    }
    painter.setPen(QColor(accent));
    painter.setFont(OrvaneTheme::font(22, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, fallbackLetter(_name));
}

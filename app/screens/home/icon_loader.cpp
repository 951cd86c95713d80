#include "screens/home/icon_loader.h"

#include "screens/home/icon_picture.h"
#include "support/http_client.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

bool isSvg(const QString &iconUrl)
{
    return iconUrl.endsWith(QLatin1String(".svg"), Qt::CaseSensitive);
}

QString keyOf(const QString &iconUrl, QSize pixelSize)
{
    return QStringLiteral("%1x%2 ").arg(pixelSize.width()).arg(pixelSize.height()) + iconUrl;
}

// Draws the picture on one of `pool`'s threads.
QFuture<QImage> drawIn(QThreadPool *pool, QByteArray data, bool svg, QSize pixelSize)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    pool->start([promise, data, svg, pixelSize] {
        promise->addResult(IconPicture::render(data, svg, pixelSize));
        promise->finish();
    });
    return future;
}

} // namespace

IconLoader &IconLoader::instance()
{
    // Kept for the life of the process, like the cards' icons it serves.
    static auto *loader = new IconLoader;
    return *loader;
}

IconLoader::IconLoader() : _client(new HttpClient), _painters(new QThreadPool(this))
{
    // One picture at a time: icons are small, and a hostile one holds one thread at most.
    _painters->setMaxThreadCount(1);
}

std::optional<QImage> IconLoader::cached(const QString &iconUrl, QSize pixelSize) const
{
    const auto found = _pictures.constFind(keyOf(iconUrl, pixelSize));
    if (found == _pictures.constEnd())
        return std::nullopt;
    return *found;
}

void IconLoader::request(const QString &iconUrl, QSize pixelSize)
{
    const QString key = keyOf(iconUrl, pixelSize);
    if (_pictures.contains(key) || _loading.contains(key))
        return;
    _loading.insert(key);
    _load(iconUrl, pixelSize);
}

QCoro::Task<> IconLoader::_load(QString iconUrl, QSize pixelSize)
{
    const QString key = keyOf(iconUrl, pixelSize);
    const bool svg = isSvg(iconUrl);
    try {
        const qint64 maxBytes = svg ? IconPicture::maxSvgBytes : IconPicture::maxRasterBytes;
        const HttpResponse response = co_await _client->get(QUrl(iconUrl), 30s, maxBytes);
        if (response.status == 200) {
            QFuture<QImage> drawing = drawIn(_painters, response.body, svg, pixelSize);
            const QImage picture = co_await drawing;
            _pictures.insert(key, picture);
        }
    } catch (const std::exception &) {
        // Not fetched: the fallback letter stays, and the next request tries again.
    }
    _loading.remove(key);
    Q_EMIT finished(iconUrl, pixelSize);
}

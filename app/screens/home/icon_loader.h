#pragma once

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <optional>

class HttpClient;
class QThreadPool;

// Fetches application icons and draws them, away from the UI thread, at the pixel size a card
// shows them; keeps the drawn pictures, never the fetched data or a full-size decode, for the
// life of the process (a refresh builds new cards for the same icons). An icon that cannot be
// drawn is remembered as such and not fetched again; a failed fetch is tried again on the next
// request.
class IconLoader : public QObject
{
    Q_OBJECT

public:
    static IconLoader &instance();

    // The drawn picture (a null image for an icon that cannot be drawn), or none while unknown.
    std::optional<QImage> cached(const QString &iconUrl, QSize pixelSize) const;
    // Fetches and draws the icon unless it is known or under way; `finished` follows.
    void request(const QString &iconUrl, QSize pixelSize);

Q_SIGNALS:
    void finished(const QString &iconUrl, QSize pixelSize);

private:
    IconLoader();

    QCoro::Task<> _load(QString iconUrl, QSize pixelSize);

    HttpClient *_client;
    QThreadPool *_painters;
    QHash<QString, QImage> _pictures;
    QSet<QString> _loading;
};

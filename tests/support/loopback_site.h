#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

// What the site answers to one request.
struct SiteResponse
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Wait before sending anything.
    std::chrono::milliseconds delay{0};
    // Wait between the headers and the body.
    std::chrono::milliseconds bodyDelay{0};
    // Send the body with chunked transfer encoding (no Content-Length).
    bool chunked = false;
    // Send the body in pieces of this size (0: at once), each after chunkInterval.
    qint64 chunkSize = 0;
    std::chrono::milliseconds chunkInterval{0};
    // Close the connection after this many body bytes (-1: send the whole body).
    qint64 breakAfterBytes = -1;
    // Send no Content-Length header (the body ends when the connection closes).
    bool omitContentLength = false;
    // Stream a generated body of this many bytes instead of `body` (-1: use `body`; 0 or more:
    // generated, never held in memory). With `endless`, the body never ends.
    qint64 generatedBodySize = -1;
    bool endless = false;
    // After the status line, send header lines for ever (each after chunkInterval): the headers
    // never end.
    bool endlessHeaders = false;

    static SiteResponse json(const QByteArray &body, int status = 200);
    static SiteResponse text(const QByteArray &body, const QByteArray &contentType,
                             int status = 200);
};

struct SiteRequest
{
    QByteArray method;
    QByteArray path;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// An HTTP/1.1 server on 127.0.0.1 with a free port, on the test's own event loop. Routes answer by
// method and path; a GET route also answers HEAD (headers only) unless a HEAD route is set.
// Unrouted requests get 404.
class LoopbackSite : public QObject
{
public:
    using Handler = std::function<SiteResponse(const SiteRequest &)>;

    enum class Scheme { http, https };

    // An https site presents the certificate that tests/support/with_test_authority.sh makes and
    // puts in the system's trust store for the test it runs; without that, it fails to start.
    explicit LoopbackSite(Scheme scheme = Scheme::http);
    ~LoopbackSite() override;

    QString baseUrl() const;
    QString url(const QString &path) const;

    void route(const QByteArray &method, const QByteArray &path, SiteResponse response);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);

    QList<SiteRequest> requests() const { return _requests; }
    qsizetype requestCount(const QByteArray &method, const QByteArray &path) const;
    // Connections a client has opened and not yet closed.
    int openConnections() const { return _openConnections; }

    // Used by the connections.
    SiteResponse respond(const SiteRequest &request);

private:
    void accept();

    Scheme _scheme;
    QTcpServer *_server;
    QMap<QPair<QByteArray, QByteArray>, Handler> _routes;
    QList<SiteRequest> _requests;
    int _openConnections = 0;
};

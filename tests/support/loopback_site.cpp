/*
 * Serves scripted HTTP answers over real sockets, driven by the event loop. accept() gives each
 * socket a SiteConnection, which buffers input until one request is complete and asks
 * LoopbackSite::respond() for the answer. It then sends the headers and feeds the body in pieces
 * as the socket drains or a pause ends. The flags in SiteConnection keep those overlapping signals
 * and timers in order, and every finished answer closes its connection.
 */
#include "loopback_site.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace {

// Upper mark for bytes queued in the socket: writeMore() stops adding pieces once this much is
// waiting, so a huge or endless body does not pile up in memory.
constexpr qint64 kWriteWindow = 1024 * 1024;

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Serves one connection: reads one request, answers it, then closes.
class SiteConnection : public QObject
{
public:
    // The socket is the parent, so deleting it after the disconnect also deletes this object.
    // Timers started with `this` as context then no longer fire.
    SiteConnection(LoopbackSite *site, QTcpSocket *socket)
        : QObject(socket), _site(site), _socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { readRequest(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { writeMore(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void readRequest()
    {
        // One request per connection: bytes that arrive after it are ignored.
        if (_answered)
            return;
        _buffer += _socket->readAll();
        // A request may arrive over several reads. Until the blank line is there, the bytes stay
        // in the buffer and the next read tries again.
        const qsizetype headerEnd = _buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        SiteRequest request;
        const QList<QByteArray> lines = _buffer.left(headerEnd).split('\n');
        // The path is the raw request target, so a query string is part of it: a route for /a does
        // not match /a?x=1.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qint64 length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the length of the blank-line separator. With headerEnd at 100 and a content
        // length of 20, the request is complete at 124 buffered bytes.
        if (_buffer.size() - headerEnd - 4 < length)
            return;
        request.body = _buffer.mid(headerEnd + 4, length);
        _answered = true;
        _isHead = request.method == "HEAD";
        // The handler runs as soon as the request is complete; `delay` holds back only the
        // sending, so the request is already recorded during the wait.
        _response = _site->respond(request);
        QTimer::singleShot(_response.delay, this, [this] { sendHeaders(); });
    }

    qint64 bodySize() const
    {
        return _response.generatedBodySize >= 0 ? _response.generatedBodySize
                                                : _response.body.size();
    }

    void sendHeaders()
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(_response.status) + ' ' +
                          reasonFor(_response.status) + "\r\n";
        for (const auto &[name, value] : _response.headers)
            head += name + ": " + value + "\r\n";
        // Chunked framing takes precedence over a length. Otherwise the length is the full body
        // size even when breakAfterBytes will cut the body short.
        if (_response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!_response.omitContentLength && !_response.endless)
            head += "Content-Length: " + QByteArray::number(bodySize()) + "\r\n";
        // Without the blank line the header block stays open, and nextPiece() goes on adding
        // header lines to it.
        if (!_response.endlessHeaders)
            head += "Connection: close\r\n\r\n";
        _socket->write(head);
        _headersSent = true;
        if (_isHead) {
            finish();
            return;
        }
        if (_response.bodyDelay.count() > 0) {
            writeMoreAfter(_response.bodyDelay);
            return;
        }
        writeMore();
    }

    void writeMoreAfter(std::chrono::milliseconds pause)
    {
        // bytesWritten also calls writeMore(), so without this flag the sent headers or the
        // previous piece would cut the pause short.
        _waiting = true;
        QTimer::singleShot(pause, this, [this] {
            _waiting = false;
            writeMore();
        });
    }

    QByteArray nextPiece(qint64 size)
    {
        // _sent grows with each line, which gives every filler header a different name.
        if (_response.endlessHeaders)
            return "X-Filler-" + QByteArray::number(_sent) + ": " + QByteArray(200, 'h') + "\r\n";
        if (_response.generatedBodySize < 0 && !_response.endless)
            return _response.body.mid(_sent, size);
        // Filler bytes with a letter every 4096 bytes, chosen by the position in the stream so
        // that pieces differ. With 256 KiB pieces the first starts with 'a' and the second with
        // 'm' (64 % 26 = 12).
        QByteArray piece(size, 'o');
        for (qint64 i = 0; i < size; i += 4096)
            piece[i] = char('a' + (_sent + i) / 4096 % 26);
        return piece;
    }

    void writeMore()
    {
        if (!_headersSent || _finished || _waiting)
            return;
        // Fills the queue up to the window; the next bytesWritten signal resumes here. A 600 KiB
        // body goes out as pieces of 256, 256 and 88 KiB, and the following pass finds nothing
        // remaining and finishes.
        while (_socket->bytesToWrite() < kWriteWindow) {
            qint64 remaining = _response.endless || _response.endlessHeaders
                                   ? std::numeric_limits<qint64>::max()
                                   : bodySize() - _sent;
            if (_response.breakAfterBytes >= 0)
                remaining = std::min(remaining, _response.breakAfterBytes - _sent);
            if (remaining <= 0) {
                finish();
                return;
            }
            const qint64 pieceSize = std::min(
                remaining, _response.chunkSize > 0 ? _response.chunkSize : qint64(256 * 1024));
            const QByteArray piece = nextPiece(pieceSize);
            // A chunk starts with its size in hexadecimal: 256 KiB is announced as 40000.
            _socket->write(_response.chunked
                               ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                               : piece);
            // Counts body bytes only, without the chunk framing, because the offsets and
            // breakAfterBytes refer to the body.
            _sent += piece.size();
            if (_response.chunkInterval.count() > 0) {
                // The pause follows the last piece as well, so the connection closes one interval
                // after it.
                writeMoreAfter(_response.chunkInterval);
                return;
            }
        }
    }

    // A broken response simply stops: the client has fewer bytes than announced.
    void finish()
    {
        _finished = true;
        const bool broken =
            _response.breakAfterBytes >= 0 && _response.breakAfterBytes < bodySize();
        if (_response.chunked && !broken && !_isHead)
            _socket->write("0\r\n\r\n");
        // Closes only after the queued bytes are written. Signals that arrive meanwhile are
        // stopped by _finished.
        _socket->disconnectFromHost();
    }

    LoopbackSite *_site;
    QTcpSocket *_socket;
    QByteArray _buffer;
    SiteResponse _response;
    qint64 _sent = 0;
    bool _answered = false;
    bool _isHead = false;
    bool _headersSent = false;
    bool _waiting = false;
    bool _finished = false;
};

} // namespace

SiteResponse SiteResponse::json(const QByteArray &body, int status)
{
    return text(body, "application/json", status);
}

SiteResponse SiteResponse::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    SiteResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

namespace {

QByteArray pemFile(const char *variable)
{
    // An unset variable gives an empty file name, which fails to open and ends in the same
    // exception.
    QFile file(qEnvironmentVariable(variable));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("An https site needs the test's certificate: run the "
                                             "test under tests/support/with_test_authority.sh (") +
                                 variable + " names no readable file)");
    return file.readAll();
}

QTcpServer *serverFor(LoopbackSite::Scheme scheme, QObject *parent)
{
    if (scheme == LoopbackSite::Scheme::http)
        return new QTcpServer(parent);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(pemFile("ORVANE_TEST_TLS_CERTIFICATE")));
    // The key must be an elliptic-curve key; PEM data of another algorithm would load as a null
    // key.
    tls.setPrivateKey(QSslKey(pemFile("ORVANE_TEST_TLS_KEY"), QSsl::Ec));
    auto *server = new QSslServer(parent);
    server->setSslConfiguration(tls);
    return server;
}

} // namespace

LoopbackSite::LoopbackSite(Scheme scheme) : _scheme(scheme), _server(serverFor(scheme, this))
{
    // An https connection is ready for its request only once its handshake is done.
    connect(_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackSite::accept);
    // Port 0 lets the system pick a free port, which baseUrl() then reads back from the server.
    _server->listen(QHostAddress::LocalHost, 0);
}

LoopbackSite::~LoopbackSite() = default;

QString LoopbackSite::baseUrl() const
{
    const QString scheme =
        _scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(_server->serverPort());
}

QString LoopbackSite::url(const QString &path) const
{
    return baseUrl() + path;
}

void LoopbackSite::route(const QByteArray &method, const QByteArray &path, SiteResponse response)
{
    // The response is captured by value, so every matching request gets the same answer.
    route(method, path, [response](const SiteRequest &) { return response; });
}

void LoopbackSite::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    // Setting a route again for the same method and path replaces the earlier one.
    _routes.insert({method, path}, std::move(handler));
}

qsizetype LoopbackSite::requestCount(const QByteArray &method, const QByteArray &path) const
{
    return std::count_if(_requests.begin(), _requests.end(), [&](const SiteRequest &request) {
        return request.method == method && request.path == path;
    });
}

SiteResponse LoopbackSite::respond(const SiteRequest &request)
{
    // Recorded before the lookup, so requests answered with 404 are counted too.
    _requests.append(request);
    auto handler = _routes.find({request.method, request.path});
    // The GET handler still sees "HEAD" as the method; SiteConnection leaves out the body.
    if (handler == _routes.end() && request.method == "HEAD")
        handler = _routes.find({QByteArray("GET"), request.path});
    if (handler == _routes.end())
        return SiteResponse::text("not found", "text/plain", 404);
    return (*handler)(request);
}

void LoopbackSite::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        ++_openConnections;
        connect(socket, &QTcpSocket::disconnected, this, [this] { --_openConnections; });
        new SiteConnection(this, socket);
    }
}

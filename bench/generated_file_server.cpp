/*
 * Serves a body of one repeated letter over loopback. accept() gives each pending socket a
 * Transfer, which waits for the whole request head, sends the headers, then feeds the body in
 * pieces as bytesWritten reports progress. The Transfer is the socket's child, so it is destroyed
 * with the socket after the connection ends.
 */
#include "generated_file_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr qint64 pieceSize = 256 * 1024;

// One connection: reads the request head, then streams the body while the socket's write buffer
// has room, so the body never piles up in memory.
class Transfer : public QObject
{
public:
    Transfer(QTcpSocket *socket, qint64 bodySize)
        : QObject(socket), _socket(socket), _remaining(bodySize), _piece(pieceSize, 'o')
    {
        connect(socket, &QTcpSocket::readyRead, this, &Transfer::readRequest);
        connect(socket, &QTcpSocket::bytesWritten, this, &Transfer::writeMore);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void readRequest()
    {
        _request += _socket->readAll();
        // The head may arrive over several reads, and input after the answer has begun must not
        // start a second one.
        if (_started || !_request.contains("\r\n\r\n"))
            return;
        _started = true;
        if (_request.startsWith("HEAD "))
            _bodyWanted = false;
        _socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                       "Content-Length: " +
                       QByteArray::number(_remaining) + "\r\nConnection: close\r\n\r\n");
        writeMore();
    }

    void writeMore()
    {
        // A 256 KiB piece is added only while under 512 KiB wait, so the buffer stays below 768
        // KiB.
        while (_bodyWanted && _remaining > 0 && _socket->bytesToWrite() < 2 * pieceSize) {
            const qint64 size = std::min(_remaining, pieceSize);
            _socket->write(_piece.constData(), size);
            _remaining -= size;
        }
        // Closes only once the buffer has drained; a HEAD request gets here with _remaining
        // untouched.
        if ((!_bodyWanted || _remaining == 0) && _socket->bytesToWrite() == 0)
            _socket->disconnectFromHost();
    }

    QTcpSocket *_socket;
    qint64 _remaining;
    QByteArray _piece;
    QByteArray _request;
    bool _started = false;
    bool _bodyWanted = true;
};

} // namespace

GeneratedFileServer::GeneratedFileServer(qint64 bodySize, QObject *parent)
    : QObject(parent), _server(new QTcpServer(this)), _bodySize(bodySize)
{
    connect(_server, &QTcpServer::newConnection, this, &GeneratedFileServer::accept);
    _server->listen(QHostAddress::LocalHost, 0);
}

QString GeneratedFileServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_server->serverPort()).arg(path);
}

void GeneratedFileServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = _server->nextPendingConnection())
        new Transfer(socket, _bodySize);
}

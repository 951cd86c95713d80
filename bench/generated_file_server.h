#pragma once

#include <QObject>
#include <QString>

class QTcpServer;

// An HTTP/1.1 server on 127.0.0.1 with a free port that answers every GET with a generated body
// of a fixed size (never held in memory), and every HEAD with the same headers.
class GeneratedFileServer : public QObject
{
public:
    explicit GeneratedFileServer(qint64 bodySize, QObject *parent = nullptr);

    // The address of the file on this server.
    QString url(const QString &path) const;

private:
    void accept();

    QTcpServer *_server;
    qint64 _bodySize;
};

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // -1 when the response announces no Content-Length.
    qint64 contentLength = -1;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One HTTP client. Requests carry no headers beyond what the caller gives. A request under way
// keeps working after close(); close() only refuses new requests. Transport failures, the time
// limit and an oversized body fail with an HttpError naming the address.
class HttpClient
{
public:
    // Bodies larger than this are refused: far above any real catalog, manifest or account reply.
    static constexpr qint64 defaultMaxBodyBytes = 8 * 1024 * 1024;

    HttpClient();
    ~HttpClient();

    // The limit covers the complete response, body included.
    QCoro::Task<HttpResponse> get(QUrl url, std::optional<std::chrono::milliseconds> limit,
                                  qint64 maxBodyBytes = defaultMaxBodyBytes);
    QCoro::Task<HttpResponse> head(QUrl url, std::optional<std::chrono::milliseconds> limit);
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                   qint64 maxBodyBytes = defaultMaxBodyBytes);
    // A GET whose body the caller streams. The reply keeps the client's connections alive until the
    // caller releases it, even when the client is closed meanwhile.
    std::shared_ptr<QNetworkReply> openStream(const QUrl &url);

    void close();
    bool isClosed() const { return !_manager; }

private:
    std::shared_ptr<QNetworkAccessManager> openManager() const;

    std::shared_ptr<QNetworkAccessManager> _manager;
};

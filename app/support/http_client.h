#pragma once

#include "support/http_transfer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class CurlMulti;

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // -1 when the response announces no Content-Length.
    qint64 contentLength = -1;
};

// One HTTP client on libcurl. Requests carry no headers beyond what the caller gives. A request
// under way keeps working after close(); close() only refuses new requests. Transport failures,
// the time limit and oversized headers or bodies fail with an HttpError naming the address, and
// drop the request's connection at once.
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
    // A GET whose body the caller streams, stored byte for byte as sent. The transfer keeps the
    // client's connections alive until the caller releases it, even when the client is closed
    // meanwhile.
    std::shared_ptr<HttpTransfer> openStream(const QUrl &url);

    void close();

private:
    std::shared_ptr<CurlMulti> openMulti();

    std::shared_ptr<CurlMulti> _multi;
    bool _closed = false;
};

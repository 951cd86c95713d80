/*
 * Turns each call into an HttpRequest and runs it as an HttpTransfer on one CurlMulti, shared so
 * that requests can reuse connections. get(), head() and post() go through send(), which waits for
 * the end and gives the failure or the response. openStream() returns the transfer itself, and
 * waiting and checking for failure are then up to the caller.
 */
#include "support/http_client.h"

#include "support/curl_multi.h"
#include "support/errors.h"

namespace {

HttpResponse responseOf(HttpTransfer &transfer)
{
    HttpResponse response;
    response.status = transfer.status();
    response.body = transfer.takeBody();
    response.contentType = transfer.header("Content-Type");
    bool ok = false;
    // A missing or malformed header leaves ok false, and a negative number is refused too: 1024
    // gives 1024, -5 gives -1.
    const qint64 length = transfer.header("Content-Length").toLongLong(&ok);
    response.contentLength = ok && length >= 0 ? length : -1;
    return response;
}

// Parameters are taken by value because the coroutine outlives the call that starts it. The
// transfer takes over the multi, so the request goes on when close() drops the client's own
// reference.
QCoro::Task<HttpResponse> send(std::shared_ptr<CurlMulti> multi, HttpRequest request)
{
    const auto transfer = std::make_shared<HttpTransfer>(std::move(multi), std::move(request));
    // The transfer itself keeps the time limit.
    const std::chrono::milliseconds noLimit(-1);
    // A wait can end on a change that is not yet the end, hence the loop.
    while (!transfer->isFinished())
        co_await transfer->waitForChange(noLimit);
    // Comes before responseOf(), so that a transfer that broke off is not returned as a response.
    transfer->throwIfFailed();
    co_return responseOf(*transfer);
}

} // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

std::shared_ptr<CurlMulti> HttpClient::openMulti()
{
    // Thrown from the calling method directly, before a task exists, since get(), head() and
    // post() are not coroutines.
    if (_closed)
        throw StateError(QStringLiteral("The HTTP client is closed."));
    // Made on the first request, so that a client nobody uses costs nothing.
    if (!_multi)
        _multi = std::make_shared<CurlMulti>();
    return _multi;
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, std::optional<std::chrono::milliseconds> limit,
                                          qint64 maxBodyBytes)
{
    HttpRequest request;
    request.url = url;
    request.limit = limit;
    request.maxBodyBytes = maxBodyBytes;
    request.decompress = true;
    return send(openMulti(), request);
}

QCoro::Task<HttpResponse> HttpClient::head(QUrl url, std::optional<std::chrono::milliseconds> limit)
{
    HttpRequest request;
    request.url = url;
    request.method = "HEAD";
    request.limit = limit;
    return send(openMulti(), request);
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, HttpHeaders headers, QByteArray body,
                                           qint64 maxBodyBytes)
{
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = headers;
    request.body = body;
    request.maxBodyBytes = maxBodyBytes;
    // A redirect answers the POST itself: its body is the response, as other HTTP clients keep it.
    request.followRedirects = false;
    request.decompress = true;
    return send(openMulti(), request);
}

std::shared_ptr<HttpTransfer> HttpClient::openStream(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    request.streamed = true;
    return std::make_shared<HttpTransfer>(openMulti(), request);
}

void HttpClient::close()
{
    _closed = true;
    // Gives up the client's share only; the multi and its connections go with the last transfer
    // that holds it.
    _multi.reset();
}

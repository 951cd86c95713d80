#include "support/http_client.h"

#include "support/errors.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

struct RequestOutcome
{
    bool timedOut = false;
    bool tooLarge = false;
};

// Aborts from the event loop, never from inside the signal that decided it.
void abortLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

QString secondsText(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

HttpResponse readResponse(QNetworkReply &reply)
{
    HttpResponse response;
    response.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply.readAll();
    response.contentType = reply.rawHeader("Content-Type");
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    response.contentLength = ok && length >= 0 ? length : -1;
    return response;
}

// A transport failure (connection refused or broken, host not found, TLS), as opposed to an HTTP
// status that Qt also reports as an error.
bool isTransportFailure(const QNetworkReply &reply)
{
    const auto error = reply.error();
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QCoro::Task<HttpResponse> send(std::shared_ptr<QNetworkAccessManager> manager,
                               QNetworkRequest request, QByteArray verb, QByteArray body,
                               std::optional<std::chrono::milliseconds> limit, qint64 maxBodyBytes)
{
    const QString url = request.url().toString();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        verb == "GET"    ? manager->get(request)
        : verb == "HEAD" ? manager->head(request)
                         : manager->sendCustomRequest(request, verb, body),
        [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    auto outcome = std::make_shared<RequestOutcome>();

    QTimer deadline;
    deadline.setSingleShot(true);
    if (limit) {
        QObject::connect(&deadline, &QTimer::timeout, raw, [raw, outcome] {
            outcome->timedOut = true;
            abortLater(raw);
        });
        deadline.start(*limit);
    }
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, outcome, maxBodyBytes](qint64 received, qint64) {
                         if (received > maxBodyBytes && !outcome->tooLarge) {
                             outcome->tooLarge = true;
                             abortLater(raw);
                         }
                     });

    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished();
    deadline.stop();

    if (outcome->timedOut)
        throw HttpError(
            QStringLiteral("Request timed out after %1 seconds").arg(secondsText(*limit)), url);
    if (outcome->tooLarge)
        throw HttpError(QStringLiteral("Response body larger than %1 bytes").arg(maxBodyBytes),
                        url);
    if (isTransportFailure(*raw) ||
        !raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw HttpError(raw->errorString(), url);
    co_return readResponse(*raw);
}

QNetworkRequest plainRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

} // namespace

HttpClient::HttpClient() : _manager(std::make_shared<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<QNetworkAccessManager> HttpClient::openManager() const
{
    if (!_manager)
        throw StateError(QStringLiteral("The HTTP client is closed."));
    return _manager;
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, std::optional<std::chrono::milliseconds> limit,
                                          qint64 maxBodyBytes)
{
    return send(openManager(), plainRequest(url), "GET", {}, limit, maxBodyBytes);
}

QCoro::Task<HttpResponse> HttpClient::head(QUrl url, std::optional<std::chrono::milliseconds> limit)
{
    return send(openManager(), plainRequest(url), "HEAD", {}, limit, defaultMaxBodyBytes);
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, HttpHeaders headers, QByteArray body,
                                           qint64 maxBodyBytes)
{
    QNetworkRequest request = plainRequest(url);
    // A redirect answers the POST itself: its body is the response, as other HTTP clients keep it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return send(openManager(), request, "POST", body, std::nullopt, maxBodyBytes);
}

std::shared_ptr<QNetworkReply> HttpClient::openStream(const QUrl &url)
{
    std::shared_ptr<QNetworkAccessManager> manager = openManager();
    return std::shared_ptr<QNetworkReply>(
        manager->get(plainRequest(url)), [manager](QNetworkReply *reply) { reply->deleteLater(); });
}

void HttpClient::close()
{
    _manager.reset();
}

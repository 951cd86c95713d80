#include "support/http_transfer.h"

#include "support/curl_multi.h"
#include "support/curl_options.h"
#include "support/errors.h"

#include <QCoroSignal>
#include <utility>

namespace {

// How much of a streamed body waits for its reader before the transfer pauses.
constexpr qsizetype kStreamBuffer = 1024 * 1024;
// How much of a body goes to its sink between two turns of the event loop: libcurl reads on for as
// long as the socket has data, and the sink's work is done on the event loop's thread.
constexpr qint64 kBytesPerTurn = 1024 * 1024;
// libcurl's largest receive buffer: fewer reads of the socket for a streamed body (libcurl still
// hands the body over 16 KiB at a time).
constexpr long kStreamReceiveBuffer = 512 * 1024;
// As many as a browser follows.
constexpr long kMaxRedirects = 50;

QString secondsText(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

QString bodyTooLarge(qint64 maxBodyBytes)
{
    return QStringLiteral("Response body larger than %1 bytes").arg(maxBodyBytes);
}

QString bodyRefused()
{
    return QStringLiteral("Response body not stored");
}

} // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<CurlMulti> multi, HttpRequest request)
    : _multi(std::move(multi)), _request(std::move(request)), _easy(curl_easy_init())
{
    configure();
    _multi->add(this);
    _added = true;
}

HttpTransfer::~HttpTransfer()
{
    // A transfer dropped before its end closes its connection now.
    if (_added)
        _multi->remove(this);
    curl_easy_cleanup(_easy);
    curl_slist_free_all(_headerList);
}

void HttpTransfer::configure()
{
    setCurlOption<CURLOPT_URL>(_easy, _request.url.toEncoded().constData());
    setCurlOption<CURLOPT_PRIVATE>(_easy, this);
    setCurlOption<CURLOPT_ERRORBUFFER>(_easy, _errorText);
    setCurlOption<CURLOPT_NOSIGNAL>(_easy, 1L);
    setCurlOption<CURLOPT_PROTOCOLS_STR>(_easy, "http,https");
    // Straight to the server: the launcher reads no proxy settings from the environment.
    setCurlOption<CURLOPT_PROXY>(_easy, "");
    setCurlOption<CURLOPT_HEADERFUNCTION>(_easy, &HttpTransfer::onHeader);
    setCurlOption<CURLOPT_HEADERDATA>(_easy, this);
    setCurlOption<CURLOPT_WRITEFUNCTION>(_easy, &HttpTransfer::onBody);
    setCurlOption<CURLOPT_WRITEDATA>(_easy, this);
    if (_request.followRedirects) {
        setCurlOption<CURLOPT_FOLLOWLOCATION>(_easy, 1L);
        setCurlOption<CURLOPT_MAXREDIRS>(_easy, kMaxRedirects);
        // A redirect never leads from https to http.
        const bool secure = _request.url.scheme() == QLatin1String("https");
        setCurlOption<CURLOPT_REDIR_PROTOCOLS_STR>(_easy, secure ? "https" : "http,https");
    }
    if (_request.limit)
        setCurlOption<CURLOPT_TIMEOUT_MS>(_easy, long(_request.limit->count()));
    if (_request.maxBodyBytes)
        setCurlOption<CURLOPT_MAXFILESIZE_LARGE>(_easy, curl_off_t(*_request.maxBodyBytes));
    if (_request.decompress)
        setCurlOption<CURLOPT_ACCEPT_ENCODING>(_easy, "");
    if (_request.streamed)
        setCurlOption<CURLOPT_BUFFERSIZE>(_easy, kStreamReceiveBuffer);

    if (_request.method == "HEAD") {
        setCurlOption<CURLOPT_NOBODY>(_easy, 1L);
    } else if (_request.method == "POST") {
        setCurlOption<CURLOPT_POSTFIELDSIZE_LARGE>(_easy, curl_off_t(_request.body.size()));
        setCurlOption<CURLOPT_COPYPOSTFIELDS>(_easy, _request.body.constData());
        // The body goes at once, without waiting for the server to invite it.
        _headerList = curl_slist_append(_headerList, "Expect:");
    }
    for (const auto &[name, value] : _request.headers)
        _headerList = curl_slist_append(_headerList, (name + ": " + value).constData());
    setCurlOption<CURLOPT_HTTPHEADER>(_easy, _headerList);
}

void HttpTransfer::throwIfFailed() const
{
    if (_failure)
        throw HttpError(*_failure, _request.url.toString());
}

QByteArray HttpTransfer::header(const QByteArray &name) const
{
    for (const auto &[headerName, value] : _headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpTransfer::takeBody()
{
    QByteArray body;
    body.swap(_body);
    resume();
    return body;
}

void HttpTransfer::sendBodyTo(HttpBodySink sink)
{
    _sink = std::move(sink);
    const QByteArray held = std::exchange(_body, {});
    if (!held.isEmpty() && !_sink(held.constData(), held.size())) {
        // Left paused, if it was: the owner drops the transfer.
        _failure = bodyRefused();
        return;
    }
    resume();
}

// libcurl hands over what it held back while paused before this returns: to the sink, if any.
void HttpTransfer::resume()
{
    if (!_paused)
        return;
    _paused = false;
    curl_easy_pause(_easy, CURLPAUSE_CONT);
}

QCoro::Task<bool> HttpTransfer::waitForChange(std::chrono::milliseconds limit)
{
    // Named values only inside the co_await: g++ 12 mishandles temporaries there.
    const auto signal = &HttpTransfer::changed;
    QCoro::Task<std::optional<std::tuple<>>> changedInTime = qCoro(this, signal, limit);
    const std::optional<std::tuple<>> outcome = co_await std::move(changedInTime);
    co_return outcome.has_value();
}

void HttpTransfer::finish(CURLcode result)
{
    _added = false;
    _finished = true;
    if (result != CURLE_OK && !_failure) {
        if (result == CURLE_OPERATION_TIMEDOUT && _request.limit)
            _failure = QStringLiteral("Request timed out after %1 seconds")
                           .arg(secondsText(*_request.limit));
        else if (result == CURLE_FILESIZE_EXCEEDED && _request.maxBodyBytes)
            _failure = bodyTooLarge(*_request.maxBodyBytes);
        else if (result == CURLE_UNSUPPORTED_PROTOCOL &&
                 header("Location").toLower().startsWith("http:"))
            _failure = QStringLiteral("Redirect to plain http refused: ") +
                       QString::fromUtf8(header("Location"));
        else
            _failure = QString::fromUtf8(_errorText[0] ? _errorText : curl_easy_strerror(result));
    }
    notifyLater();
}

size_t HttpTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    return static_cast<HttpTransfer *>(self)->readHeaderLine(
        QByteArray(data, qsizetype(size * count)));
}

size_t HttpTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    return static_cast<HttpTransfer *>(self)->readBody(data, size * count);
}

// Returning less than the line's length ends the transfer: headers that never end stop at the cap.
size_t HttpTransfer::readHeaderLine(const QByteArray &line)
{
    _headerBytes += line.size();
    if (_headerBytes > maxHeaderBytes) {
        _failure = QStringLiteral("Response headers larger than %1 bytes").arg(maxHeaderBytes);
        return 0;
    }
    if (line.startsWith("HTTP/")) {
        _status = line.split(' ').value(1).toInt();
        _headers.clear();
        return line.size();
    }
    if (_hasHeaders)
        return line.size();
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
        // Informational answers and the redirects libcurl follows precede the final response.
        const bool followed = _request.followRedirects && _status >= 300 && _status < 400 &&
                              !header("Location").isEmpty();
        if (_status >= 200 && !followed) {
            _hasHeaders = true;
            notifyLater();
        }
        return line.size();
    }
    const qsizetype colon = trimmed.indexOf(':');
    if (colon > 0)
        _headers.append({trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()});
    return line.size();
}

// A refused piece stays refused: libcurl may hand over more after a refusal while it resumes.
size_t HttpTransfer::readBody(const char *data, size_t size)
{
    if (_failure)
        return 0;
    if (_request.maxBodyBytes && _bodyBytes + qint64(size) > *_request.maxBodyBytes) {
        _failure = bodyTooLarge(*_request.maxBodyBytes);
        return 0;
    }
    if (_sink) {
        if (_sentThisTurn >= kBytesPerTurn) {
            _paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (!_sink(data, qsizetype(size))) {
            _failure = bodyRefused();
            return 0;
        }
        _sentThisTurn += qint64(size);
    } else if (_request.streamed && _body.size() >= kStreamBuffer) {
        _paused = true;
        return CURL_WRITEFUNC_PAUSE;
    } else {
        _body.append(data, qsizetype(size));
    }
    _bodyBytes += qint64(size);
    notifyLater();
    return size;
}

// Listeners hear of changes from the event loop, never from inside libcurl, which forbids calls
// back into it from its callbacks.
void HttpTransfer::notifyLater()
{
    if (_notifyPending)
        return;
    _notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _notifyPending = false;
            _sentThisTurn = 0;
            Q_EMIT changed();
            // A body that goes to a sink goes on in this turn. Only after the signal: resuming may
            // post the next notification, which must come after the queued call by which a
            // waiting coroutine takes this one.
            if (_sink)
                resume();
        },
        Qt::QueuedConnection);
}

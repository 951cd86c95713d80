#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>

class CurlMulti;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
// Takes one piece of a body as it arrives; false refuses it and ends the transfer.
using HttpBodySink = std::function<bool(const char *data, qsizetype size)>;

// What one request sends and how far it may go.
struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    // The complete response, body included, must arrive within this time.
    std::optional<std::chrono::milliseconds> limit;
    // A larger body fails the request; none: no bound.
    std::optional<qint64> maxBodyBytes;
    bool followRedirects = true;
    // Offers the compressed encodings and decodes the body; a body that does not decode fails.
    bool decompress = false;
    // Holds at most about a megabyte of the body at a time: the transfer waits while the reader
    // has not taken what came.
    bool streamed = false;
};

// One HTTP request on a CurlMulti and its response as it arrives. Its state changes only between
// events of the event loop; changed() tells of each new step (headers, body bytes, the end).
class HttpTransfer : public QObject
{
    Q_OBJECT

public:
    // A response's headers larger than this fail the request: no real server sends so many.
    static constexpr qint64 maxHeaderBytes = 256 * 1024;

    HttpTransfer(std::shared_ptr<CurlMulti> multi, HttpRequest request);
    ~HttpTransfer() override;

    CURL *handle() const { return _easy; }

    // The final response's status line and headers are in (redirects followed), or the transfer
    // ended.
    bool hasHeaders() const { return _hasHeaders || _finished; }
    bool isFinished() const { return _finished; }
    // Fails with the transfer's HttpError when it ended without a complete response.
    void throwIfFailed() const;

    int status() const { return _status; }
    QByteArray header(const QByteArray &name) const;
    // The body bytes that arrived since the last call.
    QByteArray takeBody();
    // From now on the body goes to the sink piece by piece as libcurl receives it, without a copy
    // in between, starting with what arrived before; nothing more is held for takeBody().
    void sendBodyTo(HttpBodySink sink);
    // All body bytes received so far.
    qint64 bodyBytes() const { return _bodyBytes; }

    // Waits for the next step; false when none came within the limit (negative: no limit).
    QCoro::Task<bool> waitForChange(std::chrono::milliseconds limit);

    // Called by the multi when libcurl has ended the transfer.
    void finish(CURLcode result);

Q_SIGNALS:
    void changed();

private:
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    size_t readHeaderLine(const QByteArray &line);
    size_t readBody(const char *data, size_t size);
    void configure();
    void notifyLater();
    void resume();

    std::shared_ptr<CurlMulti> _multi;
    HttpRequest _request;
    CURL *_easy;
    curl_slist *_headerList = nullptr;
    char _errorText[CURL_ERROR_SIZE] = {};

    int _status = 0;
    HttpHeaders _headers;
    bool _hasHeaders = false;
    qint64 _headerBytes = 0;
    QByteArray _body;
    HttpBodySink _sink;
    qint64 _sentThisTurn = 0;
    qint64 _bodyBytes = 0;
    bool _paused = false;
    bool _finished = false;
    bool _added = false;
    bool _notifyPending = false;
    std::optional<QString> _failure;
};

#include "support/curl_multi.h"

#include "support/curl_options.h"
#include "support/http_transfer.h"

#include <QSocketNotifier>

namespace {

// A notifier is released from the event loop, never inside its own signal; disabled at once, so
// that a new socket with the same number can be watched meanwhile.
void release(QSocketNotifier *notifier)
{
    notifier->setEnabled(false);
    notifier->deleteLater();
}

} // namespace

CurlMulti::CurlMulti()
{
    // Once per process, before the first handle: libcurl's global set-up (TLS and the like).
    [[maybe_unused]] static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    _multi = curl_multi_init();
    setCurlMultiOption<CURLMOPT_SOCKETFUNCTION>(_multi, &CurlMulti::onSocket);
    setCurlMultiOption<CURLMOPT_SOCKETDATA>(_multi, this);
    setCurlMultiOption<CURLMOPT_TIMERFUNCTION>(_multi, &CurlMulti::onTimer);
    setCurlMultiOption<CURLMOPT_TIMERDATA>(_multi, this);
    // Time limits end exactly at their deadline, never early.
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    // Every transfer holds its multi, so none is left; this closes the kept connections.
    curl_multi_cleanup(_multi);
}

void CurlMulti::add(HttpTransfer *transfer)
{
    curl_multi_add_handle(_multi, transfer->handle());
}

void CurlMulti::remove(HttpTransfer *transfer)
{
    curl_multi_remove_handle(_multi, transfer->handle());
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlMulti *>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long milliseconds, void *self)
{
    QTimer &timer = static_cast<CurlMulti *>(self)->_timer;
    if (milliseconds < 0)
        timer.stop();
    else
        timer.start(int(milliseconds));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        const auto watch = _watches.constFind(socket);
        if (watch != _watches.constEnd()) {
            release(watch->read);
            release(watch->write);
            _watches.erase(watch);
        }
        return;
    }
    SocketWatch &watch = _watches[socket];
    if (!watch.read) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch.read, &QSocketNotifier::activated, this,
                [this, socket] { act(socket, CURL_CSELECT_IN); });
        connect(watch.write, &QSocketNotifier::activated, this,
                [this, socket] { act(socket, CURL_CSELECT_OUT); });
    }
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(_multi, socket, events, &running);
    collectFinished();
}

void CurlMulti::collectFinished()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        HttpTransfer *transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode result = message->data.result;
        // Removed at once: a failed transfer's connection is closed now, a finished one is kept.
        curl_multi_remove_handle(_multi, message->easy_handle);
        transfer->finish(result);
    }
}

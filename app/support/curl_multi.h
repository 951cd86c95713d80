#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <curl/curl.h>

class HttpTransfer;
class QSocketNotifier;

// Runs libcurl transfers on the Qt event loop: socket notifiers tell libcurl when its sockets are
// ready, and one timer serves its time limits. Connections are kept between the transfers of one
// multi and closed with it.
class CurlMulti : public QObject
{
public:
    CurlMulti();
    ~CurlMulti() override;

    void add(HttpTransfer *transfer);
    void remove(HttpTransfer *transfer);

private:
    // The notifiers of one socket, enabled for what libcurl waits on.
    struct SocketWatch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *watch);
    static int onTimer(CURLM *multi, long milliseconds, void *self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void collectFinished();

    CURLM *_multi;
    QTimer _timer;
    QHash<curl_socket_t, SocketWatch> _watches;
};

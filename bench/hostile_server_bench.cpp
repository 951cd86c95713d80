// A request with a time limit against a server whose response headers never end, made by the
// launcher's HTTP client and, as the reference, by `curl --max-time` on the same server: the time
// to the error, then for the client the CPU and memory of this process in the seconds after the
// error, the latency of the next request on the same client, how long releasing the client takes,
// and the longest stall of the event loop (the UI thread) through all of it.
//
//   hostile_server_bench [limit in seconds, default 12] [rounds, default 3]
//
// Two floods: header lines as fast as the connection takes them, and one line every 20 ms (under
// any header-size cap). The site runs in a child process of its own (this program started with
// --serve). Rounds alternate which client goes first; per-round ratios are reported as median and
// range.
#include "event_loop_stalls.h"
#include "process_cpu.h"
#include "process_memory.h"
#include "support/http_client.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Answers /doc with a small document, and /flood and /slow-flood with a status line followed by
// header lines for ever: as fast as the connection takes them, or one every 20 ms.
void answer(QTcpSocket *socket)
{
    const QByteArray request = socket->readAll();
    const QByteArray path = request.split(' ').value(1);
    if (path == "/doc") {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n\r\n{}");
        socket->disconnectFromHost();
        return;
    }
    socket->write("HTTP/1.1 200 OK\r\n");
    const QByteArray line = "X-Filler: " + QByteArray(200, 'h') + "\r\n";
    if (path == "/slow-flood") {
        auto *ticker = new QTimer(socket);
        QObject::connect(ticker, &QTimer::timeout, socket, [socket, line] { socket->write(line); });
        ticker->start(20);
        return;
    }
    auto writeMore = [socket, line] {
        while (socket->bytesToWrite() < 1024 * 1024)
            socket->write(line);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, writeMore);
    writeMore();
}

int serve()
{
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server.listen(QHostAddress::LocalHost, 0);
    std::printf("http://127.0.0.1:%d\n", server.serverPort());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

double residentMiB()
{
    const qint64 kb = ProcessMemory::statusKb(QStringLiteral("self"), QStringLiteral("VmRSS"));
    return kb < 0 ? -1 : kb / 1024.0;
}

struct ClientOutcome
{
    double secondsToError = 0;
    QString error;
    double cpuPercentAfter = 0;
    double residentAtError = 0;
    double residentLater = 0;
    double nextRequestMs = 0;
    QString nextRequest;
    double releaseMs = 0;
    qint64 longestStallMs = 0;
};

QCoro::Task<ClientOutcome> withClient(QString base, QString path, std::chrono::seconds limit)
{
    ClientOutcome outcome;
    EventLoopStalls stalls;
    auto client = std::make_unique<HttpClient>();
    QElapsedTimer clock;
    clock.start();
    try {
        co_await client->get(QUrl(base + path), limit);
        outcome.error = QStringLiteral("(no error)");
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what()).section(QStringLiteral(", uri"), 0, 0);
    }
    outcome.secondsToError = double(clock.nsecsElapsed()) / 1e9;
    outcome.residentAtError = residentMiB();

    const double cpuBefore = ProcessCpu::seconds();
    clock.restart();
    co_await QCoro::sleepFor(5s);
    outcome.cpuPercentAfter =
        100.0 * (ProcessCpu::seconds() - cpuBefore) / (double(clock.elapsed()) / 1e3);
    outcome.residentLater = residentMiB();

    clock.restart();
    try {
        const HttpResponse next = co_await client->get(QUrl(base + QStringLiteral("/doc")), limit);
        outcome.nextRequest = QStringLiteral("status %1").arg(next.status);
    } catch (const std::exception &error) {
        outcome.nextRequest =
            QString::fromUtf8(error.what()).section(QStringLiteral(", uri"), 0, 0);
    }
    outcome.nextRequestMs = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    client.reset();
    outcome.releaseMs = double(clock.nsecsElapsed()) / 1e6;
    co_await QCoro::sleepFor(100ms);
    outcome.longestStallMs = stalls.longestMs();
    co_return outcome;
}

double curlSecondsToError(const QString &url, std::chrono::seconds limit)
{
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("--max-time"), QString::number(limit.count()), url});
    curl.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--serve"))
        return serve();
    const std::chrono::seconds limit(arguments.size() > 1 ? arguments[1].toInt() : 12);
    const int rounds = arguments.size() > 2 ? arguments[2].toInt() : 3;

    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QString base = QString::fromLatin1(server.readLine()).trimmed();

    for (const QString &path : {QStringLiteral("/flood"), QStringLiteral("/slow-flood")}) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            double curlSeconds = 0;
            if (round % 2 == 1)
                curlSeconds = curlSecondsToError(base + path, limit);
            const ClientOutcome client = QCoro::waitFor(withClient(base, path, limit));
            if (round % 2 == 0)
                curlSeconds = curlSecondsToError(base + path, limit);
            ratios.push_back(client.secondsToError / curlSeconds);
            std::printf(
                "%s round %d: client error after %.2f s (%s); curl after %.2f s\n"
                "  after the error: CPU %.1f %% of a core for 5 s, resident %.1f -> %.1f MiB; "
                "next request %.1f ms (%s); release %.1f ms; longest event-loop stall %lld ms\n",
                qPrintable(path), round + 1, client.secondsToError, qPrintable(client.error),
                curlSeconds, client.cpuPercentAfter, client.residentAtError, client.residentLater,
                client.nextRequestMs, qPrintable(client.nextRequest), client.releaseMs,
                client.longestStallMs);
            std::fflush(stdout);
        }
        std::printf("%s: time to error, client/curl: median %.2f (min %.2f, max %.2f)\n",
                    qPrintable(path), median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    server.kill();
    server.waitForFinished();
    return 0;
}

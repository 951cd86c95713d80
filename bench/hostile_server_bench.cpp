// The launcher against hostile servers, each case beside a reference in the same run:
//
// - Response headers that never end, as fast as the connection takes them and one line every
//   20 ms (under any header-size cap), with a time limit: the time to the error against
//   `curl --max-time`; the CPU and memory of this process in the 5 s after the error against the
//   same process idle; a healthy request to another host on the same client right after, against
//   the same request on a fresh client; how long releasing the client takes.
// - The time limit's precision: parallel requests answered half a second before the limit, all of
//   which must be accepted, against curl.
// - A 404 whose body never comes, downloaded as an installer: the time to the error and its text,
//   against `curl --fail`.
// - A download under a file size limit (a full disk): the error text.
// - Icons: a 4 MB SVG picture on three cards, and nine PNG images of 5000 × 5000 pixels, one per
//   card: the time until the cards have their answer, what they show, the memory held once the
//   cards are gone, against what full-size pictures hold.
//
// Throughout each case, the longest stall of the event loop (the UI thread), with how the thread
// spent it, beside a bare event loop's on a thread of its own over the same time.
//
//   hostile_server_bench [limit in seconds, default 12] [rounds, default 3]
//
// The sites run in a child process of their own (this program started with --serve): one on
// 127.0.0.1 with every hostile answer, one on 127.0.0.2 with a healthy document. Rounds of the
// header floods alternate which client goes first.
#include "bare_event_loop.h"
#include "event_loop_stalls.h"
#include "machine_load.h"
#include "process_cpu.h"
#include "process_memory.h"
#include "ratio_rounds.h"
#include "samples.h"
#include "screens/home/app_icon.h"
#include "screens/home/icon_loader.h"
#include "services/installer_service.h"
#include "support/http_client.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kParallelLateAnswers = 8;
constexpr int kPngIcons = 9;
constexpr int kPngSide = 5000;
constexpr int kSvgCards = 3;
constexpr qsizetype kSvgBytes = 4 * 1024 * 1024;
constexpr qint64 kInstallerBytes = 3 * 1024 * 1024;
constexpr rlim_t kFileSizeLimit = 1024 * 1024;

QByteArray pngOfSide(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An SVG document of many small shapes, like a drawing exported from an illustration program.
QByteArray largeSvg()
{
    QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>";
    for (int i = 0; svg.size() < kSvgBytes; ++i)
        svg += "<circle cx='" + QByteArray::number(i % 1000) + "' cy='" +
               QByteArray::number(i / 1000 % 1000) + "' r='3' fill='#ff6a2b'/>";
    return svg + "</svg>";
}

const QByteArray &servedPng()
{
    static const QByteArray png = pngOfSide(kPngSide);
    return png;
}

const QByteArray &servedSvg()
{
    static const QByteArray svg = largeSvg();
    return svg;
}

QByteArray ok(const QByteArray &contentType, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void floodHeaders(QTcpSocket *socket, bool slowly)
{
    socket->write("HTTP/1.1 200 OK\r\n");
    const QByteArray line = "X-Filler: " + QByteArray(200, 'h') + "\r\n";
    if (slowly) {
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

// /doc: a small document. /flood, /slow-flood: header lines for ever. /late/<ms>: a document
// after that many milliseconds. /late-404: a 404 whose announced body never comes.
// /icon.svg, /huge-<n>.png: the icons. /installer.dmg: a 3 MiB file.
void answer(QTcpSocket *socket)
{
    const QByteArray path = socket->readAll().split(' ').value(1);
    if (path == "/flood" || path == "/slow-flood") {
        floodHeaders(socket, path == "/slow-flood");
        return;
    }
    if (path.startsWith("/late/")) {
        QTimer::singleShot(path.mid(6).toInt(), Qt::PreciseTimer, socket, [socket] {
            socket->write(ok("application/json", "{}"));
            socket->disconnectFromHost();
        });
        return;
    }
    if (path == "/late-404") {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n");
        return;
    }
    if (path == "/icon.svg")
        socket->write(ok("image/svg+xml", servedSvg()));
    else if (path.startsWith("/huge-"))
        socket->write(ok("image/png", servedPng()));
    else if (path == "/installer.dmg")
        socket->write(ok("application/octet-stream", QByteArray(kInstallerBytes, 'i')));
    else
        socket->write(ok("application/json", "{}"));
    socket->disconnectFromHost();
}

void listen(QTcpServer &server, const QHostAddress &address)
{
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server.listen(address, 0);
    std::printf("http://%s:%d\n", qPrintable(address.toString()), server.serverPort());
}

int serve()
{
    // Made before the sites open, so that no answer waits for them.
    servedPng();
    servedSvg();
    QTcpServer hostile;
    QTcpServer healthy;
    listen(hostile, QHostAddress(QStringLiteral("127.0.0.1")));
    listen(healthy, QHostAddress(QStringLiteral("127.0.0.2")));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

double residentMiB()
{
    const qint64 kb = ProcessMemory::statusKb(QStringLiteral("self"), QStringLiteral("VmRSS"));
    return kb < 0 ? -1 : kb / 1024.0;
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

QString failureText(const std::exception &error)
{
    return QString::fromUtf8(error.what()).section(QStringLiteral(", uri"), 0, 0);
}

// The event loop's longest stall over one case, and a bare loop's over the same time.
class CaseStalls
{
public:
    static QString describe(const EventLoopStalls::Gap &gap)
    {
        return QStringLiteral("%1 ms: running %2, waiting for a processor %3")
            .arg(gap.ms)
            .arg(gap.runningMs, 0, 'f', 1)
            .arg(gap.waitingForProcessorMs, 0, 'f', 1);
    }

    QString text()
    {
        const EventLoopStalls::Gap ours = _ours.longest();
        const BareEventLoop::Stalls bare = _bare.stop(ours);
        return QStringLiteral("longest event-loop stall %1 (bare loop at the same time %2, its "
                              "longest %3)")
            .arg(describe(ours), describe(bare.atTheSameTime), describe(bare.longest));
    }
    qint64 oursMs() { return _ours.longestMs(); }

private:
    EventLoopStalls _ours;
    BareEventLoop _bare;
};

void print(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Percent of a core this process used over 5 s from now.
QCoro::Task<double> cpuPercentOver5s()
{
    const double before = ProcessCpu::seconds();
    QElapsedTimer clock;
    clock.start();
    co_await QCoro::sleepFor(5s);
    co_return 100.0 * (ProcessCpu::seconds() - before) / (double(clock.elapsed()) / 1e3);
}

// A request and the time it took, in ms; the failure text or "status N".
QCoro::Task<std::pair<double, QString>> timedGet(HttpClient &client, QUrl url,
                                                 std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    try {
        const HttpResponse response = co_await client.get(url, limit);
        outcome = QStringLiteral("status %1").arg(response.status);
    } catch (const std::exception &error) {
        outcome = failureText(error);
    }
    co_return std::make_pair(msSince(clock), outcome);
}

struct FloodRound
{
    double secondsToError = 0;
    double cpuPercentAfter = 0;
    double nextRequestMs = 0;
    double freshClientMs = 0;
    double releaseMs = 0;
    qint64 stallMs = 0;
};

QCoro::Task<FloodRound> floodRound(QString hostile, QString healthy, QString path,
                                   std::chrono::seconds limit)
{
    FloodRound round;
    CaseStalls stalls;
    auto client = std::make_unique<HttpClient>();
    const QUrl floodUrl(hostile + path);
    const std::pair<double, QString> flood = co_await timedGet(*client, floodUrl, limit);
    round.secondsToError = flood.first / 1e3;
    const double residentAtError = residentMiB();
    round.cpuPercentAfter = co_await cpuPercentOver5s();
    const double residentLater = residentMiB();

    const QUrl healthyUrl(healthy + QStringLiteral("/doc"));
    const std::pair<double, QString> next = co_await timedGet(*client, healthyUrl, limit);
    round.nextRequestMs = next.first;
    HttpClient fresh;
    const std::pair<double, QString> reference = co_await timedGet(fresh, healthyUrl, limit);
    round.freshClientMs = reference.first;

    QElapsedTimer clock;
    clock.start();
    client.reset();
    round.releaseMs = msSince(clock);
    co_await QCoro::sleepFor(100ms);
    round.stallMs = stalls.oursMs();
    print(QStringLiteral("  client: %1 after %2 s; after it CPU %3 % of a core for 5 s, resident "
                         "%4 -> %5 MiB; next request to another host %6 ms (%7), on a fresh client "
                         "%8 ms; release %9 ms")
              .arg(flood.second)
              .arg(round.secondsToError, 0, 'f', 3)
              .arg(round.cpuPercentAfter, 0, 'f', 1)
              .arg(residentAtError, 0, 'f', 1)
              .arg(residentLater, 0, 'f', 1)
              .arg(round.nextRequestMs, 0, 'f', 1)
              .arg(next.second)
              .arg(round.freshClientMs, 0, 'f', 1)
              .arg(round.releaseMs, 0, 'f', 2));
    print(QStringLiteral("  ") + stalls.text());
    co_return round;
}

QStringList curlArguments(std::chrono::milliseconds limit, const QString &url)
{
    return {QStringLiteral("-s"),
            QStringLiteral("-o"),
            QStringLiteral("/dev/null"),
            QStringLiteral("--max-time"),
            QString::number(double(limit.count()) / 1e3),
            url};
}

// Runs curl with each argument list at once; yields each one's exit code and time in s.
std::vector<std::pair<int, double>> runCurls(const std::vector<QStringList> &argumentLists)
{
    std::vector<std::unique_ptr<QProcess>> runs;
    QElapsedTimer clock;
    clock.start();
    for (const QStringList &arguments : argumentLists) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral("curl"), arguments);
    }
    std::vector<std::pair<int, double>> outcomes;
    for (const auto &run : runs) {
        run->waitForFinished(-1);
        outcomes.emplace_back(run->exitCode(), msSince(clock) / 1e3);
    }
    return outcomes;
}

double curlSeconds(const QStringList &arguments)
{
    return runCurls({arguments}).front().second;
}

QCoro::Task<double> idleCpuPercent()
{
    CaseStalls stalls;
    const double percent = co_await cpuPercentOver5s();
    print(QStringLiteral("idle: CPU %1 % of a core for 5 s (the two stall meters ticking); %2")
              .arg(percent, 0, 'f', 1)
              .arg(stalls.text()));
    co_return percent;
}

void floods(const QString &hostile, const QString &healthy, std::chrono::seconds limit, int rounds)
{
    for (const QString &path : {QStringLiteral("/flood"), QStringLiteral("/slow-flood")}) {
        RatioRounds timeToError(path + QStringLiteral(": time to error, client/curl"));
        Samples cpu, next, fresh, release, stall;
        for (int round = 0; round < rounds; ++round) {
            double curl = 0;
            if (round % 2 == 1)
                curl = curlSeconds(curlArguments(limit, hostile + path));
            print(QStringLiteral("%1 round %2:").arg(path).arg(round + 1));
            const FloodRound ours = QCoro::waitFor(floodRound(hostile, healthy, path, limit));
            if (round % 2 == 0)
                curl = curlSeconds(curlArguments(limit, hostile + path));
            print(QStringLiteral("  curl: error after %1 s").arg(curl, 0, 'f', 3));
            timeToError.add(ours.secondsToError, curl);
            cpu.add(ours.cpuPercentAfter);
            next.add(ours.nextRequestMs);
            fresh.add(ours.freshClientMs);
            release.add(ours.releaseMs);
            stall.add(double(ours.stallMs));
        }
        print(timeToError.summary(QStringLiteral("ends within its limit, like curl")));
        print(QStringLiteral("%1 medians: CPU after the error %2 %; next request to another host "
                             "%3 ms (fresh client %4 ms); release %5 ms; event-loop stall %6 ms "
                             "(highest %7)")
                  .arg(path)
                  .arg(cpu.median(), 0, 'f', 1)
                  .arg(next.median(), 0, 'f', 1)
                  .arg(fresh.median(), 0, 'f', 1)
                  .arg(release.median(), 0, 'f', 2)
                  .arg(stall.median(), 0, 'f', 0)
                  .arg(stall.highest(), 0, 'f', 0));
    }
}

QCoro::Task<> lateAnswers(QString hostile, std::chrono::seconds limit)
{
    const std::chrono::milliseconds answerAfter = limit - 500ms;
    const QString url = hostile + QStringLiteral("/late/%1").arg(answerAfter.count());
    CaseStalls stalls;
    HttpClient client;
    std::vector<QCoro::Task<std::pair<double, QString>>> requests;
    for (int i = 0; i < kParallelLateAnswers; ++i)
        requests.push_back(timedGet(client, QUrl(url), limit));
    int accepted = 0;
    for (auto &request : requests) {
        const std::pair<double, QString> outcome = co_await std::move(request);
        accepted += outcome.second == QLatin1String("status 200") ? 1 : 0;
    }
    const QString ourStalls = stalls.text();
    std::vector<QStringList> curls(kParallelLateAnswers, curlArguments(limit, url));
    int curlAccepted = 0;
    for (const auto &outcome : runCurls(curls))
        curlAccepted += outcome.first == 0 ? 1 : 0;
    print(QStringLiteral("answers %1 ms into a %2 s limit, %3 at once: client accepted %4, curl "
                         "%5; %6")
              .arg(answerAfter.count())
              .arg(limit.count())
              .arg(kParallelLateAnswers)
              .arg(accepted)
              .arg(curlAccepted)
              .arg(ourStalls));
}

InstallerSettings installerSettings(const QString &downloads)
{
    InstallerSettings settings;
    settings.downloadsDirectory = downloads;
    return settings;
}

// Downloads the file as an installer; yields the time in s and the failure ("" on success).
QCoro::Task<std::pair<double, QString>> download(QString url, QString downloads)
{
    InstallerService service(std::make_unique<HttpClient>(), installerSettings(downloads));
    const AppRelease release{QStringLiteral("1.0.0"), url, QStringLiteral("App.dmg"), {}};
    QElapsedTimer clock;
    clock.start();
    QString failure;
    try {
        const auto ignoreProgress = [](qint64, qint64) {};
        co_await service.downloadRelease(release, ignoreProgress);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    co_return std::make_pair(msSince(clock) / 1e3, failure);
}

// A limit on the size of the files this process writes stands in for a full disk; a write past it
// fails with its reason instead of ending the process.
QCoro::Task<> downloads(QString hostile)
{
    QTemporaryDir folder;
    CaseStalls lateStalls;
    const QString lateUrl = hostile + QStringLiteral("/late-404");
    const QString folderPath = folder.path();
    const std::pair<double, QString> late = co_await download(lateUrl, folderPath);
    const QString lateText = lateStalls.text();
    const double curl = curlSeconds({QStringLiteral("-s"), QStringLiteral("--fail"),
                                     QStringLiteral("-o"), QStringLiteral("/dev/null"), lateUrl});
    print(QStringLiteral("late-body 404: %1 after %2 s; curl --fail after %3 s; %4")
              .arg(late.second)
              .arg(late.first, 0, 'f', 3)
              .arg(curl, 0, 'f', 3)
              .arg(lateText));

    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{kFileSizeLimit, previous.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
    const QString installerUrl = hostile + QStringLiteral("/installer.dmg");
    const std::pair<double, QString> full = co_await download(installerUrl, folderPath);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    const qsizetype left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size();
    print(QStringLiteral("3 MiB download under a 1 MiB file size limit: %1; files left %2")
              .arg(full.second)
              .arg(left));
}

// Shows the icon on cards and waits until the loader has finished with each distinct address.
QCoro::Task<std::vector<std::unique_ptr<AppIcon>>> cardsShowing(QStringList iconUrls)
{
    int finished = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &IconLoader::instance(), &IconLoader::finished, [&finished] { ++finished; });
    std::vector<std::unique_ptr<AppIcon>> cards;
    for (const QString &url : iconUrls) {
        cards.push_back(std::make_unique<AppIcon>());
        cards.back()->rebuild(url, QStringLiteral("Hostile"));
    }
    const qsizetype distinct = QSet<QString>(iconUrls.begin(), iconUrls.end()).size();
    while (finished < distinct)
        co_await QCoro::sleepFor(10ms);
    QObject::disconnect(counting);
    co_return cards;
}

// How many icons draw a picture: anything other than the letter of an icon without one.
int showingPictures(const std::vector<std::unique_ptr<AppIcon>> &cards)
{
    AppIcon letterOnly;
    letterOnly.rebuild(QString(), QStringLiteral("Hostile"));
    const QImage letter = letterOnly.grab().toImage();
    int showing = 0;
    for (const auto &card : cards)
        showing += card->grab().toImage() != letter ? 1 : 0;
    return showing;
}

QCoro::Task<> icons(QString hostile)
{
    const QStringList svgUrls(kSvgCards, hostile + QStringLiteral("/icon.svg"));
    CaseStalls svgStalls;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<AppIcon>> svgCards = co_await cardsShowing(svgUrls);
    print(QStringLiteral("4 MB SVG icon on %1 cards: answered in %2 ms, %3 showing a picture; %4")
              .arg(kSvgCards)
              .arg(msSince(clock), 0, 'f', 1)
              .arg(showingPictures(svgCards))
              .arg(svgStalls.text()));
    svgCards.clear();

    QStringList pngUrls;
    for (int i = 1; i <= kPngIcons; ++i)
        pngUrls << hostile + QStringLiteral("/huge-%1.png").arg(i);
    const double before = residentMiB();
    CaseStalls pngStalls;
    clock.restart();
    std::vector<std::unique_ptr<AppIcon>> pngCards = co_await cardsShowing(pngUrls);
    const double answeredMs = msSince(clock);
    const double withCards = residentMiB();
    const int showing = showingPictures(pngCards);
    pngCards.clear();
    co_await QCoro::sleepFor(100ms);
    const double after = residentMiB();
    const QString stallText = pngStalls.text();
    const QByteArray png = pngOfSide(kPngSide);
    const qint64 fullSize = QImage::fromData(png).sizeInBytes();
    print(QStringLiteral("%1 PNG icons of %2 x %2 pixels, %10 KiB each: answered in %3 ms, %4 "
                         "showing a picture; "
                         "resident %5 MiB before, %6 with the cards, %7 once they are gone "
                         "(full-size pictures would hold %8 MiB); %9")
              .arg(kPngIcons)
              .arg(kPngSide)
              .arg(answeredMs, 0, 'f', 1)
              .arg(showing)
              .arg(before, 0, 'f', 1)
              .arg(withCards, 0, 'f', 1)
              .arg(after, 0, 'f', 1)
              .arg(double(kPngIcons * fullSize) / (1024 * 1024), 0, 'f', 1)
              .arg(stallText)
              .arg(png.size() / 1024));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const std::chrono::seconds limit(arguments.size() > 1 ? arguments[1].toInt() : 12);
    const int rounds = arguments.size() > 2 ? arguments[2].toInt() : 3;

    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QString hostile = QString::fromLatin1(server.readLine()).trimmed();
    if (!server.canReadLine())
        server.waitForReadyRead(10000);
    const QString healthy = QString::fromLatin1(server.readLine()).trimmed();

    print(MachineLoad::describe());
    QCoro::waitFor(idleCpuPercent());
    floods(hostile, healthy, limit, rounds);
    QCoro::waitFor(lateAnswers(hostile, limit));
    QCoro::waitFor(downloads(hostile));
    QCoro::waitFor(icons(hostile));
    print(MachineLoad::describe());
    server.kill();
    server.waitForFinished();
    return 0;
}

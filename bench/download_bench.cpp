// A 1 GiB installer downloaded over loopback by the installer service, side by side with
// `curl -o` from the same server: throughput and peak memory of each.
//
//   download_bench [size in MiB, default 1024] [folder to write into, default a temporary one]
//
// The loopback site runs in a child process of its own (this program started with --serve), so
// that neither client shares a thread with the server. Three rounds, alternating which client goes
// first; the best round of each is compared, as other work on the machine disturbs single runs.
#include "await_task.h"
#include "loopback_site.h"
#include "services/installer_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

int serve(qint64 size)
{
    LoopbackSite site;
    SiteResponse body = SiteResponse::text({}, "application/octet-stream");
    body.generatedBodySize = size;
    site.route("GET", "/downloads/Bench.dmg", body);
    std::printf("%s\n", qPrintable(site.url(QStringLiteral("/downloads/Bench.dmg"))));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// The peak resident memory of this process so far, in kB.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB"))
                                              .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

double megabytesPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return double(bytes) / double(kMiB) / (double(nanoseconds) / 1e9);
}

struct Outcome
{
    qint64 nanoseconds = 0;
    qint64 bytes = 0;
    qint64 peakKb = 0;
};

Outcome downloadWithService(const QString &url, const QString &folder)
{
    const qint64 before = peakResidentKb();
    InstallerSettings settings;
    settings.downloadsDirectory = folder;
    InstallerService service(std::make_unique<HttpClient>(), settings);
    qint64 calls = 0;
    QElapsedTimer timer;
    timer.start();
    const QString file = awaitTask(service.downloadRelease(
        AppRelease{QStringLiteral("1.0.0"), url, QStringLiteral("Bench.dmg"), std::nullopt},
        [&calls](qint64, qint64) { ++calls; }));
    Outcome outcome{timer.nsecsElapsed(), QFileInfo(file).size(), peakResidentKb()};
    std::printf("service: %lld progress calls; peak resident %.1f MiB before, %.1f MiB after\n",
                calls, before / 1024.0, outcome.peakKb / 1024.0);
    QFile::remove(file);
    return outcome;
}

Outcome downloadWithCurl(const QString &url, const QString &folder)
{
    const QString file = folder + QStringLiteral("/curl.dmg");
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("/usr/bin/time"),
               {QStringLiteral("-v"), QStringLiteral("curl"), QStringLiteral("-s"),
                QStringLiteral("-o"), file, url});
    curl.waitForFinished(-1);
    const qint64 elapsed = timer.nsecsElapsed();
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"))
            .match(QString::fromLatin1(curl.readAllStandardError()));
    Outcome outcome{elapsed, QFileInfo(file).size(),
                    peak.hasMatch() ? peak.captured(1).toLongLong() : -1};
    QFile::remove(file);
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--serve"))
        return serve(arguments.value(2).toLongLong());
    const qint64 size = (arguments.size() > 1 ? arguments[1].toLongLong() : 1024) * kMiB;

    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve"), QString::number(size)});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QString url = QString::fromLatin1(server.readLine()).trimmed();
    QTemporaryDir folder(arguments.size() > 2
                             ? arguments[2] + QStringLiteral("/download_bench-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/download_bench-XXXXXX"));

    Outcome service;
    Outcome curl;
    bool complete = true;
    for (int round = 0; round < 3; ++round) {
        Outcome serviceRound;
        Outcome curlRound;
        if (round % 2 == 0) {
            serviceRound = downloadWithService(url, folder.path());
            curlRound = downloadWithCurl(url, folder.path());
        } else {
            curlRound = downloadWithCurl(url, folder.path());
            serviceRound = downloadWithService(url, folder.path());
        }
        complete &= serviceRound.bytes == size && curlRound.bytes == size;
        std::printf("round %d: service %.0f MiB/s, curl %.0f MiB/s\n", round + 1,
                    megabytesPerSecond(serviceRound.bytes, serviceRound.nanoseconds),
                    megabytesPerSecond(curlRound.bytes, curlRound.nanoseconds));
        if (round == 0 || serviceRound.nanoseconds < service.nanoseconds)
            service = serviceRound;
        if (round == 0 || curlRound.nanoseconds < curl.nanoseconds)
            curl = curlRound;
        curl.peakKb = std::max(curl.peakKb, curlRound.peakKb);
    }
    service.peakKb = peakResidentKb();
    server.kill();
    server.waitForFinished();

    const double serviceRate = megabytesPerSecond(service.bytes, service.nanoseconds);
    const double curlRate = megabytesPerSecond(curl.bytes, curl.nanoseconds);
    std::printf("body: %lld MiB over loopback, written into %s\n", size / kMiB,
                qPrintable(folder.path()));
    std::printf("service: best %.0f MiB/s (%.2f s); peak resident of the whole process %.1f MiB\n",
                serviceRate, service.nanoseconds / 1e9, service.peakKb / 1024.0);
    std::printf("curl -o: best %.0f MiB/s (%.2f s); peak resident %.1f MiB\n", curlRate,
                curl.nanoseconds / 1e9, curl.peakKb / 1024.0);
    std::printf(
        "throughput ratio service/curl: %.2f (target >= 1.00); service peak under 32 MiB: %s\n",
        serviceRate / curlRate, service.peakKb < 32 * 1024 ? "yes" : "no");
    return complete ? 0 : 2;
}

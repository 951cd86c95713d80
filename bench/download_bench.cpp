// A 1 GiB installer downloaded over loopback by the installer service, side by side with
// `curl -o` from the same server: throughput, CPU time and peak memory of each, and for the
// service how far apart its progress calls came and the longest stall of its event loop.
//
//   download_bench [size in MiB, default 1024] [existing folder to write into, default the
//                  system's temporary folder] [rounds, default 5]
//
// The server runs in a child process of its own (this program started with --serve), so that
// neither client shares a thread with it. The rounds alternate which client goes first; the
// figures are the median and the spread of the per-round ratios.
#include "event_loop_stalls.h"
#include "generated_file_server.h"
#include "machine_load.h"
#include "process_cpu.h"
#include "process_memory.h"
#include "ratio_rounds.h"
#include "services/installer_service.h"

#include <QCoreApplication>
#include <QCoroTask>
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
    GeneratedFileServer server(size);
    std::printf("%s\n", qPrintable(server.url(QStringLiteral("/downloads/Bench.dmg"))));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// The peak resident memory of this process so far, in kB.
qint64 peakResidentKb()
{
    return ProcessMemory::statusKb(QStringLiteral("self"), QStringLiteral("VmHWM"));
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
    // User and system time: on a shared machine, steadier than the elapsed time.
    double cpuSeconds = 0;
    // The service's: the longest its event loop waited for a turn during the download.
    qint64 longestStallMs = 0;
};

// A figure that /usr/bin/time -v printed, such as "User time (seconds)"; 0 when absent.
double timeFigure(const QString &report, const QString &name)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(": ([\\d.]+)"))
            .match(report);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// How the service reported its progress: the calls, and the most bytes one of them added, which is
// how much the event loop's thread wrote without a turn in between.
struct ProgressSteps
{
    qint64 calls = 0;
    qint64 received = 0;
    qint64 largest = 0;
};

// The downloaded file, or the failure's text.
QCoro::Task<QString> download(InstallerService *service, QString url, ProgressSteps *steps)
{
    try {
        const AppRelease release{QStringLiteral("1.0.0"), url, QStringLiteral("Bench.dmg"),
                                 std::nullopt};
        const auto count = [steps](qint64 received, qint64) {
            ++steps->calls;
            steps->largest = std::max(steps->largest, received - steps->received);
            steps->received = received;
        };
        co_return co_await service->downloadRelease(release, count);
    } catch (const std::exception &error) {
        std::printf("service: download failed: %s\n", error.what());
        co_return QString();
    }
}

Outcome downloadWithService(const QString &url, const QString &folder)
{
    InstallerSettings settings;
    settings.downloadsDirectory = folder;
    InstallerService service(std::make_unique<HttpClient>(), settings);
    ProgressSteps steps;
    EventLoopStalls stalls;
    const double cpuBefore = ProcessCpu::seconds();
    QElapsedTimer timer;
    timer.start();
    const QString file = QCoro::waitFor(download(&service, url, &steps));
    Outcome outcome{timer.nsecsElapsed(), file.isEmpty() ? 0 : QFileInfo(file).size(),
                    peakResidentKb(), ProcessCpu::seconds() - cpuBefore, stalls.longestMs()};
    std::printf("service: %lld progress calls, at most %.1f MiB apart; event loop stalled for "
                "at most %lld ms\n",
                steps.calls, double(steps.largest) / double(kMiB), outcome.longestStallMs);
    if (!file.isEmpty())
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
    const QString report = QString::fromLatin1(curl.readAllStandardError());
    const double peakKb = timeFigure(report, QStringLiteral("Maximum resident set size (kbytes)"));
    Outcome outcome{elapsed, QFileInfo(file).size(), peakKb > 0 ? qint64(peakKb) : -1,
                    timeFigure(report, QStringLiteral("User time (seconds)")) +
                        timeFigure(report, QStringLiteral("System time (seconds)"))};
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
    const qint64 size = arguments.value(1, QStringLiteral("1024")).toLongLong() * kMiB;
    const int rounds = std::max(1, arguments.value(3, QStringLiteral("5")).toInt());
    const QString parent = arguments.size() > 2 ? arguments[2] : QDir::tempPath();
    QTemporaryDir folder(parent + QStringLiteral("/download_bench-XXXXXX"));
    // An invalid folder's path is empty: the clients would then write elsewhere, or fail.
    if (!folder.isValid()) {
        std::printf("cannot create a folder in %s: %s\n", qPrintable(parent),
                    qPrintable(folder.errorString()));
        return 1;
    }
    std::printf("%s\n", qPrintable(MachineLoad::describe()));

    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve"), QString::number(size)});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QString url = QString::fromLatin1(server.readLine()).trimmed();

    RatioRounds throughput(QStringLiteral("throughput service/curl"));
    RatioRounds cpu(QStringLiteral("CPU time service/curl"));
    qint64 longestStallMs = 0;
    qint64 curlPeakKb = 0;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        Outcome service;
        Outcome curl;
        if (round % 2 == 0) {
            service = downloadWithService(url, folder.path());
            curl = downloadWithCurl(url, folder.path());
        } else {
            curl = downloadWithCurl(url, folder.path());
            service = downloadWithService(url, folder.path());
        }
        complete &= service.bytes == size && curl.bytes == size;
        const double serviceRate = megabytesPerSecond(service.bytes, service.nanoseconds);
        const double curlRate = megabytesPerSecond(curl.bytes, curl.nanoseconds);
        throughput.add(serviceRate, curlRate);
        cpu.add(service.cpuSeconds, curl.cpuSeconds);
        longestStallMs = std::max(longestStallMs, service.longestStallMs);
        curlPeakKb = std::max(curlPeakKb, curl.peakKb);
        std::printf("round %d: service %.0f MiB/s, curl %.0f MiB/s, ratio %.2f; CPU service "
                    "%.2f s, curl %.2f s\n",
                    round + 1, serviceRate, curlRate, serviceRate / curlRate, service.cpuSeconds,
                    curl.cpuSeconds);
    }
    const qint64 servicePeakKb = peakResidentKb();
    server.kill();
    server.waitForFinished();

    std::printf("body: %lld MiB over loopback, written into %s\n", size / kMiB,
                qPrintable(folder.path()));
    std::printf("%s\n", qPrintable(throughput.summary(QStringLiteral(">= 1.00"))));
    std::printf("%s\n", qPrintable(cpu.summary(QStringLiteral("none, for reference"))));
    std::printf("event loop of the service: stalled for at most %lld ms in any download\n",
                longestStallMs);
    std::printf("peak resident: service (whole process) %.1f MiB, curl %.1f MiB; goal: service "
                "under 32 MiB: %s\n",
                servicePeakKb / 1024.0, curlPeakKb / 1024.0,
                servicePeakKb < 32 * 1024 ? "yes" : "no");
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    return complete ? 0 : 2;
}

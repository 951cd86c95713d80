// The SHA-256 check of a downloaded installer (read in chunks, the event loop turning between
// them) against `openssl dgst -sha256` on the same 1 GiB file, both from the page cache.
//
//   sha256_bench [size in MiB, default 1024] [rounds, default 5]
//
// The rounds alternate which side goes first; the figures are the median and the spread of the
// per-round ratios.
#include "machine_load.h"
#include "ratio_rounds.h"
#include "services/installer_file_digest.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

bool writeSample(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(kMiB, Qt::Uninitialized);
    quint32 state = 2463534242u;
    for (qint64 written = 0; written < size; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            block[i] = char(state);
        }
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// The digest, or an empty text when the check failed.
QCoro::Task<QByteArray> serviceDigest(QString path)
{
    try {
        co_return co_await InstallerFileDigest::sha256Hex(path);
    } catch (const std::exception &error) {
        std::printf("service digest failed: %s\n", error.what());
        co_return QByteArray();
    }
}

QByteArray opensslDigest(const QString &path)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("dgst"), QStringLiteral("-sha256"), path});
    openssl.waitForFinished(-1);
    return openssl.readAllStandardOutput().trimmed().split(' ').last();
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size = app.arguments().value(1, QStringLiteral("1024")).toLongLong() * kMiB;
    const int rounds = std::max(1, app.arguments().value(2, QStringLiteral("5")).toInt());
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sample.dmg"));
    if (!writeSample(path, size))
        return 1;

    // Counts the turns of the event loop while the digest runs: the window would draw on these.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);

    RatioRounds time(QStringLiteral("time service/openssl"));
    bool equal = true;
    for (int round = 0; round < rounds; ++round) {
        QByteArray ours;
        QByteArray theirs;
        int serviceTurns = 0;
        const auto runService = [&] {
            turns = 0;
            ours = QCoro::waitFor(serviceDigest(path));
            serviceTurns = turns;
        };
        const auto runOpenssl = [&] { theirs = opensslDigest(path); };
        double serviceSeconds = 0;
        double opensslSeconds = 0;
        if (round % 2 == 0) {
            serviceSeconds = secondsOf(runService);
            opensslSeconds = secondsOf(runOpenssl);
        } else {
            opensslSeconds = secondsOf(runOpenssl);
            serviceSeconds = secondsOf(runService);
        }
        equal &= !ours.isEmpty() && ours == theirs;
        time.add(serviceSeconds, opensslSeconds);
        std::printf("round %d: service %.2f s, openssl %.2f s, ratio %.3f; the event loop turned "
                    "%d times during the service's digest\n",
                    round + 1, serviceSeconds, opensslSeconds, serviceSeconds / opensslSeconds,
                    serviceTurns);
    }
    std::printf("file: %.0f MiB\n", double(size) / double(kMiB));
    std::printf("%s; digests equal: %s\n", qPrintable(time.summary(QStringLiteral("<= 1.10"))),
                equal ? "yes" : "no");
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    return equal ? 0 : 2;
}

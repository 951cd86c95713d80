// The SHA-256 check of a downloaded installer (read in chunks, the event loop turning between
// them) against `openssl dgst -sha256` on the same 1 GiB file, both from the page cache.
//
//   sha256_bench [size in MiB, default 1024]
#include "await_task.h"
#include "services/installer_file_digest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size =
        (app.arguments().size() > 1 ? app.arguments()[1].toLongLong() : 1024) * kMiB;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sample.dmg"));
    if (!writeSample(path, size))
        return 1;

    // Counts the turns of the event loop while the digest runs: the window would draw on these.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);

    double bestService = 1e9;
    double bestOpenssl = 1e9;
    QByteArray serviceDigest;
    QByteArray opensslDigest;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        turns = 0;
        serviceDigest = awaitTask(InstallerFileDigest::sha256Hex(path));
        bestService = std::min(bestService, timer.nsecsElapsed() / 1e9);
        const int serviceTurns = turns;

        QProcess openssl;
        timer.restart();
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("dgst"), QStringLiteral("-sha256"), path});
        openssl.waitForFinished(-1);
        bestOpenssl = std::min(bestOpenssl, timer.nsecsElapsed() / 1e9);
        opensslDigest = openssl.readAllStandardOutput().trimmed().split(' ').last();
        std::printf("round %d: event loop turned %d times during the service's digest\n", round + 1,
                    serviceTurns);
    }
    const double megabytes = double(size) / double(kMiB);
    std::printf("file: %.0f MiB\n", megabytes);
    std::printf("service digest: %.2f s (%.0f MiB/s), best of 3\n", bestService,
                megabytes / bestService);
    std::printf("openssl dgst -sha256: %.2f s (%.0f MiB/s), best of 3\n", bestOpenssl,
                megabytes / bestOpenssl);
    std::printf("service time / openssl time: %.3f (target <= 1.10); digests equal: %s\n",
                bestService / bestOpenssl, serviceDigest == opensslDigest ? "yes" : "no");
    return serviceDigest == opensslDigest ? 0 : 2;
}

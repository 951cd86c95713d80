/*
 * Hashes a file in reads of up to 1 MiB, so memory use stays flat, and suspends between batches to
 * let the event loop run.
 */
#include "services/installer_file_digest.h"

#include "support/errors.h"
#include "support/sha256.h"

#include <QCoroTimer>
#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kReadSize = 1024 * 1024;
// About 10 ms of hashing between two turns of the event loop.
constexpr qint64 kBytesBetweenTurns = 8 * kReadSize;

} // namespace

// The path is taken by value because the coroutine still needs it after a suspension, when a
// caller's string may be gone.
QCoro::Task<QByteArray> InstallerFileDigest::sha256Hex(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileSystemError(QStringLiteral("Cannot open file"), path, file.errorString());
    Sha256 hasher;
    QByteArray buffer(kReadSize, Qt::Uninitialized);
    qint64 sinceTurn = 0;
    while (true) {
        const qint64 read = file.read(buffer.data(), kReadSize);
        if (read < 0)
            throw FileSystemError(QStringLiteral("Cannot read file"), path, file.errorString());
        if (read == 0)
            break;
        hasher.update(buffer.constData(), read);
        sinceTurn += read;
        // Counts bytes, not reads: a 20 MiB file read in full chunks pauses twice, after 8 and 16
        // MiB.
        if (sinceTurn >= kBytesBetweenTurns) {
            sinceTurn = 0;
            co_await QCoro::sleepFor(0ms);
        }
    }
    co_return hasher.finalHex();
}

/*
 * Looks up one kB figure in a process's /proc status text, opening the file anew on each call.
 */
#include "process_memory.h"

#include <QFile>
#include <QRegularExpression>

qint64 ProcessMemory::statusKb(const QString &process, const QString &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Fields without a kB unit, such as a thread count, don't match and give -1.
    const QRegularExpression pattern(QRegularExpression::escape(field) +
                                     QStringLiteral(":\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

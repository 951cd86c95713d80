/*
 * Builds its line from the first three fields of /proc/loadavg and Qt's ideal thread count.
 */
#include "machine_load.h"

#include <QFile>
#include <QThread>

namespace MachineLoad {

QString describe()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    // An unreadable file leaves the list empty, so each average prints as "?" and the benchmark
    // goes on.
    const QStringList fields = loadavg.open(QIODevice::ReadOnly)
                                   ? QString::fromLatin1(loadavg.readAll()).split(QLatin1Char(' '))
                                   : QStringList();
    return QStringLiteral("load average %1 %2 %3 on %4 processors")
        .arg(fields.value(0, QStringLiteral("?")), fields.value(1, QStringLiteral("?")),
             fields.value(2, QStringLiteral("?")))
        .arg(QThread::idealThreadCount());
}

} // namespace MachineLoad

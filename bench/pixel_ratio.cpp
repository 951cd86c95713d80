/*
 * Passes a pixel ratio from a parent run to its children on the command line: runAtEach starts
 * this program again per ratio, and takeOption in the child turns the option into an environment
 * variable.
 */
#include "pixel_ratio.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace PixelRatio {

qreal takeOption(int &argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--ratio") != 0)
            continue;
        const qreal ratio = QByteArray(argv[i + 1]).toDouble();
        qputenv("QT_SCALE_FACTOR", QByteArray::number(ratio));
        // Copies argv's closing null too: with argc 4 and i 1, argv[3] and argv[4] move to 1 and
        // 2.
        for (int j = i; j + 2 <= argc; ++j)
            argv[j] = argv[j + 2];
        argc -= 2;
        return ratio;
    }
    return 0;
}

int runAtEach(const QList<qreal> &ratios, int argc, char **argv)
{
    QStringList rest;
    for (int i = 1; i < argc; ++i)
        rest.append(QString::fromLocal8Bit(argv[i]));
    int result = 0;
    for (const qreal ratio : ratios) {
        // Text still buffered here would otherwise print after the child's output.
        std::fflush(stdout);
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QString::fromLocal8Bit(argv[0]),
                  QStringList{QStringLiteral("--ratio"), QString::number(ratio)} + rest);
        // A run that fails to start or crashes counts as 1.
        const bool ended = run.waitForFinished(-1) && run.exitStatus() == QProcess::NormalExit;
        const int code = ended ? run.exitCode() : 1;
        if (result == 0)
            result = code;
    }
    return result;
}

} // namespace PixelRatio

// The real program against a bare Qt Widgets program with a fixed 1100 x 760 window and a label
// (bench/reference, built with this benchmark): the time from the process start to the first
// painted frame, the peak memory, and the processor time while each is left alone on its first
// screen (the program's is the sign-in screen: it starts with an empty home folder), with the
// program's repaints a second and processor time per repaint, which a busy machine does not
// lower. Beside them the same bare window repainting its whole area with every animation tick,
// about the least a picture moving across the whole window costs: its processor time per
// repaint is the floor that the program's is set against. They alternate in every round.
//
//   program_bench [rounds, default 5] [idle seconds, default 5]
#include "machine_load.h"
#include "process_memory.h"
#include "ratio_rounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

struct Run
{
    double startupMs = -1;
    double peakMiB = -1;
    double idleCpuPercent = -1;
    // Repaints of the window a second while left alone.
    double framesPerSecond = -1;
    QStringList libraries;
};

qint64 monotonicMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// User and system processor time of a process so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// The probe's count of the window's repaints, from the first eight bytes of its file.
double frameCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.read(sizeof(quint64));
    if (bytes.size() != sizeof(quint64))
        return -1;
    quint64 count = 0;
    std::memcpy(&count, bytes.constData(), sizeof count);
    return double(count);
}

double peakMiB(qint64 pid)
{
    const qint64 kb = ProcessMemory::statusKb(QString::number(pid), QStringLiteral("VmHWM"));
    return kb < 0 ? -1 : kb / 1024.0;
}

// The file names of the shared objects a process has mapped, sorted.
QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        const QString name = path.section(QLatin1Char('/'), -1);
        if (line.contains('/') && name.contains(QStringLiteral(".so")))
            names.append(name);
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

// Processor time per repaint in milliseconds, or -1 when nothing was repainted.
double repaintCpuMs(const Run &run)
{
    return run.framesPerSecond > 0 ? run.idleCpuPercent * 10 / run.framesPerSecond : -1;
}

Run measure(const QString &program, int idleSeconds, const QStringList &arguments = {})
{
    QTemporaryDir home;
    const QString probeFile = home.filePath(QStringLiteral("first-frame"));
    const QString framesFile = home.filePath(QStringLiteral("frames"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FIRST_FRAME_PROBE));
    environment.insert(QStringLiteral("ORVANE_BENCH_FIRST_FRAME"), probeFile);
    environment.insert(QStringLiteral("ORVANE_BENCH_FRAMES"), framesFile);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());

    Run run;
    const qint64 startedAt = monotonicMs();
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return run;
    QFile probe(probeFile);
    while (!probe.exists() && monotonicMs() - startedAt < 60000 &&
           process.state() == QProcess::Running)
        QThread::msleep(2);
    if (probe.open(QIODevice::ReadOnly))
        run.startupMs = double(probe.readAll().toLongLong() - startedAt);

    // Left alone after a second to settle.
    QThread::sleep(1);
    const double before = cpuSeconds(process.processId());
    const double framesBefore = frameCount(framesFile);
    QThread::sleep(idleSeconds);
    const double after = cpuSeconds(process.processId());
    const double framesAfter = frameCount(framesFile);
    run.idleCpuPercent = (after - before) / idleSeconds * 100;
    if (framesBefore >= 0 && framesAfter >= 0)
        run.framesPerSecond = (framesAfter - framesBefore) / idleSeconds;
    run.peakMiB = peakMiB(process.processId());
    run.libraries = mappedLibraries(process.processId());
    process.kill();
    process.waitForFinished();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    const int idleSeconds = std::max(1, app.arguments().value(2, QStringLiteral("5")).toInt());
    std::printf("%s\n", qPrintable(MachineLoad::describe()));

    RatioRounds startup(QStringLiteral("start-up to the first frame, program/bare window"));
    RatioRounds memory(QStringLiteral("peak memory, program/bare window"));
    Samples programCpu;
    Samples bareCpu;
    Samples programFrameRate;
    Samples programFrameCpuMs;
    Samples wholeCpu;
    Samples wholeFrameRate;
    Samples wholeFrameCpuMs;
    RatioRounds perRepaint(QStringLiteral(
        "processor time per repaint, program/bare window repainting its whole area"));
    bool complete = true;
    Run lastOurs;
    Run lastBare;
    const QStringList repaintWhole{QStringLiteral("--repaint-whole")};
    for (int round = 0; round < rounds; ++round) {
        Run ours;
        Run bare;
        Run whole;
        if (round % 2 == 0) {
            ours = measure(QStringLiteral(ORVANE_PROGRAM), idleSeconds);
            bare = measure(QStringLiteral(BARE_WINDOW), idleSeconds);
            whole = measure(QStringLiteral(BARE_WINDOW), idleSeconds, repaintWhole);
        } else {
            whole = measure(QStringLiteral(BARE_WINDOW), idleSeconds, repaintWhole);
            bare = measure(QStringLiteral(BARE_WINDOW), idleSeconds);
            ours = measure(QStringLiteral(ORVANE_PROGRAM), idleSeconds);
        }
        lastOurs = ours;
        lastBare = bare;
        complete &= ours.startupMs >= 0 && bare.startupMs >= 0;
        startup.add(ours.startupMs, bare.startupMs);
        memory.add(ours.peakMiB, bare.peakMiB);
        programCpu.add(ours.idleCpuPercent);
        bareCpu.add(bare.idleCpuPercent);
        // Processor time per repaint: a busy machine lowers the rate, not this.
        const double frameCpuMs = repaintCpuMs(ours);
        const double wholeCpuMs = repaintCpuMs(whole);
        if (frameCpuMs >= 0) {
            programFrameRate.add(ours.framesPerSecond);
            programFrameCpuMs.add(frameCpuMs);
        }
        wholeCpu.add(whole.idleCpuPercent);
        if (wholeCpuMs >= 0) {
            wholeFrameRate.add(whole.framesPerSecond);
            wholeFrameCpuMs.add(wholeCpuMs);
        }
        if (frameCpuMs >= 0 && wholeCpuMs > 0)
            perRepaint.add(frameCpuMs, wholeCpuMs);
        std::printf(
            "round %d: start-up %.0f ms vs %.0f ms; peak %.1f MiB vs %.1f MiB; left alone "
            "%.1f %% vs %.1f %% of one core, the program at %.1f repaints a second, %.2f ms "
            "per repaint; the bare window repainting its whole area %.1f %% at %.1f repaints a "
            "second, %.2f ms per repaint\n",
            round + 1, ours.startupMs, bare.startupMs, ours.peakMiB, bare.peakMiB,
            ours.idleCpuPercent, bare.idleCpuPercent, ours.framesPerSecond, frameCpuMs,
            whole.idleCpuPercent, whole.framesPerSecond, wholeCpuMs);
    }
    std::printf("%s\n", qPrintable(startup.summary(QStringLiteral("<= 2.5"))));
    std::printf("%s\n", qPrintable(memory.summary(QStringLiteral("<= 1.5"))));
    std::printf("left alone on its first screen: program median %.1f %% (%.1f-%.1f), bare window "
                "median %.1f %% of one core; goal: program <= 30 %%\n",
                programCpu.median(), programCpu.lowest(), programCpu.highest(), bareCpu.median());
    if (programFrameRate.count() > 0) {
        std::printf("the program left alone: median %.1f repaints a second (%.1f-%.1f), %.2f ms of "
                    "processor time per repaint (%.2f-%.2f)\n",
                    programFrameRate.median(), programFrameRate.lowest(),
                    programFrameRate.highest(), programFrameCpuMs.median(),
                    programFrameCpuMs.lowest(), programFrameCpuMs.highest());
    }
    if (wholeFrameRate.count() > 0) {
        std::printf("the bare window repainting its whole area: median %.1f %% of one core "
                    "(%.1f-%.1f), %.1f repaints a second, %.2f ms of processor time per repaint "
                    "(%.2f-%.2f)\n",
                    wholeCpu.median(), wholeCpu.lowest(), wholeCpu.highest(),
                    wholeFrameRate.median(), wholeFrameCpuMs.median(), wholeFrameCpuMs.lowest(),
                    wholeFrameCpuMs.highest());
        std::printf("%s\n", qPrintable(perRepaint.summary(
                                QStringLiteral("none, the bare window is a floor"))));
    }
    QStringList beyondBare = lastOurs.libraries;
    for (const QString &name : lastBare.libraries)
        beyondBare.removeAll(name);
    std::printf("shared objects mapped when left alone: program %lld, bare window %lld; the "
                "program's beyond the bare window's: %s\n",
                qint64(lastOurs.libraries.size()), qint64(lastBare.libraries.size()),
                qPrintable(beyondBare.join(QStringLiteral(" "))));
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    return complete ? 0 : 2;
}

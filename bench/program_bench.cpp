// The real program against a bare Qt Widgets program with a fixed 1100 x 760 window and a label
// (bench/reference, built with this benchmark): the time from the process start to the first
// painted frame, the peak memory, and the processor time while each is left alone on its first
// screen (the program's is the sign-in screen: it starts with an empty home folder), with the
// program's repaints a second, processor time per repaint, which a busy machine does not lower,
// the longest repaint and the longest time between two. Beside them the same bare window
// repainting its whole area with every animation tick, about the least a picture moving across
// the whole window costs: its processor time per repaint is the floor that the program's is set
// against. They alternate in every round, at device pixel ratios 1 and 2 (QT_SCALE_FACTOR, as a
// Mac's display), or at the one ratio given.
//
//   program_bench [--ratio R] [rounds, default 5] [idle seconds, default 5]
#include "frame_counters.h"
#include "machine_load.h"
#include "pixel_ratio.h"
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
#include <unistd.h>

namespace {

struct Run
{
    double startupMs = -1;
    double peakMiB = -1;
    double idleCpuPercent = -1;
    // Repaints of the window a second while left alone, the longest of them and the longest time
    // from the start of one to the start of the next.
    double framesPerSecond = -1;
    double longestRepaintMs = -1;
    double longestRepaintCpuMs = -1;
    double longestIntervalMs = -1;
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

// The probe's figures of the window's repaints, in the file both map.
class ProbedFrames
{
public:
    explicit ProbedFrames(const QString &path) : _file(path)
    {
        if (_file.open(QIODevice::ReadWrite) && _file.size() >= qint64(sizeof(FrameCounters)))
            _counters = reinterpret_cast<FrameCounters *>(_file.map(0, sizeof(FrameCounters)));
    }

    bool isValid() const { return _counters; }
    double repaints() const { return double(_counters->repaints.load()); }
    double longestRepaintMs() const { return double(_counters->longestRepaintUs.load()) / 1e3; }
    double longestRepaintCpuMs() const
    {
        return double(_counters->longestRepaintCpuUs.load()) / 1e3;
    }
    double longestIntervalMs() const { return double(_counters->longestIntervalUs.load()) / 1e3; }
    // From here on the longest repaint and interval count anew.
    void restartLongest()
    {
        _counters->longestRepaintUs.store(0);
        _counters->longestRepaintCpuUs.store(0);
        _counters->longestIntervalUs.store(0);
    }

private:
    QFile _file;
    FrameCounters *_counters = nullptr;
};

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

Run measure(const QString &program, int idleSeconds, qreal ratio, const QStringList &arguments = {})
{
    QTemporaryDir home;
    const QString probeFile = home.filePath(QStringLiteral("first-frame"));
    const QString framesFile = home.filePath(QStringLiteral("frames"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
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
    ProbedFrames frames(framesFile);
    if (frames.isValid())
        frames.restartLongest();
    const double before = cpuSeconds(process.processId());
    const double framesBefore = frames.isValid() ? frames.repaints() : -1;
    QThread::sleep(idleSeconds);
    const double after = cpuSeconds(process.processId());
    run.idleCpuPercent = (after - before) / idleSeconds * 100;
    if (frames.isValid()) {
        run.framesPerSecond = (frames.repaints() - framesBefore) / idleSeconds;
        run.longestRepaintMs = frames.longestRepaintMs();
        run.longestRepaintCpuMs = frames.longestRepaintCpuMs();
        run.longestIntervalMs = frames.longestIntervalMs();
    }
    run.peakMiB = peakMiB(process.processId());
    run.libraries = mappedLibraries(process.processId());
    process.kill();
    process.waitForFinished();
    return run;
}

// Every figure of the rounds at one pixel ratio.
class RatioFigures
{
public:
    explicit RatioFigures(qreal ratio)
        : _ratio(ratio),
          _startup(QStringLiteral("start-up to the first frame, program/bare window")),
          _memory(QStringLiteral("peak memory, program/bare window")),
          _perRepaint(QStringLiteral(
              "processor time per repaint, program/bare window repainting its whole area"))
    {
    }

    // One round: the program, the bare window, and the bare window repainting its whole area,
    // in the order given.
    void runRound(int round, int idleSeconds)
    {
        const QStringList repaintWhole{QStringLiteral("--repaint-whole")};
        Run ours;
        Run bare;
        Run whole;
        if (round % 2 == 0) {
            ours = measure(QStringLiteral(ORVANE_PROGRAM), idleSeconds, _ratio);
            bare = measure(QStringLiteral(BARE_WINDOW), idleSeconds, _ratio);
            whole = measure(QStringLiteral(BARE_WINDOW), idleSeconds, _ratio, repaintWhole);
        } else {
            whole = measure(QStringLiteral(BARE_WINDOW), idleSeconds, _ratio, repaintWhole);
            bare = measure(QStringLiteral(BARE_WINDOW), idleSeconds, _ratio);
            ours = measure(QStringLiteral(ORVANE_PROGRAM), idleSeconds, _ratio);
        }
        add(round, ours, bare, whole);
    }

    bool complete() const { return _complete; }
    void printSummary() const;

private:
    void add(int round, const Run &ours, const Run &bare, const Run &whole);

    qreal _ratio;
    RatioRounds _startup;
    RatioRounds _memory;
    Samples _programCpu;
    Samples _bareCpu;
    Samples _programFrameRate;
    Samples _programFrameCpuMs;
    Samples _longestRepaintMs;
    Samples _longestRepaintCpuMs;
    Samples _longestIntervalMs;
    Samples _wholeCpu;
    Samples _wholeFrameRate;
    Samples _wholeFrameCpuMs;
    RatioRounds _perRepaint;
    bool _complete = true;
    Run _lastOurs;
    Run _lastBare;
};

void RatioFigures::add(int round, const Run &ours, const Run &bare, const Run &whole)
{
    _lastOurs = ours;
    _lastBare = bare;
    _complete &= ours.startupMs >= 0 && bare.startupMs >= 0;
    _startup.add(ours.startupMs, bare.startupMs);
    _memory.add(ours.peakMiB, bare.peakMiB);
    _programCpu.add(ours.idleCpuPercent);
    _bareCpu.add(bare.idleCpuPercent);
    // Processor time per repaint: a busy machine lowers the rate, not this.
    const double frameCpuMs = repaintCpuMs(ours);
    const double wholeCpuMs = repaintCpuMs(whole);
    if (frameCpuMs >= 0) {
        _programFrameRate.add(ours.framesPerSecond);
        _programFrameCpuMs.add(frameCpuMs);
        _longestRepaintMs.add(ours.longestRepaintMs);
        _longestRepaintCpuMs.add(ours.longestRepaintCpuMs);
        _longestIntervalMs.add(ours.longestIntervalMs);
    }
    _wholeCpu.add(whole.idleCpuPercent);
    if (wholeCpuMs >= 0) {
        _wholeFrameRate.add(whole.framesPerSecond);
        _wholeFrameCpuMs.add(wholeCpuMs);
    }
    if (frameCpuMs >= 0 && wholeCpuMs > 0)
        _perRepaint.add(frameCpuMs, wholeCpuMs);
    std::printf("ratio %g, round %d: start-up %.0f ms vs %.0f ms; peak %.1f MiB vs %.1f MiB; left "
                "alone %.1f %% vs %.1f %% of one core, the program at %.1f repaints a second, "
                "%.2f ms per repaint, the longest repaint %.1f ms (%.1f ms on the processor), the "
                "longest time between two %.1f ms; the bare window repainting its whole area %.1f "
                "%% at %.1f repaints a second, %.2f ms per repaint\n",
                _ratio, round + 1, ours.startupMs, bare.startupMs, ours.peakMiB, bare.peakMiB,
                ours.idleCpuPercent, bare.idleCpuPercent, ours.framesPerSecond, frameCpuMs,
                ours.longestRepaintMs, ours.longestRepaintCpuMs, ours.longestIntervalMs,
                whole.idleCpuPercent, whole.framesPerSecond, wholeCpuMs);
    std::fflush(stdout);
}

void RatioFigures::printSummary() const
{
    const bool atOne = _ratio == 1;
    std::printf("at pixel ratio %g:\n", _ratio);
    std::printf("%s\n", qPrintable(_startup.summary(atOne ? QStringLiteral("<= 2.5")
                                                          : QStringLiteral("none, reported"))));
    std::printf("%s\n", qPrintable(_memory.summary(atOne ? QStringLiteral("<= 1.6")
                                                         : QStringLiteral("none, reported"))));
    std::printf("left alone on its first screen: program median %.1f %% (%.1f-%.1f), bare window "
                "median %.1f %% of one core; goal: program <= %d %%\n",
                _programCpu.median(), _programCpu.lowest(), _programCpu.highest(),
                _bareCpu.median(), atOne ? 15 : 30);
    if (_programFrameRate.count() > 0) {
        std::printf(
            "the program left alone: median %.1f repaints a second (%.1f-%.1f), %.2f ms of "
            "processor time per repaint (%.2f-%.2f); the longest repaint of a round median "
            "%.1f ms (%.1f-%.1f), on the processor %.1f ms (%.1f-%.1f), the longest time between "
            "two %.1f ms (%.1f-%.1f); goal: at least 30 repaints a second, no repaint over 33 ms\n",
            _programFrameRate.median(), _programFrameRate.lowest(), _programFrameRate.highest(),
            _programFrameCpuMs.median(), _programFrameCpuMs.lowest(), _programFrameCpuMs.highest(),
            _longestRepaintMs.median(), _longestRepaintMs.lowest(), _longestRepaintMs.highest(),
            _longestRepaintCpuMs.median(), _longestRepaintCpuMs.lowest(),
            _longestRepaintCpuMs.highest(), _longestIntervalMs.median(),
            _longestIntervalMs.lowest(), _longestIntervalMs.highest());
    }
    if (_wholeFrameRate.count() > 0) {
        std::printf("the bare window repainting its whole area: median %.1f %% of one core "
                    "(%.1f-%.1f), %.1f repaints a second, %.2f ms of processor time per repaint "
                    "(%.2f-%.2f)\n",
                    _wholeCpu.median(), _wholeCpu.lowest(), _wholeCpu.highest(),
                    _wholeFrameRate.median(), _wholeFrameCpuMs.median(), _wholeFrameCpuMs.lowest(),
                    _wholeFrameCpuMs.highest());
        std::printf("%s\n", qPrintable(_perRepaint.summary(
                                QStringLiteral("none, the bare window is a floor"))));
    }
    QStringList beyondBare = _lastOurs.libraries;
    for (const QString &name : _lastBare.libraries)
        beyondBare.removeAll(name);
    std::printf("shared objects mapped when left alone: program %lld, bare window %lld; the "
                "program's beyond the bare window's: %s\n",
                qint64(_lastOurs.libraries.size()), qint64(_lastBare.libraries.size()),
                qPrintable(beyondBare.join(QStringLiteral(" "))));
}

} // namespace

int main(int argc, char **argv)
{
    const qreal onlyRatio = PixelRatio::takeOption(argc, argv);
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, app.arguments().value(1, QStringLiteral("5")).toInt());
    const int idleSeconds = std::max(1, app.arguments().value(2, QStringLiteral("5")).toInt());
    std::printf("%s\n", qPrintable(MachineLoad::describe()));

    std::vector<RatioFigures> figures;
    for (const qreal ratio : onlyRatio > 0 ? QList<qreal>{onlyRatio} : QList<qreal>{1, 2})
        figures.emplace_back(ratio);
    for (int round = 0; round < rounds; ++round) {
        // The ratios take turns going first, as the program and its references do.
        for (size_t i = 0; i < figures.size(); ++i)
            figures[(i + size_t(round)) % figures.size()].runRound(round, idleSeconds);
    }
    bool complete = true;
    for (const RatioFigures &ratio : figures) {
        ratio.printSummary();
        complete &= ratio.complete();
    }
    std::printf("%s\n", qPrintable(MachineLoad::describe()));
    return complete ? 0 : 2;
}

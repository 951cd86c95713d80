#include "support/process_runner.h"

#include "support/errors.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {

// Completes once the process has started or has failed to start. (QCoro's own start() waits for
// the started signal alone, so a program that cannot be started would keep it waiting for ever.)
QCoro::Task<bool> startProcess(QProcess &process)
{
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&process, &QProcess::started, &settled, [&settled] { settled.start(0); });
    QObject::connect(&process, &QProcess::errorOccurred, &settled,
                     [&settled](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             settled.start(0);
                     });
    process.start(QIODevice::ReadOnly);
    co_await qCoro(&settled, &QTimer::timeout);
    co_return !(process.state() == QProcess::NotRunning &&
                process.error() == QProcess::FailedToStart);
}

} // namespace

QCoro::Task<ProcessResult> ProcessRunner::run(QString program, QStringList arguments,
                                              std::chrono::milliseconds limit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // Its own session: no terminal to ask on, and one process group to end at the limit.
    process.setChildProcessModifier([] { ::setsid(); });
    const bool started = co_await startProcess(process);
    if (!started)
        throw ProcessError(process.errorString(), program, arguments);
    // Taken while it runs: the process group of its session has the same number.
    const pid_t group = pid_t(process.processId());
    // A quick program may already have ended here; QCoro's wait would then report a time-out.
    const bool finished =
        process.state() == QProcess::NotRunning || co_await qCoro(process).waitForFinished(limit);
    if (!finished) {
        if (group > 0)
            ::kill(-group, SIGKILL);
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(-1));
        throw ProcessTimeoutError(QFileInfo(program).fileName(), double(limit.count()) / 1000.0);
    }
    ProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}

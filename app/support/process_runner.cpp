#include "support/process_runner.h"

#include "support/errors.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QProcess>
#include <QTimer>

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
                                              std::optional<std::chrono::milliseconds> limit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    const std::chrono::milliseconds noLimit{-1};
    const bool started = co_await startProcess(process);
    if (!started)
        throw ProcessError(process.errorString(), program, arguments);
    // A quick program may already have ended here; QCoro's wait would then report a time-out.
    const bool finished = process.state() == QProcess::NotRunning ||
                          co_await qCoro(process).waitForFinished(limit.value_or(noLimit));
    if (!finished) {
        process.kill();
        co_await qCoro(process).waitForFinished(noLimit);
        throw ProcessError(QStringLiteral("Timed out after %1 ms").arg(limit->count()), program,
                           arguments);
    }
    ProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}

#include "support/process_runner.h"

#include "support/errors.h"

#include <QCoroProcess>
#include <QProcess>

QCoro::Task<ProcessResult> ProcessRunner::run(QString program, QStringList arguments,
                                              std::optional<std::chrono::milliseconds> limit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    const std::chrono::milliseconds noLimit{-1};
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, noLimit);
    if (!started)
        throw ProcessError(process.errorString(), program, arguments);
    const bool finished = co_await qCoro(process).waitForFinished(limit.value_or(noLimit));
    if (!finished) {
        process.kill();
        co_await qCoro(process).waitForFinished(noLimit);
        throw ProcessError(QStringLiteral("Timed out after %1 ms").arg(limit->count()), program, arguments);
    }
    ProcessResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}

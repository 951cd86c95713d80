#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

struct ProcessResult
{
    // The exit code; -1 when the process crashed or was killed.
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program directly with an argument list (never through a shell) and awaits it without
// blocking. A program given by name is looked up on the executable search path.
class ProcessRunner
{
public:
    // Fails with a ProcessError when the program cannot be started. Without a limit it waits as
    // long as the program runs; past a limit the program is killed and the call fails with a
    // ProcessError.
    static QCoro::Task<ProcessResult>
    run(QString program, QStringList arguments,
        std::optional<std::chrono::milliseconds> limit = std::nullopt);
};

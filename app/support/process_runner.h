#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>

struct ProcessResult
{
    // The exit code; -1 when the process crashed or was killed.
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program directly with an argument list (never through a shell) and awaits it without
// blocking. A program given by name is looked up on the executable search path.
//
// The program starts with no input (a question on standard input reads end of file) in a session
// of its own, without a controlling terminal, so nothing it asks can wait for an answer. Every
// run has a time limit: past it the program and everything it started in its session are killed.
class ProcessRunner
{
public:
    // Fails with a ProcessError when the program cannot be started, and with a
    // ProcessTimeoutError that names the program and the limit ("Exception: hdiutil did not
    // finish within 120 seconds.") when it runs past the limit.
    static QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                          std::chrono::milliseconds limit);
};

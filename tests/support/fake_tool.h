#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A real executable script in a test's folder that records every invocation's arguments and answers
// with scripted output and exit code (or runs a shell body of the test's own).
class FakeTool
{
public:
    FakeTool(const QString &directory, const QString &name);

    // Prints `standardOutput` and exits with `exitCode`.
    void respond(int exitCode, const QByteArray &standardOutput = {},
                 const QByteArray &standardError = {});
    // Runs `shellBody` (POSIX sh) after recording the arguments.
    void runShell(const QByteArray &shellBody);

    QString path() const { return _path; }
    QList<QStringList> invocations() const;

private:
    void writeScript(const QByteArray &body);

    QString _directory;
    QString _name;
    QString _path;
    QString _logPath;
};

/*
 * Generates an sh script that appends its arguments to a log and then runs a body, either canned
 * output or a test's own commands. invocations() later parses that log, so the separators in the
 * script and in the parser must agree.
 */
#include "fake_tool.h"

#include "test_files.h"

#include <QDir>
#include <QFile>

namespace {

// The script's printf writes these same two bytes in octal: \037 is 0x1f and \036 is 0x1e.
constexpr char kFieldEnd = '\x1f';
constexpr char kRecordEnd = '\x1e';

QByteArray shellQuoted(const QString &text)
{
    QByteArray quoted = text.toUtf8();
    // A single quote cannot be escaped inside single quotes, so it closes, adds \' and reopens:
    // it's becomes 'it'\''s'.
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

} // namespace

FakeTool::FakeTool(const QString &directory, const QString &name)
    : _directory(directory), _name(name), _path(QDir(directory).filePath(name)),
      _logPath(QDir(directory).filePath(name + QStringLiteral(".calls")))
{
    // Makes the tool runnable at once: silent, with exit code 0.
    respond(0);
}

void FakeTool::respond(int exitCode, const QByteArray &standardOutput,
                       const QByteArray &standardError)
{
    const QString stem = QDir(_directory).filePath(_name);
    // Output goes through files, so its bytes need no shell quoting.
    TestFiles::write(stem + QStringLiteral(".out"), standardOutput);
    TestFiles::write(stem + QStringLiteral(".err"), standardError);
    writeScript("cat " + shellQuoted(stem + QStringLiteral(".out")) + "\ncat " +
                shellQuoted(stem + QStringLiteral(".err")) + " >&2\nexit " +
                QByteArray::number(exitCode) + "\n");
}

void FakeTool::runShell(const QByteArray &shellBody)
{
    writeScript(shellBody + "\n");
}

void FakeTool::writeScript(const QByteArray &body)
{
    const QByteArray script =
        "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\037' \"$a\"; done; printf '\\036'; } >> " +
        shellQuoted(_logPath) + "\n" + body;
    TestFiles::write(_path, script);
    QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                     QFile::ExeOther);
}

QList<QStringList> FakeTool::invocations() const
{
    QFile log(_logPath);
    QList<QStringList> calls;
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    const QList<QByteArray> records = log.readAll().split(kRecordEnd);
    // Splitting leaves a tail after the last separator, which both loops skip. A call without
    // arguments gives an empty list, and an empty argument is kept.
    for (qsizetype i = 0; i + 1 < records.size(); ++i) {
        QStringList arguments;
        const QList<QByteArray> fields = records[i].split(kFieldEnd);
        for (qsizetype j = 0; j + 1 < fields.size(); ++j)
            arguments.append(QString::fromUtf8(fields[j]));
        calls.append(arguments);
    }
    return calls;
}

/*
 * Talks to the driver inside the program under test: one command goes out as a line of
 * tab-separated fields, and one line comes back. Single questions go straight through send(),
 * while the waiting methods repeat a command through sendUntilFound(). To the callers an empty
 * list means "not found" or "failed", so send() must never return one for an "ok" answer.
 */
#include "program_driver.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

bool ProgramDriver::connectTo(const QString &socketPath, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
        // Until the program has opened its socket an attempt fails, so it is repeated. The limit
        // is checked between attempts, so the last one may overrun it.
        _socket.connectToServer(socketPath);
        if (_socket.waitForConnected(1000))
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool ProgramDriver::waitFor(const QString &name, std::chrono::milliseconds limit)
{
    if (!sendUntilFound({"find", name.toUtf8()}, limit).isEmpty())
        return true;
    ADD_FAILURE() << "Not shown within " << limit.count() << " ms: " << name.toStdString()
                  << "\nShown instead: " << texts().join(QStringLiteral(" | ")).toStdString();
    return false;
}

bool ProgramDriver::isShown(const QString &name)
{
    return !send({"find", name.toUtf8()}).isEmpty();
}

void ProgramDriver::click(const QString &name)
{
    send({"click", name.toUtf8()});
}

void ProgramDriver::type(const QString &name, const QString &text)
{
    send({"type", name.toUtf8(), text.toUtf8()});
}

QStringList ProgramDriver::texts()
{
    const QByteArrayList answer = send({"texts"});
    // The texts share one field, separated by the character 0x1f.
    return answer.isEmpty() ? QStringList() : QString::fromUtf8(answer.first()).split(QChar(0x1f));
}

void ProgramDriver::grab(const QString &path)
{
    send({"grab", path.toUtf8()});
}

void ProgramDriver::closeWindow()
{
    send({"close"});
}

int ProgramDriver::closeRequests()
{
    const QByteArrayList answer = send({"closes"});
    // -1 stands for a missing answer, so that it differs from 0 close requests.
    return answer.isEmpty() ? -1 : answer.first().toInt();
}

qint64 ProgramDriver::waitForPaint(const QString &text, std::chrono::milliseconds limit)
{
    const QByteArrayList answer = sendUntilFound({"painted", text.toUtf8()}, limit);
    if (!answer.isEmpty())
        return answer.first().toLongLong();
    ADD_FAILURE() << "Never painted within " << limit.count() << " ms: " << text.toStdString();
    return -1;
}

QString ProgramDriver::waitForPaintMatching(const QString &pattern, std::chrono::milliseconds limit)
{
    const QByteArrayList answer = sendUntilFound({"paintedlike", pattern.toUtf8()}, limit);
    if (!answer.isEmpty())
        return QString::fromUtf8(answer.first());
    ADD_FAILURE() << "No text matching " << pattern.toStdString() << " painted within "
                  << limit.count() << " ms";
    return {};
}

QByteArrayList ProgramDriver::sendUntilFound(const QByteArrayList &command,
                                             std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // The command is sent at least once, even with a limit of zero.
    do {
        const QByteArrayList answer = send(command);
        if (!answer.isEmpty())
            return answer;
        QThread::msleep(50);
    } while (clock.elapsed() < limit.count());
    return {};
}

QByteArrayList ProgramDriver::send(const QByteArrayList &command)
{
    // Nothing is escaped here, so a field must not contain a tab or a line break.
    _socket.write(command.join('\t') + '\n');
    _socket.flush();
    // An answer may arrive in pieces. The 30 seconds apply to each wait for more data, not to the
    // whole answer.
    while (!_socket.canReadLine()) {
        if (!_socket.waitForReadyRead(30000)) {
            ADD_FAILURE() << "The program's driver did not answer " << command.first().constData();
            return {};
        }
    }
    QByteArrayList answer = _socket.readLine().chopped(1).split('\t');
    const QByteArray status = answer.takeFirst();
    // Only "error" fails the test; any other status but "ok" quietly means "not found".
    if (status == "error")
        ADD_FAILURE() << command.join(' ').constData() << ": " << answer.join(' ').constData();
    if (status != "ok")
        return {};
    // A bare "ok" becomes one empty field, so isShown() sees a non-empty list.
    return answer.isEmpty() ? QByteArrayList{QByteArray()} : answer;
}

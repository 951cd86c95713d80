#pragma once

#include <QByteArrayList>
#include <QLocalSocket>
#include <QStringList>
#include <chrono>

// The test's side of the driver loaded into the program (ui_driver.h): sends one command and
// waits for its answer. Fails the current test on an error answer.
class ProgramDriver
{
public:
    // Connects to the driver's socket, waiting for the program to open it.
    bool connectTo(const QString &socketPath, std::chrono::milliseconds limit);

    // Waits until a visible widget has the name (see ui_driver.h); past the limit, fails the
    // current test naming what was shown instead, and yields false.
    bool waitFor(const QString &name, std::chrono::milliseconds limit);
    bool isShown(const QString &name);
    void click(const QString &name);
    void type(const QString &name, const QString &text);
    // The texts of every visible widget.
    QStringList texts();
    void grab(const QString &path);
    void closeWindow();
    // Waits until a label with the text has been painted and yields when it was first painted
    // (std::chrono::steady_clock); past the limit, fails the current test and yields -1.
    qint64 waitForPaint(const QString &text, std::chrono::milliseconds limit);
    // Waits until a label has painted a text that matches the pattern, however briefly it was
    // shown, and yields that text; past the limit, fails the current test and yields "".
    QString waitForPaintMatching(const QString &pattern, std::chrono::milliseconds limit);
    // How many close requests reached a window of the program so far.
    int closeRequests();

private:
    // The answer's fields after "ok"; an error answer fails the test and yields nothing.
    QByteArrayList send(const QByteArrayList &command);
    // Sends the command again until it is answered "ok" or the limit has passed (then: nothing).
    QByteArrayList sendUntilFound(const QByteArrayList &command, std::chrono::milliseconds limit);

    QLocalSocket _socket;
};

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

    // Waits until a visible widget has the name (see ui_driver.h); false past the limit.
    bool waitFor(const QString &name, std::chrono::milliseconds limit);
    bool isShown(const QString &name);
    void click(const QString &name);
    void type(const QString &name, const QString &text);
    // The texts of every visible widget.
    QStringList texts();
    void grab(const QString &path);
    void closeWindow();
    // When a label with the text was first painted (std::chrono::steady_clock), or -1.
    qint64 firstPainted(const QString &text);

private:
    // The answer's fields after "ok"; an error answer fails the test and yields nothing.
    QByteArrayList send(const QByteArrayList &command);

    QLocalSocket _socket;
};

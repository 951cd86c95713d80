#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QWidget;

// Shows short messages in a bar at the bottom of the main window, over whatever screen is
// current: the bar belongs to the window, not to a screen, so it stays when screens are swapped
// (the sign-in screen's "Signed in as …" stays up over the home screen). A new message replaces
// the one shown. Screen readers find a notification named after the message (object name
// "orvaneSnackBar").
//
//   SnackBarMessenger::instance().show(QStringLiteral("Account created"));
class SnackBarMessenger : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDuration = std::chrono::seconds(4);

    // The single instance, created on first use and kept for the life of the process.
    static SnackBarMessenger &instance();

    // The window the bars appear in. Without one, the active window is used, else the only
    // visible top-level window.
    void setHost(QWidget *window);
    QWidget *host() const;

    void show(const QString &message, std::chrono::milliseconds duration = defaultDuration);
    // Removes the bar at once.
    void hide();

private:
    SnackBarMessenger() = default;

    QPointer<QWidget> _host;
    QPointer<QWidget> _bar;
    QTimer _timer;
};

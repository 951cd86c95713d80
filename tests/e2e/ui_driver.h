#pragma once

#include <QHash>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QWidget;

// Drives the real program's widgets for the end-to-end test. Loaded into the program with
// LD_PRELOAD, it starts when the program's QApplication does, if ORVANE_E2E_DRIVER_SOCKET names a
// socket path ("%p" in it stands for the process id), and answers one command per line there
// (fields separated by tabs):
//
//   find NAME          "ok" and the widget's text, or "missing"
//   click NAME         clicks the widget
//   type NAME TEXT     focuses the widget and types TEXT into it
//   texts              "ok" and the names of every visible widget, separated by unit separators
//   close              closes the active window
//   grab PATH          saves the active window as a PNG file
//   painted TEXT       "ok" and the monotonic clock's milliseconds (std::chrono::steady_clock)
//                      when a label showing TEXT was first painted, or "missing"
//   paintedlike REGEX  "ok" and the first text painted by a label that matches REGEX, or
//                      "missing" (texts shown only for a moment are kept until read)
//   closes             "ok" and how many close requests reached a window so far
//
// NAME is the widget's accessible name (a button's or label's text unless set otherwise), or the
// placeholder text of a text field; only visible widgets count. "Card > Install" names the
// widget Install inside the widget Card.
class UiDriver : public QObject
{
public:
    explicit UiDriver(const QString &socketPath);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void accept();
    void serve(QLocalSocket *client);
    QByteArray answer(const QList<QByteArray> &command);

    QLocalServer *_server;
    QHash<QString, qint64> _firstPaints;
    QStringList _paintedTexts;
    int _closeRequests = 0;
};

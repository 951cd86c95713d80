#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

// The desktop's notification server (org.freedesktop.Notifications) for the tests, as a program of
// its own on the session bus. It appends the title of every notification shown to the file named
// by its argument, one per line, and prints "ready" once it serves, then one line per notification
// shown: "shown", its id, the application's name, the title and the body, separated by tabs. A line
// "click ID" on its standard input is a person's click on that notification: the server invokes
// its default action.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServer(const QString &path) : _titles(path) {}

    bool open() { return _titles.open(QIODevice::Append | QIODevice::Text); }

    void click(uint id) { Q_EMIT ActionInvoked(id, QStringLiteral("default")); }

public Q_SLOTS:
    uint Notify(const QString &applicationName, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &, int)
    {
        _titles.write(summary.toUtf8() + '\n');
        _titles.flush();
        std::printf("shown\t%u\t%s\t%s\t%s\n", ++_lastId, qPrintable(applicationName),
                    qPrintable(summary), qPrintable(body));
        std::fflush(stdout);
        return _lastId;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QFile _titles;
    uint _lastId = 0;
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    NotificationServer server(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!server.open() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &server, [&server, &input] {
        char line[64] = {};
        const ssize_t size = ::read(STDIN_FILENO, line, sizeof line - 1);
        uint id = 0;
        if (size <= 0)
            input.setEnabled(false);
        else if (std::sscanf(line, "click %u", &id) == 1)
            server.click(id);
    });
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "notification_server.moc"

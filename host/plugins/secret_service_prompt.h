#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

// One prompt of the Secret Service, such as the request to unlock a keyring: shown by the
// service, answered by the person at the desktop.
class SecretServicePrompt : public QObject
{
    Q_OBJECT

public:
    SecretServicePrompt(QDBusConnection connection, QString path);

    // Shows the prompt and waits, without limit, for the person's answer. Fails with a
    // GeneralException when the prompt cannot be shown or is dismissed.
    QCoro::Task<void> run();

Q_SIGNALS:
    void completed();

private Q_SLOTS:
    void _onCompleted(bool dismissed, const QDBusVariant &result);

private:
    QDBusConnection _connection;
    QString _path;
    bool _completed = false;
    bool _dismissed = false;
};

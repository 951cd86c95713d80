#pragma once

#include "platform/secure_store.h"

// The secure credential store on the system keychain: on Linux the Secret Service of the session
// bus (SecretServiceClient). There is no plaintext fallback: when the keychain is missing or
// locked, every operation fails with the keychain's own reason and nothing is written anywhere
// else. Entries are found by the attributes "server" (the service name) and "user" (the key), as
// the launcher's earlier versions stored them.
class KeychainSecureStore : public SecureStore
{
public:
    // `service` names the launcher's entries in the keychain.
    explicit KeychainSecureStore(QString service = QStringLiteral("Orvane Core"));

    QCoro::Task<void> write(QString key, QString value) override;
    // None when the keychain holds nothing under the key.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    // Removing a key that is not there succeeds.
    QCoro::Task<void> remove(QString key) override;

private:
    QMap<QString, QString> _attributes(const QString &key) const;

    QString _service;
};

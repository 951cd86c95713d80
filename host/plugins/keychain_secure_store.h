#pragma once

#include "platform/secure_store.h"

// The secure credential store on the system keychain through QtKeychain: the macOS Keychain, the
// Secret Service on Linux. Its plaintext fallback is off: when the keychain is missing or locked,
// every operation fails with the keychain's own reason and nothing is written anywhere else.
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
    QString _service;
};

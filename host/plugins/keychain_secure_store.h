#pragma once

#include "platform/secure_store.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// The secure credential store on the system keychain through QtKeychain: the Secret Service of
// the session bus on Linux (gnome-keyring, KeePassXC, KWallet's), the Keychain on macOS. There is
// no plaintext fallback: when the keychain is missing, locked or silent, every operation fails with
// the keychain's own reason and nothing is written anywhere else. Entries carry the attributes
// "server" (the service name) and "user" (the key), as the launcher's earlier versions stored them.
class KeychainSecureStore : public SecureStore
{
public:
    // How long an operation waits for the keychain, an unlock prompt answered by a person included.
    static constexpr std::chrono::seconds defaultAnswerLimit{60};

    // `service` names the launcher's entries in the keychain.
    explicit KeychainSecureStore(QString service = QStringLiteral("Orvane Core"),
                                 std::chrono::milliseconds answerLimit = defaultAnswerLimit);

    QCoro::Task<void> write(QString key, QString value) override;
    // None when the keychain holds nothing under the key.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    // Removing a key that is not there succeeds.
    QCoro::Task<void> remove(QString key) override;

private:
    // Runs `job` and waits for its end; fails unless it succeeded or (`absentIsFine`) found
    // nothing.
    QCoro::Task<void> _run(QKeychain::Job *job, QString action, bool absentIsFine = false);

    QString _service;
    std::chrono::milliseconds _answerLimit;
};

#pragma once

#include "platform/secure_store.h"

#include <chrono>
#include <memory>

namespace QKeychain {
class Job;
}

// The secure credential store on the system keychain through QtKeychain: the Secret Service of
// the session bus on Linux (gnome-keyring, KeePassXC, KWallet's), the Keychain on macOS. There is
// no plaintext fallback: when the keychain is missing, locked or silent, every operation fails and
// nothing is written anywhere else. A failure says what a person can do something about (no
// keychain service, no default keyring, access denied, no answer in time), followed by the
// keychain's own reason. Entries carry the attributes "server" (the service name) and "user" (the
// key), as the launcher's earlier versions stored them.
class KeychainSecureStore : public SecureStore
{
public:
    // How long an operation waits for the keychain, an unlock or access prompt answered by a
    // person included.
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
    // Deletes an ended job from the event loop once its owner is done with it.
    struct LaterDeletion
    {
        void operator()(QKeychain::Job *job) const;
    };
    using EndedJob = std::unique_ptr<QKeychain::Job, LaterDeletion>;

    // Runs `job` and waits for its end; fails unless it succeeded or (`absentIsFine`) found
    // nothing. The ended job is the caller's, alive until the caller drops it.
    QCoro::Task<EndedJob> _run(QKeychain::Job *job, QString action, bool absentIsFine = false);

    QString _service;
    std::chrono::milliseconds _answerLimit;
};

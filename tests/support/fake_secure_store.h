#pragma once

#include "platform/secure_store.h"

#include <QMap>

// A keychain in memory; `failing` makes every operation fail like a locked keychain.
class FakeSecureStore : public SecureStore
{
public:
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QString> values;
    bool failing = false;

private:
    void check() const;
};

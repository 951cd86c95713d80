#pragma once

#include "platform/secure_store.h"

#include <QMap>
#include <QStringList>

// A keychain in memory; `failing` makes every operation fail like a locked keychain, and
// `removalRefusedFor` lists keys whose removal fails like a locked keychain whose unlock prompt
// was dismissed.
class FakeSecureStore : public SecureStore
{
public:
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QString> values;
    bool failing = false;
    QStringList removalRefusedFor;

private:
    void check() const;
};

#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The platform's secure credential store (the keychain): texts under names.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

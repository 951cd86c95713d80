/*
 * Asynchronous contract that lets a store and a wrapper around it stand in for each other.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The platform's persistent key-value preferences store (texts and booleans).
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    // The optional lets a missing value differ from a stored empty text.
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<std::optional<bool>> getBool(QString key) = 0;
    virtual QCoro::Task<void> setString(QString key, QString value) = 0;
    virtual QCoro::Task<void> setBool(QString key, bool value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

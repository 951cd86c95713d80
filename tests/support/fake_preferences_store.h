/*
 * Declares an in-memory preferences store whose contents and failure switch a test can set
 * directly.
 */
#pragma once

#include "platform/preferences_store.h"

#include <QMap>
#include <QVariant>

// Preferences in memory; `failing` makes every operation fail like a broken store.
class FakePreferencesStore : public PreferencesStore
{
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<void> setString(QString key, QString value) override;
    QCoro::Task<void> setBool(QString key, bool value) override;
    QCoro::Task<void> remove(QString key) override;

    QMap<QString, QVariant> values;
    bool failing = false;
    // Counts the getString() and getBool() calls that got past check(), whether or not they found
    // a value.
    int reads = 0;

private:
    void check() const;
};

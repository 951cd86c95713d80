/*
 * Writes preferences through one store object and reads them back, through the same object or a
 * second one on the same path. Each store call yields a task that is awaited before the next step,
 * and the expected error is collected as text. The fixture's tests share no state, since each gets
 * its own temporary folder. The last test opens no store and only compares the default path.
 */
#include "plugins/settings_preferences_store.h"

#include "await_task.h"
#include "support/build_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsPreferencesStoreTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    // Members are initialised in declaration order, so folder must stay above file. This makes
    // only a path, not a file.
    QString file = folder.filePath(QStringLiteral("preferences.conf"));
};

TEST_F(SettingsPreferencesStoreTest, KeepsTextsAndBooleansAcrossStores)
{
    {
        // The inner scope destroys this store before the next one opens, so the later reads cannot
        // lean on the first object.
        SettingsPreferencesStore store(file);
        awaitTask(store.setString(QStringLiteral("qx_hub_account_email"),
                                  QStringLiteral("ada@orvane.example")));
        awaitTask(store.setBool(QStringLiteral("notified_self_update_1.1.0"), true));
        // A stored false must read back as false, distinct from the empty optional of a missing
        // key.
        awaitTask(store.setBool(QStringLiteral("notified_app_update_quill_1.3.0"), false));
        EXPECT_EQ(awaitTask(store.getBool(QStringLiteral("notified_self_update_1.1.0"))), true);
    }
    SettingsPreferencesStore reopened(file);
    EXPECT_EQ(awaitTask(reopened.getString(QStringLiteral("qx_hub_account_email"))),
              QStringLiteral("ada@orvane.example"));
    EXPECT_EQ(awaitTask(reopened.getBool(QStringLiteral("notified_self_update_1.1.0"))), true);
    EXPECT_EQ(awaitTask(reopened.getBool(QStringLiteral("notified_app_update_quill_1.3.0"))),
              false);
}

TEST_F(SettingsPreferencesStoreTest, MissingKeysAndTextsThatAreNoBooleansReadAsNone)
{
    SettingsPreferencesStore store(file);
    awaitTask(store.setString(QStringLiteral("greeting"), QStringLiteral("hello")));
    EXPECT_EQ(awaitTask(store.getString(QStringLiteral("absent"))), std::nullopt);
    EXPECT_EQ(awaitTask(store.getBool(QStringLiteral("absent"))), std::nullopt);
    // The key exists, yet the result is none. A plain QVariant conversion would turn "hello" into
    // true.
    EXPECT_EQ(awaitTask(store.getBool(QStringLiteral("greeting"))), std::nullopt);
}

TEST_F(SettingsPreferencesStoreTest, RemoveForgetsTheKeyOnDisk)
{
    SettingsPreferencesStore store(file);
    awaitTask(store.setString(QStringLiteral("qx_hub_account_email"),
                              QStringLiteral("ada@orvane.example")));
    awaitTask(store.remove(QStringLiteral("qx_hub_account_email")));
    EXPECT_EQ(awaitTask(store.getString(QStringLiteral("qx_hub_account_email"))), std::nullopt);
    // The first store is still alive here, so the removal must not wait for its destructor.
    EXPECT_EQ(
        awaitTask(SettingsPreferencesStore(file).getString(QStringLiteral("qx_hub_account_email"))),
        std::nullopt);
}

TEST_F(SettingsPreferencesStoreTest, AStoreThatCannotBeWrittenFails)
{
    // A regular file where the store's folder should be.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    // Opening for writing creates the file. No folder can then take its place, even when the tests
    // run as root.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsPreferencesStore store(folder.filePath(QStringLiteral("blocked/preferences.conf")));
    const QString failure =
        awaitFailure(store.setBool(QStringLiteral("notified_self_update_1.1.0"), true));
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("FileSystemException: Cannot write the preferences")))
        << failure.toStdString();
}

TEST(SettingsPreferencesStoreFileTest, IsTheBundlesPropertyListOnMacOSAndStaysInTheIniFileOnLinux)
{
    // The names the program gives the application, its organisation and domain: on Linux the file
    // stays where the launcher has always kept it, whatever the domain.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Labs"));
    QCoreApplication::setOrganizationDomain(BuildInfo::organizationDomain());
    QCoreApplication::setApplicationName(QStringLiteral("Orvane Core"));
    // The generic location leaves out organisation and application names, so the expected path
    // adds them: /home/u/.config gives /home/u/.config/Orvane Labs/Orvane Core.ini.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#ifdef Q_OS_MACOS
    const QString expected =
        config + QLatin1Char('/') + BuildInfo::bundleIdentifier() + QStringLiteral(".plist");
#else
    const QString expected = config + QStringLiteral("/Orvane Labs/Orvane Core.ini");
#endif
    EXPECT_EQ(SettingsPreferencesStore::defaultFilePath(), expected);
}

} // namespace

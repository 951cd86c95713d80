#pragma once

#include "await_task.h"
#include "fake_account_service.h"
#include "platform/app_preferences_store.h"
#include "platform/platform_registry.h"
#include "platform_fakes.h"
#include "plugins/keychain_secure_store.h"
#include "plugins/settings_preferences_store.h"
#include "services/orvane_auth_service.h"
#include "test_files.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// The auth service on the real keychain of the test's private bus, the launcher's own preferences
// store (App's half over the settings file) in a file under HOME, and an account service on a
// loopback site. The wrapper script gives HOME its own folder.
class KeychainFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir::homePath().startsWith(QDir::tempPath()))
            << "run through run_on_private_bus.sh";
        // Each test keeps its entries under a service name of its own.
        const QString service =
            QStringLiteral("Orvane Core ") +
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        secureStore = std::make_shared<KeychainSecureStore>(service);
        serviceName = service;
        preferencesPath =
            QDir::home().filePath(QStringLiteral(".config/Orvane Labs/%1.conf").arg(service));
        preferences = std::make_shared<AppPreferencesStore>(
            std::make_shared<SettingsPreferencesStore>(preferencesPath));
        PlatformRegistry::instance().setSecureStore(secureStore);
        PlatformRegistry::instance().setPreferences(preferences);
        OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
        account.addAccount(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        logLines().clear();
        _previousHandler =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
                logLines().append(line);
            });
    }

    // Every line logged through Qt since the test began.
    static QStringList &logLines()
    {
        static QStringList lines;
        return lines;
    }

    void TearDown() override
    {
        qInstallMessageHandler(_previousHandler);
        PlatformFakes::clearRegistry();
    }

    static OrvaneAuthService &auth() { return OrvaneAuthService::instance(); }

    QString preferencesFile() const
    {
        QFile file(preferencesPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Every regular file under the temporary root of HOME and the runtime folder that holds `text`.
    static QStringList filesHolding(const QString &text)
    {
        QStringList found;
        QDir root = QDir::home();
        root.cdUp();
        QDirIterator files(root.path(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                found << file.fileName();
        }
        return found;
    }

    // Signs in with a keychain that refuses to save: the keychain's reason comes back (one of
    // `reasons`), no session is kept, and no token is written anywhere, neither in a file nor in
    // the message.
    void expectSignInRefusedByTheKeychain(const QStringList &reasons)
    {
        const auto message = awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                                 QStringLiteral("secret1")));
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(reasons.contains(*message)) << message->toStdString();
        EXPECT_FALSE(auth().isSignedIn());
        EXPECT_EQ(auth().email(), std::nullopt);
        ASSERT_EQ(account.issuedTokens.size(), 2);
        for (const QString &token : account.issuedTokens) {
            EXPECT_FALSE(message->contains(token));
            EXPECT_EQ(filesHolding(token), QStringList());
        }
        EXPECT_FALSE(preferencesFile().contains(QStringLiteral("qx_hub")));
        EXPECT_EQ(logLines(), QStringList());
    }

    // What libsecret's command line prints for `arguments`, with `input` on its standard input.
    static QString secretTool(const QStringList &arguments, const QByteArray &input = {},
                              QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
    {
        QProcess tool;
        tool.setProcessChannelMode(channels);
        tool.start(QStringLiteral("secret-tool"), arguments);
        tool.write(input);
        tool.closeWriteChannel();
        tool.waitForFinished(20000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // What the Secret Service holds for a key of this test, asked by another program.
    QString lookUp(const QString &key) const
    {
        return secretTool({QStringLiteral("lookup"), QStringLiteral("server"), serviceName,
                           QStringLiteral("user"), key});
    }

    // Every item of this test's key, with its attributes, as libsecret's command line lists them
    // (the attributes on its standard error).
    QString search(const QString &key) const
    {
        return secretTool({QStringLiteral("search"), QStringLiteral("--all"),
                           QStringLiteral("server"), serviceName, QStringLiteral("user"), key},
                          {}, QProcess::MergedChannels);
    }

    // How many items the keychain's default collection holds, whoever stored them.
    static qsizetype itemsInDefaultCollection()
    {
        const QString secrets = QStringLiteral("org.freedesktop.secrets");
        QDBusMessage readAlias = QDBusMessage::createMethodCall(
            secrets, QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
        readAlias << QStringLiteral("default");
        const QDBusMessage alias = QDBusConnection::sessionBus().call(readAlias);
        const QString collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
        QDBusMessage getItems = QDBusMessage::createMethodCall(
            secrets, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        getItems << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Items");
        const QDBusMessage items = QDBusConnection::sessionBus().call(getItems);
        const QVariant value = items.arguments().value(0).value<QDBusVariant>().variant();
        return qdbus_cast<QList<QDBusObjectPath>>(value).size();
    }

    LoopbackSite site;
    FakeAccountService account{site};
    std::shared_ptr<KeychainSecureStore> secureStore;
    QtMessageHandler _previousHandler = nullptr;
    QString preferencesPath;
    std::shared_ptr<AppPreferencesStore> preferences;
    QString serviceName;
};

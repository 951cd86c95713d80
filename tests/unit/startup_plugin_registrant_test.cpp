/*
 * Runs AppPluginRegistrant::registerAll over platform fakes and checks the services that
 * PlatformRegistry hands out afterwards. Calls go in through the registry and are then looked up
 * in the fakes, which shows what the registered layer changed or held back on the way. The tests
 * share the process-wide registry, so registration has to run before the services are used.
 */
#include "await_task.h"
#include "platform/app_plugin_registrant.h"
#include "platform/app_support_directory.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "platform_fakes.h"
#include "support/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// At file scope because a Qt message handler is a plain function pointer and cannot capture a
// local list.
QStringList loggedLines;

// Severity and context are dropped, so a debug line counts as much as a warning.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines << message;
}

// Runs App's registrant with the log captured.
QStringList registerAppPlugins()
{
    loggedLines.clear();
    // The handler is process-wide, so the previous one is put back once registration has returned;
    // otherwise later messages would still land in loggedLines.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    AppPluginRegistrant::registerAll();
    qInstallMessageHandler(previous);
    return loggedLines;
}

class AppPluginRegistrantTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane Labs"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane Core"));
    }

    // Built before SetUp runs, so the fakes exist before a test body registers anything.
    PlatformFakes fakes;
};

} // namespace

TEST_F(AppPluginRegistrantTest, RegistersTheThreeHalvesQuietly)
{
    EXPECT_TRUE(registerAppPlugins().isEmpty());

    PlatformRegistry &registry = PlatformRegistry::instance();
    EXPECT_EQ(awaitTask(registry.appSupportDirectory()->path()),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Orvane Labs/Orvane Core"));

    // The caller's key is stored with "app." in front. Reading back through the registry alone
    // would not reveal that, so the fake's own map is checked too.
    awaitTask(registry.preferences()->setString(QStringLiteral("qx_hub_account_email"),
                                                QStringLiteral("a@b.c")));
    awaitTask(registry.preferences()->setBool(QStringLiteral("notified_self_update_1.1.0"), true));
    EXPECT_EQ(fakes.preferences->values.value(QStringLiteral("app.qx_hub_account_email")),
              QStringLiteral("a@b.c"));
    EXPECT_EQ(awaitTask(registry.preferences()->getString(QStringLiteral("qx_hub_account_email"))),
              QStringLiteral("a@b.c"));
    EXPECT_EQ(
        awaitTask(registry.preferences()->getBool(QStringLiteral("notified_self_update_1.1.0"))),
        true);
    // Removal has to apply the same prefix; with the bare key the stored entry would stay and the
    // read below would still find it.
    awaitTask(registry.preferences()->remove(QStringLiteral("qx_hub_account_email")));
    EXPECT_FALSE(fakes.preferences->values.contains(QStringLiteral("app.qx_hub_account_email")));
    EXPECT_EQ(awaitTask(registry.preferences()->getString(QStringLiteral("qx_hub_account_email"))),
              std::nullopt);
}

TEST_F(AppPluginRegistrantTest, TheUrlLauncherOpensWebPagesOnly)
{
    registerAppPlugins();
    const std::shared_ptr<UrlLauncher> launcher = PlatformRegistry::instance().urlLauncher();
    const QList<QPair<QString, bool>> cases{
        {QStringLiteral("https://www.orvane.example/apps/tarnwick"), true},
        {QStringLiteral("http://127.0.0.1:8080/"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("/home/someone/run.desktop"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https:///no-host"), false},
        {QString(), false},
    };
    for (const auto &[address, opened] : cases) {
        SCOPED_TRACE(address.toStdString());
        // The fake accumulates addresses, so it is emptied for the size check below to count this
        // row alone.
        fakes.urlLauncher->launched.clear();
        EXPECT_EQ(awaitTask(launcher->launch(QUrl(address))), opened);
        EXPECT_EQ(fakes.urlLauncher->launched.size(), opened ? 1 : 0);
    }
}

TEST_F(AppPluginRegistrantTest, AFailedRegistrationLogsOneLineAndTheNextGoesOn)
{
    // With no store in the registry, the preferences step has nothing to build on and fails, which
    // is the one line expected in the log.
    PlatformRegistry::instance().setPreferences(nullptr);

    EXPECT_EQ(
        registerAppPlugins(),
        QStringList{QStringLiteral("Could not register the preferences store plug-in: "
                                   "Bad state: The preferences store plug-in is not registered.")});
    EXPECT_THROW(PlatformRegistry::instance().preferences(), StateError);
    fakes.urlLauncher->launched.clear();
    // A file address tells the two launchers apart: the bare fake would record it, while the
    // registered one refuses it. An untouched fake therefore shows that the launcher step still
    // ran after the preferences step failed.
    EXPECT_FALSE(awaitTask(
        PlatformRegistry::instance().urlLauncher()->launch(QUrl(QStringLiteral("file:///x")))));
    EXPECT_TRUE(fakes.urlLauncher->launched.isEmpty());
}

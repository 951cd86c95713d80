/*
 * Runs ZivovuRedeController from end to end against a loopback site, a temporary file-system root
 * and scripted tools. A typical test publishes a catalog and release manifests, writes installed
 * bundles, awaits refresh() or installOrUpdate(), and then reads the controller's rows, phases and
 * errors. Handlers on the changed signal record the states in between, and a gated tool holds an
 * action in its installing phase while the test looks at it or starts something else. A successful
 * refresh replaces the row objects, so tests look rows up again through row() afterwards. Update
 * notifications go through a process-wide singleton that the fixture resets around each test.
 */
#include "controllers/orvane_core_controller.h"
#include "services/update_notification_service.h"

#include "await_task.h"
#include "fake_tool.h"
#include "loopback_site.h"
#include "platform_fakes.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QByteArray catalogPath = "/downloads/orvane-core/catalog.json";
// Has no route in the base fixture, so no launcher update is offered there.
// ControllerSelfUpdateTest adds it.
const QByteArray launcherManifestPath = "/downloads/orvane-core/latest.json";

// The defaults describe an ordinary application with a manifest and a mac bundle. Tests fill the
// fields by position, as in {id, false, false} for one without a manifest, so their order must
// stay.
struct App
{
    QString id;
    bool comingSoon = false;
    bool manifest = true;
    bool detectable = true;
};

// Returns the path so that a folder can be created inside a member initializer. mkpath also
// creates missing parents and accepts a folder that exists already.
QString made(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

// Everything a controller meets, for real: the maker's site on loopback, a file-system root with
// the Applications folders, PlistBuddy and the installer tools as scripts, the platform fakes.
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The service is shared by the whole process, so the instance left by an earlier test has
        // to go before this one is set up. The controller already exists at this point, as it is a
        // member; that works because creating it starts no refresh.
        UpdateNotificationService::resetInstance();
        awaitTask(UpdateNotificationService::instance().initialize());
        UpdateNotificationService::instance().attachHomeScreen([this] { ++prompts; });
        // PlistBuddy prints the version that installApp() wrote into the bundle's Info.plist.
        plistBuddy.runShell(R"([ -f "$3" ] || exit 1; cat "$3")");
        // By default mounting an image fails with exit code 1, which ends a self-update before it
        // could replace anything.
        hdiutil.respond(1);
    }

    // The instance holds the home-screen callback, which captures this fixture. TearDown runs
    // before the members are destroyed, so the callback is dropped while prompts still exists.
    void TearDown() override { UpdateNotificationService::resetInstance(); }

    // Also used to initialize the controller member, so it may read only members declared above
    // that one.
    ControllerSettings settings() const
    {
        ControllerSettings result;
        result.catalog.siteBaseUrl = site.baseUrl();
        // Nothing exists at this path until a test writes it. Without that file, a failure of the
        // site's catalog makes the whole refresh fail.
        result.catalog.bundledCatalogPath = bundledCatalog;
        result.installedVersions.fileSystemRoot = root;
        result.installedVersions.home = made(folder.filePath(QStringLiteral("home")));
        // The same root as for detection, so installing and detecting work on one Applications
        // folder.
        result.installer.fileSystemRoot = root;
        result.installer.downloadsDirectory = folder.filePath(QStringLiteral("downloads"));
        result.installer.openTool = open.path();
        result.installer.hdiutilTool = hdiutil.path();
        result.installer.xattrTool = xattr.path();
        result.installer.quitPause = 0ms;
        // Does nothing, so that a self-update cannot end the test process.
        result.installer.exitProcess = [](int) {};
        result.installRefreshPause = 0ms;
        return result;
    }

    // For the id quill this writes the name Quill, the manifest /downloads/quill/latest.json and
    // the bundle Quill.app. The paths are relative and resolve against the site's baseUrl. Call it
    // again to change what the next refresh finds.
    void publishCatalog(const QList<App> &apps)
    {
        QJsonArray entries;
        for (const App &app : apps) {
            QJsonObject entry{{QStringLiteral("id"), app.id},
                              {QStringLiteral("name"), name(app.id)},
                              {QStringLiteral("comingSoon"), app.comingSoon}};
            // The key is left out altogether when there is no manifest, rather than written as
            // null or as empty text. The mac section below follows the same pattern.
            if (app.manifest)
                entry.insert(QStringLiteral("latestManifest"),
                             QStringLiteral("/downloads/%1/latest.json").arg(app.id));
            if (app.detectable)
                entry.insert(QStringLiteral("mac"),
                             QJsonObject{{QStringLiteral("bundleName"),
                                          name(app.id) + QStringLiteral(".app")}});
            entries.append(entry);
        }
        const QJsonObject catalog{{QStringLiteral("baseUrl"), site.baseUrl()},
                                  {QStringLiteral("apps"), entries}};
        site.route("GET", catalogPath, SiteResponse::json(QJsonDocument(catalog).toJson()));
    }

    // Routes both the manifest and the file it names: quill at 1.3.0 gives Quill-1.3.0.dmg under
    // /downloads/quill/. The catalog is not touched, so the application has to be listed there
    // separately.
    void publishRelease(const QString &id, const QString &version,
                        const QByteArray &installer = "installer bytes")
    {
        const QString file = QStringLiteral("%1-%2.dmg").arg(name(id), version);
        const QJsonObject manifest{
            {QStringLiteral("version"), version},
            {QStringLiteral("downloadUrl"), QStringLiteral("/downloads/%1/%2").arg(id, file)},
            {QStringLiteral("filename"), file}};
        site.route("GET", QStringLiteral("/downloads/%1/latest.json").arg(id).toUtf8(),
                   SiteResponse::json(QJsonDocument(manifest).toJson()));
        site.route("GET", QStringLiteral("/downloads/%1/%2").arg(id, file).toUtf8(),
                   SiteResponse::text(installer, "application/octet-stream"));
    }

    // The file holds the bare version text, such as 1.2.0, and not a real property list. This
    // works because the scripted PlistBuddy just prints the file.
    void installApp(const QString &id, const QString &version)
    {
        TestFiles::write(
            QStringLiteral("%1/Applications/%2.app/Contents/Info.plist").arg(root, name(id)),
            version.toUtf8());
    }

    // Raises the first letter, so quill becomes Quill. The id must not be empty, as its first
    // character is read without a check.
    static QString name(const QString &id) { return id.at(0).toUpper() + id.mid(1); }

    // Returns null when no row has the id. The shared pointer keeps a row alive after a refresh
    // has replaced it, but by then it is no longer the one the controller shows.
    std::shared_ptr<AppRowState> row(const QString &id) const
    {
        for (const std::shared_ptr<AppRowState> &candidate : controller->rows()) {
            if (candidate->entry.id == id)
                return candidate;
        }
        return nullptr;
    }

    QStringList notificationTitles() const
    {
        QStringList titles;
        for (const DesktopNotification &shown : platform.notifications->shown)
            titles.append(shown.title);
        return titles;
    }

    // A tool that waits until the test opens its gate, then exits with `exitCode`.
    void gate(FakeTool &tool, int exitCode)
    {
        // Polls every 20 ms. There is one gate file for all gated tools, so opening it releases
        // every one that waits, and later runs pass straight through. The quotes keep a path with
        // spaces in one piece.
        tool.runShell("while [ ! -e '" + gateFile.toUtf8() + "' ]; do sleep 0.02; done; exit " +
                      QByteArray::number(exitCode));
    }
    void openGate() { TestFiles::write(gateFile, "open"); }

    // qWaitFor keeps the event loop running, so network replies, process ends and coroutines can
    // move on while the test waits. After 20 seconds it gives up and returns false.
    static bool eventually(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 20000);
    }

    // Members are initialized in the order of declaration and destroyed in reverse. The folder
    // comes first because the paths below are built from it, and the controller comes last because
    // settings() needs the others.
    QTemporaryDir folder;
    QString root = made(folder.filePath(QStringLiteral("root")));
    QString tools = made(folder.filePath(QStringLiteral("tools")));
    QString bundledCatalog = folder.filePath(QStringLiteral("bundled_catalog.json"));
    QString gateFile = folder.filePath(QStringLiteral("gate"));
    PlatformFakes platform;
    LoopbackSite site;
    // Placed under the fake root at /usr/libexec because no setting names this tool, unlike the
    // three below.
    FakeTool plistBuddy{made(root + QStringLiteral("/usr/libexec")), QStringLiteral("PlistBuddy")};
    FakeTool open{tools, QStringLiteral("open")};
    FakeTool hdiutil{tools, QStringLiteral("hdiutil")};
    FakeTool xattr{tools, QStringLiteral("xattr")};
    int prompts = 0;
    // Created before SetUp() runs. Tests that need other settings create a controller of their
    // own.
    std::shared_ptr<ZivovuRedeController> controller = ZivovuRedeController::create(settings());
};

// Loading is true from creation, before any refresh was asked for, so a view can show progress at
// once. Creating the controller sends no request.
TEST_F(ControllerTest, StartsLoadingWithNothingElse)
{
    EXPECT_TRUE(controller->loading());
    EXPECT_TRUE(controller->rows().empty());
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_EQ(controller->selfUpdatePhase(), AppActionPhase::idle);
    EXPECT_EQ(controller->selfUpdateNotice(), std::nullopt);
    EXPECT_EQ(site.requests().size(), 0);
}

TEST_F(ControllerTest, EveryRowRule)
{
    // A null installed means that no bundle is written, and a null released means that no manifest
    // is served.
    struct Case
    {
        App app;
        const char *installed;
        const char *released;
        InstallState expected;
    };
    // Coming soon outranks the versions, so atlas stays unknown in spite of 1.0.0 and 2.0.0.
    // Without a release, an installed copy counts as up to date and a missing one as unknown. The
    // manifest of dune is named in the catalog but not served, which ends like having none. The
    // two-part 1.4 of isle is not ranked against 1.3.0 and gives unknown.
    const Case cases[] = {
        {{QStringLiteral("atlas"), true}, "1.0.0", "2.0.0", InstallState::unknown},
        {{QStringLiteral("birch"), false, false}, "1.0.0", nullptr, InstallState::upToDate},
        {{QStringLiteral("cedar"), false, false}, nullptr, nullptr, InstallState::unknown},
        {{QStringLiteral("dune")}, "1.0.0", nullptr, InstallState::upToDate},
        {{QStringLiteral("ember")}, nullptr, nullptr, InstallState::unknown},
        {{QStringLiteral("fjord")}, nullptr, "1.3.0", InstallState::notInstalled},
        {{QStringLiteral("grove")}, "1.2.0", "1.3.0", InstallState::updateAvailable},
        {{QStringLiteral("heath")}, "1.3.0", "1.3.0", InstallState::upToDate},
        {{QStringLiteral("isle")}, "1.4", "1.3.0", InstallState::unknown},
        {{QStringLiteral("juniper"), false, true, false},
         nullptr,
         "1.3.0",
         InstallState::notInstalled},
    };
    QList<App> apps;
    for (const Case &each : cases) {
        apps.append(each.app);
        if (each.installed)
            installApp(each.app.id, QString::fromUtf8(each.installed));
        if (each.released)
            publishRelease(each.app.id, QString::fromUtf8(each.released));
    }
    publishCatalog(apps);

    awaitTask(controller->refresh());

    // Has to hold before the loop, which pairs rows and cases by index. It works because rows keep
    // the catalog's order.
    ASSERT_EQ(controller->rows().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &each = cases[i];
        const AppRowState &state = *controller->rows()[i];
        SCOPED_TRACE(each.app.id.toStdString());
        EXPECT_EQ(state.entry.id, each.app.id);
        EXPECT_EQ(state.status.state, each.expected);
        // Detection also runs for a coming-soon entry: atlas reports 1.0.0 although its state is
        // unknown.
        EXPECT_EQ(state.status.installed.version,
                  each.installed && each.app.detectable
                      ? std::optional<QString>(QString::fromUtf8(each.installed))
                      : std::nullopt);
        // A manifest is served for atlas too, but it has no latest release here; the request count
        // below confirms that it was not even asked for.
        EXPECT_EQ(state.status.latest.has_value(), each.released && !each.app.comingSoon);
        EXPECT_EQ(state.phase, AppActionPhase::idle);
    }
    EXPECT_EQ(site.requestCount("GET", "/downloads/atlas/latest.json"), 0);
    EXPECT_EQ(notificationTitles(), QStringList{QStringLiteral("Grove update available")});
    EXPECT_FALSE(controller->loading());
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_EQ(controller->catalogNotice(), std::nullopt);
}

// Finished rows and notifications cause no signals of their own along the way. A listener sees one
// change at the start, with loading true, and one at the end, when everything is in place.
TEST_F(ControllerTest, ARefreshNotifiesAtItsStartAndOnceAtTheEnd)
{
    publishCatalog({{QStringLiteral("quill")}, {QStringLiteral("lumen")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    installApp(QStringLiteral("quill"), QStringLiteral("1.2.0"));
    QList<bool> loadingAtEachChange;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(),
                     [&] { loadingAtEachChange.append(controller->loading()); });

    awaitTask(controller->refresh());
    EXPECT_EQ(loadingAtEachChange, QList<bool>({true, false}));

    loadingAtEachChange.clear();
    // The argument makes the refresh silent: it skips the signal at the start and leaves loading
    // alone until the end.
    awaitTask(controller->refresh(true));
    EXPECT_EQ(loadingAtEachChange, QList<bool>{false});
}

// The record of what was announced includes the version. Repeating 1.3.0 therefore stays quiet,
// even across a silent refresh, while 1.4.0 is announced again.
TEST_F(ControllerTest, AnUpdateIsAnnouncedOncePerApplicationAndVersion)
{
    publishCatalog({{QStringLiteral("quill")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    installApp(QStringLiteral("quill"), QStringLiteral("1.2.0"));

    awaitTask(controller->refresh());
    awaitTask(controller->refresh(true));
    EXPECT_EQ(notificationTitles(), QStringList{QStringLiteral("Quill update available")});

    publishRelease(QStringLiteral("quill"), QStringLiteral("1.4.0"));
    awaitTask(controller->refresh());
    EXPECT_EQ(platform.notifications->shown.size(), 2);
    EXPECT_EQ(platform.notifications->shown.last().body,
              QStringLiteral("Version 1.4.0 is ready to install in Orvane Core."));
}

TEST_F(ControllerTest, WithoutANotificationServiceTheRowsUpdateAndALaterRefreshAnnounces)
{
    publishCatalog({{QStringLiteral("quill")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    installApp(QStringLiteral("quill"), QStringLiteral("1.2.0"));
    // Imitates a desktop where the notification cannot be shown, which must not hold back the
    // row's new state.
    platform.notifications->outcome = NotificationOutcome::notShown;

    awaitTask(controller->refresh(true));
    ASSERT_NE(row(QStringLiteral("quill")), nullptr);
    EXPECT_EQ(row(QStringLiteral("quill"))->status.state, InstallState::updateAvailable);
    // The mark is stored after a notification was really shown. Storing it earlier would lose the
    // announcement for good.
    EXPECT_TRUE(platform.preferences->values.isEmpty());

    platform.notifications->outcome = NotificationOutcome::shown;
    awaitTask(controller->refresh(true));
    EXPECT_EQ(notificationTitles(), QStringList{QStringLiteral("Quill update available")});
    // The key joins the id and the version, which is what makes the announcement happen once for
    // the pair.
    EXPECT_EQ(platform.preferences->values.value(QStringLiteral("notified_app_update_quill_1.3.0")),
              QVariant(true));
}

TEST_F(ControllerTest, AFailedRefreshKeepsTheOldRowsAndNeverFailsToTheCaller)
{
    publishCatalog({{QStringLiteral("quill")}, {QStringLiteral("lumen")}});
    awaitTask(controller->refresh());
    // A copy of the list of shared pointers, so the comparisons below check that the very same row
    // objects are still shown and not just equal ones.
    const auto shown = controller->rows();
    ASSERT_EQ(shown.size(), 2u);

    // Neither the site's catalog nor the built-in copy can be had.
    site.route("GET", catalogPath, SiteResponse::json("{}", 500));
    // awaitFailure gives an empty text when the task ends without failing. A silent refresh also
    // leaves error() unset, so a background failure does not disturb the user.
    EXPECT_EQ(awaitFailure(controller->refresh(true)), QString());
    EXPECT_EQ(controller->rows(), shown);
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_FALSE(controller->loading());

    // The same failure in a refresh that is not silent is reported through error(), still next to
    // the old rows.
    EXPECT_EQ(awaitFailure(controller->refresh()), QString());
    EXPECT_EQ(controller->rows(), shown);
    ASSERT_TRUE(controller->error().has_value());
    EXPECT_FALSE(controller->error()->isEmpty());
    EXPECT_FALSE(controller->loading());

    // A success clears the error and replaces the rows, here going from two down to one.
    publishCatalog({{QStringLiteral("quill")}});
    awaitTask(controller->refresh());
    EXPECT_EQ(controller->error(), std::nullopt);
    EXPECT_EQ(controller->rows().size(), 1u);
}

TEST_F(ControllerTest, ADetectionThatCannotRunFailsTheRefreshWithItsText)
{
    publishCatalog({{QStringLiteral("quill")}});
    // With the script gone the process cannot be started at all. That is an error of the refresh,
    // unlike a PlistBuddy that runs and finds no file.
    QFile::remove(plistBuddy.path());
    installApp(QStringLiteral("quill"), QStringLiteral("1.2.0"));

    awaitTask(controller->refresh());

    ASSERT_TRUE(controller->error().has_value());
    EXPECT_TRUE(controller->error()->startsWith(QStringLiteral("ProcessException: ")))
        << controller->error()->toStdString();
    EXPECT_TRUE(controller->rows().empty());
}

TEST_F(ControllerTest, TheCatalogNoticeFollowsTheBuiltInCatalog)
{
    // The notice names the host of the site's address without its port.
    const QString notice =
        QStringLiteral("Using built-in product list (catalog not on 127.0.0.1 yet). "
                       "Install buttons still use live download manifests when available.");
    // No catalog is routed yet, so the first refresh has to read this file.
    TestFiles::write(bundledCatalog,
                     R"({"apps": [{"id": "atlas", "name": "Atlas", "comingSoon": true}]})");

    awaitTask(controller->refresh());
    EXPECT_EQ(controller->catalogNotice(), notice);
    ASSERT_EQ(controller->rows().size(), 1u);
    EXPECT_EQ(controller->rows()[0]->entry.id, QStringLiteral("atlas"));

    publishCatalog({{QStringLiteral("quill")}});
    // The silent refresh already takes its rows from the site but leaves the notice as it was. A
    // refresh that is not silent is needed to clear it.
    awaitTask(controller->refresh(true));
    EXPECT_EQ(controller->catalogNotice(), notice);
    EXPECT_EQ(controller->rows()[0]->entry.id, QStringLiteral("quill"));

    // Starts out with the notice, so the nullopt expected later proves that the handler ran while
    // loading and saw it cleared.
    std::optional<QString> noticeDuringRefresh = notice;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(), [&] {
        if (controller->loading())
            noticeDuringRefresh = controller->catalogNotice();
    });
    awaitTask(controller->refresh());
    EXPECT_EQ(noticeDuringRefresh, std::nullopt);
    EXPECT_EQ(controller->catalogNotice(), std::nullopt);
}

// Refreshes are neither queued nor cancelled. Whichever ends last sets the list, even if it was
// started first.
TEST_F(ControllerTest, OverlappingRefreshesLeaveTheListOfTheLastToEnd)
{
    int served = 0;
    // The handler runs per request: the first gets the id slow after two seconds, the second gets
    // fast at once.
    site.route("GET", catalogPath, [&](const SiteRequest &) {
        ++served;
        const QByteArray id = served == 1 ? "slow" : "fast";
        SiteResponse response =
            SiteResponse::json(R"({"baseUrl": ")" + site.baseUrl().toUtf8() +
                               R"(", "apps": [{"id": ")" + id + R"(", "name": "App"}]})");
        response.delay = served == 1 ? 2000ms : 0ms;
        return response;
    });
    QList<bool> loadingAtEachChange;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(),
                     [&] { loadingAtEachChange.append(controller->loading()); });

    QCoro::Task<> first = controller->refresh();
    awaitTask(controller->refresh());
    // If the first refresh had finished already, the test would say nothing about overlapping.
    ASSERT_FALSE(first.isReady());
    EXPECT_EQ(controller->rows()[0]->entry.id, QStringLiteral("fast"));
    EXPECT_FALSE(controller->loading());
    awaitTask(std::move(first));

    ASSERT_EQ(controller->rows().size(), 1u);
    EXPECT_EQ(controller->rows()[0]->entry.id, QStringLiteral("slow"));
    // Both starts signal before either end does, and loading turns false as soon as the quicker
    // one ends.
    EXPECT_EQ(loadingAtEachChange, QList<bool>({true, true, false, false}));
}

TEST_F(ControllerTest, AnInstallDownloadsOpensThenRefreshes)
{
    publishCatalog({{QStringLiteral("quill")}, {QStringLiteral("lumen")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"), QByteArray(5000, 'q'));
    awaitTask(controller->refresh());
    const std::shared_ptr<AppRowState> quill = row(QStringLiteral("quill"));
    QStringList seen;
    // Records the phase number and the byte counts, so 1 0/5000 means phase 1 with none of 5000
    // bytes received. It reads the row from before the install, which the running action updates.
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(), [&] {
        seen.append(controller->loading() ? QStringLiteral("loading")
                                          : QStringLiteral("%1 %2/%3")
                                                .arg(int(quill->phase))
                                                .arg(quill->receivedBytes)
                                                .arg(quill->totalBytes));
    });
    // Written in advance because the scripted open tool installs nothing. The refresh that follows
    // the action then finds 1.3.0 on disk.
    installApp(QStringLiteral("quill"), QStringLiteral("1.3.0"));

    awaitTask(controller->installOrUpdate(QStringLiteral("quill")));

    const QString file = folder.filePath(QStringLiteral("downloads/Quill-1.3.0.dmg"));
    EXPECT_EQ(open.invocations(), QList<QStringList>{{file}});
    // Guards the indexed reads that follow.
    ASSERT_GE(seen.size(), 5);
    EXPECT_EQ(seen.first(), QStringLiteral("1 0/0"));
    // The total is known and shown before the first bytes are counted, so progress can be drawn
    // from the start.
    EXPECT_EQ(seen[1], QStringLiteral("1 0/5000"));
    EXPECT_TRUE(seen.contains(QStringLiteral("2 5000/5000")));
    EXPECT_TRUE(seen.contains(QStringLiteral("0 5000/5000")));
    EXPECT_TRUE(seen.contains(QStringLiteral("loading")));
    // One request from the refresh above and one from the refresh that ends the install.
    EXPECT_EQ(site.requestCount("GET", catalogPath), 2);
    // Looked up again, since that refresh replaced the row held in quill.
    EXPECT_EQ(row(QStringLiteral("quill"))->status.state, InstallState::upToDate);
    EXPECT_EQ(row(QStringLiteral("quill"))->error, std::nullopt);
}

TEST_F(ControllerTest, AFailedInstallShowsOnItsRowOnly)
{
    publishCatalog({{QStringLiteral("quill")}, {QStringLiteral("lumen")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    awaitTask(controller->refresh());
    const QString download = site.url(QStringLiteral("/downloads/quill/Quill-1.3.0.dmg"));
    // Replaces just the installer's route. The manifest still offers 1.3.0, so the action starts
    // and then fails in its download.
    site.route("GET", "/downloads/quill/Quill-1.3.0.dmg",
               SiteResponse::text("gone", "text/plain", 404));

    EXPECT_EQ(awaitFailure(controller->installOrUpdate(QStringLiteral("quill"))), QString());

    const std::shared_ptr<AppRowState> quill = row(QStringLiteral("quill"));
    EXPECT_EQ(quill->phase, AppActionPhase::idle);
    EXPECT_EQ(quill->error,
              QStringLiteral("HttpException: Download failed (404), uri = ") + download);
    EXPECT_EQ(row(QStringLiteral("lumen"))->error, std::nullopt);
    // A failed install is not followed by a refresh, so the count stays at one and the error
    // remains on the row.
    EXPECT_EQ(site.requestCount("GET", catalogPath), 1);
    EXPECT_TRUE(open.invocations().isEmpty());
}

// Covers three ways of having nothing to do: a row whose manifest is not served, an id without a
// row, and a launcher without a known release. None of them may emit changed, download anything or
// start a refresh.
TEST_F(ControllerTest, AMissingRowOrReleaseDoesNothing)
{
    publishCatalog({{QStringLiteral("quill")}});
    awaitTask(controller->refresh());
    int changes = 0;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(),
                     [&] { ++changes; });

    awaitTask(controller->installOrUpdate(QStringLiteral("quill")));
    awaitTask(controller->installOrUpdate(QStringLiteral("nowhere")));
    awaitTask(controller->performSelfUpdate());

    EXPECT_EQ(changes, 0);
    EXPECT_EQ(site.requestCount("GET", catalogPath), 1);
}

TEST_F(ControllerTest, TwoRowsInstallAtOnce)
{
    publishCatalog({{QStringLiteral("quill")}, {QStringLiteral("lumen")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    publishRelease(QStringLiteral("lumen"), QStringLiteral("4.0.0"));
    awaitTask(controller->refresh());
    // Holds both open runs, so that the two rows can be seen in the installing phase at the same
    // moment.
    gate(open, 0);

    // The task is kept and not awaited yet; awaiting it here would finish the first install before
    // the second begins.
    QCoro::Task<> quill = controller->installOrUpdate(QStringLiteral("quill"));
    QCoro::Task<> lumen = controller->installOrUpdate(QStringLiteral("lumen"));
    EXPECT_TRUE(eventually([&] {
        return row(QStringLiteral("quill"))->phase == AppActionPhase::installing &&
               row(QStringLiteral("lumen"))->phase == AppActionPhase::installing;
    }));
    openGate();
    awaitTask(std::move(quill));
    awaitTask(std::move(lumen));

    EXPECT_EQ(open.invocations().size(), 2);
    EXPECT_EQ(row(QStringLiteral("quill"))->phase, AppActionPhase::idle);
    EXPECT_EQ(row(QStringLiteral("lumen"))->phase, AppActionPhase::idle);
}

// A row's running action has to survive the replacement of its object. Otherwise the new row would
// look idle and allow a second download.
TEST_F(ControllerTest, ARefreshDuringAnInstallHandsTheRunningActionToTheNewRow)
{
    publishCatalog({{QStringLiteral("quill")}, {QStringLiteral("lumen")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"), QByteArray(3000, 'q'));
    awaitTask(controller->refresh());
    const std::shared_ptr<AppRowState> before = row(QStringLiteral("quill"));
    gate(open, 0);

    QCoro::Task<> install = controller->installOrUpdate(QStringLiteral("quill"));
    ASSERT_TRUE(eventually([&] { return before->phase == AppActionPhase::installing; }));
    awaitTask(controller->refresh());

    const std::shared_ptr<AppRowState> after = row(QStringLiteral("quill"));
    // Makes sure that the checks below look at a new object and not at the one the install started
    // with.
    ASSERT_NE(after, before);
    EXPECT_EQ(after->phase, AppActionPhase::installing);
    EXPECT_EQ(after->receivedBytes, 3000);
    EXPECT_EQ(after->totalBytes, 3000);
    EXPECT_EQ(row(QStringLiteral("lumen"))->phase, AppActionPhase::idle);

    // The entry's action runs already: a second start does nothing.
    awaitTask(controller->installOrUpdate(QStringLiteral("quill")));
    EXPECT_EQ(site.requestCount("GET", "/downloads/quill/Quill-1.3.0.dmg"), 1);

    // Keeps the phase at the first change after the gate opens. The end of the action must already
    // be visible on the new row at that signal and not just after the closing refresh.
    std::optional<AppActionPhase> shownWhenOpened;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(), [&] {
        if (!shownWhenOpened)
            shownWhenOpened = row(QStringLiteral("quill"))->phase;
    });
    openGate();
    awaitTask(std::move(install));
    EXPECT_EQ(shownWhenOpened, AppActionPhase::idle);
    EXPECT_EQ(row(QStringLiteral("quill"))->phase, AppActionPhase::idle);
    EXPECT_EQ(open.invocations().size(), 1);
}

TEST_F(ControllerTest, AFailureAfterARefreshEndsOnTheNewRow)
{
    publishCatalog({{QStringLiteral("quill")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    awaitTask(controller->refresh());
    // The exit code appears in the expected error text below, which shows that the tool's own
    // result reaches the row.
    gate(open, 7);

    QCoro::Task<> install = controller->installOrUpdate(QStringLiteral("quill"));
    ASSERT_TRUE(eventually(
        [&] { return row(QStringLiteral("quill"))->phase == AppActionPhase::installing; }));
    awaitTask(controller->refresh());
    openGate();
    awaitTask(std::move(install));

    // The install began on the old row object, but both its end and its error have to land on the
    // row now shown under the same id.
    EXPECT_EQ(row(QStringLiteral("quill"))->phase, AppActionPhase::idle);
    EXPECT_EQ(row(QStringLiteral("quill"))->error,
              QStringLiteral("Exception: Could not open Quill-1.3.0.dmg (exit code 7)."));
}

// Adds a launcher release 1.1.0 to the base fixture, newer than the 1.0.0 that the controller
// reports for itself. It is kept apart so that the other tests get no self-update prompt.
class ControllerSelfUpdateTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The base part comes first because it prepares the notification service and the tools
        // that these tests use.
        ControllerTest::SetUp();
        publishCatalog({{QStringLiteral("quill")}});
        const QJsonObject manifest{
            {QStringLiteral("version"), QStringLiteral("1.1.0")},
            {QStringLiteral("downloadUrl"),
             QStringLiteral("/downloads/orvane-core/Orvane-Core-1.1.0.dmg")},
            {QStringLiteral("filename"), QStringLiteral("Orvane-Core-1.1.0.dmg")}};
        site.route("GET", launcherManifestPath,
                   SiteResponse::json(QJsonDocument(manifest).toJson()));
        site.route("GET", "/downloads/orvane-core/Orvane-Core-1.1.0.dmg",
                   SiteResponse::text(QByteArray(2048, 'o'), "application/octet-stream"));
    }
};

TEST_F(ControllerSelfUpdateTest, ANewerLauncherIsOfferedAnnouncedAndPrompted)
{
    awaitTask(controller->refresh());

    ASSERT_TRUE(controller->selfUpdateRelease().has_value());
    EXPECT_EQ(controller->selfUpdateRelease()->version, QStringLiteral("1.1.0"));
    EXPECT_EQ(controller->selfUpdateNotice(),
              QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0)."));
    EXPECT_EQ(notificationTitles(), QStringList{QStringLiteral("Orvane Core update available")});
    EXPECT_EQ(prompts, 1);

    // A placeholder that no notice would equal, so the nullopt expected later proves that the
    // handler ran during loading.
    std::optional<QString> noticeDuringRefresh = QStringLiteral("unset");
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(), [&] {
        if (controller->loading())
            noticeDuringRefresh = controller->selfUpdateNotice();
    });
    awaitTask(controller->refresh());
    EXPECT_EQ(noticeDuringRefresh, std::nullopt);
    EXPECT_TRUE(controller->selfUpdateNotice().has_value());
    // The two channels differ: the desktop notification is shown once for the version, while the
    // home-screen prompt comes back with each of the two refreshes.
    EXPECT_EQ(platform.notifications->shown.size(), 1);
    EXPECT_EQ(prompts, 2);
}

TEST_F(ControllerSelfUpdateTest, AFailedSelfUpdateReturnsToIdleWithItsError)
{
    awaitTask(controller->refresh());
    QStringList phases;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(), [&] {
        phases.append(QStringLiteral("%1 %2/%3")
                          .arg(int(controller->selfUpdatePhase()))
                          .arg(controller->selfUpdateReceived())
                          .arg(controller->selfUpdateTotal()));
    });

    // The launcher's download succeeds, but the scripted hdiutil exits with 1, so the action stops
    // at the mount. The error is kept on the controller and does not come out of the task.
    awaitTask(controller->performSelfUpdate());

    EXPECT_EQ(phases.first(), QStringLiteral("1 0/0"));
    EXPECT_TRUE(phases.contains(QStringLiteral("2 2048/2048")));
    // The byte counts stay at their last values when the phase returns to idle.
    EXPECT_EQ(phases.last(), QStringLiteral("0 2048/2048"));
    EXPECT_EQ(controller->selfUpdatePhase(), AppActionPhase::idle);
    EXPECT_EQ(controller->selfUpdateError(),
              QStringLiteral("Exception: Could not mount update image (exit code 1)."));
    EXPECT_EQ(hdiutil.invocations().size(), 1);
}

TEST_F(ControllerSelfUpdateTest, ASecondStartOrARefreshLeavesARunningSelfUpdateAlone)
{
    awaitTask(controller->refresh());
    // Keeps the self-update in its installing phase until the gate opens, and then fails it with
    // exit code 1.
    gate(hdiutil, 1);

    QCoro::Task<> running = controller->performSelfUpdate();
    ASSERT_TRUE(
        eventually([&] { return controller->selfUpdatePhase() == AppActionPhase::installing; }));
    // Returns without doing anything, as the request count below shows: the installer was
    // downloaded once.
    awaitTask(controller->performSelfUpdate());
    awaitTask(controller->refresh());

    EXPECT_EQ(site.requestCount("GET", "/downloads/orvane-core/Orvane-Core-1.1.0.dmg"), 1);
    // The refresh leaves out the launcher check while a self-update runs, so the offered release
    // stays in place and there is no second prompt.
    EXPECT_EQ(site.requestCount("GET", launcherManifestPath), 1);
    EXPECT_EQ(controller->selfUpdatePhase(), AppActionPhase::installing);
    EXPECT_TRUE(controller->selfUpdateRelease().has_value());
    EXPECT_EQ(prompts, 1);

    openGate();
    awaitTask(std::move(running));
    EXPECT_EQ(controller->selfUpdatePhase(), AppActionPhase::idle);
    EXPECT_TRUE(controller->selfUpdateError().has_value());
}

TEST_F(ControllerTest, StartingTheAutomaticRefreshTwiceLeavesOneTimer)
{
    controller->startAutoRefresh();
    controller->startAutoRefresh();

    // The timer has to be a child of the controller to be found here. Two of them would refresh
    // twice as often as intended.
    const QList<QTimer *> timers = controller->findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers.first()->isActive());
    EXPECT_EQ(timers.first()->intervalAsDuration(), 1h);
    // Starting the timer does not refresh at once; the first tick is a full period away.
    EXPECT_EQ(site.requests().size(), 0);

    controller->dispose();
    // No event loop runs between dispose() and this check, so the timer has to be gone at once and
    // not at some later deletion.
    EXPECT_TRUE(controller->findChildren<QTimer *>().isEmpty());
}

TEST_F(ControllerTest, EachTickStartsASilentRefresh)
{
    publishCatalog({{QStringLiteral("quill")}});
    // The period is part of the settings passed to create(), so the fixture's controller, which
    // exists already, cannot be used.
    ControllerSettings quick = settings();
    quick.refreshPeriod = 20ms;
    const std::shared_ptr<ZivovuRedeController> ticking = ZivovuRedeController::create(quick);
    int changes = 0;
    QObject::connect(ticking.get(), &ZivovuRedeController::changed, ticking.get(),
                     [&] { ++changes; });

    ticking->startAutoRefresh();
    // Waits for two rounds, which shows that the timer repeats and that its refreshes run to their
    // end.
    ASSERT_TRUE(
        eventually([&] { return site.requestCount("GET", catalogPath) >= 2 && changes >= 2; }));

    EXPECT_EQ(ticking->rows().size(), 1u);
    // Silent: the first refresh to end sets loading false, and none sets it again.
    EXPECT_FALSE(ticking->loading());
    ticking->dispose();
}

TEST_F(ControllerTest, AfterDisposeRunningOperationsCompleteAndReachNoListener)
{
    publishCatalog({{QStringLiteral("quill")}});
    publishRelease(QStringLiteral("quill"), QStringLiteral("1.3.0"));
    awaitTask(controller->refresh());
    gate(open, 0);
    int changesAfterDispose = 0;
    bool disposed = false;
    QObject::connect(controller.get(), &ZivovuRedeController::changed, controller.get(), [&] {
        if (disposed)
            ++changesAfterDispose;
    });

    // The install is still running when the controller is disposed and released below, so the task
    // has to be able to finish without the fixture's help.
    QCoro::Task<> install = controller->installOrUpdate(QStringLiteral("quill"));
    ASSERT_TRUE(eventually(
        [&] { return row(QStringLiteral("quill"))->phase == AppActionPhase::installing; }));
    controller->dispose();
    disposed = true;
    const std::weak_ptr<ZivovuRedeController> left = controller;
    // Gives up the fixture's own reference. From here on controller is null, and row() must not be
    // called.
    controller.reset();
    // The running coroutine still owns the controller; without that it would continue on a
    // destroyed object.
    EXPECT_FALSE(left.expired());

    openGate();
    awaitTask(std::move(install));

    // The action is not cut short by dispose(): the installer is still opened, but no listener
    // hears of it.
    EXPECT_EQ(open.invocations().size(), 1);
    EXPECT_EQ(changesAfterDispose, 0);
    // The coroutine's reference ends with the task, so nothing keeps the controller alive for
    // good.
    EXPECT_TRUE(left.expired());
}

} // namespace

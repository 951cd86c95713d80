/*
 * Runs the catalog, installer and installed-version services against a live demo site, and the
 * scripts that stand in for macOS tools against a temporary file-system root. The fixture prepares
 * the root, starts the site and points the catalog service at it. Tests of the services first
 * fetch the catalog into the shared `loaded` member, from which entry() then picks applications.
 * The remaining tests run the osascript and hdiutil scripts directly and check processes or
 * folders afterwards.
 */
#include "await_task.h"
#include "demo_site_process.h"
#include "services/catalog_service.h"
#include "services/installed_version_service.h"
#include "services/installer_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The launcher's real services against the demo site, with the stand-ins of the macOS tools on a
// demo file-system root: what the demo and the end-to-end test rely on.
namespace {

class DemoToolsTest : public testing::Test
{
protected:
    // The site has to be up before the catalog settings are filled, because port 0 lets it pick
    // its port and baseUrl() is known only after start(). A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override
    {
        ASSERT_TRUE(DemoSiteProcess::prepareRoot(root()));
        ASSERT_TRUE(site.start(QStringLiteral("0"), QStringLiteral("1.1.0")));
        // Child processes inherit this variable, so it reaches tools that a test starts without
        // passing the root as an argument. It is set for the whole test process, and the next
        // test's SetUp overwrites it with its own root.
        qputenv("ORVANE_FILE_SYSTEM_ROOT", root().toUtf8());
        CatalogServiceSettings catalogSettings;
        catalogSettings.siteBaseUrl = site.baseUrl();
        catalog = std::make_unique<CatalogService>(std::make_unique<HttpClient>(), catalogSettings);
    }

    QString root() const { return folder.filePath(QStringLiteral("root")); }

    // Keeps an installation inside the temporary folder: the tools come from the demo's bin
    // folder, and the root, the downloads and the running bundle all lie below `folder`. A test
    // may change the returned copy before it builds its service.
    InstallerSettings installerSettings() const
    {
        const QString bin = DemoSiteProcess::toolsDirectory() + QStringLiteral("/bin/");
        InstallerSettings settings;
        settings.fileSystemRoot = root();
        settings.openTool = bin + QStringLiteral("open");
        settings.hdiutilTool = bin + QStringLiteral("hdiutil");
        settings.dittoTool = bin + QStringLiteral("ditto");
        settings.osascriptTool = bin + QStringLiteral("osascript");
        settings.codesignTool = bin + QStringLiteral("codesign");
        settings.spctlTool = bin + QStringLiteral("spctl");
        settings.xattrTool = bin + QStringLiteral("xattr");
        settings.downloadsDirectory = folder.filePath(QStringLiteral("downloads"));
        settings.quitPause = std::chrono::milliseconds(0);
        settings.runningBundle = root() + QStringLiteral("/Applications/Orvane Core.app");
        return settings;
    }

    // Needs `loaded` to hold a fetched catalog with at least one application. An unknown id marks
    // the test as failed but still returns the first entry, since ADD_FAILURE does not leave the
    // function and a value is required.
    CatalogEntry entry(const QString &id) const
    {
        for (const CatalogEntry &candidate : loaded.catalog.apps) {
            if (candidate.id == id)
                return candidate;
        }
        ADD_FAILURE() << "no catalog entry " << id.toStdString();
        return loaded.catalog.apps.first();
    }

    // Members are destroyed in reverse order, so the catalog service goes before the site it talks
    // to, and the folder with the root is removed last.
    QTemporaryDir folder;
    DemoSiteProcess site;
    std::unique_ptr<CatalogService> catalog;
    CatalogLoadResult loaded;
};

} // namespace

TEST_F(DemoToolsTest, EveryManifestShapeGivesItsRelease)
{
    loaded = awaitTask(catalog->fetchCatalog());
    ASSERT_EQ(loaded.source, CatalogSource::remote);
    // Four applications with a release are listed below; the fifth, ostrel-studio, is checked on
    // its own for having no desktop installer.
    ASSERT_EQ(loaded.catalog.apps.size(), 5);
    const QString base = loaded.catalog.baseUrl;

    struct Expected
    {
        QString id;
        QString filename;
        bool checksum;
    };
    const QList<Expected> cases{
        {QStringLiteral("tarnwick-transfer"), QStringLiteral("TarnwickTransferSetup-2.4.0.dmg"),
         false},
        {QStringLiteral("quillmere"), QStringLiteral("Quillmere-3.2.0.dmg"), true},
        {QStringLiteral("lumenvault"), QStringLiteral("Lumenvault-1.8.2.pkg"), false},
        {QStringLiteral("ferrow-desk"), QStringLiteral("FerrowDesk-5.0.1.dmg"), true},
    };
    for (const Expected &expected : cases) {
        SCOPED_TRACE(expected.id.toStdString());
        const std::optional<AppRelease> release =
            awaitTask(catalog->fetchLatestRelease(entry(expected.id), base));
        // Ends the whole test rather than this one case, because the next lines dereference the
        // release.
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->filename, expected.filename);
        // For quillmere the expected address is the base followed by
        // /downloads/quillmere/Quillmere-3.2.0.dmg.
        EXPECT_EQ(release->downloadUrl, base + QStringLiteral("/downloads/") + expected.id +
                                            QLatin1Char('/') + expected.filename);
        EXPECT_EQ(release->sha256.has_value(), expected.checksum);
    }
    EXPECT_FALSE(entry(QStringLiteral("ostrel-studio")).hasDesktopInstaller());
    const std::optional<AppRelease> launcher = awaitTask(catalog->fetchSelfUpdateRelease(base));
    ASSERT_TRUE(launcher.has_value());
    // The version is the one SetUp gave the site on its command line.
    EXPECT_EQ(launcher->version, QStringLiteral("1.1.0"));
}

TEST_F(DemoToolsTest, AnInstalledApplicationIsDetectedAtItsVersion)
{
    loaded = awaitTask(catalog->fetchCatalog());
    InstalledVersionSettings detection;
    detection.fileSystemRoot = root();
    detection.home = folder.filePath(QStringLiteral("home"));
    const InstalledVersionService installed(detection);
    // The prepared root already contains this application at 2.3.1, while quillmere is absent
    // until the installation below puts it there.
    EXPECT_EQ(awaitTask(installed.detect(entry(QStringLiteral("tarnwick-transfer")))).version,
              QStringLiteral("2.3.1"));
    EXPECT_EQ(awaitTask(installed.detect(entry(QStringLiteral("quillmere")))).version,
              std::nullopt);

    InstallerService installer(std::make_unique<HttpClient>(), installerSettings());
    const AppRelease release = *awaitTask(
        catalog->fetchLatestRelease(entry(QStringLiteral("quillmere")), loaded.catalog.baseUrl));
    QList<qint64> received;
    const QString file = awaitTask(installer.downloadRelease(
        release, [&received](qint64 bytes, qint64) { received << bytes; }));
    // At least three progress calls are required, so a single report at the end of the download
    // would not pass.
    EXPECT_GT(received.size(), 2);
    awaitTask(installer.install(file, release));

    const InstalledAppInfo info = awaitTask(installed.detect(entry(QStringLiteral("quillmere"))));
    EXPECT_EQ(info.version, QStringLiteral("3.2.0"));
    EXPECT_EQ(info.path, root() + QStringLiteral("/Applications/Quillmere.app"));
}

TEST_F(DemoToolsTest, TheLauncherReplacesItselfFromItsImage)
{
    loaded = awaitTask(catalog->fetchCatalog());
    std::optional<int> exitCode;
    InstallerSettings settings = installerSettings();
    // Records the exit code in place of ending the process, which here is the test program itself.
    settings.exitProcess = [&exitCode](int code) { exitCode = code; };
    InstallerService installer(std::make_unique<HttpClient>(), settings);
    const AppRelease release = *awaitTask(catalog->fetchSelfUpdateRelease(loaded.catalog.baseUrl));
    const QString image = awaitTask(installer.downloadRelease(release, [](qint64, qint64) {}));

    awaitTask(installer.installSelfUpdate(image, release));

    // An optional without a value is unequal to 0, so this also fails when the exit was never
    // requested.
    EXPECT_EQ(exitCode, 0);
    QFile info(root() + QStringLiteral("/Applications/Orvane Core.app/Contents/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("<string>1.1.0</string>"));
    // No folder may remain under Volumes, so the image has to be detached again after the update.
    // A missing Volumes folder counts as empty too.
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Volumes"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(DemoToolsTest, OsascriptAsksTheProgramsOfThatNameToQuitWithSigterm)
{
    const QString bin = DemoSiteProcess::toolsDirectory() + QStringLiteral("/bin/");
    // A program runs under its bundle's name when it was started as the bundle's executable.
    const auto startAs = [](QProcess &process, const QString &bundle) {
        // The first argument after a `bash -c` command becomes $0, so `exec -a` runs sleep with
        // the bundle's executable path as its process name. As exec replaces bash, the QProcess
        // still refers to that same process and sees how it ends.
        process.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 60"),
                       bundle + QStringLiteral("/Contents/MacOS/launcher")});
        return process.waitForStarted();
    };
    QProcess launcher;
    QProcess other;
    ASSERT_TRUE(startAs(launcher, root() + QStringLiteral("/Applications/Orvane Core.app")));
    ASSERT_TRUE(startAs(other, root() + QStringLiteral("/Applications/Quillmere.app")));

    // This name belongs to neither process, and the tool must still exit with 0.
    const QStringList quitOther{QStringLiteral("-e"),
                                QStringLiteral("tell application \"orvane_core_app\" to quit")};
    EXPECT_EQ(QProcess::execute(bin + QStringLiteral("osascript"), quitOther), 0);
    const QStringList quitLauncher{QStringLiteral("-e"),
                                   QStringLiteral("tell application \"Orvane Core\" to quit")};
    EXPECT_EQ(QProcess::execute(bin + QStringLiteral("osascript"), quitLauncher), 0);

    // The 20 seconds are well below the 60 of sleep, so finishing in time means that something
    // ended it early.
    ASSERT_TRUE(launcher.waitForFinished(20000));
    // QProcess reports a process ended by an unhandled signal as CrashExit; a sleep that ran its
    // full time would give NormalExit.
    EXPECT_EQ(launcher.exitStatus(), QProcess::CrashExit) << "ended by the signal";
    EXPECT_EQ(other.state(), QProcess::Running) << "another name is not asked";
    other.kill();
    other.waitForFinished();
}

TEST_F(DemoToolsTest, HdiutilNeverWritesThroughALinkInTheImage)
{
    const QString outside = folder.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QString image = folder.filePath(QStringLiteral("Planted.dmg"));
    // An "Applications" link to a folder of the machine, then a member behind that link.
    const QString makeImage = QStringLiteral(
        "import io, sys, tarfile\n"
        "with tarfile.open(sys.argv[1], 'w') as archive:\n"
        "    link = tarfile.TarInfo('Applications')\n"
        "    link.type, link.linkname = tarfile.SYMTYPE, sys.argv[2]\n"
        "    archive.addfile(link)\n"
        "    planted = tarfile.TarInfo('Applications/Planted.app/Contents/Info.plist')\n"
        "    planted.size = 7\n"
        "    archive.addfile(planted, io.BytesIO(b'planted'))\n");
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"), makeImage, image, outside}),
              0);

    QProcess hdiutil;
    hdiutil.start(DemoSiteProcess::toolsDirectory() + QStringLiteral("/bin/hdiutil"),
                  {QStringLiteral("attach"), QStringLiteral("-nobrowse"), image});
    ASSERT_TRUE(hdiutil.waitForFinished(20000));
    // The attach has to be refused as a whole; leaving out the planted member and still reporting
    // success would fail here.
    EXPECT_NE(hdiutil.exitCode(), 0);
    // The folder was created empty above, so whatever is in it now came through the link.
    EXPECT_TRUE(QDir(outside).isEmpty()) << "nothing is written behind the link";
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Volumes"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "the failed attach leaves no volume";
}

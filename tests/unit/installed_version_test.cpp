/*
 * Checks how an installed application's version is read from its bundle with PlistBuddy and then
 * compared with a release. The fixture puts temporary folders in place of the file system root and
 * the home folder, with a fake PlistBuddy below the root. Tests of the look-up lay out bundles,
 * tell the fake what to answer and compare the result, often together with the recorded calls.
 * Those calls pile up over a test, so their order shows which copy was tried first.
 */
#include "await_task.h"
#include "catalog_printers.h"
#include "fake_tool.h"
#include "services/installed_version_service.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString bundleName = u"Loomfold.app"_s;

// Creates the folder as well as naming it, because the fake tool is placed there while the
// fixture's members are being built.
QString libexecIn(const QTemporaryDir &root)
{
    QDir(root.path()).mkpath(u"usr/libexec"_s);
    return root.filePath(u"usr/libexec"_s);
}

// Lays out an application bundle in `folder`/Applications and gives its path.
QString installBundle(const QTemporaryDir &folder)
{
    const QString bundle = folder.filePath(u"Applications/"_s + bundleName);
    QDir().mkpath(bundle + u"/Contents"_s);
    return bundle;
}

// The plist path comes third, where the shell fakes read it as $3.
QStringList plistBuddyArguments(const QString &bundle)
{
    return {u"-c"_s, u"Print CFBundleShortVersionString"_s, bundle + u"/Contents/Info.plist"_s};
}

CatalogEntry entryWithBundle(std::optional<QString> bundle)
{
    CatalogEntry entry;
    entry.id = u"loomfold"_s;
    entry.name = u"Loomfold"_s;
    entry.bundleName = std::move(bundle);
    return entry;
}

class InstalledVersionTest : public testing::Test
{
protected:
    // Names no path for PlistBuddy: the service looks for it in usr/libexec below fileSystemRoot,
    // where the fake is.
    InstalledVersionSettings settings() const
    {
        InstalledVersionSettings inFolders;
        inFolders.fileSystemRoot = root.path();
        inFolders.home = home.path();
        return inFolders;
    }

    InstalledAppInfo detect(const InstalledVersionSettings &serviceSettings,
                            std::optional<QString> bundle = bundleName)
    {
        const InstalledVersionService service(serviceSettings);
        return awaitTask(service.detect(entryWithBundle(std::move(bundle))));
    }

    // Has to stay before plistBuddy, whose initializer makes its folder inside root; members are
    // built in the order they are declared.
    QTemporaryDir root;
    QTemporaryDir home;
    FakeTool plistBuddy{libexecIn(root), u"PlistBuddy"_s};
};

} // namespace

TEST_F(InstalledVersionTest, ReadsTheVersionWithPlistBuddy)
{
    const QString bundle = installBundle(root);
    // White space around the output is cut off, so the second row gives 2.1.0 as well. Output that
    // comes with exit code 1 is no version, and the result is then empty although the bundle is
    // there.
    const struct
    {
        int exitCode;
        QByteArray output;
        InstalledAppInfo info;
    } cases[] = {
        {0, "2.1.0\n", {u"2.1.0"_s, bundle}},
        {0, " \t2.1.0 \r\n\n", {u"2.1.0"_s, bundle}},
        {0, "", {u""_s, bundle}},
        {0, "1.4", {u"1.4"_s, bundle}},
        {1, "Print: Entry, \":CFBundleShortVersionString\", Does Not Exist\n", {}},
    };
    for (const auto &testCase : cases) {
        plistBuddy.respond(testCase.exitCode, testCase.output);
        EXPECT_EQ(detect(settings()), testCase.info) << testCase.output.constData();
    }
    EXPECT_EQ(plistBuddy.invocations(),
              QList<QStringList>(std::size(cases), plistBuddyArguments(bundle)));
}

TEST_F(InstalledVersionTest, LooksInApplicationsThenInTheHomeFolder)
{
    const QString inRoot = installBundle(root);
    const QString inHome = installBundle(home);
    // A plist below root answers 2.0.0 and another one 1.0.0, so the version alone shows which
    // copy was read.
    plistBuddy.runShell("case \"$3\" in " + root.path().toUtf8() +
                        "/*) echo 2.0.0 ;; *) echo 1.0.0 ;; esac");
    EXPECT_EQ(detect(settings()), (InstalledAppInfo{u"2.0.0"_s, inRoot}));
    EXPECT_EQ(plistBuddy.invocations(), QList<QStringList>{plistBuddyArguments(inRoot)});

    // PlistBuddy fails on the first copy: the one in the home folder is read.
    plistBuddy.runShell("case \"$3\" in " + root.path().toUtf8() +
                        "/*) exit 1 ;; *) echo 1.0.0 ;; esac");
    EXPECT_EQ(detect(settings()), (InstalledAppInfo{u"1.0.0"_s, inHome}));
    // The first call belongs to the look-up above, since a new script does not clear the record.
    EXPECT_EQ(plistBuddy.invocations().mid(1),
              (QList<QStringList>{plistBuddyArguments(inRoot), plistBuddyArguments(inHome)}));
}

TEST_F(InstalledVersionTest, ABundleOnlyInTheHomeFolderIsFound)
{
    const QString inHome = installBundle(home);
    plistBuddy.respond(0, "3.2.1\n");
    EXPECT_EQ(detect(settings()), (InstalledAppInfo{u"3.2.1"_s, inHome}));
    EXPECT_EQ(plistBuddy.invocations(), QList<QStringList>{plistBuddyArguments(inHome)});
}

TEST_F(InstalledVersionTest, NothingToReadStartsNoProcess)
{
    // The bundle is in the home folder alone, so without a home there is nothing to find.
    installBundle(home);
    InstalledVersionSettings withoutHome = settings();
    withoutHome.home = std::nullopt;
    EXPECT_EQ(detect(withoutHome), InstalledAppInfo{});
    EXPECT_EQ(detect(settings(), std::nullopt), InstalledAppInfo{});
    EXPECT_EQ(detect(settings(), u""_s), InstalledAppInfo{});
    EXPECT_EQ(detect(settings(), u"Tarnwick Transfer.app"_s), InstalledAppInfo{});
    EXPECT_TRUE(plistBuddy.invocations().isEmpty());
}

TEST_F(InstalledVersionTest, TheHomeFolderComesFromTheEnvironment)
{
    // The environment belongs to the whole process, so HOME is put back at the end. The separate
    // flag is needed because qgetenv gives an empty array for an unset variable as well as for an
    // empty one.
    const QByteArray saved = qgetenv("HOME");
    const bool wasSet = qEnvironmentVariableIsSet("HOME");
    qputenv("HOME", home.path().toUtf8());
    EXPECT_EQ(InstalledVersionSettings::homeFromEnvironment(), home.path());
    qputenv("HOME", QByteArray());
    EXPECT_EQ(InstalledVersionSettings::homeFromEnvironment(), std::nullopt);
    qunsetenv("HOME");
    EXPECT_EQ(InstalledVersionSettings::homeFromEnvironment(), std::nullopt);
    if (wasSet)
        qputenv("HOME", saved);
}

TEST_F(InstalledVersionTest, PlistBuddyIsAwaitedWithoutBlocking)
{
    installBundle(root);
    // In 0.3 seconds a 10 ms timer can fire about 30 times, but only while the event loop runs; a
    // wait that blocked this thread would leave ticks at 0.
    plistBuddy.runShell("sleep 0.3; echo 2.0.0");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    EXPECT_EQ(detect(settings()).version, u"2.0.0"_s);
    EXPECT_GT(ticks, 0);
}

TEST_F(InstalledVersionTest, APlistBuddyThatCannotStartFailsTheLookUp)
{
    installBundle(root);
    // A tool that cannot start fails the task, whereas one that exits with 1 merely sends the
    // look-up on to the next copy.
    QFile::remove(plistBuddy.path());
    const InstalledVersionService service(settings());
    const QString failure = awaitFailure(service.detect(entryWithBundle(bundleName)));
    EXPECT_TRUE(failure.startsWith(u"ProcessException"_s)) << failure.toStdString();
}

TEST_F(InstalledVersionTest, APlistBuddyThatHangsFailsTheLookUpAtItsLimit)
{
    installBundle(root);
    plistBuddy.runShell("sleep 300");
    InstalledVersionSettings hangingSettings = settings();
    hangingSettings.plistBuddyLimit = std::chrono::milliseconds(1500);
    const InstalledVersionService service(hangingSettings);
    EXPECT_EQ(awaitFailure(service.detect(entryWithBundle(bundleName))),
              u"Exception: PlistBuddy did not finish within 1.5 seconds."_s);
}

TEST(InstalledVersionCompare, ClassifiesTheInstalledVersionAgainstTheRelease)
{
    // An installed version has to parse in full: 1.4 lacks its third number, v1.4.2 and the
    // leading space do not fit, and a number of 40 digits is beyond a 64-bit integer, so these
    // give unknown. A release that does not parse still gets an answer: against 1.4 or latest the
    // results are those of a release 0.0.0, with 0.0.0 up to date and 0.0.0-alpha behind. Builds
    // count, so 1.4.2 is older than 1.4.2+3, although Semantic Versioning leaves them out of the
    // order.
    const struct
    {
        std::optional<QString> installed;
        const char *release;
        InstallState state;
    } cases[] = {
        {std::nullopt, "1.4.2", InstallState::notInstalled},
        {u""_s, "1.4.2", InstallState::notInstalled},
        {u"1.4"_s, "1.4.2", InstallState::unknown},
        {u"v1.4.2"_s, "1.4.2", InstallState::unknown},
        {u" 1.4.2"_s, "1.4.2", InstallState::unknown},
        {u"1234567890123456789012345678901234567890.0.0"_s, "1.4.2", InstallState::unknown},
        {u"1.4.2"_s, "1.4.2", InstallState::upToDate},
        {u"1.5.0"_s, "1.4.2", InstallState::upToDate},
        {u"1.4.1"_s, "1.4.2", InstallState::updateAvailable},
        {u"1.4.2"_s, "1.4.2+3", InstallState::updateAvailable},
        {u"1.4.2+3"_s, "1.4.2", InstallState::upToDate},
        {u"2.0.0-beta.1"_s, "2.0.0", InstallState::updateAvailable},
        {u"2.0.0"_s, "2.0.0-beta.1", InstallState::upToDate},
        {u"0.0.0"_s, "1.4", InstallState::upToDate},
        {u"3.1.0"_s, "", InstallState::upToDate},
        {u"0.0.0-alpha"_s, "latest", InstallState::updateAvailable},
    };
    const InstalledVersionService service;
    for (const auto &testCase : cases) {
        const InstalledAppInfo installed{testCase.installed, u"/Applications/Loomfold.app"_s};
        const AppRelease release{QString::fromUtf8(testCase.release),
                                 u"https://www.orvane.example/L.dmg"_s, u"L.dmg"_s, std::nullopt};
        EXPECT_EQ(service.compare(installed, release), testCase.state)
            << testCase.installed.value_or(u"(none)"_s).toStdString() << " vs " << testCase.release;
    }
}

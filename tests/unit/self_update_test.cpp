/*
 * Runs InstallerService's self-update and its recovery against a temporary folder in place of the
 * file system's root, with shell scripts in place of the macOS tools. A test arranges bundles and
 * scripts, calls updateFailure, and then compares the failure text, the order of the steps, the
 * tools' arguments and the bundles on disk. Each script, and the replaced process exit, adds a
 * line to one order file, which is how steps of different tools can be put in sequence. That file
 * is deleted before each run, whereas the arguments recorded by a tool pile up until its .calls
 * file is removed.
 */
#include "await_task.h"
#include "fake_tool.h"
#include "installer_test_printers.h"
#include "platform/platform_registry.h"
#include "platform/quit_requests.h"
#include "services/installer_service.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kMountPoint = QStringLiteral("/Volumes/Orvane Core");
// The place the update is copied to, whatever bundle the launcher is running from.
const QString kInstalled = QStringLiteral("/Applications/Orvane Core.app");
// A launcher under a second name. A successful update removes it, and a failed one must leave or
// put it back.
const QString kOther = QStringLiteral("/Applications/orvane_core_app.app");
// The bundle the running launcher was started from.
const QString kRunning = QStringLiteral("/Users/ada/Orvane Core.app");
const QString kExecutable = QStringLiteral("/Contents/MacOS/launcher");
// Contains double quotes, so the scripts print it from within single quotes.
const QString kRequirement =
    QStringLiteral("identifier \"com.orvane.core\" and anchor apple generic");
// The first line has no third column, so the mount point has to come from the second.
const QByteArray kAttachOutput =
    "/dev/disk4          \tGUID_partition_scheme          \t\n"
    "/dev/disk4s1        \tApple_HFS                      \t/Volumes/Orvane Core\n";
// The three codesign calls are the plain check, the reading of the requirement and the check
// against it. There is one osascript call per launcher name. The second hdiutil call is the
// detach, which has to come before the exit, as nothing can run after it.
const QStringList kFullOrder{
    QStringLiteral("hdiutil"),   QStringLiteral("PlistBuddy"), QStringLiteral("codesign"),
    QStringLiteral("codesign"),  QStringLiteral("codesign"),   QStringLiteral("spctl"),
    QStringLiteral("osascript"), QStringLiteral("osascript"),  QStringLiteral("ditto"),
    QStringLiteral("open"),      QStringLiteral("hdiutil"),    QStringLiteral("exit 0")};
// Shared by the failures of codesign and spctl, so the text does not tell which check refused the
// update.
const QString kUnverified =
    QStringLiteral("Exception: The update's signature could not be verified.");

QByteArray quoted(const QString &path)
{
    // Single quotes keep spaces and $ literal in the shell. The path must not hold a single quote
    // itself, which would end the quoting early.
    return '\'' + QFile::encodeName(path) + '\'';
}

// A folder that stands for the file system's root, an update image mounted in it, and every tool
// as a script that logs its name into one shared order file.
class SelfUpdate : public ::testing::Test
{
protected:
    // Sets up everything for an update that succeeds, except installed launchers; a test then
    // changes the one thing it is about.
    SelfUpdate()
    {
        writeBundle(kMountPoint + QStringLiteral("/Orvane Core.app"), "new build");
        // Gives the volume a second entry beside the bundle. The folder it points to does not
        // exist yet, which a symbolic link allows.
        QFile::link(rooted(QStringLiteral("/Applications")),
                    rooted(kMountPoint + QStringLiteral("/Applications")));
        TestFiles::write(image, "disk image");
        setAttachOutput(kAttachOutput);
        // Output appears for attach alone. The separate exit 0 is needed because the failed
        // comparison would otherwise become the exit code of a detach.
        script(hdiutil, "[ \"$1\" = attach ] && cat " +
                            quoted(tools.filePath(QStringLiteral("attach.out"))) + "\nexit 0");
        script(osascript, "exit 0");
        // mkdir is needed when no launcher was installed, as /Applications is then missing. If $2
        // were still a folder, cp would put the new bundle inside it and leave the old executable
        // in place, so the copy works only after the old one was moved aside.
        script(ditto, "mkdir -p \"$(dirname \"$2\")\" && cp -R \"$1\" \"$2\"");
        script(open, "exit 0");
        setCodesign("exit 0",
                    "printf '%s\\n' 'designated => " + kRequirement.toUtf8() + "'; exit 0",
                    "exit 0");
        script(spctl, "exit 0");
        setBundleVersion("1.1.0");
    }

    // The path is appended as it is, so it must begin with a slash.
    QString rooted(const QString &path) const { return root.path() + path; }

    // A signed bundle whose executable holds `build`.
    void writeBundle(const QString &path, const QByteArray &build)
    {
        TestFiles::write(rooted(path + kExecutable), build);
        // Stays empty: whether the signature is accepted is up to the codesign script.
        QDir().mkpath(rooted(path + QStringLiteral("/Contents/_CodeSignature")));
    }

    void installLaunchers()
    {
        // The two texts differ so that a test can tell whether each bundle came back to its own
        // place.
        writeBundle(kInstalled, "old build");
        writeBundle(kOther, "older build");
    }

    void expectLaunchersUntouched(const char *name)
    {
        EXPECT_EQ(TestFiles::read(rooted(kInstalled + kExecutable)), "old build") << name;
        EXPECT_EQ(TestFiles::read(rooted(kOther + kExecutable)), "older build") << name;
        // The exact list also catches set-aside copies left behind, which the two content checks
        // would miss.
        EXPECT_EQ(applications(), (QStringList{QStringLiteral("Orvane Core.app"),
                                               QStringLiteral("orvane_core_app.app")}))
            << name;
    }

    // What PlistBuddy prints for the image's bundle.
    void setBundleVersion(const QByteArray &version)
    {
        // Any other path as third argument exits with 1, so reading the version from the wrong
        // bundle fails the update. The version is put into the script unquoted, which lets a test
        // pass "x; exit 1" to print something and then fail.
        script(plistBuddy, "[ \"$3\" = " + quoted(bundle + QStringLiteral("/Contents/Info.plist")) +
                               " ] || exit 1\necho " + version);
    }

    void setAttachOutput(const QByteArray &output)
    {
        // The hdiutil script reads this file when it runs, so the output can change without
        // writing the script again.
        TestFiles::write(tools.filePath(QStringLiteral("attach.out")), output);
    }

    void script(FakeTool &tool, const QByteArray &body)
    {
        // The name is logged before the body runs, so a tool that fails or hangs is still in the
        // order.
        tool.runShell("echo " + QFileInfo(tool.path()).fileName().toUtf8() + " >> " +
                      quoted(orderPath) + "\n" + body);
    }

    // The plain check, the reading of the installed launcher's requirement, and the check against
    // it.
    void setCodesign(const QByteArray &verify, const QByteArray &readRequirement,
                     const QByteArray &verifyRequirement)
    {
        // The calls are told apart by position. $1 is -d when the requirement is read; in a check,
        // $4 is either -R=... or the bundle's path, which begins with a slash. The first two
        // fragments must exit by themselves, or the script would run on into the plain check.
        script(codesign, "if [ \"$1\" = -d ]; then " + readRequirement +
                             "; fi\ncase \"$4\" in -R=*) " + verifyRequirement + ";; esac\n" +
                             verify);
    }

    InstallerSettings settings() const
    {
        InstallerSettings settings;
        settings.fileSystemRoot = root.path();
        settings.openTool = open.path();
        settings.hdiutilTool = hdiutil.path();
        settings.dittoTool = ditto.path();
        settings.osascriptTool = osascript.path();
        settings.codesignTool = codesign.path();
        settings.spctlTool = spctl.path();
        // Outside /Applications, so a test can tell whether the requirement was read from the
        // running bundle or from the installed one.
        settings.runningBundle = rooted(kRunning);
        settings.quitPause = 0ms;
        // Short, because some scripts sleep for 30 seconds to stand for a check that hangs.
        settings.signatureCheckLimit = 500ms;
        // A real exit would end the test program. The path is captured by value, so the function
        // does not depend on the fixture.
        settings.exitProcess = [order = orderPath](int code) {
            QFile file(order);
            if (file.open(QIODevice::Append))
                file.write("exit " + QByteArray::number(code) + '\n');
        };
        return settings;
    }

    QString updateFailure(const InstallerSettings &settings)
    {
        // Without this, order() would also show the steps of earlier runs in the same test.
        QFile::remove(orderPath);
        InstallerService service(std::make_unique<HttpClient>(), settings);
        // An empty text means that the update went through; the tests compare with QString() for
        // that.
        return awaitFailure(service.installSelfUpdate(image, release));
    }
    QString updateFailure() { return updateFailure(settings()); }

    QStringList order() const
    {
        return QString::fromUtf8(TestFiles::read(orderPath))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList applications() const
    {
        // System: a dangling link is listed too.
        return QDir(rooted(QStringLiteral("/Applications")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // The form used once the mount point is known. When it is not, the image's own path is
    // detached with -force instead.
    QStringList quietDetach(const QString &mountPoint) const
    {
        return {QStringLiteral("detach"), mountPoint, QStringLiteral("-quiet")};
    }

    // The two folders have to stay first: members are initialised in the order of declaration, and
    // the paths and tools below are built from them.
    QTemporaryDir root;
    QTemporaryDir tools;
    const QString orderPath = tools.filePath(QStringLiteral("order"));
    const QString image = rooted(QStringLiteral("/downloads/ZivovuRedeSetup-1.1.0.dmg"));
    const QString bundle = rooted(kMountPoint + QStringLiteral("/Orvane Core.app"));
    FakeTool hdiutil{tools.path(), QStringLiteral("hdiutil")};
    FakeTool osascript{tools.path(), QStringLiteral("osascript")};
    FakeTool ditto{tools.path(), QStringLiteral("ditto")};
    FakeTool open{tools.path(), QStringLiteral("open")};
    FakeTool codesign{tools.path(), QStringLiteral("codesign")};
    FakeTool spctl{tools.path(), QStringLiteral("spctl")};
    // Has no entry in settings(). It lies at its usual place under the root, where fileSystemRoot
    // leads the service to it.
    FakeTool plistBuddy{rooted(QStringLiteral("/usr/libexec")), QStringLiteral("PlistBuddy")};
    // The URL is empty because the image is already on disk. The version is the lowest that the
    // bundle in the image may have.
    AppRelease release{QStringLiteral("1.1.0"), QString(),
                       QStringLiteral("ZivovuRedeSetup-1.1.0.dmg"), std::nullopt};
};

TEST_F(SelfUpdate, VerifiesReplacesRelaunchesDetachesAndExitsWithZero)
{
    installLaunchers();
    // Checked first, since a failure text explains a mismatch in the steps below better than the
    // steps themselves.
    EXPECT_EQ(updateFailure(), QString());

    EXPECT_EQ(order(), kFullOrder);
    EXPECT_EQ(hdiutil.invocations(),
              (QList<QStringList>{{QStringLiteral("attach"), QStringLiteral("-nobrowse"),
                                   QStringLiteral("-noverify"), QStringLiteral("-readonly"), image},
                                  quietDetach(kMountPoint)}));
    const QStringList verify{QStringLiteral("--verify"), QStringLiteral("--deep"),
                             QStringLiteral("--strict")};
    // The requirement is read from the running bundle, never from the image, and the new bundle is
    // then checked against it. An update that supplied its own requirement would prove nothing.
    EXPECT_EQ(
        codesign.invocations(),
        (QList<QStringList>{verify + QStringList{bundle},
                            {QStringLiteral("-d"), QStringLiteral("-r-"), rooted(kRunning)},
                            verify + QStringList{QStringLiteral("-R=") + kRequirement, bundle}}));
    EXPECT_EQ(spctl.invocations(),
              (QList<QStringList>{{QStringLiteral("--assess"), QStringLiteral("--type"),
                                   QStringLiteral("execute"), bundle}}));
    // Both names are the bundle names without .app.
    EXPECT_EQ(
        osascript.invocations(),
        (QList<QStringList>{
            {QStringLiteral("-e"), QStringLiteral("tell application \"Orvane Core\" to quit")},
            {QStringLiteral("-e"),
             QStringLiteral("tell application \"orvane_core_app\" to quit")}}));
    // One copy, to kInstalled. The launcher under the other name is not replaced by a second one.
    EXPECT_EQ(ditto.invocations(), (QList<QStringList>{{bundle, rooted(kInstalled)}}));
    EXPECT_EQ(open.invocations(), (QList<QStringList>{{rooted(kInstalled)}}));

    EXPECT_EQ(TestFiles::read(rooted(kInstalled + kExecutable)), "new build");
    // kOther is gone from the list as well, so one launcher remains.
    EXPECT_EQ(applications(), QStringList{QStringLiteral("Orvane Core.app")})
        << "set-aside copies are removed";
    EXPECT_TRUE(QFileInfo(image).isFile()) << "the downloaded image stays";
}

// /Applications does not even exist at the start. The quit requests are still sent for both names,
// as the full order shows.
TEST_F(SelfUpdate, WithoutInstalledBundlesNothingIsRemovedAndTheCopyProceeds)
{
    EXPECT_EQ(updateFailure(), QString());
    EXPECT_EQ(order(), kFullOrder)
        << "the requirement comes from the running launcher, not from the installed one";
    EXPECT_EQ(TestFiles::read(rooted(kInstalled + kExecutable)), "new build");
    EXPECT_EQ(applications(), QStringList{QStringLiteral("Orvane Core.app")});
}

TEST_F(SelfUpdate, ReadsTheRequirementInBothOfItsPrintedForms)
{
    for (const QByteArray &printed :
         {QByteArray("designated => "), QByteArray("# designated => ")}) {
        // Needed in each round, because the update before it replaced one launcher and removed the
        // other.
        installLaunchers();
        // The line on standard error, naming the executable, must not be mistaken for the
        // requirement or spoil its reading.
        setCodesign("exit 0",
                    "echo 'Executable=/Applications/Orvane Core.app/Contents/MacOS/launcher' >&2; "
                    "printf '%s\\n' '" +
                        printed + kRequirement.toUtf8() + "'; exit 0",
                    "exit 0");
        EXPECT_EQ(updateFailure(), QString()) << printed.constData();
        // The arguments are --verify, --deep, --strict and then the requirement, hence index 3.
        // Neither the "designated =>" nor the "# " before it may be passed on.
        EXPECT_EQ(codesign.invocations().constLast().at(3), QStringLiteral("-R=") + kRequirement)
            << printed.constData();
    }
}

// Tabs or runs of spaces separate columns, while a single space belongs to the name. "Orvane Core
// Update 1.1" therefore stays whole, but "Orvane  Core" with two spaces falls apart and leaves
// "Core" as the last column, which is no path under /Volumes.
TEST_F(SelfUpdate, TheMountPointIsTheLastColumnOfADeviceLine)
{
    const struct
    {
        const char *name;
        QByteArray output;
        // nullopt where no line begins with /dev/, has three columns and ends in a path under
        // /Volumes.
        std::optional<QString> mountPoint;
    } cases[] = {
        {"partition-scheme line and data line",
         "/dev/disk4          \tGUID_partition_scheme          \t\n/dev/disk4s1        \tApple_HFS "
         "                     \t/Volumes/Setup\n",
         QStringLiteral("/Volumes/Setup")},
        {"single spaces stay in the name",
         "/dev/disk4s1        \tApple_HFS  \t/Volumes/Orvane Core Update 1.1\n",
         QStringLiteral("/Volumes/Orvane Core Update 1.1")},
        {"white space before /dev/", "   \t/dev/disk5s2   Apple_HFS   /Volumes/Update   \n",
         QStringLiteral("/Volumes/Update")},
        {"tabs separate columns", "/dev/disk6s1\t\tApple_HFS\t\t/Volumes/Tabbed\n",
         QStringLiteral("/Volumes/Tabbed")},
        {"first qualifying line wins",
         "/dev/disk7s1  Apple_HFS  /Volumes/One\n/dev/disk8s1  Apple_HFS  /Volumes/Two\n",
         QStringLiteral("/Volumes/One")},
        {"a run of spaces inside the name",
         "/dev/disk4s1        \tApple_HFS                      \t/Volumes/Orvane  Core\n",
         std::nullopt},
        {"two columns only", "/dev/disk4          \tGUID_partition_scheme\n", std::nullopt},
        {"not under /Volumes", "/dev/disk4s1   Apple_HFS   /private/var/folders/update\n",
         std::nullopt},
        {"no device line", "expected CRC32 $A8F3C2D1\n/Volumes/Orvane Core\n", std::nullopt},
        {"nothing printed", "", std::nullopt},
    };
    // Once is enough: each case has to fail before a launcher is touched, which the last line of
    // the test confirms.
    installLaunchers();
    for (const auto &testCase : cases) {
        setAttachOutput(testCase.output);
        const QString failure = updateFailure();
        if (testCase.mountPoint) {
            // Nothing is mounted there in this test, so no bundle is found, and the mount point is
            // detached.
            EXPECT_EQ(failure,
                      QStringLiteral("Exception: No application bundle found in update image."))
                << testCase.name;
            // The detached path shows which mount point was read from the output, as the failure
            // text does not name it.
            EXPECT_EQ(hdiutil.invocations().constLast(), quietDetach(*testCase.mountPoint))
                << testCase.name;
        } else {
            EXPECT_EQ(failure, QStringLiteral("Exception: Could not find mounted update volume."))
                << testCase.name;
            // Without a mount point, the image's path is the one handle left for the detach.
            EXPECT_EQ(hdiutil.invocations().constLast(),
                      (QStringList{QStringLiteral("detach"), image, QStringLiteral("-force")}))
                << testCase.name;
        }
        // The attach and the detach, with no check or quit request between them.
        EXPECT_EQ(order(), (QStringList{QStringLiteral("hdiutil"), QStringLiteral("hdiutil")}))
            << testCase.name;
    }
    expectLaunchersUntouched("after every case");
}

TEST_F(SelfUpdate, FailuresBeforeTheMountAndWithoutABundle)
{
    installLaunchers();
    // Leaves the volume with near misses: a folder with .APP in capitals, a plain file called
    // Notes.app and the link to /Applications. None of them may be taken for the bundle.
    QDir(bundle).removeRecursively();
    QDir().mkpath(rooted(kMountPoint + QStringLiteral("/ORVANE CORE.APP/Contents")));
    TestFiles::write(rooted(kMountPoint + QStringLiteral("/Notes.app")), "a file, not a bundle");
    EXPECT_EQ(updateFailure(),
              QStringLiteral("Exception: No application bundle found in update image."));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("hdiutil"), QStringLiteral("hdiutil")}));
    EXPECT_EQ(hdiutil.invocations().constLast(), quietDetach(kMountPoint));

    // Replaces the whole script, so these calls are not logged in the order file; the recorded
    // arguments are used instead.
    hdiutil.runShell("exit 1");
    EXPECT_EQ(updateFailure(),
              QStringLiteral("Exception: Could not mount update image (exit code 1)."));
    EXPECT_EQ(hdiutil.invocations().constLast().constFirst(), QStringLiteral("attach"))
        << "no detach after a failed mount";

    const QString zipImage = rooted(QStringLiteral("/downloads/ZivovuRedeSetup-1.1.0.zip"));
    // Arguments recorded by the earlier runs are still there, so the test compares the count
    // before and after.
    const qsizetype callsBefore = hdiutil.invocations().size();
    InstallerService service(std::make_unique<HttpClient>(), settings());
    // Called directly because updateFailure passes the fixture's .dmg. The .zip is never written
    // to disk: its name alone leads to the refusal, before any attach.
    EXPECT_EQ(awaitFailure(service.installSelfUpdate(zipImage, release)),
              QStringLiteral("Unsupported operation: Self-update expects a .dmg on macOS."));
    EXPECT_EQ(hdiutil.invocations().size(), callsBefore);
    expectLaunchersUntouched("after the failures");
}

TEST_F(SelfUpdate, AnUnverifiedUpdateChangesNothing)
{
    const QByteArray requirement =
        "printf '%s\\n' 'designated => " + kRequirement.toUtf8() + "'; exit 0";
    // Each case breaks one thing and leaves the other checks passing, so no check can hide behind
    // another. The hanging scripts use exec, which makes the sleeping process the very one that
    // was started.
    const struct
    {
        const char *name;
        QByteArray verify;
        QByteArray readRequirement;
        QByteArray verifyRequirement;
        QByteArray spctl;
        bool codesignMissing;
        // Has a default so that the rows which do not need it can leave it out.
        bool runningOutsideABundle = false;
    } cases[] = {
        {"invalid signature", "exit 1", requirement, "exit 0", "exit 0", false},
        {"codesign crashes", "kill -SEGV $$", requirement, "exit 0", "exit 0", false},
        {"codesign hangs", "exec sleep 30", requirement, "exit 0", "exit 0", false},
        {"codesign cannot be started", "exit 0", requirement, "exit 0", "exit 0", true},
        {"requirement unreadable", "exit 0", "echo 'no requirement here'; exit 0", "exit 0",
         "exit 0", false},
        {"requirement cannot be read", "exit 0", "exit 1", "exit 0", "exit 0", false},
        {"another maker's build", "exit 0", requirement, "exit 3", "exit 0", false},
        {"Gatekeeper rejects", "exit 0", requirement, "exit 0", "echo rejected >&2; exit 3", false},
        {"spctl hangs", "exit 0", requirement, "exit 0", "exec sleep 30", false},
        {"the running launcher has no bundle", "exit 0", requirement, "exit 0", "exit 0", false,
         true},
    };
    installLaunchers();
    for (const auto &testCase : cases) {
        setCodesign(testCase.verify, testCase.readRequirement, testCase.verifyRequirement);
        script(spctl, testCase.spctl);
        // this-> is required, since the new variable already hides the method of the same name.
        InstallerSettings settings = this->settings();
        if (testCase.codesignMissing)
            settings.codesignTool = tools.filePath(QStringLiteral("no-such-codesign"));
        // Without a running bundle there is no requirement to compare with. The update has to be
        // refused then, not accepted on the plain check.
        if (testCase.runningOutsideABundle)
            settings.runningBundle.reset();
        EXPECT_EQ(updateFailure(settings), kUnverified) << testCase.name;
        const QStringList steps = order();
        // The attach comes first and the detach last, however far the checks got in between.
        EXPECT_EQ(steps.constFirst(), QStringLiteral("hdiutil")) << testCase.name;
        EXPECT_EQ(steps.constLast(), QStringLiteral("hdiutil")) << testCase.name;
        // No launcher is asked to quit, nothing is copied or started, and the process goes on
        // running.
        for (const char *unexpected : {"osascript", "ditto", "open", "exit 0"})
            EXPECT_FALSE(steps.contains(QLatin1String(unexpected)))
                << testCase.name << ": " << unexpected;
        EXPECT_EQ(hdiutil.invocations().constLast(), quietDetach(kMountPoint)) << testCase.name;
        expectLaunchersUntouched(testCase.name);
    }
}

TEST_F(SelfUpdate, TheImagesBundleMustBeItselfAndNoOlderThanTheRelease)
{
    // Lies under the root but outside the image's bundle, as the target for links that lead away.
    const QString elsewhere = rooted(QStringLiteral("/Library/Other.app"));
    const struct
    {
        const char *name;
        // Runs on a newly written bundle, so it has to make just the one change that its case
        // needs.
        std::function<void()> arrange;
        QString failure;
    } cases[] = {
        {"the bundle is a link to another application",
         [&] {
             QDir(bundle).removeRecursively();
             writeBundle(QStringLiteral("/Library/Other.app"), "another application");
             QFile::link(elsewhere, bundle);
         },
         QStringLiteral("Exception: The update's application bundle is a symbolic link.")},
        {"a link inside points to an absolute place",
         [&] { QFile::link(elsewhere, bundle + QStringLiteral("/Contents/Frameworks")); },
         QStringLiteral("Exception: The update's application bundle holds a link that points "
                        "outside it: Contents/Frameworks.")},
        {"a link inside climbs out of the bundle",
         [&] {
             // Seen from Contents/MacOS, the first step up is Contents, the second the bundle and
             // the third the volume, so the link leaves the bundle by one level. Its target does
             // not exist, and the path alone must be enough to refuse it.
             QFile::link(QStringLiteral("../../../Library/Other.app"),
                         bundle + QStringLiteral("/Contents/MacOS/helper"));
         },
         QStringLiteral("Exception: The update's application bundle holds a link that points "
                        "outside it: Contents/MacOS/helper.")},
        {"PlistBuddy cannot read the version", [&] { setBundleVersion("x; exit 1"); },
         QStringLiteral("Exception: The update's version could not be read.")},
        {"the version does not parse", [&] { setBundleVersion("1.1"); },
         QStringLiteral("Exception: The update's version could not be read.")},
        {"a rollback", [&] { setBundleVersion("0.5.0"); },
         QStringLiteral(
             "Exception: The update holds version 0.5.0, lower than the release's 1.1.0.")},
        {"a lower pre-release", [&] { setBundleVersion("1.1.0-beta.2"); },
         QStringLiteral(
             "Exception: The update holds version 1.1.0-beta.2, lower than the release's 1.1.0.")},
    };
    installLaunchers();
    for (const auto &testCase : cases) {
        writeBundle(kMountPoint + QStringLiteral("/Orvane Core.app"), "new build");
        testCase.arrange();
        EXPECT_EQ(updateFailure(), testCase.failure) << testCase.name;
        EXPECT_EQ(order().constLast(), QStringLiteral("hdiutil")) << testCase.name;
        // The bundle is judged before the launchers are asked to quit, so a refused update does
        // not close them.
        EXPECT_FALSE(order().contains(QStringLiteral("osascript"))) << testCase.name;
        EXPECT_EQ(hdiutil.invocations().constLast(), quietDetach(kMountPoint)) << testCase.name;
        expectLaunchersUntouched(testCase.name);
        // Deletes the bundle when a case made it a link. On a folder it fails without harm, and
        // the next line does the work.
        QFile::remove(bundle);
        QDir(bundle).removeRecursively();
        // The version lives in the PlistBuddy script, so writing the bundle again does not reset
        // it.
        setBundleVersion("1.1.0");
    }
}

TEST_F(SelfUpdate, ABundleWithLinksInsideItAndTheReleasesVersionWithoutBuildMetadataPasses)
{
    installLaunchers();
    QDir().mkpath(bundle + QStringLiteral("/Contents/Frameworks/Core.framework/Versions/A"));
    // The link's text is resolved from Core.framework and so leads to Core.framework/Versions/A,
    // which is inside the bundle. Links as such are therefore no reason for refusal.
    QFile::link(QStringLiteral("Versions/A"),
                bundle + QStringLiteral("/Contents/Frameworks/Core.framework/Current"));
    // The image still says 1.1.0. Build metadata do not make it lower than 1.1.0+5, so this is no
    // rollback.
    release.version = QStringLiteral("1.1.0+5");
    EXPECT_EQ(updateFailure(), QString());
    EXPECT_EQ(order(), kFullOrder);
    EXPECT_EQ(TestFiles::read(rooted(kInstalled + kExecutable)), "new build");
}

TEST_F(SelfUpdate, AFailedCopyPutsTheInstalledBundlesBack)
{
    installLaunchers();
    // Leaves half a bundle behind before it fails, so that there is something to clear away.
    script(ditto, "mkdir -p \"$2/Contents\" && echo partial > \"$2/Contents/partial\"; exit 3");
    EXPECT_EQ(updateFailure(),
              QStringLiteral("Exception: Could not install update (exit code 3)."));
    // The first nine steps end with ditto. The detach follows directly: neither the relaunch nor
    // the exit may happen.
    EXPECT_EQ(order(), kFullOrder.mid(0, 9) + QStringList{QStringLiteral("hdiutil")});
    EXPECT_EQ(hdiutil.invocations().constLast(), quietDetach(kMountPoint));
    expectLaunchersUntouched("ditto exits with 3");
    // The partial copy has to be removed before the old bundle returns; otherwise its file would
    // turn up among the old ones.
    EXPECT_FALSE(QFileInfo::exists(rooted(kInstalled + QStringLiteral("/Contents/partial"))));

    InstallerSettings settings = this->settings();
    // A tool that cannot be started fails by another route than one with a bad exit code, and the
    // launchers have to come back on this route too.
    settings.dittoTool = tools.filePath(QStringLiteral("no-such-ditto"));
    const QString failure = updateFailure(settings);
    // Just the beginning is compared, as the rest of the text is not fixed by this test.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("ProcessException: "))) << failure.toStdString();
    EXPECT_EQ(order().constLast(), QStringLiteral("hdiutil"));
    EXPECT_EQ(hdiutil.invocations().constLast(), quietDetach(kMountPoint));
    expectLaunchersUntouched("ditto cannot be started");
}

// The host's quit requests: what the update asked of them, in order.
class RecordedQuitRequests : public QuitRequests
{
public:
    void setRefused(bool refused) override { calls.append(refused); }

    // true for each time quitting was refused and false for each release, so a normal update
    // leaves true, false.
    QList<bool> calls;
};

// Every tool the update starts may hang: each is killed at its limit, the update fails naming the
// tool and the limit (unless only the clean-up hung), the image is detached, and the quit refusal
// is released.
TEST_F(SelfUpdate, AToolThatHangsIsKilledAtItsLimitAndTheUpdateEndsCleanly)
{
    const QByteArray attachOutput = "cat " + quoted(tools.filePath(QStringLiteral("attach.out")));
    const QStringList imageDetach{QStringLiteral("detach"), image, QStringLiteral("-force")};
    // The later the hang, the more has to stay done. A hanging attach leaves no mount point, so
    // the image's path is detached; a hanging copy brings the old build back; a hanging relaunch
    // keeps the new one but still reports a failure.
    const struct
    {
        const char *name;
        FakeTool *tool;
        QByteArray script;
        // Empty for the detach: by then the new launcher is in place, so the update counts as a
        // success and exits.
        QString failure;
        QStringList lastDetach;
        QByteArray installed;
    } cases[] = {
        {"the attach", &hdiutil, "[ \"$1\" = attach ] && sleep 300\nexit 0",
         QStringLiteral("Exception: hdiutil did not finish within 2 seconds."), imageDetach,
         "old build"},
        {"the version check", &plistBuddy, "sleep 300",
         QStringLiteral("Exception: PlistBuddy did not finish within 2 seconds."),
         quietDetach(kMountPoint), "old build"},
        {"a quit request", &osascript, "sleep 300",
         QStringLiteral("Exception: osascript did not finish within 2 seconds."),
         quietDetach(kMountPoint), "old build"},
        {"the copy", &ditto, "mkdir -p \"$2/Contents\"\nsleep 300",
         QStringLiteral("Exception: ditto did not finish within 2 seconds."),
         quietDetach(kMountPoint), "old build"},
        {"the relaunch", &open, "sleep 300",
         QStringLiteral("Exception: open did not finish within 2 seconds."),
         quietDetach(kMountPoint), "new build"},
        {"the detach", &hdiutil,
         "[ \"$1\" = detach ] && sleep 300\n[ \"$1\" = attach ] && " + attachOutput + "\nexit 0",
         QString(), quietDetach(kMountPoint), "new build"},
    };
    const auto quitRequests = std::make_shared<RecordedQuitRequests>();
    // The registry is shared by the whole test program, so the recorder is taken out again at the
    // end of the test.
    PlatformRegistry::instance().setQuitRequests(quitRequests);
    InstallerSettings settings = this->settings();
    // Two seconds against scripts that sleep for 300. The limit for the signature checks is a
    // separate one and stays at 500 ms.
    for (std::chrono::milliseconds *limit :
         {&settings.openLimit, &settings.hdiutilAttachLimit, &settings.hdiutilDetachLimit,
          &settings.dittoLimit, &settings.osascriptLimit, &settings.plistBuddyLimit})
        *limit = 2s;
    for (const auto &testCase : cases) {
        installLaunchers();
        // Otherwise the last detach of an earlier case could be taken for this one's.
        QFile::remove(hdiutil.path() + QStringLiteral(".calls"));
        quitRequests->calls.clear();
        script(*testCase.tool, testCase.script);

        EXPECT_EQ(updateFailure(settings), testCase.failure) << testCase.name;
        EXPECT_EQ(hdiutil.invocations().constLast(), testCase.lastDetach) << testCase.name;
        EXPECT_EQ(order().contains(QStringLiteral("exit 0")), testCase.failure.isEmpty())
            << testCase.name;
        // Exactly one refusal and one release, also when the update fails. A missing release would
        // leave the host unable to quit.
        EXPECT_EQ(quitRequests->calls, (QList<bool>{true, false})) << testCase.name;
        EXPECT_EQ(TestFiles::read(rooted(kInstalled + kExecutable)), testCase.installed)
            << testCase.name;
        // A later start takes this file as the sign of an image left attached, so it must not
        // outlast an update that ended in an orderly way.
        EXPECT_FALSE(QFileInfo::exists(image + QStringLiteral(".mount"))) << testCase.name;

        // Back to the tools of a successful update.
        script(hdiutil, "[ \"$1\" = attach ] && " + attachOutput + "\nexit 0");
        script(osascript, "exit 0");
        script(ditto, "mkdir -p \"$(dirname \"$2\")\" && cp -R \"$1\" \"$2\"");
        script(open, "exit 0");
        setBundleVersion("1.1.0");
        // Clears what the case left at the target before the next one installs its launchers.
        QDir(rooted(kInstalled)).removeRecursively();
    }
    PlatformRegistry::instance().setQuitRequests(nullptr);
}

TEST_F(SelfUpdate, AFailedCopyLeavesWhatItNeverMovedAsideAtTheTarget)
{
    const QString target = rooted(kInstalled);
    const QString elsewhere = rooted(QStringLiteral("/elsewhere"));
    TestFiles::write(elsewhere, "elsewhere");
    // None of the three is a bundle folder, so the update does not set them aside and must not
    // delete them when it clears up after the failed copy.
    const struct
    {
        const char *name;
        std::function<void()> place;
    } cases[] = {
        {"a file", [&] { TestFiles::write(target, "a file"); }},
        {"a link to a file", [&] { QFile::link(elsewhere, target); }},
        {"a dangling link", [&] { QFile::link(rooted(QStringLiteral("/nowhere")), target); }},
    };
    // With a file at $2, mkdir fails and nothing partial is written. The exit follows a semicolon,
    // so the code is 3 in either case.
    script(ditto, "mkdir -p \"$2/Contents\" && echo partial > \"$2/Contents/partial\"; exit 3");
    for (const auto &testCase : cases) {
        // Removes a link itself and not the file it points to, so elsewhere is still there for the
        // next case.
        QFile::remove(target);
        // A real bundle beside the odd target: this one is moved aside during the update and has
        // to come back.
        writeBundle(kOther, "older build");
        testCase.place();
        const QFileInfo before(target);
        EXPECT_EQ(updateFailure(),
                  QStringLiteral("Exception: Could not install update (exit code 3)."))
            << testCase.name;
        const QFileInfo after(target);
        // isSymLink is needed for the dangling link, which is no file as long as its target is
        // missing.
        EXPECT_TRUE(after.isFile() || after.isSymLink()) << testCase.name;
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << testCase.name;
        EXPECT_EQ(after.symLinkTarget(), before.symLinkTarget()) << testCase.name;
        // A link is compared by its target above; for a plain file the content is what tells that
        // it was not replaced.
        if (!before.isSymLink()) {
            EXPECT_EQ(TestFiles::read(target), "a file") << testCase.name;
        }
        EXPECT_EQ(TestFiles::read(rooted(kOther + kExecutable)), "older build") << testCase.name;
        EXPECT_EQ(applications(), (QStringList{QStringLiteral("Orvane Core.app"),
                                               QStringLiteral("orvane_core_app.app")}))
            << testCase.name;
    }
}

} // namespace

TEST_F(SelfUpdate, AStartAfterAKillFinishesOrUndoesTheReplacementAndDetachesTheImage)
{
    // Holds the old launcher while the copy is running. If it is found at the start, the copy did
    // not finish, so it goes back to its place even if part of a new bundle is there.
    const QString previous = kInstalled + QStringLiteral(".previous");
    // Holds the old launcher once the copy is complete. It may be half deleted already, as in the
    // case without its executable, so it is never restored but removed.
    const QString replaced = kInstalled + QStringLiteral(".replaced");
    // Says that an image may still be attached. It holds the mount point once that is known and is
    // empty while the attach is running, in which case the image's path is detached.
    const QString marker = image + QStringLiteral(".mount");
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        QByteArray installed;
        // Every call that hdiutil may receive in the case. Both forms use -force, unlike the quiet
        // detach at the end of a normal update.
        QList<QStringList> detaches;
    } cases[] = {
        {"killed during the copy: the set-aside launcher comes back",
         [&] {
             writeBundle(previous, "old build");
             TestFiles::write(rooted(kInstalled + QStringLiteral("/Contents/Info.plist")), "part");
             TestFiles::write(marker, kMountPoint.toUtf8());
         },
         "old build",
         {{QStringLiteral("detach"), kMountPoint, QStringLiteral("-force")}}},
        {"killed before the copy made anything",
         [&] { writeBundle(previous, "old build"); },
         "old build",
         {}},
        {"killed while the replaced launcher was removed: the new one stays",
         [&] {
             writeBundle(kInstalled, "new build");
             writeBundle(replaced, "old build");
             QFile::remove(rooted(replaced + kExecutable));
         },
         "new build",
         {}},
        {"killed during the attach: the image is detached by its path",
         [&] {
             writeBundle(kInstalled, "old build");
             TestFiles::write(marker, QByteArray());
         },
         "old build",
         {{QStringLiteral("detach"), image, QStringLiteral("-force")}}},
        {"nothing interrupted", [&] { writeBundle(kInstalled, "old build"); }, "old build", {}},
    };
    InstallerSettings settings = this->settings();
    // Recovery is given no image, so it has to find the .mount file in this folder.
    settings.downloadsDirectory = rooted(QStringLiteral("/downloads"));
    for (const auto &testCase : cases) {
        // Each case describes the complete state that the killed update left, so nothing of the
        // one before may remain.
        QDir(rooted(QStringLiteral("/Applications"))).removeRecursively();
        QFile::remove(hdiutil.path() + QStringLiteral(".calls"));
        testCase.arrange();
        // A new service stands for the next start of the launcher: all it can know about the
        // killed update is what lies on disk.
        InstallerService service(std::make_unique<HttpClient>(), settings);
        awaitTask(service.recoverInterruptedSelfUpdate());
        EXPECT_EQ(TestFiles::read(rooted(kInstalled + kExecutable)), testCase.installed)
            << testCase.name;
        // Neither .previous nor .replaced may remain, or the next start would act on it again.
        EXPECT_EQ(applications(), QStringList{QStringLiteral("Orvane Core.app")}) << testCase.name;
        // Where there was no marker the list is empty, so hdiutil must not be called at all.
        EXPECT_EQ(hdiutil.invocations(), testCase.detaches) << testCase.name;
        // Removed once the image has been dealt with, so later starts do not detach it again.
        EXPECT_FALSE(QFileInfo::exists(marker)) << testCase.name;
    }
}

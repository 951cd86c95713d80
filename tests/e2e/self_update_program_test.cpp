#include "account_journey.h"
#include "demo_site_process.h"
#include "program_driver.h"
#include "test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The real program's own update, started from the launcher bundle in the demo root as a Mac starts
// it, against the demo site whose 1.1.0 image holds the program built as 1.1.0. Runs in a private
// network namespace, on a private session bus with an unlocked keyring (run_isolated.sh).
namespace {

// An upper bound only: the waits return as soon as their condition holds.
constexpr auto screenLimit = 30s;
// The path as the launcher knows it; rooted() turns it into the real place under the demo root.
const QString kLauncher = QStringLiteral("/Applications/Orvane Core.app");
const QString kInstalling = QStringLiteral("Installing update and restarting…");

// Placed before the stand-ins on PATH: a tool whose step the test holds ("hold-ditto",
// "hold-hdiutil-detach", …) stops there, once, until the test kills it or releases it; with
// "partial-ditto" the held ditto has copied Info.plist alone, as a ditto killed half-way leaves it.
// Every other call goes straight to the stand-in.
const QByteArray kGateScript = R"(#!/bin/sh
tool=$(basename "$0")
step=$tool
[ "$tool" = hdiutil ] && step="hdiutil-$1"
if mv "$GATES/hold-$step" "$GATES/taken-$step" 2>/dev/null; then
    if [ -e "$GATES/partial-$step" ]; then
        mkdir -p "$2/Contents" && cp "$1/Contents/Info.plist" "$2/Contents/"
    fi
    echo $$ > "$GATES/held-$step.new" && mv "$GATES/held-$step.new" "$GATES/held-$step"
    while [ ! -e "$GATES/release-$step" ]; do sleep 0.1; done
fi
exec "$TOOLS/$tool" "$@"
)";

// Signal 0 delivers nothing and only checks that the process exists. One that has ended but has
// not yet been waited for by its parent still counts as running.
bool isRunning(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// Polls every 50 ms. The condition is tried before the clock is looked at, so it gets its chance
// even when the limit has already passed during the last pause.
template <typename Condition> bool eventually(Condition condition, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count())
            return false;
        QThread::msleep(50);
    }
    return true;
}

class SelfUpdateProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        installGates();
        ASSERT_TRUE(DemoSiteProcess::prepareRoot(root()));
        ASSERT_TRUE(site.start(QStringLiteral(ORVANE_E2E_PORT), QStringLiteral("1.1.0"),
                               QStringLiteral(ORVANE_E2E_PROGRAM_NEXT)));
    }

    void TearDown() override
    {
        // Every copy of the launcher the test started, itself or through an update.
        quitLaunchers();
        // A launcher may still be running after the quit request, for instance while it turns
        // quits down, so the one started directly is killed.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    QString root() const { return folder.filePath(QStringLiteral("root")); }
    QString gates() const { return folder.filePath(QStringLiteral("gates")); }

    // The same script is written under four names and learns from the name it was called by which
    // tool it stands for. Without the execute permission the search through PATH would pass over
    // it.
    void installGates() const
    {
        for (const char *tool : {"osascript", "ditto", "open", "hdiutil"}) {
            const QString path = gates() + QLatin1Char('/') + QLatin1String(tool);
            TestFiles::write(path, kGateScript);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void hold(const QString &step, bool partial = false) const
    {
        // The script claims this file by renaming it, so a single call of the tool stops and later
        // calls run through. It looks for the partial mark right after that, so both files must
        // exist before the tool is called.
        TestFiles::write(gates() + QStringLiteral("/hold-") + step, QByteArray());
        if (partial)
            TestFiles::write(gates() + QStringLiteral("/partial-") + step, QByteArray());
    }

    // The process id of the tool held at the step, once it is held.
    qint64 held(const QString &step) const
    {
        // The script writes its process id under another name and then renames the file, so once
        // this path exists its content is complete. The script later replaces itself with the real
        // tool through exec, which keeps the id valid for that tool too. A timeout yields -1.
        const QString path = gates() + QStringLiteral("/held-") + step;
        if (!eventually([&] { return QFileInfo::exists(path); }, 60s))
            return -1;
        return TestFiles::read(path).trimmed().toLongLong();
    }

    void release(const QString &step) const
    {
        // The file stays, so another hold of the same step would not stop until the gates folder
        // has been emptied.
        TestFiles::write(gates() + QStringLiteral("/release-") + step, QByteArray());
    }
    QString rooted(const QString &path) const { return root() + path; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_E2E_DRIVER));
        // Every copy inherits this environment, so the name must differ by process:
        // connectToDriver() expects the process id in place of %p.
        environment.insert(QStringLiteral("ORVANE_E2E_DRIVER_SOCKET"),
                           folder.filePath(QStringLiteral("driver-%p")));
        environment.insert(QStringLiteral("ORVANE_FILE_SYSTEM_ROOT"), root());
        environment.insert(QStringLiteral("ORVANE_DEMO_PROGRAM"),
                           QStringLiteral(ORVANE_E2E_PROGRAM));
        // Configuration and data lie beside the demo root, not in it, so they survive when the
        // root is rebuilt between the kill cases.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           folder.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("GATES"), gates());
        environment.insert(QStringLiteral("TOOLS"),
                           DemoSiteProcess::toolsDirectory() + QStringLiteral("/bin"));
        environment.insert(QStringLiteral("PATH"),
                           gates() + QLatin1Char(':') + DemoSiteProcess::toolsDirectory() +
                               QStringLiteral("/bin:") + environment.value(QStringLiteral("PATH")));
        return environment;
    }

    // Starts the launcher bundle's executable (the one in the demo root, or another copy) and
    // connects to its driver.
    void startLauncher(const QString &bundle)
    {
        program.setProcessEnvironment(environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setProgram(bundle + QStringLiteral("/Contents/MacOS/Orvane Core"));
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        driver = connectToDriver(program.processId());
        ASSERT_TRUE(driver);
    }

    std::unique_ptr<ProgramDriver> connectToDriver(qint64 pid) const
    {
        // Yields null when the driver does not answer in time; the callers must check for it.
        auto connected = std::make_unique<ProgramDriver>();
        if (!connected->connectTo(folder.filePath(QStringLiteral("driver-%1").arg(pid)), 20s))
            return nullptr;
        return connected;
    }

    // The process ids of the launcher copies whose drivers opened a socket, but `except`.
    QList<qint64> otherLaunchers(qint64 except) const
    {
        QList<qint64> pids;
        // Unix sockets are listed only with QDir::System.
        const QStringList sockets =
            QDir(folder.path()).entryList({QStringLiteral("driver-*")}, QDir::System);
        for (const QString &socket : sockets) {
            // Skips the 7 characters of "driver-", so "driver-4321" gives 4321.
            const qint64 pid = socket.mid(7).toLongLong();
            // A killed launcher can leave its socket file behind, so the process itself has to be
            // checked. Passing -1 as `except` leaves out none.
            if (pid != except && isRunning(pid))
                pids << pid;
        }
        return pids;
    }

    void quitLaunchers()
    {
        QProcess osascript;
        osascript.setProcessEnvironment(environment());
        osascript.start(
            DemoSiteProcess::toolsDirectory() + QStringLiteral("/bin/osascript"),
            {QStringLiteral("-e"), QStringLiteral("tell application \"Orvane Core\" to quit")});
        osascript.waitForFinished();
    }

    // Signs up on the first start; later starts find the stored session.
    void reachTheHomeScreen()
    {
        const QString signIn = QStringLiteral("Sign in to Orvane Core");
        const QString home = QStringLiteral("Quillmere > Install status: Not installed");
        // Which screen comes first depends on whether a session is stored, so either one ends the
        // wait. In the kill test the first case signs up and the later starts can return early
        // below.
        ASSERT_TRUE(eventually([&] { return driver->isShown(signIn) || driver->isShown(home); },
                               screenLimit));
        if (driver->isShown(home))
            return;
        signUpAndVerify(*driver, site, QStringLiteral("grace@example.com"),
                        QStringLiteral("correct horse"));
        // A fatal failure inside a helper ends only that helper, so it has to be asked for here
        // before going on.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(driver->waitFor(home, screenLimit));
    }

    // Hidden entries are included so that a left-over copy under a dotted name would show up too.
    // The list is sorted by name, which the comparison in the kill test relies on.
    QStringList applications() const
    {
        return QDir(rooted(QStringLiteral("/Applications")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QStringList markers() const
    {
        // The launcher's downloads folder, in its application-support directory.
        return QDir(folder.filePath(QStringLiteral("data/Orvane Labs/Orvane Core/downloads")))
            .entryList({QStringLiteral("*.mount")}, QDir::Files | QDir::Hidden);
    }

    void killLaunchers()
    {
        for (const qint64 pid : otherLaunchers(-1))
            ::kill(pid_t(pid), SIGKILL);
        // Waiting matters here: the same QProcess is started again in the next case, which it
        // refuses while it is still running.
        program.kill();
        program.waitForFinished();
    }

    QByteArray installedInfo() const
    {
        return TestFiles::read(rooted(kLauncher + QStringLiteral("/Contents/Info.plist")));
    }

    QStringList volumes() const
    {
        return QDir(rooted(QStringLiteral("/Volumes")))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Declared first and so destroyed last, after the processes that use files in it.
    QTemporaryDir folder;
    DemoSiteProcess site;
    QProcess program;
    std::unique_ptr<ProgramDriver> driver;
};

} // namespace

TEST_F(SelfUpdateProgramTest, AQuitRequestWhileNothingInstallsEndsTheLauncher)
{
    startLauncher(rooted(kLauncher));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Sign in to Orvane Core"), screenLimit));
    quitLaunchers();
    // No install is under way, so the launcher must accept the request and end normally instead of
    // turning it down.
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(SelfUpdateProgramTest, TheLauncherReplacesItselfFromTheBannerAndTheNewCopyRuns)
{
    startLauncher(rooted(kLauncher));
    reachTheHomeScreen();
    // The update is offered in a dialog first; the banner stays.
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Update Orvane Core? > Later"), screenLimit));
    // The dialog is put off so that the update starts from the banner; the kill test takes the
    // dialog's own button.
    driver->click(QStringLiteral("Update Orvane Core? > Later"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Update Orvane Core"), screenLimit));
    EXPECT_TRUE(
        driver->isShown(QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0).")));
    // The dialog's own closing counts as a close: the update's requests come on top.
    const int closesBefore = driver->closeRequests();
    driver->click(QStringLiteral("Update Orvane Core"));

    // The update asks every "Orvane Core" to quit, this one included: the window turns the close
    // down and the update goes on.
    ASSERT_TRUE(eventually([&] { return driver->closeRequests() > closesBefore; }, screenLimit));
    EXPECT_TRUE(driver->isShown(kInstalling));
    // Read while the launcher runs, because QProcess gives 0 once the process has ended.
    const qint64 oldLauncher = program.processId();

    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(installedInfo().contains("<string>1.1.0</string>"));
    EXPECT_EQ(volumes(), QStringList()) << "the image is detached";
    // The old bundle is set aside under this name during the update and must be gone after a
    // successful one.
    EXPECT_FALSE(QFileInfo::exists(rooted(kLauncher + QStringLiteral(".previous"))));

    // The new copy, started from the new bundle, finds the session and offers no update.
    QList<qint64> newLaunchers;
    // The assignment inside the condition keeps the very list that ended the wait.
    ASSERT_TRUE(eventually([&] { return !(newLaunchers = otherLaunchers(oldLauncher)).isEmpty(); },
                           screenLimit));
    std::unique_ptr<ProgramDriver> newDriver = connectToDriver(newLaunchers.constFirst());
    ASSERT_TRUE(newDriver);
    ASSERT_TRUE(newDriver->waitFor(QStringLiteral("Quillmere > Install status: Not installed"),
                                   screenLimit));
    EXPECT_FALSE(newDriver->isShown(QStringLiteral("Update Orvane Core")));
    // The update's quit requests were meant for the old launcher; none may have reached the new
    // copy.
    EXPECT_EQ(newDriver->closeRequests(), 0);

    quitLaunchers();
    EXPECT_TRUE(eventually([&] { return !isRunning(newLaunchers.constFirst()); }, screenLimit));
}

TEST_F(SelfUpdateProgramTest, AKillAtAnyStepLeavesAWorkingLauncherAtTheNextStart)
{
    // What dies while the tool is held. With `launcher` the tool is killed as well once the
    // launcher is gone, since its script would otherwise go on waiting for a release.
    enum class Kill { launcher, tool, both, launcherThenToolFinishes };
    const struct
    {
        const char *name;
        // The step's name as the gate script forms it: the tool's name and, for hdiutil, its first
        // argument, so "hdiutil-detach" does not stop other hdiutil calls.
        const char *step;
        bool partialCopy;
        Kill kill;
        // The version expected once a launcher has started again. A kill up to the end of the copy
        // gives 1.0.0, even if ditto still finishes by itself; from starting the new copy on, it
        // is 1.1.0.
        const char *versionAfter;
    } cases[] = {
        {"launcher, asking to quit", "osascript", false, Kill::launcher, "1.0.0"},
        {"launcher and ditto, half-way through the copy", "ditto", true, Kill::both, "1.0.0"},
        {"ditto, half-way through the copy", "ditto", true, Kill::tool, "1.0.0"},
        {"launcher during the copy, which then finishes", "ditto", false,
         Kill::launcherThenToolFinishes, "1.0.0"},
        {"launcher, starting the new copy", "open", false, Kill::launcher, "1.1.0"},
        {"launcher, detaching the image", "hdiutil-detach", false, Kill::launcher, "1.1.0"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QDir(root()).removeRecursively();
        // Marks of the previous case, a release file above all, would let the next tool run
        // straight through its gate.
        QDir(gates()).removeRecursively();
        installGates();
        ASSERT_TRUE(DemoSiteProcess::prepareRoot(root()));
        hold(QString::fromLatin1(testCase.step), testCase.partialCopy);

        startLauncher(rooted(kLauncher));
        reachTheHomeScreen();
        ASSERT_TRUE(
            driver->waitFor(QStringLiteral("Update Orvane Core? > Update now"), screenLimit));
        driver->click(QStringLiteral("Update Orvane Core? > Update now"));
        const qint64 tool = held(QString::fromLatin1(testCase.step));
        ASSERT_GT(tool, 0);

        if (testCase.kill == Kill::tool) {
            ::kill(pid_t(tool), SIGKILL);
            // The launcher itself puts everything back and shows why.
            ASSERT_TRUE(driver->waitFor(
                QStringLiteral("Exception: Could not install update (exit code -1)."),
                screenLimit));
        } else {
            // The launcher dies first and is waited for. If the tool died first, the launcher
            // could notice the failure and tidy up, which is the separate `tool` case.
            program.kill();
            program.waitForFinished();
            if (testCase.kill == Kill::both)
                ::kill(pid_t(tool), SIGKILL);
            if (testCase.kill == Kill::launcherThenToolFinishes) {
                release(QString::fromLatin1(testCase.step));
                // The id belongs to the real tool since its exec, so its end means that the copy
                // has run to completion.
                ASSERT_TRUE(eventually([&] { return !isRunning(tool); }, screenLimit));
            } else if (testCase.kill == Kill::launcher) {
                ::kill(pid_t(tool), SIGKILL);
            }
            std::printf("After killing the %s: Applications: %s; Volumes: %s; marks: %s\n",
                        testCase.name, qPrintable(applications().join(QStringLiteral(", "))),
                        qPrintable(volumes().join(QStringLiteral(", "))),
                        qPrintable(markers().join(QStringLiteral(", "))));
            // Whichever copy can start: the installed one, else the one set aside.
            const bool installedStarts =
                QFileInfo(rooted(kLauncher + QStringLiteral("/Contents/MacOS/Orvane Core")))
                    .isExecutable();
            // A new copy may already be running if the update had started it before the kill; that
            // one is then driven instead of starting another.
            if (otherLaunchers(-1).isEmpty())
                startLauncher(
                    rooted(installedStarts ? kLauncher : kLauncher + QStringLiteral(".previous")));
            else
                driver = connectToDriver(otherLaunchers(-1).constFirst());
            ASSERT_TRUE(driver);
            reachTheHomeScreen();
        }

        EXPECT_TRUE(installedInfo().contains(QStringLiteral("<string>%1</string>")
                                                 .arg(QLatin1String(testCase.versionAfter))
                                                 .toUtf8()));
        EXPECT_TRUE(QFileInfo(rooted(kLauncher + QStringLiteral("/Contents/MacOS/Orvane Core")))
                        .isExecutable());
        // An exact comparison, so a bundle left aside or a stray partial copy fails it.
        EXPECT_EQ(applications(), (QStringList{QStringLiteral("Orvane Core.app"),
                                               QStringLiteral("Tarnwick Transfer.app")}));
        // Detaching and removing the marks may finish only after the home screen is up, so this is
        // polled.
        EXPECT_TRUE(
            eventually([&] { return volumes().isEmpty() && markers().isEmpty(); }, screenLimit))
            << volumes().join(QStringLiteral(", ")).toStdString();
        release(QString::fromLatin1(testCase.step));
        // A copy left running would be mistaken for one of the next case by otherLaunchers().
        killLaunchers();
    }
}

#include "account_journey.h"
#include "demo_site_process.h"
#include "program_driver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The real program against the demo site, driven through its widgets' accessible names. Runs in a
// private network namespace (so the site's fixed port is free), on a private session bus with an
// unlocked keyring (run_isolated.sh).
namespace {

constexpr auto screenLimit = 30s;
// An install runs the download, the installer tool, a pause and a refresh that starts a tool for
// every row: on a loaded machine that takes far longer than a screen change.
constexpr auto installLimit = 120s;

QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(ORVANE_BINARY_DIR "/e2e-screens");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// The largest resident memory of a process so far, in kB.
qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression peak(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        notificationServer.start(QStringLiteral(ORVANE_E2E_NOTIFICATION_SERVER),
                                 {folder.filePath(QStringLiteral("notifications"))});
        ASSERT_TRUE(notificationServer.waitForReadyRead(20000));
        ASSERT_TRUE(DemoSiteProcess::prepareRoot(root()));
        // The program was built for this port; 1.0.0 offers no launcher update. The site sends
        // installers as fast as the connection takes them, as most servers do.
        ASSERT_TRUE(site.start(QStringLiteral(ORVANE_E2E_PORT), QStringLiteral("1.0.0"), {},
                               {QStringLiteral("--installer-pause"), QStringLiteral("0")}));
    }

    void TearDown() override
    {
        notificationServer.kill();
        notificationServer.waitForFinished();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    QString root() const { return folder.filePath(QStringLiteral("root")); }

    // Starts the program with the driver loaded; yields when its driver answers.
    void startProgram()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_E2E_DRIVER));
        environment.insert(QStringLiteral("ORVANE_E2E_DRIVER_SOCKET"),
                           folder.filePath(QStringLiteral("driver")));
        environment.insert(QStringLiteral("ORVANE_FILE_SYSTEM_ROOT"), root());
        environment.insert(QStringLiteral("PATH"), DemoSiteProcess::toolsDirectory() +
                                                       QStringLiteral("/bin:") +
                                                       environment.value(QStringLiteral("PATH")));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setProgram(QStringLiteral(ORVANE_E2E_PROGRAM));
        startedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        driver = std::make_unique<ProgramDriver>();
        ASSERT_TRUE(driver->connectTo(folder.filePath(QStringLiteral("driver")), 20s));
    }

    void closeProgram()
    {
        driver->closeWindow();
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    // The titles of the desktop notifications shown so far.
    QStringList notificationTitles() const
    {
        QFile titles(folder.filePath(QStringLiteral("notifications")));
        if (!titles.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(titles.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    QProcess notificationServer;
    DemoSiteProcess site;
    QProcess program;
    qint64 startedAt = 0;
    std::unique_ptr<ProgramDriver> driver;
};

} // namespace

TEST_F(ProgramTest, SignUpVerifyInstallAnUpdateAndFindTheSessionAfterARestart)
{
    const QString email = QStringLiteral("ada@example.com");
    // Typed as a person with such a keyboard would: letters beyond ASCII and beyond Latin-1.
    const QString password = QStringLiteral("p\u00E4ssw\u00F6rd\u2013\u2713");

    startProgram();
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Sign in to Orvane Core"), screenLimit));
    const qint64 firstFrame =
        driver->waitForPaint(QStringLiteral("Sign in to Orvane Core"), screenLimit);
    ASSERT_GE(firstFrame, startedAt);
    std::printf(
        "Start-up to the sign-in screen's first frame: %lld ms; peak memory (VmHWM): %lld kB\n",
        static_cast<long long>(firstFrame - startedAt),
        static_cast<long long>(peakMemoryKb(program.processId())));
    driver->grab(screenshotPath(QStringLiteral("1-sign-in")));

    // Sign up, then verify with the emailed code.
    signUpAndVerify(*driver, site, email, password, [&](const QString &step) {
        if (step == QLatin1String("sign-up")) {
            // A slip of the keyboard, taken back with Backspace.
            driver->type(QStringLiteral("Email"), QStringLiteral("xyz"));
            driver->type(QStringLiteral("Email"), QStringLiteral("\b\b\b"));
            EXPECT_TRUE(driver->texts().contains(email));
            // The field holds the password as typed, every character of it.
            EXPECT_TRUE(driver->texts().contains(password));
        }
        driver->grab(screenshotPath(
            (step == QLatin1String("sign-up") ? QStringLiteral("2-") : QStringLiteral("3-")) +
            step));
    });
    ASSERT_FALSE(HasFatalFailure());
    // The welcome stays up for a few seconds only: read it as it appears.
    EXPECT_GE(driver->waitForPaint(QStringLiteral("Verified — welcome, ") + email, screenLimit), 0);

    // The home screen with each row's state.
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Desktop installer · macOS"), screenLimit));
    ASSERT_TRUE(
        driver->waitFor(QStringLiteral("Quillmere > Install status: Not installed"), screenLimit))
        << driver->texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(
        driver->isShown(QStringLiteral("Tarnwick Transfer > Install status: Update available")));
    EXPECT_TRUE(driver->isShown(QStringLiteral("Lumenvault > Install status: Not installed")));
    EXPECT_TRUE(driver->isShown(QStringLiteral("Ferrow Desk > Install status: Not installed")));
    EXPECT_TRUE(driver->isShown(QStringLiteral("Ostrel Studio > Install status: Coming soon")));
    EXPECT_EQ(notificationTitles(),
              QStringList{QStringLiteral("Tarnwick Transfer update available")});
    driver->grab(screenshotPath(QStringLiteral("4-home")));

    // Install one application: progress, then "Up to date" after the refresh.
    driver->click(QStringLiteral("Install Quillmere"));
    // The card shows the download's progress from its first report on; how many steps a fast
    // server leaves it to show is the server's affair.
    EXPECT_FALSE(
        driver->waitForPaintMatching(QStringLiteral("^Downloading… \\d+% \\("), screenLimit)
            .isEmpty());
    driver->grab(screenshotPath(QStringLiteral("5-downloading")));
    ASSERT_TRUE(
        driver->waitFor(QStringLiteral("Quillmere > Install status: Up to date"), installLimit));
    EXPECT_TRUE(
        QFile::exists(root() + QStringLiteral("/Applications/Quillmere.app/Contents/Info.plist")));
    driver->grab(screenshotPath(QStringLiteral("6-installed")));
    closeProgram();

    // A restart finds the session: straight to the home screen.
    startProgram();
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Desktop installer · macOS"), screenLimit));
    EXPECT_FALSE(driver->isShown(QStringLiteral("Sign in to Orvane Core")));
    EXPECT_TRUE(
        driver->waitFor(QStringLiteral("Quillmere > Install status: Up to date"), screenLimit));
    // Each update is announced once, across restarts.
    EXPECT_EQ(notificationTitles(),
              QStringList{QStringLiteral("Tarnwick Transfer update available")});
    std::printf("Peak memory (VmHWM) after the restored session's refresh: %lld kB\n",
                static_cast<long long>(peakMemoryKb(program.processId())));

    // Signing out asks first, then goes back to the sign-in screen.
    driver->click(QStringLiteral("Sign out"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Sign out? > Sign out"), screenLimit));
    driver->grab(screenshotPath(QStringLiteral("7-sign-out")));
    driver->click(QStringLiteral("Sign out? > Sign out"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("Sign in to Orvane Core"), screenLimit));

    // Signing in with the password as typed at sign-up.
    driver->type(QStringLiteral("Email"), email);
    driver->type(QStringLiteral("Password"), password);
    driver->grab(screenshotPath(QStringLiteral("8-sign-in-typed")));
    driver->click(QStringLiteral("Sign in"));
    EXPECT_GE(driver->waitForPaint(QStringLiteral("Signed in as ") + email, screenLimit), 0);
    EXPECT_TRUE(driver->waitFor(QStringLiteral("Desktop installer · macOS"), screenLimit));
    closeProgram();
}

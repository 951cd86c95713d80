#include "keychain_fixture.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString accessKey = QStringLiteral("qx_hub_access_token");
const QString storedToken = QStringLiteral("stored by an earlier start");

// Another start of the launcher: a program of its own (keychain_reader.cpp), with a connection of
// its own to the bus, that reads the access token with a short answer limit.
class LauncherStart
{
public:
    LauncherStart(const QString &service, std::chrono::milliseconds limit)
    {
        _reader.start(QStringLiteral(KEYCHAIN_READER),
                      {service, accessKey, QString::number(limit.count())});
    }

    ~LauncherStart()
    {
        _reader.kill();
        _reader.waitForFinished();
    }

    // The reader's answer: "value\t…", "absent" or "failure\t…".
    QString read()
    {
        _reader.write("read\n");
        while (!_reader.canReadLine() && _reader.waitForReadyRead(60000)) {
        }
        return QString::fromUtf8(_reader.readLine()).trimmed();
    }

private:
    QProcess _reader;
};

// xdotool on KeePassXC's display.
QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"),
                       qEnvironmentVariable("ORVANE_TEST_KEEPASSXC_DISPLAY"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(20000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The window of KeePassXC's question to the user, once it is on screen; none if it never comes.
QString accessRequest()
{
    QString window;
    const bool shown = QTest::qWaitFor(
        [&window] {
            window = xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                              QStringLiteral("Access Request")})
                         .section(QLatin1Char('\n'), 0, 0);
            return !window.isEmpty();
        },
        20000);
    return shown ? window : QString();
}

using KeePassXCAccessTest = KeychainFixture;

// KeePassXC as it comes confirms every client's access to a password, and keeps the user's
// decision for one connection to the bus only: every start of the launcher is asked again, even
// after "Allow All & Future" with "Remember". The question nobody answers ends at the limit.
TEST_F(KeePassXCAccessTest, WithConfirmationOnEveryStartIsAskedEvenAfterAllowAllAndFuture)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("ORVANE_TEST_KEEPASSXC_DISPLAY"))
        << "run with run_on_private_bus.sh --keepassxc-confirming";
    awaitTask(secureStore->write(accessKey, storedToken));
    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), storedToken)
        << "the program that stored it is not asked";

    const QString unanswered = QStringLiteral("failure\tException: Could not read from the "
                                              "keychain: it did not answer within 2 seconds.");
    LauncherStart second(serviceName, 2s);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(second.read(), unanswered);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 20000);

    // The user allows all and the future, "Remember" checked as it comes.
    const QString question = accessRequest();
    ASSERT_FALSE(question.isEmpty()) << "KeePassXC asked nothing";
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    xdotool({QStringLiteral("key"), QStringLiteral("--window"), question, QStringLiteral("alt+f")});
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                            QStringLiteral("Access Request")})
                .isEmpty();
        },
        20000));
    EXPECT_EQ(second.read(), QStringLiteral("value\t") + storedToken);

    // The next start is asked again.
    LauncherStart third(serviceName, 2s);
    EXPECT_EQ(third.read(), unanswered);
    EXPECT_FALSE(accessRequest().isEmpty());
}

// With "Confirm when passwords are retrieved by clients" turned off, no start is asked.
TEST_F(KeePassXCAccessTest, WithConfirmationOffANewStartReadsWithoutAQuestion)
{
    awaitTask(secureStore->write(accessKey, storedToken));
    LauncherStart next(serviceName, 20s);
    EXPECT_EQ(next.read(), QStringLiteral("value\t") + storedToken);
}

} // namespace

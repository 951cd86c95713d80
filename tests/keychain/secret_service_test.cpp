/*
 * Checks the store and the auth service against a working keychain, from both sides: what the
 * store returns, and what secret-tool or the bus itself shows. Entries are kept apart by the
 * fixture's service name for each test. Item counts cover the whole default collection, though, so
 * they are compared with a count taken earlier in the same test.
 */
#include "keychain_fixture.h"

namespace {

using SecretServiceTest = KeychainFixture;

// The auth service keeps its tokens under these same two names. Tests that plant a token and then
// call initialize() depend on that.
const QString accessKey = QStringLiteral("qx_hub_access_token");
const QString refreshKey = QStringLiteral("qx_hub_refresh_token");

// Takes one key through absent, stored, empty, replaced and removed. Absent reads as nullopt,
// which differs from an empty text.
TEST_F(SecretServiceTest, WritesReadsReplacesAndRemovesTexts)
{
    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), std::nullopt);
    awaitTask(secureStore->write(accessKey, QStringLiteral("first · ünïcode")));
    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), QStringLiteral("first · ünïcode"));
    EXPECT_EQ(lookUp(accessKey), QStringLiteral("first · ünïcode"));
    // The attributes the launcher's earlier versions wrote and looked up, so that either finds
    // what the other stored.
    const QString item = search(accessKey);
    for (const QString &line : {QStringLiteral("attribute.server = ") + serviceName,
                                QStringLiteral("attribute.user = ") + accessKey,
                                QStringLiteral("attribute.type = plaintext")})
        EXPECT_TRUE(item.contains(line)) << line.toStdString() << " in " << item.toStdString();
    // Storing an empty text is not a removal: the entry exists and reads back as an empty string.
    // lookUp could not show this, since it returns an empty text in both cases.
    awaitTask(secureStore->write(accessKey, QString()));
    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), QString());
    awaitTask(secureStore->write(accessKey, QStringLiteral("second")));
    awaitTask(secureStore->remove(accessKey));
    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), std::nullopt);
    // Removing an entry that is already gone counts as success.
    EXPECT_NO_THROW(awaitTask(secureStore->remove(accessKey)));
}

// Everything that crosses the private bus, as another program of the same user can watch it.
class BusMonitor
{
public:
    // Returns only after the monitor is attached, or after a wait for output fails, so a monitor
    // that does not start cannot hang the test. Messages sent before it is attached would be
    // missing from the capture.
    BusMonitor()
    {
        _monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--session")});
        // It reports losing its own name once it has become a monitor.
        while (!_output.contains("NameLost") && _monitor.waitForReadyRead(20000))
            _output += _monitor.readAllStandardOutput();
    }

    // What went by until now. The monitor prints a message a little after the bus delivered it: a
    // call of our own, seen last, tells that everything before it is in.
    QByteArray stop()
    {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        // The whole accumulated output is searched each time, because one read may end in the
        // middle of the member's name.
        while (!_output.contains("member=GetId") && _monitor.waitForReadyRead(20000))
            _output += _monitor.readAllStandardOutput();
        _monitor.terminate();
        _monitor.waitForFinished(20000);
        // The last read picks up what the monitor printed between the loop's final read and its
        // end.
        return _output + _monitor.readAllStandardOutput();
    }

private:
    QProcess _monitor;
    QByteArray _output;
};

// dbus-monitor's text for a byte array: the bytes in hexadecimal, or quoted when printable.
QByteArray hexBytes(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

// The two ASSERTs on the method names show that both the save and the read were captured. Without
// them the checks for the secret's absence would also pass on an empty capture.
TEST_F(SecretServiceTest, SecretsCrossTheBusOnlyEncrypted)
{
    const QString secret = QStringLiteral("canary-7f3e9b1c-token");
    BusMonitor monitor;
    awaitTask(secureStore->write(accessKey, secret));
    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), secret);
    const QByteArray traffic = monitor.stop();
    ASSERT_TRUE(traffic.contains("CreateItem")) << "the monitor saw nothing";
    ASSERT_TRUE(traffic.contains("GetSecret"));
    EXPECT_FALSE(traffic.contains(secret.toUtf8())) << traffic.toStdString();
    // Covers a secret sent as a byte array. The first eight bytes, "canary-7", would appear as "63
    // 61 6e 61 72 79 2d 37"; a longer run could be split by the monitor's line breaks and go
    // unnoticed.
    EXPECT_FALSE(traffic.contains(hexBytes(secret.toUtf8().left(8))));
}

// An entry as the launcher's earlier client stored it: read, and replaced by the next write.
TEST_F(SecretServiceTest, FindsAndReplacesAnEntryOfTheEarlierClient)
{
    // The secret goes in through standard input with no newline at its end, since the lookups
    // below compare the whole text.
    secretTool({QStringLiteral("store"),
                QStringLiteral("--label=") + serviceName + QStringLiteral(": ") + accessKey,
                QStringLiteral("server"), serviceName, QStringLiteral("user"), accessKey,
                QStringLiteral("type"), QStringLiteral("plaintext"), QStringLiteral("xdg:schema"),
                QStringLiteral("org.qt.keychain")},
               "stored-before-the-upgrade");
    ASSERT_EQ(lookUp(accessKey), QStringLiteral("stored-before-the-upgrade"));
    // Counted with the old entry already in place, so an equal count at the end means the write
    // replaced it. A write with attributes that did not match would leave a second item and raise
    // the count by one.
    const qsizetype itemsBefore = itemsInDefaultCollection();

    EXPECT_EQ(awaitTask(secureStore->read(accessKey)), QStringLiteral("stored-before-the-upgrade"));
    // This test stores just the access token, with neither a refresh token nor an email, and that
    // is enough to start signed in.
    awaitTask(auth().initialize());
    EXPECT_TRUE(auth().isSignedIn());

    awaitTask(secureStore->write(accessKey, QStringLiteral("written-after-the-upgrade")));
    EXPECT_EQ(lookUp(accessKey), QStringLiteral("written-after-the-upgrade"));
    EXPECT_EQ(itemsInDefaultCollection(), itemsBefore);
}

TEST_F(SecretServiceTest, ASignedInSessionLivesInTheKeychainAndSurvivesARestart)
{
    const qsizetype itemsBefore = itemsInDefaultCollection();
    awaitTask(auth().initialize());
    ASSERT_EQ(awaitTask(auth().signInWithPassword(QStringLiteral("ada@example.com"),
                                                  QStringLiteral("secret1"))),
              std::nullopt);
    // The account service appends the access token first and the refresh token second, and this is
    // the first session it issues in the test.
    const QString accessToken = account.issuedTokens.at(0);
    const QString refreshToken = account.issuedTokens.at(1);
    EXPECT_EQ(lookUp(accessKey), accessToken);
    EXPECT_EQ(lookUp(refreshKey), refreshToken);
    EXPECT_TRUE(preferencesFile().contains(QStringLiteral("qx_hub_account_email=ada@example.com")))
        << preferencesFile().toStdString();
    EXPECT_FALSE(preferencesFile().contains(accessToken));
    EXPECT_EQ(filesHolding(accessToken), QStringList());
    EXPECT_EQ(filesHolding(refreshToken), QStringList());
    // The two tokens and nothing else: no empty entry beside them.
    EXPECT_EQ(itemsInDefaultCollection(), itemsBefore + 2);

    // Stands in for a restart: the stores stay registered while the auth service is set up afresh,
    // so the session has to come back through initialize().
    OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
    awaitTask(auth().initialize());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().email(), QStringLiteral("ada@example.com"));

    awaitTask(auth().signOut());
    EXPECT_EQ(lookUp(accessKey), QString());
    EXPECT_EQ(lookUp(refreshKey), QString());
    EXPECT_FALSE(preferencesFile().contains(QStringLiteral("qx_hub_account_email")));
    // The empty lookups above would also fit entries left behind with empty texts; the count shows
    // that both items are gone.
    EXPECT_EQ(itemsInDefaultCollection(), itemsBefore);
    EXPECT_EQ(logLines(), QStringList());
}

// Plants the tokens in the preferences as plain text and expects initialize() to move them into
// the keychain, keeping the user signed in.
TEST_F(SecretServiceTest, TokensOfAnEarlierVersionLeaveThePreferencesFile)
{
    const QString oldAccess = QStringLiteral("old-access-4b1d9e");
    const QString oldRefresh = QStringLiteral("old-refresh-77c0aa");
    awaitTask(preferences->setString(accessKey, oldAccess));
    awaitTask(preferences->setString(refreshKey, oldRefresh));
    awaitTask(preferences->setString(QStringLiteral("qx_hub_account_email"),
                                     QStringLiteral("ada@example.com")));
    // Shows that the token really reached the file; otherwise its absence further down would prove
    // nothing.
    ASSERT_TRUE(preferencesFile().contains(oldAccess));

    awaitTask(auth().initialize());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(lookUp(accessKey), oldAccess);
    EXPECT_EQ(lookUp(refreshKey), oldRefresh);
    EXPECT_FALSE(preferencesFile().contains(oldAccess)) << preferencesFile().toStdString();
    EXPECT_FALSE(preferencesFile().contains(oldRefresh));
    EXPECT_EQ(filesHolding(oldAccess), QStringList());
    EXPECT_EQ(filesHolding(oldRefresh), QStringList());
}

} // namespace

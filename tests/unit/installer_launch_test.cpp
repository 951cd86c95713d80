/*
 * Runs the install step of the installer service on a small file, with fake open and xattr tools
 * in place of the system's, and checks that the file is marked as downloaded before it is opened.
 * installFailure gives the failure as text, which is empty on success. The calls recorded by the
 * fakes show how far a run came, since a file that is missing, of an unsupported type or not
 * marked must not reach open.
 */
#include "await_task.h"
#include "fake_tool.h"
#include "installer_test_printers.h"
#include "services/installer_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

AppRelease releaseNamed(const QString &filename)
{
    return {QStringLiteral("2.0.0"), QStringLiteral("https://www.orvane.example/x"), filename,
            std::nullopt};
}

// The path and the release's file name are given apart: the file on the disk has no extension, so
// its type has to come from the name. The limits of 2 seconds return in the time-out texts.
QString installFailure(const QString &file, const QString &filename, const QString &openTool,
                       const QString &xattrTool)
{
    InstallerSettings settings;
    settings.openTool = openTool;
    settings.xattrTool = xattrTool;
    settings.openLimit = std::chrono::seconds(2);
    settings.xattrLimit = std::chrono::seconds(2);
    InstallerService service(std::make_unique<HttpClient>(), settings);
    return awaitFailure(service.install(file, releaseNamed(filename)));
}

class InstallerLaunch : public ::testing::Test
{
protected:
    InstallerLaunch()
    {
        QFile file(installer);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("image");
    }

    QTemporaryDir folder;
    const QString installer = folder.filePath(QStringLiteral("downloaded-installer"));
};

TEST_F(InstallerLaunch, MarksTheFileAsDownloadedThenOpensIt)
{
    // Setup.PKG shows that the extension is matched without letter case. Each name gets a new
    // tools folder, so the marker and the calls of the first round cannot count for the second.
    for (const QString &filename : {QStringLiteral("App-2.0.dmg"), QStringLiteral("Setup.PKG")}) {
        QTemporaryDir tools;
        FakeTool xattr(tools.path(), QStringLiteral("xattr"));
        FakeTool open(tools.path(), QStringLiteral("open"));
        const QByteArray marker = QFile::encodeName(tools.filePath(QStringLiteral("marked")));
        xattr.runShell("touch '" + marker + "'");
        // Exits with 9 unless xattr has made the marker first, so a wrong order comes back as a
        // failure.
        open.runShell("[ -e '" + marker + "' ] || exit 9");

        const qint64 before = QDateTime::currentSecsSinceEpoch();
        EXPECT_EQ(installFailure(installer, filename, open.path(), xattr.path()), QString())
            << filename.toStdString();
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        ASSERT_EQ(xattr.invocations().size(), 1);
        const QStringList marking = xattr.invocations().constFirst();
        ASSERT_EQ(marking.size(), 4);
        EXPECT_EQ(marking.mid(0, 2),
                  (QStringList{QStringLiteral("-w"), QStringLiteral("com.apple.quarantine")}));
        EXPECT_EQ(marking[3], installer);
        // The middle field is the time of marking in seconds since 1970, as lower-case
        // hexadecimal: 1700000000 would be written 6553f100. It has to lie between the clock
        // readings taken before and after the call.
        const QRegularExpressionMatch value =
            QRegularExpression(QStringLiteral("^0081;([0-9a-f]+);Orvane Core;$")).match(marking[2]);
        ASSERT_TRUE(value.hasMatch()) << marking[2].toStdString();
        const qint64 seconds = value.captured(1).toLongLong(nullptr, 16);
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, after);
        EXPECT_EQ(open.invocations(), QList<QStringList>{QStringList{installer}});
    }
}

TEST_F(InstallerLaunch, FailuresAndTheirTexts)
{
    FakeTool open(folder.path(), QStringLiteral("open"));
    FakeTool xattr(folder.path(), QStringLiteral("xattr"));
    FakeTool failingOpen(folder.path(), QStringLiteral("failing-open"));
    failingOpen.respond(7);
    FakeTool failingXattr(folder.path(), QStringLiteral("failing-xattr"));
    // The printed text carries the exit code and nothing of this message.
    failingXattr.respond(1, {}, "xattr: [Errno 1] Operation not permitted");
    // The time-out texts name open and xattr, and the other folder already has fakes of those
    // names, so the hanging ones need a folder of their own.
    QTemporaryDir hanging;
    FakeTool hangingOpen(hanging.path(), QStringLiteral("open"));
    hangingOpen.runShell("sleep 300");
    FakeTool hangingXattr(hanging.path(), QStringLiteral("xattr"));
    hangingXattr.runShell("sleep 300");
    const QString missing = folder.filePath(QStringLiteral("deleted-after-download"));
    const struct
    {
        const char *name;
        QString file;
        QString filename;
        const FakeTool *openTool;
        const FakeTool *xattrTool;
        QString printed;
    } cases[] = {
        {"file missing", missing, QStringLiteral("App.dmg"), &open, &xattr,
         QStringLiteral("FileSystemException: Installer file not found., path = '") + missing +
             QLatin1Char('\'')},
        {"zip after a complete download", installer, QStringLiteral("App.zip"), &open, &xattr,
         QStringLiteral("Unsupported operation: Unsupported macOS installer: App.zip")},
        {"open exits non-zero", installer, QStringLiteral("App.dmg"), &failingOpen, &xattr,
         QStringLiteral("Exception: Could not open App.dmg (exit code 7).")},
        {"marking fails", installer, QStringLiteral("App.pkg"), &open, &failingXattr,
         QStringLiteral(
             "Exception: Could not mark App.pkg as downloaded from the internet (exit code 1).")},
        {"open hangs", installer, QStringLiteral("App.dmg"), &hangingOpen, &xattr,
         QStringLiteral("Exception: open did not finish within 2 seconds.")},
        {"marking hangs", installer, QStringLiteral("App.dmg"), &open, &hangingXattr,
         QStringLiteral("Exception: xattr did not finish within 2 seconds.")},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(installFailure(testCase.file, testCase.filename, testCase.openTool->path(),
                                 testCase.xattrTool->path()),
                  testCase.printed)
            << testCase.name;
    }
    // The two calls come from the rows where open fails and where it hangs. The missing file and
    // the zip are refused before marking, and the remaining two rows use an xattr of their own.
    EXPECT_EQ(xattr.invocations().size(), 2) << "only the files that reached open were marked";
    EXPECT_EQ(failingXattr.invocations().size(), 1);
    EXPECT_TRUE(open.invocations().isEmpty())
        << "nothing unmarked, unsupported or missing is opened";
    EXPECT_EQ(hangingOpen.invocations(), QList<QStringList>{QStringList{installer}});
    EXPECT_EQ(failingOpen.invocations(), QList<QStringList>{QStringList{installer}});
    EXPECT_TRUE(QFileInfo(installer).isFile()) << "the downloaded file stays";
}

TEST_F(InstallerLaunch, AnOpenToolThatCannotStartFailsWithTheRunnersText)
{
    // Marking succeeds here, so the failure comes from starting open, and its text has to name the
    // path that was tried.
    FakeTool xattr(folder.path(), QStringLiteral("xattr"));
    const QString missingOpen = folder.filePath(QStringLiteral("no-such-open"));
    const QString failure =
        installFailure(installer, QStringLiteral("App.dmg"), missingOpen, xattr.path());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("ProcessException: "))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(missingOpen)) << failure.toStdString();
}

} // namespace

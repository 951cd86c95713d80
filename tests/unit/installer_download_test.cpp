/*
 * Downloads releases from a local site and checks the stored file, the progress calls and the
 * printed failures of the installer service. A test sets the site's answers with route, starts a
 * download, mostly through the fixture, which points the service at a temporary folder, and waits
 * for it to end. Progress calls gather in one list over a whole test, so a test that reads them
 * after several downloads clears the list in between. Two helpers make writing fail for lack of
 * room, and another serves the file from its own thread. After a failure the folder is usually
 * searched for files left behind.
 */
#include "await_task.h"
#include "installer_test_printers.h"
#include "loopback_site.h"
#include "platform_fakes.h"
#include "services/installer_service.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

// The digest a release document gives for `body`, computed apart from the launcher's own hasher.
QString sha256Of(const QByteArray &body)
{
    return QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

using ProgressCall = std::pair<qint64, qint64>;

// Repeats the digits 0 to 9, so 12 bytes read 012345678901 and a lost byte shifts the digits after
// it. The array starts uninitialized, so the loop has to write each byte.
QByteArray numberedBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('0' + i % 10);
    return body;
}

// A body of 5000 bytes in five pieces that arrive one by one.
SiteResponse trickledBody(const QByteArray &body)
{
    SiteResponse response = SiteResponse::text(body, "application/octet-stream");
    // The piece size is fixed, so the count follows the body: 5000 bytes give five pieces, the 100
    // bytes of some tests give one.
    response.chunkSize = 1000;
    response.chunkInterval = 20ms;
    return response;
}

// A file system of 1 MiB mounted for a test, where the system lets the test mount one.
class SmallDisk
{
public:
    // Gives null when the mount command is missing or refuses, for instance for lack of rights;
    // the caller then needs another way to run out of room. The private constructor is reached
    // only after a successful mount, so the destructor unmounts just what was mounted here.
    static std::unique_ptr<SmallDisk> mount(const QString &path)
    {
        QDir().mkpath(path);
        const QStringList arguments = {QStringLiteral("-t"),
                                       QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"),
                                       QStringLiteral("size=1m"),
                                       QStringLiteral("orvane-small-disk"),
                                       path};
        if (QProcess::execute(QStringLiteral("mount"), arguments) != 0)
            return nullptr;
        return std::unique_ptr<SmallDisk>(new SmallDisk(path));
    }
    ~SmallDisk() { QProcess::execute(QStringLiteral("umount"), {_path}); }
    const QString &path() const { return _path; }

private:
    explicit SmallDisk(QString path) : _path(std::move(path)) {}
    QString _path;
};

// Otherwise a limit on the size of the files this process writes stands in for the full disk: a
// write past it fails with its own reason instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The limit is set last, when SIGXFSZ is already ignored, because the default action of
        // that signal ends the process. The hard limit stays as it was, so the destructor can
        // raise the soft limit again without extra rights.
        getrlimit(RLIMIT_FSIZE, &_previous);
        _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, _previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in the reverse order, so the signal stays ignored for as long as the limit holds.
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }

private:
    rlimit _previous{};
    void (*_previousHandler)(int) = nullptr;
};

// A site on a thread of its own, which sends as fast as the client reads, as a real server does.
class SiteOnItsOwnThread
{
public:
    // The route is set before the site moves, while it still belongs to the calling thread. From
    // then on the site works in its own thread, and callers need just fileUrl().
    explicit SiteOnItsOwnThread(SiteResponse get) : _site(new LoopbackSite)
    {
        _site->route("GET", "/files/App.dmg", std::move(get));
        _site->moveToThread(&_thread);
        // Frees the raw pointer: when the thread's loop has ended, the site is deleted in the
        // thread it lives in.
        QObject::connect(&_thread, &QThread::finished, _site, &QObject::deleteLater);
        _thread.start();
    }
    ~SiteOnItsOwnThread()
    {
        // Waiting is needed because a QThread must not be destroyed while it is still running.
        _thread.quit();
        _thread.wait();
    }
    QString fileUrl() const { return _url; }

private:
    LoopbackSite *_site;
    // Read from _site before the constructor's body moves it to the other thread, so this member
    // has to stay after _site.
    const QString _url = _site->url(QStringLiteral("/files/App.dmg"));
    QThread _thread;
};

class InstallerDownload : public ::testing::Test
{
protected:
    // Fills in the temporary folder when the caller named none, so a test that sets nothing but
    // limits does not write elsewhere.
    std::unique_ptr<InstallerService> service(InstallerSettings settings = {})
    {
        if (!settings.downloadsDirectory)
            settings.downloadsDirectory = downloads();
        return std::make_unique<InstallerService>(std::make_unique<HttpClient>(), settings);
    }

    AppRelease release(const QString &filename, std::optional<QString> sha256 = std::nullopt) const
    {
        return {QStringLiteral("1.2.0"), site.url(QStringLiteral("/files/App.dmg")), filename,
                sha256};
    }

    // Downloads with the given settings and yields the printed failure ("" on success).
    QString failureOf(const AppRelease &release, InstallerSettings settings = {})
    {
        // The service is a temporary that lives to the end of this statement, and so until
        // awaitFailure has returned. The calls are added to progress, which is not cleared here.
        return awaitFailure(
            service(settings)->downloadRelease(release, [this](qint64 received, qint64 total) {
                progress.emplace_back(received, total);
            }));
    }

    QString downloads() const { return folder.path() + QStringLiteral("/downloads"); }
    // Hidden and system entries are listed too, so a partial file left behind shows up whatever
    // its name. A folder that does not exist gives an empty list as well.
    QStringList downloadedFiles() const
    {
        return QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QString fileUrl() const { return site.url(QStringLiteral("/files/App.dmg")); }

    LoopbackSite site;
    QTemporaryDir folder;
    std::vector<ProgressCall> progress;
};

TEST_F(InstallerDownload, StoresTheBodyUnderTheLastNameComponentInTheSupportFolder)
{
    PlatformFakes platform;
    const QByteArray body = numberedBody(5000);
    site.route("GET", "/files/App.dmg", trickledBody(body));
    // The service below is built without settings, so the file has to go to the support folder
    // that PlatformFakes provides. The folders releases/1.2/ in the release's file name are
    // dropped.
    const QString expected =
        platform.supportDirectory.path() + QStringLiteral("/downloads/App-1.2.dmg");
    // This file has to be gone by the first progress call, and the new one must not take the name
    // before the transfer has ended; targetSeenDuringTransfer records a breach of either.
    TestFiles::write(expected, "an earlier download");
    InstallerService installer(std::make_unique<HttpClient>());
    bool targetSeenDuringTransfer = false;

    const QString file = awaitTask(installer.downloadRelease(
        release(QStringLiteral("releases/1.2/App-1.2.dmg"), sha256Of(body)),
        [&](qint64 received, qint64 total) {
            progress.emplace_back(received, total);
            targetSeenDuringTransfer |= QFileInfo::exists(expected);
        }));

    EXPECT_EQ(file, expected);
    EXPECT_EQ(TestFiles::read(file), body);
    EXPECT_EQ(QDir(QFileInfo(expected).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("App-1.2.dmg")});
    EXPECT_FALSE(targetSeenDuringTransfer);
    // Asserted, since front and back need a list that is not empty. The three calls are the start
    // at 0, at least one on the way and the end at 5000.
    ASSERT_GE(progress.size(), 3u);
    // The total is known before the first byte because the HEAD request has given it.
    EXPECT_EQ(progress.front(), ProgressCall(0, 5000));
    EXPECT_EQ(progress.back(), ProgressCall(5000, 5000));
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i].first, progress[i - 1].first)
            << "one call per chunk, none repeated at the end";
        EXPECT_EQ(progress[i].second, 5000);
    }
    EXPECT_EQ(site.requestCount("HEAD", "/files/App.dmg"), 1);
    EXPECT_EQ(site.requestCount("GET", "/files/App.dmg"), 1);
}

TEST_F(InstallerDownload, ABodyFasterThanTheFileStoresItWholeWithTheEventLoopTurningBetweenPieces)
{
    const QByteArray body = numberedBody(24 * 1024 * 1024 + 7);
    SiteOnItsOwnThread fastSite(SiteResponse::text(body, "application/octet-stream"));
    const AppRelease fast{QStringLiteral("1.2.0"), fastSite.fileUrl(), QStringLiteral("App.dmg"),
                          sha256Of(body)};

    EXPECT_EQ(awaitFailure(service()->downloadRelease(fast,
                                                      [this](qint64 received, qint64 total) {
                                                          progress.emplace_back(received, total);
                                                      })),
              QString());
    EXPECT_EQ(TestFiles::read(downloads() + QStringLiteral("/App.dmg")), body);
    // With steps of at most 2 MiB from a start at 0, this body takes at least 13 steps, so writing
    // it in one go would fail the loop below.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.back(), ProgressCall(body.size(), body.size()));
    // The file is written on the event loop's thread: about a MiB at a time between two turns.
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i].first - progress[i - 1].first, 2 * 1024 * 1024) << i;
}

TEST_F(InstallerDownload, TheSizeComesFromTheHeadRequestElseFromTheGet)
{
    const QByteArray body = numberedBody(5000);
    SiteResponse slowHead = SiteResponse::text({}, "application/octet-stream");
    slowHead.delay = 3s;
    SiteResponse headWithoutLength = SiteResponse::text({}, "application/octet-stream");
    headWithoutLength.omitContentLength = true;
    SiteResponse chunkedGet = trickledBody(body);
    chunkedGet.chunked = true;
    // A total of 0 stands for an unknown size. When HEAD gives no length, the first call is (0, 0)
    // and the later ones carry the 5000 of the GET, such as (1000, 5000). A chunked GET announces
    // no length either, so there the total stays 0 to the end. In none of the rows does a failing
    // HEAD fail the download.
    const struct
    {
        const char *name;
        SiteResponse head;
        SiteResponse get;
        qint64 firstTotal;
        qint64 laterTotal;
    } cases[] = {
        {"HEAD refused with 405", SiteResponse::text({}, "text/plain", 405), trickledBody(body), 0,
         5000},
        {"HEAD fails with 500", SiteResponse::text({}, "text/plain", 500), trickledBody(body), 0,
         5000},
        {"HEAD slower than its limit", slowHead, trickledBody(body), 0, 5000},
        {"HEAD without a length", headWithoutLength, trickledBody(body), 0, 5000},
        {"neither announces a length", SiteResponse::text({}, "text/plain", 405), chunkedGet, 0, 0},
    };
    InstallerSettings settings;
    // Far below the 3 seconds of slowHead, so that request is given up and the GET goes ahead
    // without it.
    settings.headLimit = 300ms;
    for (const auto &testCase : cases) {
        site.route("HEAD", "/files/App.dmg", testCase.head);
        site.route("GET", "/files/App.dmg", testCase.get);
        progress.clear();
        EXPECT_EQ(failureOf(release(QStringLiteral("App.dmg")), settings), QString())
            << testCase.name;
        EXPECT_EQ(TestFiles::read(downloads() + QStringLiteral("/App.dmg")), body) << testCase.name;
        ASSERT_GE(progress.size(), 2u) << testCase.name;
        EXPECT_EQ(progress.front(), ProgressCall(0, testCase.firstTotal)) << testCase.name;
        for (size_t i = 1; i < progress.size(); ++i)
            EXPECT_EQ(progress[i].second, testCase.laterTotal) << testCase.name;
        EXPECT_EQ(progress.back().first, 5000) << testCase.name;
    }
}

TEST_F(InstallerDownload, AnEmptyBodyGivesOnlyTheFirstProgressCall)
{
    site.route("GET", "/files/App.dmg", SiteResponse::text({}, "application/octet-stream"));
    EXPECT_EQ(failureOf(release(QStringLiteral("App.dmg"))), QString());
    // The end is not reported a second time as another (0, 0), yet the empty file is stored.
    EXPECT_EQ(progress, std::vector<ProgressCall>{ProgressCall(0, 0)});
    EXPECT_TRUE(QFileInfo(downloads() + QStringLiteral("/App.dmg")).isFile());
}

TEST_F(InstallerDownload, DigestsAreComparedWithoutLetterCase)
{
    const QByteArray body = numberedBody(3000);
    site.route("GET", "/files/App.dmg", SiteResponse::text(body, "application/octet-stream"));
    // sha256Of gives lower-case digits, so this form matches only if letter case is ignored.
    const QString upper = sha256Of(body).toUpper();
    EXPECT_EQ(failureOf(release(QStringLiteral("App.dmg"), upper)), QString());
    EXPECT_EQ(TestFiles::read(downloads() + QStringLiteral("/App.dmg")), body);
    EXPECT_EQ(failureOf(release(QStringLiteral("Other.dmg"))), QString()) << "no digest, no check";
    EXPECT_EQ(TestFiles::read(downloads() + QStringLiteral("/Other.dmg")), body);
}

TEST_F(InstallerDownload, SlowButSteadyTransfersHaveNoOverallLimit)
{
    const QByteArray body = numberedBody(2000);
    SiteResponse slow = SiteResponse::text(body, "application/octet-stream");
    // Ten pieces at 100 ms take about one second, more than the 600 ms of stallLimit, while each
    // single pause stays below it. The limit therefore has to start anew whenever data arrives.
    slow.chunkSize = 200;
    slow.chunkInterval = 100ms;
    site.route("GET", "/files/App.dmg", slow);
    InstallerSettings settings;
    settings.stallLimit = 600ms;
    EXPECT_EQ(failureOf(release(QStringLiteral("App.dmg")), settings), QString());
    EXPECT_EQ(TestFiles::read(downloads() + QStringLiteral("/App.dmg")), body);
}

TEST_F(InstallerDownload, FailuresLeaveNoFileOfTheNameBehind)
{
    const QByteArray body = numberedBody(5000);
    SiteResponse missing = SiteResponse::text("no such file", "text/plain", 404);
    SiteResponse missingWithLateBody = missing;
    // This body would come long after the stall limit of 400 ms, so the 404 text can appear only
    // if the status is judged without waiting for the body.
    missingWithLateBody.bodyDelay = 30s;
    SiteResponse broken = trickledBody(body);
    // Breaks off at 3000 of 5000 bytes. The chunked form announces no length, so there the missing
    // last chunk has to give the break away.
    broken.breakAfterBytes = 3000;
    SiteResponse brokenChunked = broken;
    brokenChunked.chunked = true;
    SiteResponse stalling = trickledBody(body);
    stalling.chunkInterval = 30s;
    const QString target = downloads() + QStringLiteral("/App.dmg");
    // QString() is a digest that is present and does not match, so that download fails, whereas
    // std::nullopt asks for no check at all.
    const struct
    {
        const char *name;
        QString url;
        SiteResponse get;
        std::optional<QString> sha256;
        QString printed;
    } cases[] = {
        {"status 404", fileUrl(), missing, std::nullopt,
         QStringLiteral("HttpException: Download failed (404), uri = ") + fileUrl()},
        {"status 404 whose body comes late", fileUrl(), missingWithLateBody, std::nullopt,
         QStringLiteral("HttpException: Download failed (404), uri = ") + fileUrl()},
        {"digest differs", fileUrl(), trickledBody(body), QStringLiteral("00ff"),
         QStringLiteral("Bad state: Checksum mismatch for App.dmg.")},
        {"empty digest", fileUrl(), trickledBody(body), QString(),
         QStringLiteral("Bad state: Checksum mismatch for App.dmg.")},
        {"no byte within the stall limit", fileUrl(), stalling, std::nullopt,
         QStringLiteral("HttpException: Download stalled: no data for 0.4 seconds, uri = ") +
             fileUrl()},
    };
    InstallerSettings settings;
    settings.stallLimit = 400ms;
    for (const auto &testCase : cases) {
        site.route("GET", "/files/App.dmg", testCase.get);
        // Written anew for each row, so the empty folder afterwards shows that a failed download
        // takes away the earlier file as well as its own partial one.
        TestFiles::write(target, "an earlier download");
        AppRelease failing = release(QStringLiteral("App.dmg"), testCase.sha256);
        failing.downloadUrl = testCase.url;
        EXPECT_EQ(failureOf(failing, settings), testCase.printed) << testCase.name;
        EXPECT_EQ(downloadedFiles(), QStringList()) << testCase.name;
    }

    // A connection that breaks fails with the transport's own text.
    for (const SiteResponse &get : {broken, brokenChunked}) {
        site.route("GET", "/files/App.dmg", get);
        progress.clear();
        const QString failure = failureOf(release(QStringLiteral("App.dmg")), settings);
        EXPECT_TRUE(failure.startsWith(QStringLiteral("HttpException: "))) << failure.toStdString();
        EXPECT_TRUE(failure.endsWith(QStringLiteral(", uri = ") + fileUrl()))
            << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("Download failed"))) << failure.toStdString();
        EXPECT_GE(progress.size(), 2u) << "some chunks arrived before the break";
        EXPECT_EQ(downloadedFiles(), QStringList());
    }
}

// Runs with the test's certificate trusted (support/with_test_authority.sh).
TEST_F(InstallerDownload, AnHttpsDownloadSentToPlainHttpIsRefusedAndLeavesNoFile)
{
    LoopbackSite secureSite(LoopbackSite::Scheme::https);
    const QString secureUrl = secureSite.url(QStringLiteral("/files/App.dmg"));
    SiteResponse toPlainHttp = SiteResponse::text("moved", "text/plain", 301);
    toPlainHttp.headers.append({"Location", fileUrl().toUtf8()});
    secureSite.route("GET", "/files/App.dmg", toPlainHttp);
    // The plain site would serve the file, so a redirect that was followed would end in success
    // and a stored file instead of this failure.
    site.route("GET", "/files/App.dmg", trickledBody(numberedBody(5000)));
    TestFiles::write(downloads() + QStringLiteral("/App.dmg"), "an earlier download");
    AppRelease redirected = release(QStringLiteral("App.dmg"));
    redirected.downloadUrl = secureUrl;
    EXPECT_EQ(failureOf(redirected, InstallerSettings{}),
              QStringLiteral("HttpException: Redirect to plain http refused: ") + fileUrl() +
                  QStringLiteral(", uri = ") + secureUrl);
    EXPECT_EQ(downloadedFiles(), QStringList());
}

TEST_F(InstallerDownload, AFileRemovedDuringTheTransferIsReported)
{
    site.route("GET", "/files/App.dmg", trickledBody(numberedBody(5000)));
    const QString failure = awaitFailure(
        service()->downloadRelease(release(QStringLiteral("App.dmg")), [this](qint64, qint64) {
            // Unix lets an open file be removed while it is still written to, so the transfer can
            // run on and the loss has to be noticed afterwards. The failure names the final path,
            // not that of the partial file.
            for (const QString &name : downloadedFiles())
                QFile::remove(downloads() + QLatin1Char('/') + name);
        }));
    EXPECT_EQ(
        failure,
        QStringLiteral("FileSystemException: Download did not create installer file., path = '") +
            downloads() + QStringLiteral("/App.dmg'"));
    EXPECT_EQ(downloadedFiles(), QStringList());
}

TEST_F(InstallerDownload, ANameStartingWithAColonIsAPlainFileInTheDownloadsFolder)
{
    const QByteArray body = numberedBody(100);
    site.route("GET", "/files/App.dmg", SiteResponse::text(body, "application/octet-stream"));
    QTemporaryDir workingFolder;
    const QString previous = QDir::currentPath();
    // Qt reads paths that start with a colon as resource paths, so such a name needs care when it
    // is joined to a folder. A file written relative to the working directory would land in this
    // empty folder, which is checked at the end.
    QDir::setCurrent(workingFolder.path());
    const QString failure = failureOf(release(QStringLiteral("releases/:evil.dmg")));
    // Put back before the checks, as the working directory belongs to the whole process.
    QDir::setCurrent(previous);
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(TestFiles::read(downloads() + QStringLiteral("/:evil.dmg")), body);
    EXPECT_EQ(QDir(workingFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(InstallerDownload, PartialFilesThatEarlierDownloadsOfTheNameLeftAreRemoved)
{
    site.route("GET", "/files/App.dmg", trickledBody(numberedBody(5000)));
    // These have to survive: one belongs to another name, one has five letters instead of six
    // before .part, and one does not end in .part. The two that go are App.dmg, six letters and
    // .part.
    const QStringList others = {QStringLiteral("Other.dmg.aBcDeF.part"),
                                QStringLiteral("App.dmg.notes.part"),
                                QStringLiteral("App.dmg.aBcDeF.part.txt")};
    for (const QString &name : others + QStringList{QStringLiteral("App.dmg.aBcDeF.part"),
                                                    QStringLiteral("App.dmg.QwErTy.part")})
        TestFiles::write(downloads() + QLatin1Char('/') + name, "left by a download cut short");
    EXPECT_EQ(failureOf(release(QStringLiteral("App.dmg"))), QString());
    QStringList expected = others + QStringList{QStringLiteral("App.dmg")};
    expected.sort();
    QStringList found = downloadedFiles();
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(InstallerDownload, AnAddressThatDoesNotParseFailsBeforeAnythingElse)
{
    const QString target = downloads() + QStringLiteral("/App.dmg");
    TestFiles::write(target, "an earlier download");
    // The digits go straight after the base address, in front of the path, and leave an address
    // that does not parse.
    const QString address = site.baseUrl() + QStringLiteral("99999/files/App.dmg");
    AppRelease broken = release(QStringLiteral("App.dmg"));
    broken.downloadUrl = address;
    EXPECT_EQ(failureOf(broken),
              QStringLiteral("FormatException: Invalid download URL: ") + address);
    // Unlike a download that fails later, this one leaves the earlier file alone, because the
    // address is checked before the old file is removed.
    EXPECT_EQ(TestFiles::read(target), "an earlier download");
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(InstallerDownload, AFullDiskFailsWithTheSystemsReason)
{
    const QByteArray body = numberedBody(3 * 1024 * 1024);
    site.route("GET", "/files/App.dmg", SiteResponse::text(body, "application/octet-stream"));
    InstallerSettings settings;
    settings.downloadsDirectory = downloads();
    QString reason;
    // A local of the test, so it is unmounted after the checks have read it and before the fixture
    // removes the folder around it.
    std::unique_ptr<SmallDisk> disk = SmallDisk::mount(folder.path() + QStringLiteral("/small"));
    std::unique_ptr<FileSizeLimit> sizeLimit;
    // Either way there is room for about 1 MiB of a 3 MiB body; what differs is the system's
    // reason.
    if (disk) {
        settings.downloadsDirectory = disk->path() + QStringLiteral("/downloads");
        reason = QStringLiteral("No space left on device");
    } else {
        sizeLimit = std::make_unique<FileSizeLimit>(1024 * 1024);
        reason = QStringLiteral("File too large");
    }
    const QString failure = failureOf(release(QStringLiteral("App.dmg")), settings);
    // The limit holds for the whole process, so it ends before the checks, which may write output
    // of their own.
    sizeLimit.reset();
    // The path is that of the partial file, which goes on after "App.dmg." with letters the test
    // cannot know, so the text is compared in two parts.
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("FileSystemException: Cannot write file, path = '") +
                           *settings.downloadsDirectory + QStringLiteral("/App.dmg.")))
        << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral(" (OS Error: ") + reason + QLatin1Char(')')))
        << failure.toStdString();
    EXPECT_EQ(QDir(*settings.downloadsDirectory).entryList(QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(InstallerDownload, NamesThatNameNoFileFailBeforeAnyRequest)
{
    site.route("GET", "/files/App.dmg", trickledBody(numberedBody(100)));
    // In each of these the part after the last slash is empty, one dot or two dots, and the
    // failure prints the name in full. The folder has to stay empty, so not even the downloads
    // folder may be created before the name is checked.
    for (const QString &name :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("releases/"),
          QStringLiteral("releases/.."), QStringLiteral("../..")}) {
        EXPECT_EQ(
            failureOf(release(name)),
            QStringLiteral("FileSystemException: Installer file name names no file., path = '") +
                name + QLatin1Char('\''));
    }
    EXPECT_TRUE(site.requests().isEmpty());
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(InstallerDownload, ANameWithANulFailsBeforeAnyRequest)
{
    site.route("GET", "/files/App.dmg", trickledBody(numberedBody(100)));
    // System calls end a name at the NUL, so this one would be stored as App.dmg if it were let
    // through.
    const QString withNul = QStringLiteral("App.dmg") + QChar(0) + QStringLiteral("x");
    EXPECT_TRUE(
        failureOf(release(withNul))
            .startsWith(QStringLiteral("FileSystemException: Installer file name names no file.")));
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(InstallerDownload, ADownloadsFolderThatCannotBeCreatedFailsWithTheFileSystemText)
{
    site.route("GET", "/files/App.dmg", trickledBody(numberedBody(100)));
    // A file cannot hold a folder, so creating occupied/downloads fails, and that has to happen
    // before a request goes out.
    TestFiles::write(folder.path() + QStringLiteral("/occupied"),
                     "a file where a folder should be");
    InstallerSettings settings;
    settings.downloadsDirectory = folder.path() + QStringLiteral("/occupied/downloads");
    EXPECT_EQ(failureOf(release(QStringLiteral("App.dmg")), settings),
              QStringLiteral("FileSystemException: Cannot create directory, path = '") +
                  *settings.downloadsDirectory + QLatin1Char('\''));
    EXPECT_TRUE(site.requests().isEmpty());
}

} // namespace

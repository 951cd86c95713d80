#pragma once

#include "models/app_release.h"
#include "services/installed_version_service.h"
#include "support/http_client.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct InstallerSettings
{
    // Prefixes every fixed absolute path ("/Applications/…", "/Volumes/…"); "" in production.
    // A mount point printed by hdiutil is handed back to hdiutil as printed, and read from disk
    // (and handed to the other tools as a place on disk) with this root in front.
    QString fileSystemRoot;
    // Tools started by name from the executable search path.
    QString openTool = QStringLiteral("open");
    QString hdiutilTool = QStringLiteral("hdiutil");
    QString dittoTool = QStringLiteral("ditto");
    QString osascriptTool = QStringLiteral("osascript");
    QString codesignTool = QStringLiteral("codesign");
    QString spctlTool = QStringLiteral("spctl");
    QString xattrTool = QStringLiteral("xattr");
    // Where installers are downloaded; none: "downloads" in the platform's application-support
    // folder.
    std::optional<QString> downloadsDirectory;
    std::chrono::milliseconds headLimit = std::chrono::seconds(12);
    // A download that receives no byte for this long fails.
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    std::chrono::milliseconds quitPause = std::chrono::seconds(2);
    // Each signature check of a self-update; a check that runs longer counts as failed.
    std::chrono::milliseconds signatureCheckLimit = std::chrono::seconds(60);
    // How long each tool may run: past its limit it is killed and the step fails with a text that
    // names the tool and the limit. Generous, so that a large image, a slow disk or a busy machine
    // stays well inside them, and a tool that hangs does not hold the install (or the quit
    // refusal of the launcher's own update) for ever.
    std::chrono::milliseconds openLimit = std::chrono::seconds(60);
    std::chrono::milliseconds xattrLimit = std::chrono::seconds(30);
    std::chrono::milliseconds hdiutilAttachLimit = std::chrono::seconds(120);
    std::chrono::milliseconds hdiutilDetachLimit = std::chrono::seconds(60);
    std::chrono::milliseconds dittoLimit = std::chrono::seconds(600);
    // Past the 120 seconds osascript itself waits for an application's answer.
    std::chrono::milliseconds osascriptLimit = std::chrono::seconds(150);
    std::chrono::milliseconds plistBuddyLimit = InstalledVersionSettings::defaultPlistBuddyLimit;
    // The bundle the running launcher was started from; none when it runs outside a bundle. Its
    // designated requirement is the one a self-update must satisfy.
    std::optional<QString> runningBundle = runningBundleOfThisProcess();
    // Ends the process after a successful self-update.
    std::function<void(int)> exitProcess = defaultExit;

    // Ends the event loop: the program's main then returns and everything is destroyed in order,
    // after the running handler has returned.
    static void defaultExit(int code);
    // The "….app" folder whose Contents/MacOS holds the program the process was started as.
    static std::optional<QString> runningBundleOfThisProcess();
};

// Downloads installers with progress and checksum, opens them with the system, and replaces the
// launcher's own bundle with a newer release. The service must outlive the operations it runs: an
// owner that may drop it meanwhile keeps a strong reference while it awaits one.
class InstallerService
{
public:
    // Bytes written so far, and the expected size (0 when no size was announced).
    using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

    explicit InstallerService(std::unique_ptr<HttpClient> client, InstallerSettings settings = {});
    ~InstallerService();

    // Yields the path of the downloaded, verified file. The body goes into a temporary file beside
    // the target, which is moved into place only once it is complete and verified.
    QCoro::Task<QString> downloadRelease(AppRelease release, ProgressCallback onProgress);
    QCoro::Task<void> install(QString file, AppRelease release);
    // On success the process ends through the settings' exit function. Quit requests are refused
    // meanwhile, so the update always reaches its end.
    QCoro::Task<void> installSelfUpdate(QString file, AppRelease release);
    // At start-up: finishes or undoes a replacement of the launcher's bundle that a kill cut
    // short, and detaches an update image that was left mounted. Never fails.
    QCoro::Task<void> recoverInterruptedSelfUpdate();
    void dispose();

private:
    QCoro::Task<qint64> _resolveContentLength(QUrl url);
    QCoro::Task<QString> _downloadsDirectory();
    QCoro::Task<void> _installMac(QString file, AppRelease release);
    QCoro::Task<void> _markAsDownloaded(QString file, QString filename);
    QCoro::Task<void> _installMacSelfUpdate(QString file, AppRelease release);
    QCoro::Task<void> _replaceFromMountedImage(QString mountPoint, AppRelease release);
    QCoro::Task<void> _detach(QStringList arguments);
    QCoro::Task<void> _detachImage(QString image);
    // Detaches the image the marker beside it names, and removes the marker.
    QCoro::Task<void> _detachLeftOver(QString marker);
    QCoro::Task<void> _copyBundleKeepingOld(QString bundle);
    static std::optional<QString> _parseHdiutilMountPoint(const QString &output);
    static QCoro::Task<std::optional<QString>> _findAppBundleInDirectory(QString folder);
    QCoro::Task<void> _quitCurrentMacApp();
    QString _rooted(const QString &absolutePath) const;

    std::unique_ptr<HttpClient> _client;
    InstallerSettings _settings;
};

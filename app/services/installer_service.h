#pragma once

#include "models/app_release.h"
#include "support/http_client.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct InstallerSettings
{
    // Prefixes every fixed absolute path ("/Applications/…", "/Volumes/…"); "" in production.
    QString fileSystemRoot;
    // Tools started by name from the executable search path.
    QString openTool = QStringLiteral("open");
    QString hdiutilTool = QStringLiteral("hdiutil");
    QString dittoTool = QStringLiteral("ditto");
    QString osascriptTool = QStringLiteral("osascript");
    QString codesignTool = QStringLiteral("codesign");
    QString spctlTool = QStringLiteral("spctl");
    QString xattrTool = QStringLiteral("xattr");
    // Where installers are downloaded; none: "downloads" in the platform's application-support folder.
    std::optional<QString> downloadsDirectory;
    std::chrono::milliseconds headLimit = std::chrono::seconds(12);
    // A download that receives no byte for this long fails.
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
    std::chrono::milliseconds quitPause = std::chrono::seconds(2);
    // Ends the process after a successful self-update.
    std::function<void(int)> exitProcess = defaultExit;

    static void defaultExit(int code);
};

// Downloads installers with progress and checksum, opens them with the system, and replaces the
// launcher's own bundle with a newer release.
class InstallerService
{
public:
    // Bytes written so far, and the expected size (0 when no size was announced).
    using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

    explicit InstallerService(std::unique_ptr<HttpClient> client, InstallerSettings settings = {});
    ~InstallerService();

    // Yields the path of the downloaded, verified file.
    QCoro::Task<QString> downloadRelease(AppRelease release, ProgressCallback onProgress);
    QCoro::Task<void> install(QString file, AppRelease release);
    // On success the process ends through the settings' exit function.
    QCoro::Task<void> installSelfUpdate(QString file);
    void dispose();
};

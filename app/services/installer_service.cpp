#include "services/installer_service.h"

#include "platform/app_support_directory.h"
#include "platform/platform_registry.h"
#include "platform/quit_refusal.h"
#include "services/hdiutil_attach_output.h"
#include "services/installer_file_digest.h"
#include "services/installer_file_name.h"
#include "services/self_update_bundle_check.h"
#include "services/self_update_set_aside.h"
#include "services/self_update_signature_check.h"
#include "support/errors.h"
#include "support/process_runner.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>

namespace {

const QString kInstalledBundle = QStringLiteral("/Applications/Orvane Core.app");
const QString kOtherBundle = QStringLiteral("/Applications/orvane_core_app.app");
// The size of the writes a download's body is gathered into.
constexpr qsizetype kWriteSize = 512 * 1024;
// Beside an update image while it may be mounted: holds its mount point once known, so that a
// start after a kill can detach it.
const QString kMountMarkerSuffix = QStringLiteral(".mount");

QString mountMarker(const QString &image)
{
    return image + kMountMarkerSuffix;
}

void writeMountMarker(const QString &image, const QString &mountPoint)
{
    QFile marker(mountMarker(image));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        marker.write(mountPoint.toUtf8()) < 0 || !marker.flush())
        throw FileSystemError(QStringLiteral("Cannot write file"), marker.fileName(),
                              marker.errorString());
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        throw FileSystemError(QStringLiteral("Cannot delete file"), path, file.errorString());
}

void removeEarlierFile(const QString &path)
{
    if (QFileInfo(path).isFile())
        removeFile(path);
}

// What earlier downloads of the name left behind when they were cut short (a crash, a closed
// window). The caller runs one download of a name at a time, so none of these is in use.
void removeStalePartialFiles(const QString &folder, const QString &name)
{
    const QStringList candidates =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &candidate : candidates) {
        if (InstallerFileName::isPartialOf(candidate, name))
            removeFile(InstallerFileName::pathIn(folder, candidate));
    }
}

QString secondsText(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

HttpError stalled(std::chrono::milliseconds stallLimit, const QString &url)
{
    return HttpError(
        QStringLiteral("Download stalled: no data for %1 seconds").arg(secondsText(stallLimit)),
        url);
}

// Waits for the final response's status and headers; the status counts as soon as they are in.
QCoro::Task<void> awaitHeaders(std::shared_ptr<HttpTransfer> stream,
                               std::chrono::milliseconds stallLimit, QString url)
{
    while (!stream->hasHeaders() && !stream->isFinished()) {
        const bool changed = co_await stream->waitForChange(stallLimit);
        if (!changed)
            throw stalled(stallLimit, url);
    }
    // A transfer that ended before a final response (no connection, a redirect it did not
    // follow) fails with its own reason, not with the status it stopped at.
    const int status = stream->status();
    if (stream->isFinished() && (status < 200 || (status >= 300 && status < 400)))
        stream->throwIfFailed();
    if (stream->status() != 200)
        throw HttpError(QStringLiteral("Download failed (%1)").arg(stream->status()), url);
}

qint64 announcedLength(const HttpTransfer &stream)
{
    bool ok = false;
    const qint64 length = stream.header("Content-Length").toLongLong(&ok);
    return ok && length > 0 ? length : 0;
}

// Writes the whole piece; a short write is retried, so that a failure carries the system's reason
// (a disk that fills up takes part of a write without an error first).
bool writeAll(QFile *file, const char *data, qsizetype size)
{
    for (qint64 written = 0; written < size;) {
        const qint64 step = file->write(data + written, size - written);
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

// Writes out the gathered bytes, keeping the buffer for the next ones; false once any write into
// the file has failed.
bool writeOut(QFile *file, QByteArray *gathered)
{
    const bool written = writeAll(file, gathered->constData(), gathered->size());
    gathered->resize(0);
    return written && file->error() == QFileDevice::NoError;
}

// Writes the body into the file as libcurl receives it, and reports the bytes written after each
// turn of the event loop that brought some. libcurl hands the body over 16 KiB at a time: gathered
// into larger writes, it costs the system far less.
QCoro::Task<void> writeBody(std::shared_ptr<HttpTransfer> stream, QFile *file, qint64 total,
                            InstallerService::ProgressCallback onProgress,
                            std::chrono::milliseconds stallLimit, QString url)
{
    const auto gathered = std::make_shared<QByteArray>();
    gathered->reserve(kWriteSize);
    const HttpBodySink toFile = [file, gathered](const char *data, qsizetype size) {
        gathered->append(data, size);
        return gathered->size() < kWriteSize || writeOut(file, gathered.get());
    };
    stream->sendBodyTo(toFile);
    qint64 reported = 0;
    while (writeOut(file, gathered.get())) {
        const qint64 received = stream->bodyBytes();
        if (received > reported) {
            reported = received;
            onProgress(received, total);
        }
        if (stream->isFinished()) {
            stream->throwIfFailed();
            co_return;
        }
        const bool changed = co_await stream->waitForChange(stallLimit);
        if (!changed)
            throw stalled(stallLimit, url);
    }
    throw FileSystemError(QStringLiteral("Cannot write file"), file->fileName(),
                          file->errorString());
}

} // namespace

void InstallerSettings::defaultExit(int code)
{
    QCoreApplication::exit(code);
}

std::optional<QString> InstallerSettings::runningBundleOfThisProcess()
{
    const QFileInfo program(QCoreApplication::arguments().value(0));
    const QDir macOS = program.absoluteDir();
    QDir bundle = macOS;
    if (macOS.dirName() != QLatin1String("MacOS") || !bundle.cdUp() ||
        bundle.dirName() != QLatin1String("Contents") || !bundle.cdUp() ||
        !bundle.dirName().endsWith(QLatin1String(".app")))
        return std::nullopt;
    return bundle.absolutePath();
}

InstallerService::InstallerService(std::unique_ptr<HttpClient> client, InstallerSettings settings)
    : _client(std::move(client)), _settings(std::move(settings))
{
}

InstallerService::~InstallerService() = default;

void InstallerService::dispose()
{
    _client->close();
}

QCoro::Task<QString> InstallerService::downloadRelease(AppRelease release,
                                                       ProgressCallback onProgress)
{
    const QUrl url(release.downloadUrl);
    if (!url.isValid())
        throw FormatError(QStringLiteral("Invalid download URL: ") + release.downloadUrl);
    const std::optional<QString> name = InstallerFileName::of(release.filename);
    if (!name)
        throw FileSystemError(QStringLiteral("Installer file name names no file."),
                              release.filename);
    const QString folder = co_await _downloadsDirectory();
    const QString target = InstallerFileName::pathIn(folder, *name);
    removeEarlierFile(target);
    removeStalePartialFiles(folder, *name);
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot create directory"), folder);

    qint64 total = co_await _resolveContentLength(url);
    onProgress(0, total);

    const QString urlText = url.toString();
    const std::shared_ptr<HttpTransfer> stream = _client->openStream(url);
    co_await awaitHeaders(stream, _settings.stallLimit, urlText);
    if (total < 1)
        total = announcedLength(*stream);

    // The body goes into a file of its own beside the target, removed on any failure and moved into
    // place once complete and verified, so the target path never holds a partial or wrong file.
    QTemporaryFile partial(target + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        throw FileSystemError(QStringLiteral("Cannot create file"), partial.fileTemplate(),
                              partial.errorString());
    const QString partialPath = partial.fileName();
    co_await writeBody(stream, &partial, total, onProgress, _settings.stallLimit, urlText);
    if (!partial.flush())
        throw FileSystemError(QStringLiteral("Cannot write file"), partialPath,
                              partial.errorString());
    partial.close();

    if (!QFileInfo::exists(partialPath))
        throw FileSystemError(QStringLiteral("Download did not create installer file."), target);
    if (release.sha256) {
        const QByteArray digest = co_await InstallerFileDigest::sha256Hex(partialPath);
        if (QString::fromLatin1(digest) != release.sha256->toLower())
            throw StateError(QStringLiteral("Checksum mismatch for ") + release.filename +
                             QLatin1Char('.'));
    }
    if (!partial.rename(target))
        throw FileSystemError(QStringLiteral("Cannot rename file"), partialPath,
                              partial.errorString());
    partial.setAutoRemove(false);
    co_return target;
}

QCoro::Task<qint64> InstallerService::_resolveContentLength(QUrl url)
{
    try {
        const HttpResponse response = co_await _client->head(url, _settings.headLimit);
        if (response.status == 200 && response.contentLength > 0)
            co_return response.contentLength;
    } catch (const std::exception &) {
        // No size: the progress then carries the GET's length, or none.
    }
    co_return 0;
}

QCoro::Task<QString> InstallerService::_downloadsDirectory()
{
    if (_settings.downloadsDirectory)
        // A copy: QCoro 0.8 moves from a named value handed to co_return.
        co_return QString(*_settings.downloadsDirectory);
    const QString supportDirectory =
        co_await PlatformRegistry::instance().appSupportDirectory()->path();
    co_return supportDirectory + QStringLiteral("/downloads");
}

QCoro::Task<void> InstallerService::install(QString file, AppRelease release)
{
    co_await _installMac(std::move(file), std::move(release));
}

QCoro::Task<void> InstallerService::_installMac(QString file, AppRelease release)
{
    if (!QFileInfo(file).isFile())
        throw FileSystemError(QStringLiteral("Installer file not found."), file);
    const QString lowerName = release.filename.toLower();
    if (!lowerName.endsWith(QLatin1String(".dmg")) && !lowerName.endsWith(QLatin1String(".pkg")))
        throw UnsupportedError(QStringLiteral("Unsupported macOS installer: ") + release.filename);
    co_await _markAsDownloaded(file, release.filename);
    const QStringList openArguments{file};
    const ProcessResult opened =
        co_await ProcessRunner::run(_settings.openTool, openArguments, _settings.openLimit);
    if (opened.exitCode != 0)
        throw GeneralException(QStringLiteral("Could not open %1 (exit code %2).")
                                   .arg(release.filename, QString::number(opened.exitCode)));
}

// Marks the file as coming from the internet, so that macOS checks it like any download before
// it runs anything from it.
QCoro::Task<void> InstallerService::_markAsDownloaded(QString file, QString filename)
{
    const QString quarantine = QStringLiteral("0081;%1;Orvane Core;")
                                   .arg(QString::number(QDateTime::currentSecsSinceEpoch(), 16));
    const QStringList arguments{QStringLiteral("-w"), QStringLiteral("com.apple.quarantine"),
                                quarantine, file};
    const ProcessResult marked =
        co_await ProcessRunner::run(_settings.xattrTool, arguments, _settings.xattrLimit);
    if (marked.exitCode != 0)
        throw GeneralException(
            QStringLiteral("Could not mark %1 as downloaded from the internet (exit code %2).")
                .arg(filename, QString::number(marked.exitCode)));
}

QCoro::Task<void> InstallerService::installSelfUpdate(QString file, AppRelease release)
{
    // The update asks every running launcher to quit, this one included: this one goes on.
    const QuitRefusal refusal;
    co_await _installMacSelfUpdate(std::move(file), std::move(release));
    _settings.exitProcess(0);
}

QCoro::Task<void> InstallerService::_installMacSelfUpdate(QString file, AppRelease release)
{
    if (!file.toLower().endsWith(QLatin1String(".dmg")))
        throw UnsupportedError(QStringLiteral("Self-update expects a .dmg on macOS."));
    std::exception_ptr failure;
    const QStringList attachArguments{QStringLiteral("attach"), QStringLiteral("-nobrowse"),
                                      QStringLiteral("-noverify"), QStringLiteral("-readonly"),
                                      file};
    // Written before the attach: a kill during it may still leave the image mounted.
    writeMountMarker(file, QString());
    ProcessResult attached;
    try {
        attached = co_await ProcessRunner::run(_settings.hdiutilTool, attachArguments,
                                               _settings.hdiutilAttachLimit);
    } catch (const ProcessTimeoutError &) {
        failure = std::current_exception();
    }
    // An attach killed at its limit may have mounted the image.
    if (failure) {
        co_await _detachImage(file);
        std::rethrow_exception(failure);
    }
    if (attached.exitCode != 0) {
        QFile::remove(mountMarker(file));
        throw GeneralException(
            QStringLiteral("Could not mount update image (exit code %1).").arg(attached.exitCode));
    }
    const std::optional<QString> mountPoint =
        _parseHdiutilMountPoint(QString::fromUtf8(attached.standardOutput));
    if (!mountPoint) {
        co_await _detachImage(file);
        throw GeneralException(QStringLiteral("Could not find mounted update volume."));
    }
    try {
        writeMountMarker(file, *mountPoint);
        co_await _replaceFromMountedImage(*mountPoint, release);
    } catch (...) {
        failure = std::current_exception();
    }
    const QStringList detachArguments{QStringLiteral("detach"), *mountPoint,
                                      QStringLiteral("-quiet")};
    co_await _detach(detachArguments);
    QFile::remove(mountMarker(file));
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> InstallerService::recoverInterruptedSelfUpdate()
{
    SelfUpdateSetAside::recover({_rooted(kInstalledBundle), _rooted(kOtherBundle)});
    try {
        const QDir downloads(co_await _downloadsDirectory());
        const QStringList markers = downloads.entryList({QLatin1Char('*') + kMountMarkerSuffix},
                                                        QDir::Files | QDir::Hidden);
        for (const QString &marker : markers)
            co_await _detachLeftOver(downloads.filePath(marker));
    } catch (const std::exception &) {
        // Without a downloads folder there is no image left to detach.
    }
}

// Detaches whatever the image may have mounted, found by the image's path, and removes its marker.
QCoro::Task<void> InstallerService::_detachImage(QString image)
{
    const QStringList detachArguments{QStringLiteral("detach"), image, QStringLiteral("-force")};
    co_await _detach(detachArguments);
    QFile::remove(mountMarker(image));
}

QCoro::Task<void> InstallerService::_detachLeftOver(QString marker)
{
    QFile file(marker);
    const QString mountPoint =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    file.close();
    // No mount point recorded yet: the attach was cut short, and may have mounted the image.
    const QString image = marker.chopped(kMountMarkerSuffix.size());
    const QStringList detachArguments{QStringLiteral("detach"),
                                      mountPoint.isEmpty() ? image : mountPoint,
                                      QStringLiteral("-force")};
    co_await _detach(detachArguments);
    QFile::remove(marker);
}

QCoro::Task<void> InstallerService::_replaceFromMountedImage(QString mountPoint, AppRelease release)
{
    const std::optional<QString> bundle = co_await _findAppBundleInDirectory(_rooted(mountPoint));
    if (!bundle)
        throw GeneralException(QStringLiteral("No application bundle found in update image."));
    const QString installed = _rooted(kInstalledBundle);
    const SelfUpdateBundleCheck bundleCheck(_rooted(QStringLiteral("/usr/libexec/PlistBuddy")),
                                            _settings.plistBuddyLimit);
    co_await bundleCheck.check(*bundle, release);
    const SelfUpdateSignatureCheck signatureCheck(_settings.codesignTool, _settings.spctlTool,
                                                  _settings.signatureCheckLimit);
    if (!co_await signatureCheck.accepts(*bundle, _settings.runningBundle))
        throw GeneralException(QStringLiteral("The update's signature could not be verified."));
    co_await _quitCurrentMacApp();
    co_await _copyBundleKeepingOld(*bundle);
    const QStringList openArguments{installed};
    co_await ProcessRunner::run(_settings.openTool, openArguments, _settings.openLimit);
}

// Unmounting is clean-up: its outcome never changes the result, not even a detach that hangs.
QCoro::Task<void> InstallerService::_detach(QStringList arguments)
{
    try {
        co_await ProcessRunner::run(_settings.hdiutilTool, arguments, _settings.hdiutilDetachLimit);
    } catch (const std::exception &) {
    }
}

// The installed bundles are moved aside rather than deleted, so that a failed copy loses nothing.
QCoro::Task<void> InstallerService::_copyBundleKeepingOld(QString bundle)
{
    const QString installed = _rooted(kInstalledBundle);
    SelfUpdateSetAside setAside;
    setAside.moveAside({installed, _rooted(kOtherBundle)});
    const QStringList copyArguments{bundle, installed};
    ProcessResult copied;
    try {
        copied =
            co_await ProcessRunner::run(_settings.dittoTool, copyArguments, _settings.dittoLimit);
    } catch (...) {
        setAside.restore(installed);
        throw;
    }
    if (copied.exitCode != 0) {
        setAside.restore(installed);
        throw GeneralException(
            QStringLiteral("Could not install update (exit code %1).").arg(copied.exitCode));
    }
    setAside.discard();
}

std::optional<QString> InstallerService::_parseHdiutilMountPoint(const QString &output)
{
    return HdiutilAttachOutput::mountPoint(output);
}

QCoro::Task<std::optional<QString>> InstallerService::_findAppBundleInDirectory(QString folder)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        co_return std::nullopt;
    if (!folderInfo.isReadable())
        throw FileSystemError(QStringLiteral("Directory listing failed"), folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && entry.filePath().endsWith(QLatin1String(".app")))
            co_return entry.filePath();
    }
    co_return std::nullopt;
}

QCoro::Task<void> InstallerService::_quitCurrentMacApp()
{
    const QStringList names{QStringLiteral("Orvane Core"), QStringLiteral("orvane_core_app")};
    for (const QString &name : names) {
        const QStringList arguments{QStringLiteral("-e"),
                                    QStringLiteral("tell application \"%1\" to quit").arg(name)};
        co_await ProcessRunner::run(_settings.osascriptTool, arguments, _settings.osascriptLimit);
    }
    co_await QCoro::sleepFor(_settings.quitPause);
}

QString InstallerService::_rooted(const QString &absolutePath) const
{
    return _settings.fileSystemRoot + absolutePath;
}

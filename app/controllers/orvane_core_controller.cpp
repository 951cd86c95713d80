/*
 * Keeps the home screen's state by loading the catalog, detecting what is installed, comparing it
 * with the latest releases and running downloads and installs as coroutines. A refresh builds a
 * complete set of rows, then swaps it in through _replaceRows, which carries running actions over
 * by entry id. An install and a refresh may overlap, so progress is written through _rowsInAction,
 * not to a row held from the start. The self-update has its own fields, and its phase tells
 * refresh to leave them alone. Coroutines hold a shared pointer to the controller while suspended,
 * and changed() follows their state changes.
 */
#include "controllers/orvane_core_controller.h"

#include "services/update_notification_service.h"
#include "support/errors.h"

#include <QCoroTimer>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

// A bundle can be found with an empty version text; that counts as no known version.
bool hasInstalledVersion(const InstalledAppInfo &installed)
{
    return installed.version && !installed.version->isEmpty();
}

} // namespace

// The constructor is private and the coroutines call shared_from_this(), so an instance has to be
// owned by a shared pointer from the start.
std::shared_ptr<ZivovuRedeController> ZivovuRedeController::create(ControllerSettings settings)
{
    // Deleted from the event loop: the last reference may go inside a network or process signal.
    return std::shared_ptr<ZivovuRedeController>(
        new ZivovuRedeController(std::move(settings)),
        [](ZivovuRedeController *controller) { controller->deleteLater(); });
}

// _settings is declared before the services and so is initialised first; they must read it and not
// the parameter, which has been moved from.
ZivovuRedeController::ZivovuRedeController(ControllerSettings settings)
    : _settings(std::move(settings)), _catalogService(std::make_unique<CatalogService>(
                                          std::make_unique<HttpClient>(), _settings.catalog)),
      _installedVersionService(
          std::make_unique<InstalledVersionService>(_settings.installedVersions)),
      _installerService(
          std::make_unique<InstallerService>(std::make_unique<HttpClient>(), _settings.installer))
{
}

ZivovuRedeController::~ZivovuRedeController() = default;

// With release 1.3.0 and launcher version 1.2.0 the text ends "1.3.0 is available (you have
// 1.2.0)."
std::optional<QString> ZivovuRedeController::selfUpdateNotice() const
{
    if (!_selfUpdateRelease)
        return std::nullopt;
    return QStringLiteral("Orvane Core ") + _selfUpdateRelease->version +
           QStringLiteral(" is available (you have ") + _settings.catalog.launcherVersion +
           QStringLiteral(").");
}

void ZivovuRedeController::startAutoRefresh()
{
    // Calling this again replaces the timer, so two periods never run side by side; on the first
    // call the pointer is null and the delete does nothing.
    delete _refreshTimer;
    _refreshTimer = new QTimer(this);
    // The returned task is dropped, yet the coroutine runs on, kept alive by its own shared
    // pointer.
    connect(_refreshTimer, &QTimer::timeout, this, [this] { refresh(true); });
    _refreshTimer->start(_settings.refreshPeriod);
}

QCoro::Task<void> ZivovuRedeController::refresh(bool silent)
{
    const auto self = shared_from_this();
    // A silent refresh leaves the loading flag and messages as they are, so the screen does not
    // flicker each period.
    if (!silent) {
        _loading = true;
        _error.reset();
        _catalogNotice.reset();
        if (_selfUpdatePhase == AppActionPhase::idle) {
            _selfUpdateRelease.reset();
            _selfUpdateError.reset();
        }
        Q_EMIT changed();
    }
    try {
        const CatalogLoadResult loaded = co_await _catalogService->fetchCatalog();
        if (loaded.source == CatalogSource::bundled)
            _catalogNotice = _builtInCatalogNotice();
        // The phase is tested before and after the fetch because performSelfUpdate can start while
        // this coroutine is suspended.
        if (_selfUpdatePhase == AppActionPhase::idle) {
            const std::optional<AppRelease> release =
                co_await _catalogService->fetchSelfUpdateRelease(loaded.catalog.baseUrl);
            // A self-update started while the release was fetched keeps the fields it runs on.
            if (_selfUpdatePhase == AppActionPhase::idle) {
                _selfUpdateRelease = release;
                if (release)
                    co_await UpdateNotificationService::instance().handleSelfUpdateAvailable(
                        *release);
            }
        }
        // Rows gather in a local vector, so the screen keeps the old ones until all are ready, and
        // a failure on the way leaves them in place.
        std::vector<std::shared_ptr<AppRowState>> rows = co_await _buildRows(loaded.catalog);
        _replaceRows(std::move(rows));
        _loading = false;
        Q_EMIT changed();
    } catch (const std::exception &failure) {
        _loading = false;
        if (!silent)
            _error = printedError(failure);
        Q_EMIT changed();
    }
}

// The catalog is taken by value so that it lives in the coroutine's frame, since `entry` refers
// into it across the awaits. Entries are handled one after another, in catalog order.
QCoro::Task<std::vector<std::shared_ptr<AppRowState>>>
ZivovuRedeController::_buildRows(Catalog catalog)
{
    std::vector<std::shared_ptr<AppRowState>> rows;
    for (const CatalogEntry &entry : catalog.apps) {
        InstalledAppInfo installed;
        if (entry.supportsInstallDetection())
            installed = co_await _installedVersionService->detect(entry);
        std::optional<AppRelease> latest;
        if (entry.hasDesktopInstaller())
            latest = co_await _catalogService->fetchLatestRelease(entry, catalog.baseUrl);
        // Starting value for an entry without a release: an installed 1.2.0 gives upToDate, no
        // version gives unknown. A release replaces it with the comparison's result.
        InstallState state =
            hasInstalledVersion(installed) ? InstallState::upToDate : InstallState::unknown;
        if (latest)
            state = _installedVersionService->compare(installed, *latest);
        // Comes last to override an installed version too: a coming-soon entry has no release, but
        // could have become upToDate above.
        if (entry.comingSoon)
            state = InstallState::unknown;
        rows.push_back(std::make_shared<AppRowState>(AppRowState{
            entry, {state, installed, latest}, AppActionPhase::idle, 0, 0, std::nullopt}));
        // Only the comparison can give updateAvailable, and it runs only with a release, so
        // `latest` holds a value here.
        if (state == InstallState::updateAvailable)
            co_await UpdateNotificationService::instance().notifyAppUpdateAvailable(
                entry.id, entry.name, latest->version);
    }
    co_return rows;
}

void ZivovuRedeController::_replaceRows(std::vector<std::shared_ptr<AppRowState>> rows)
{
    // The first new row of an entry whose action runs takes over that action's state, and from now
    // on shows its progress; its card offers no second start meanwhile.
    QSet<QString> handedOver;
    for (const std::shared_ptr<AppRowState> &row : rows) {
        // An entry that has left the catalog matches no new row; its action then finishes on the
        // old row, which the map keeps alive.
        const auto running = _rowsInAction.find(row->entry.id);
        if (running == _rowsInAction.end() || handedOver.contains(row->entry.id))
            continue;
        handedOver.insert(row->entry.id);
        // The fields are copied before the map switches to the new row, because the switch gives
        // up the map's hold on the old one.
        const AppRowState &old = **running;
        row->phase = old.phase;
        row->receivedBytes = old.receivedBytes;
        row->totalBytes = old.totalBytes;
        row->error = old.error;
        *running = row;
    }
    _rows = std::move(rows);
}

// Gives the first match when ids repeat, the same row that _replaceRows picks for a running
// action, and null for an unknown id.
std::shared_ptr<AppRowState> ZivovuRedeController::_findRow(const QString &id) const
{
    for (const std::shared_ptr<AppRowState> &row : _rows) {
        if (row->entry.id == id)
            return row;
    }
    return nullptr;
}

QCoro::Task<void> ZivovuRedeController::installOrUpdate(QString id)
{
    const auto self = shared_from_this();
    // Nothing suspends between this test and the insert below, so two calls for one id cannot both
    // pass.
    if (_rowsInAction.contains(id))
        co_return;
    const std::shared_ptr<AppRowState> found = _findRow(id);
    if (!found || !found->status.latest)
        co_return;
    const AppRelease latest = *found->status.latest;
    _rowsInAction.insert(id, found);
    found->phase = AppActionPhase::downloading;
    found->error.reset();
    found->receivedBytes = 0;
    found->totalBytes = 0;
    Q_EMIT changed();

    // Every change goes to the row that shows the action now: a refresh may have replaced it.
    InstallerService::ProgressCallback onProgress = [self, id](qint64 received, qint64 total) {
        // Relies on the id staying in the map until take() below, after the download has ended;
        // value() would give a null pointer for an absent id.
        const std::shared_ptr<AppRowState> row = self->_rowsInAction.value(id);
        row->receivedBytes = received;
        row->totalBytes = total;
        Q_EMIT self->changed();
    };
    std::optional<QString> failure;
    try {
        const QString file =
            co_await _installerService->downloadRelease(latest, std::move(onProgress));
        _rowsInAction.value(id)->phase = AppActionPhase::installing;
        Q_EMIT changed();
        co_await _installerService->install(file, latest);
    } catch (const std::exception &error) {
        failure = printedError(error);
    }
    // The id must leave the map before the refresh below, or _replaceRows would copy this action's
    // state into the new row.
    const std::shared_ptr<AppRowState> row = _rowsInAction.take(id);
    row->phase = AppActionPhase::idle;
    row->error = failure;
    Q_EMIT changed();
    // No refresh after a failure: it would build new rows without an error and wipe the message
    // just set.
    if (failure)
        co_return;
    co_await QCoro::sleepFor(_settings.installRefreshPause);
    co_await refresh();
}

QCoro::Task<void> ZivovuRedeController::performSelfUpdate()
{
    const auto self = shared_from_this();
    // The phase serves as the lock: it leaves idle before the first suspension, so a second call
    // returns here.
    if (!_selfUpdateRelease || _selfUpdatePhase != AppActionPhase::idle)
        co_return;
    const AppRelease release = *_selfUpdateRelease;
    _selfUpdatePhase = AppActionPhase::downloading;
    _selfUpdateError.reset();
    _selfUpdateReceived = 0;
    _selfUpdateTotal = 0;
    Q_EMIT changed();
    InstallerService::ProgressCallback onProgress = [self](qint64 received, qint64 total) {
        self->_selfUpdateReceived = received;
        self->_selfUpdateTotal = total;
        Q_EMIT self->changed();
    };
    try {
        const QString file =
            co_await _installerService->downloadRelease(release, std::move(onProgress));
        _selfUpdatePhase = AppActionPhase::installing;
        Q_EMIT changed();
        // On success the process ends here.
        co_await _installerService->installSelfUpdate(file, release);
    } catch (const std::exception &error) {
        // Back to idle with the release kept, so the user can try again and refresh may update
        // these fields once more.
        _selfUpdatePhase = AppActionPhase::idle;
        _selfUpdateError = printedError(error);
        Q_EMIT changed();
    }
}

void ZivovuRedeController::dispose()
{
    // The timer goes first so that no new periodic refresh starts on disposed services; the null
    // pointer keeps a later delete from touching it again.
    delete _refreshTimer;
    _refreshTimer = nullptr;
    _catalogService->dispose();
    _installerService->dispose();
    disconnect(this, &ZivovuRedeController::changed, nullptr, nullptr);
}

// Only the host of the site's address is shown, without scheme or path.
QString ZivovuRedeController::_builtInCatalogNotice() const
{
    return QStringLiteral("Using built-in product list (catalog not on ") +
           QUrl(_settings.catalog.siteBaseUrl).host() +
           QStringLiteral(
               " yet). Install buttons still use live download manifests when available.");
}

#pragma once

#include "controllers/app_row_state.h"
#include "services/catalog_service.h"
#include "services/installed_version_service.h"
#include "services/installer_service.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

struct ControllerSettings
{
    CatalogServiceSettings catalog;
    InstalledVersionSettings installedVersions;
    InstallerSettings installer;
    // The silent refresh's period.
    std::chrono::milliseconds refreshPeriod = std::chrono::hours(1);
    // After an installer was opened, before the refresh that shows the new state.
    std::chrono::milliseconds installRefreshPause = std::chrono::seconds(2);
};

// The home screen's state: the catalog rows with what is installed and the latest release of each,
// the launcher's own update, and the install, update and refresh flows. Emits changed() after every
// change the screen shows.
//
// Held in a std::shared_ptr: every running operation keeps the controller and its services alive,
// so operations still running after dispose() complete safely, and their changes reach no listener.
class ZivovuRedeController : public QObject,
                             public std::enable_shared_from_this<ZivovuRedeController>
{
    Q_OBJECT

public:
    // Creates the three services; starts nothing.
    static std::shared_ptr<ZivovuRedeController> create(ControllerSettings settings = {});
    ~ZivovuRedeController() override;

    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &catalogNotice() const { return _catalogNotice; }
    const std::vector<std::shared_ptr<AppRowState>> &rows() const { return _rows; }
    const std::optional<AppRelease> &selfUpdateRelease() const { return _selfUpdateRelease; }
    AppActionPhase selfUpdatePhase() const { return _selfUpdatePhase; }
    qint64 selfUpdateReceived() const { return _selfUpdateReceived; }
    qint64 selfUpdateTotal() const { return _selfUpdateTotal; }
    const std::optional<QString> &selfUpdateError() const { return _selfUpdateError; }
    std::optional<QString> selfUpdateNotice() const;

    // (Re)starts the periodic silent refresh; the first comes one period after the call.
    void startAutoRefresh();
    // Rebuilds the rows; never fails.
    QCoro::Task<void> refresh(bool silent = false);
    // Installs or updates the latest release of that entry's row; never fails.
    QCoro::Task<void> installOrUpdate(QString id);
    // Downloads and installs the launcher's newer release; never fails.
    QCoro::Task<void> performSelfUpdate();
    // Stops the periodic refresh, closes the services' HTTP clients and releases the listeners.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    explicit ZivovuRedeController(ControllerSettings settings);

    QCoro::Task<std::vector<std::shared_ptr<AppRowState>>> _buildRows(Catalog catalog);
    void _replaceRows(std::vector<std::shared_ptr<AppRowState>> rows);
    std::shared_ptr<AppRowState> _findRow(const QString &id) const;
    QString _builtInCatalogNotice() const;

    ControllerSettings _settings;
    std::unique_ptr<CatalogService> _catalogService;
    std::unique_ptr<InstalledVersionService> _installedVersionService;
    std::unique_ptr<InstallerService> _installerService;
    QTimer *_refreshTimer = nullptr;

    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _catalogNotice;
    std::optional<AppRelease> _selfUpdateRelease;
    AppActionPhase _selfUpdatePhase = AppActionPhase::idle;
    qint64 _selfUpdateReceived = 0;
    qint64 _selfUpdateTotal = 0;
    std::optional<QString> _selfUpdateError;
    std::vector<std::shared_ptr<AppRowState>> _rows;
    // By entry id: the row that shows each running install or update. A refresh that ends meanwhile
    // hands the action over to the entry's new row, so one entry never runs two actions.
    QHash<QString, std::shared_ptr<AppRowState>> _rowsInAction;
};

#pragma once

#include "controllers/app_action_phase.h"
#include "models/app_release.h"
#include "models/catalog_entry.h"
#include "models/install_state.h"
#include "models/installed_app_info.h"

#include <QString>
#include <optional>

// What is known about one application, fixed when a refresh creates it.
struct AppInstallStatus
{
    InstallState state = InstallState::unknown;
    InstalledAppInfo installed;
    std::optional<AppRelease> latest;
};

// One catalog row of the home screen. `entry` and `status` are fixed; an install or update changes
// the action fields in place, so rows are shared objects.
struct AppRowState
{
    const CatalogEntry entry;
    const AppInstallStatus status;
    AppActionPhase phase = AppActionPhase::idle;
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    std::optional<QString> error;
};

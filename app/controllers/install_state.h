#pragma once

// What a catalog row knows about its application, derived at each refresh.
enum class InstallState {
    notInstalled,
    upToDate,
    updateAvailable,
    unknown,
};

// The running action of a row, or of the launcher's own update.
enum class AppActionPhase {
    idle,
    downloading,
    installing,
};

#pragma once

// What a catalog row knows about its application, derived at each refresh.
enum class InstallState {
    notInstalled,
    upToDate,
    updateAvailable,
    unknown,
};

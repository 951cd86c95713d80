#pragma once

// The running action of a row, or of the launcher's own update.
enum class AppActionPhase {
    idle,
    downloading,
    installing,
};

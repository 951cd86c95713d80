#pragma once

#include <QString>
#include <optional>

// What was found installed: the version read from the bundle (trimmed, may be empty) and the
// bundle's path. Both none when nothing was found or nothing was looked for.
struct InstalledAppInfo
{
    std::optional<QString> version;
    std::optional<QString> path;

    bool operator==(const InstalledAppInfo &) const = default;
};

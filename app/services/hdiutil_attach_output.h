#pragma once

#include <QString>
#include <optional>

// What `hdiutil attach` prints: one line per device, its columns separated by runs of white
// space, the mounted volume's folder in the last column.
class HdiutilAttachOutput
{
public:
    // The first device line's "/Volumes/…" folder; none when no line has one.
    static std::optional<QString> mountPoint(const QString &output);
};

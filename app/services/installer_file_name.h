#pragma once

#include <QString>
#include <optional>

// Where a release's installer file goes: always a plain name directly inside the downloads folder.
class InstallerFileName
{
public:
    // The last "/"-component of a release's file name; none when that names no file.
    static std::optional<QString> of(const QString &filename);
    // The file `name` (from of()) inside `folder`, never read as a resource or an absolute path.
    static QString pathIn(const QString &folder, const QString &name);
    // True for the partial files that downloads of `name` leave behind ("<name>.XXXXXX.part").
    static bool isPartialOf(const QString &candidate, const QString &name);
};

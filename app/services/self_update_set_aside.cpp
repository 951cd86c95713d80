/*
 * Swaps bundles by renaming them beside their own path, and remembers in two lists what was moved
 * and which paths are now empty. An update calls moveAside(), then the copy runs, then either
 * restore() or discard() ends the round and empties both lists. recover() uses no object state: it
 * works from the folder names alone, so a new process can call it.
 */
#include "services/self_update_set_aside.h"

#include "support/errors.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(path.toStdString());
}

// exists() follows links and is false for a broken one, so isSymLink() is asked too; otherwise a
// broken link's name would pass for free.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

const QString kPrevious = QStringLiteral(".previous");
const QString kReplaced = QStringLiteral(".replaced");

// Tries "App.app.previous" first, then "App.app.previous-2", "-3" and so on until a name is free.
QString freePath(const QString &path, const QString &suffix)
{
    QString candidate = path + suffix;
    for (int number = 2; isTaken(candidate); ++number)
        candidate = path + suffix + QStringLiteral("-%1").arg(number);
    return candidate;
}

std::error_code renameFolder(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    return error;
}

void removeTree(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(nativePath(path), ignored);
}

} // namespace

void SelfUpdateSetAside::moveAside(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            // An empty path is recorded, so a failed copy there can be removed. A file standing
            // there is not, which is how restore() knows to leave it.
            if (!isTaken(path))
                _freed.append(path);
            continue;
        }
        const QString asidePath = freePath(path, kPrevious);
        if (const std::error_code error = renameFolder(path, asidePath)) {
            putBack();
            throw FileSystemError(QStringLiteral("Cannot move the installed application aside"),
                                  path, QString::fromStdString(error.message()));
        }
        // Recorded after the rename succeeded, so putBack() handles just the folders that really
        // moved.
        _moved.append({path, asidePath});
        _freed.append(path);
    }
}

void SelfUpdateSetAside::restore(const QString &copyTarget)
{
    // Must come before putBack(), which clears the list and needs the path empty for its rename.
    // The match is by exact text: `copyTarget` has to be spelled as it was given to moveAside().
    if (_freed.contains(copyTarget))
        removeTree(copyTarget);
    putBack();
}

void SelfUpdateSetAside::putBack()
{
    // A failed rename is passed over so that the remaining folders still go back.
    for (const Moved &moved : _moved)
        renameFolder(moved.asidePath, moved.path);
    _moved.clear();
    _freed.clear();
}

void SelfUpdateSetAside::discard()
{
    // Renamed first, in one step: a kill while the tree is being removed must not leave a
    // half-removed ".previous" folder that a later start would put back.
    for (const Moved &moved : _moved) {
        const QString replaced = freePath(moved.path, kReplaced);
        // An error code is true on failure: the folder then still has its old name and is removed
        // under that one.
        removeTree(renameFolder(moved.asidePath, replaced) ? moved.asidePath : replaced);
    }
    _moved.clear();
    _freed.clear();
}

void SelfUpdateSetAside::recover(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // The trailing wildcard also finds the numbered names that freePath() makes, such as
        // "App.app.replaced-2".
        const QStringList replaced =
            info.dir().entryList({info.fileName() + kReplaced + QLatin1Char('*')},
                                 QDir::AllEntries | QDir::Hidden | QDir::System);
        for (const QString &name : replaced)
            removeTree(info.dir().filePath(name));
        const QString previous = path + kPrevious;
        if (!QFileInfo(previous).isDir())
            continue;
        // The path is cleared first because a folder cannot be renamed onto one that is not empty.
        removeTree(path);
        renameFolder(previous, path);
    }
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Keeps the installed launcher bundles while an update is copied over them: moves them aside
// first ("<bundle>.previous"), puts them back when the copy fails, and once the copy has succeeded
// renames them "<bundle>.replaced" before it removes them. The names tell a later start what a
// kill in the middle left: a ".previous" folder was set aside for a copy that never finished, a
// ".replaced" one belongs to a finished copy.
class SelfUpdateSetAside
{
public:
    // Moves each folder of `paths` that exists aside, under a free name beside it. When one cannot
    // be moved, those already moved are put back and the move's FileSystemError is thrown.
    void moveAside(const QStringList &paths);
    // Removes what a failed copy made at `copyTarget` and puts every set-aside folder back.
    // Whatever stood at `copyTarget` and was not moved aside (a file, a link) is not the copy's and
    // stays. A folder that cannot be put back stays under its set-aside name.
    void restore(const QString &copyTarget);
    // Removes the set-aside folders; one that cannot be removed stays.
    void discard();
    // Finishes or undoes what an interrupted update left of each of `paths`: removes the
    // ".replaced" folders, and puts a ".previous" folder back in place of whatever the unfinished
    // copy left at the path.
    static void recover(const QStringList &paths);

private:
    void putBack();

    struct Moved
    {
        QString path;
        QString asidePath;
    };

    QList<Moved> _moved;
    // The paths of moveAside at which nothing stood once it was done.
    QStringList _freed;
};

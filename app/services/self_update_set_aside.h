#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Keeps the installed launcher bundles while an update is copied over them: moves them aside
// first, puts them back when the copy fails, and removes them only once the copy has succeeded.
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

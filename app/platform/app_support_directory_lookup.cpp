#include "platform/app_support_directory_lookup.h"

#include "support/errors.h"

#include <QStandardPaths>

AppSupportDirectoryLookup::AppSupportDirectoryLookup()
    : _path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
    if (_path.isEmpty())
        throw StateError(QStringLiteral("The platform names no application-support directory."));
}

QCoro::Task<QString> AppSupportDirectoryLookup::path()
{
    // A copy: QCoro 0.8 moves from a named value handed to co_return.
    co_return QString(_path);
}

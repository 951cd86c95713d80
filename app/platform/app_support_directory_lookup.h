#pragma once

#include "platform/app_support_directory.h"

// App's application-support directory: the platform's per-user data location for this
// application (QStandardPaths' AppDataLocation: ~/Library/Application Support/… on macOS,
// ~/.local/share/… on Linux). The location is fixed at registration; a platform that names none
// fails the registration.
class AppSupportDirectoryLookup : public AppSupportDirectory
{
public:
    AppSupportDirectoryLookup();

    QCoro::Task<QString> path() override;

private:
    QString _path;
};

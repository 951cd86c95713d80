/*
 * Hands the address to Qt and returns whether openUrl succeeded.
 */
#include "plugins/qt_url_launcher.h"

#include <QDesktopServices>

QCoro::Task<bool> QtUrlLauncher::launch(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

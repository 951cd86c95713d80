#include "plugins/qt_screen_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QPoint QtScreenInfo::cursorPosition() const
{
    return QCursor::pos();
}

QList<QRect> QtScreenInfo::visibleAreas() const
{
    QList<QRect> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

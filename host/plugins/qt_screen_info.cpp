/*
 * Asks Qt for the pointer and the displays afresh on each call and keeps nothing in between.
 */
#include "plugins/qt_screen_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QPoint QtScreenInfo::cursorPosition() const
{
    return QCursor::pos();
}

QList<ScreenInfo::Display> QtScreenInfo::displays() const
{
    QList<Display> displays;
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The primary display goes first because QtWindowManager::center falls back to the first
    // entry.
    if (primary)
        displays.append({primary->geometry(), primary->availableGeometry()});
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen != primary)
            displays.append({screen->geometry(), screen->availableGeometry()});
    }
    return displays;
}

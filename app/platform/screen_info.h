#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Displays and the mouse pointer, for centring the window.
class ScreenInfo
{
public:
    // One display: all of it, and the part that is left without the menu bar and docks.
    struct Display
    {
        QRect geometry;
        QRect visibleArea;
    };

    virtual ~ScreenInfo() = default;

    virtual QPoint cursorPosition() const = 0;
    // Every display, the primary one first.
    virtual QList<Display> displays() const = 0;
};

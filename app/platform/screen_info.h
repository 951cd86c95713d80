#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Displays and the mouse pointer, for centring the window.
class ScreenInfo
{
public:
    virtual ~ScreenInfo() = default;

    virtual QPoint cursorPosition() const = 0;
    // Visible areas (without menu bar or docks) of every display; the primary display first.
    virtual QList<QRect> visibleAreas() const = 0;
};

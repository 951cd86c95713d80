#pragma once

#include "platform/screen_info.h"

// The displays Qt knows and the mouse pointer's position, in global (virtual desktop) coordinates.
class QtScreenInfo : public ScreenInfo
{
public:
    QPoint cursorPosition() const override;
    QList<Display> displays() const override;
};

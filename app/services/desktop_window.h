#pragma once

#include <QCoroTask>

// Prepares the launcher's one window through the window manager plug-in: a normal title bar,
// no full screen, maximized or minimized state left over, 1100 × 760 and centred, titled
// "Orvane Core". Completes once the ready callback has been started; the callback (fixed size,
// not resizable, not maximizable, shown as the active window and focused) is not awaited and
// runs alongside the next start-up steps. A failed preparation fails the call, but the ready
// callback is started all the same, so the window still comes up; the callback's own failure is
// logged in one line and does not keep the window from being shown.
QCoro::Task<void> initDesktopWindow();

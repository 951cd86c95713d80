#include "widgets/accessible_announcer.h"

#include "widgets/accessible_role.h"
#include "widgets/snack_bar_messenger.h"

AccessibleAnnouncer::AccessibleAnnouncer(QWidget *parent) : QWidget(parent)
{
    AccessibleRole::set(this, QAccessible::Notification);
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
    _shownFor.setSingleShot(true);
    _shownFor.setInterval(SnackBarMessenger::defaultDuration);
    connect(&_shownFor, &QTimer::timeout, this, &QWidget::hide);
}

void AccessibleAnnouncer::announce(const QString &text)
{
    // Screen readers speak a notification as it is shown: shown again, it is spoken again.
    hide();
    AccessibleRole::setName(this, text);
    show();
    _shownFor.start();
}

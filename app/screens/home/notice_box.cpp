/*
 * Builds a framed, styled box around one message label, using the theme's notice colours, radius
 * and padding. Rows that a subclass adds to the layout follow the message.
 */
#include "screens/home/notice_box.h"

#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The #AARRGGBB form keeps the colour's alpha, which the default name() drops.
QString css(QColor colour)
{
    return colour.name(QColor::HexArgb);
}

} // namespace

NoticeBox::NoticeBox(QWidget *parent)
    : QFrame(parent), _message(new QLabel(this)), _layout(new QVBoxLayout(this))
{
    AccessibleRole::set(this, QAccessible::Grouping);
    const OrvaneTheme &theme = OrvaneTheme::dark();
    // The style sheet selects by this name, so the border stays off the child widgets; both must
    // change together.
    setObjectName(QStringLiteral("orvaneNotice"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral(
            "#orvaneNotice { background-color: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(css(theme.noticeFill), css(theme.noticeBorder))
            .arg(theme.noticeRadius));
    // The border's pixel counts in the frame's contents.
    const int inside = theme.noticePadding - 1;
    _layout->setContentsMargins(inside, inside, inside, inside);
    _layout->setSpacing(0);
    _layout->addWidget(_message);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void NoticeBox::setMessage(const QString &message)
{
    // An unchanged text skips the label's update.
    if (message == _text)
        return;
    _text = message;
    OrvaneTheme::setParagraph(_message, message, OrvaneTheme::dark().body);
}

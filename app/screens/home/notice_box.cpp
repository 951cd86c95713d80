#include "screens/home/notice_box.h"

#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int padding = 12;
constexpr int radius = 12;
const QColor amber(0xFB, 0xBF, 0x24);

QString withAlpha(qreal alpha)
{
    QColor colour = amber;
    colour.setAlphaF(alpha);
    return colour.name(QColor::HexArgb);
}

} // namespace

NoticeBox::NoticeBox(QWidget *parent)
    : QFrame(parent), _message(new QLabel(this)), _layout(new QVBoxLayout(this))
{
    AccessibleRole::set(this, QAccessible::Grouping);
    setObjectName(QStringLiteral("orvaneNotice"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral(
            "#orvaneNotice { background-color: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(withAlpha(0.12), withAlpha(0.35))
            .arg(radius));
    // The border's pixel counts in the frame's contents.
    _layout->setContentsMargins(padding - 1, padding - 1, padding - 1, padding - 1);
    _layout->setSpacing(0);
    _layout->addWidget(_message);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void NoticeBox::setMessage(const QString &message)
{
    if (message == _text)
        return;
    _text = message;
    OrvaneTheme::setParagraph(_message, message, OrvaneTheme::dark().body);
}

#include "screens/auth/auth_text_field.h"

#include "theme/orvane_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 20;
constexpr int trailingMargin = 6;

} // namespace

AuthTextField::AuthTextField(const QString &label, std::optional<OrvaneIcons::Glyph> leading,
                             QWidget *parent)
    : QWidget(parent), _label(new QLabel(label, this)), _edit(new QLineEdit(this)),
      _error(new QLabel(this))
{
    const OrvaneTheme theme = OrvaneTheme::dark();
    OrvaneTheme::applyTextStyle(_label, theme.label.withColor(theme.iconButtonColor));
    _label->setBuddy(_edit);
    _edit->setAccessibleName(label);
    if (leading)
        _edit->addAction(OrvaneIcons::icon(*leading, theme.iconButtonColor, symbolSize),
                         QLineEdit::LeadingPosition);
    OrvaneTheme::applyTextStyle(_error, OrvaneTextStyle{OrvaneTheme::font(12), theme.colors.error});
    _error->setWordWrap(true);
    _error->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_label);
    layout->addWidget(_edit);
    layout->addWidget(_error);
    setFocusProxy(_edit);
}

std::optional<QString> AuthTextField::emailProblem(const QString &text, bool requireAtSign)
{
    const QString email = text.trimmed();
    if (email.isEmpty())
        return QStringLiteral("Enter your email");
    if (requireAtSign && !email.contains(QLatin1Char('@')))
        return QStringLiteral("Enter a valid email");
    return std::nullopt;
}

std::optional<QString> AuthTextField::passwordProblem(const QString &text)
{
    if (text.size() < 6)
        return QStringLiteral("Minimum 6 characters");
    return std::nullopt;
}

bool AuthTextField::validateAll(const QList<AuthTextField *> &form)
{
    bool valid = true;
    for (AuthTextField *field : form)
        valid = field->validate() && valid;
    return valid;
}

QString AuthTextField::text() const
{
    return _edit->text();
}

bool AuthTextField::validate()
{
    const std::optional<QString> message = _validator ? _validator(text()) : std::nullopt;
    _error->setText(message.value_or(QString()));
    _error->setVisible(message.has_value());
    _edit->setAccessibleDescription(message.value_or(QString()));
    return !message;
}

QString AuthTextField::errorText() const
{
    return _error->isVisibleTo(this) ? _error->text() : QString();
}

void AuthTextField::setTrailingButton(QAbstractButton *button)
{
    _trailing = button;
    button->setParent(_edit);
    button->setCursor(Qt::PointingHandCursor);
    _edit->installEventFilter(this);
    _edit->setTextMargins(0, 0, button->sizeHint().width() + trailingMargin, 0);
    _placeTrailingButton();
    button->show();
}

bool AuthTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::Resize)
        _placeTrailingButton();
    return QWidget::eventFilter(watched, event);
}

void AuthTextField::_placeTrailingButton()
{
    const QSize size = _trailing->sizeHint();
    _trailing->setGeometry(_edit->width() - size.width() - trailingMargin,
                           (_edit->height() - size.height()) / 2, size.width(), size.height());
}

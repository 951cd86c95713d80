/*
 * Stacks a label, a line edit and an initially hidden message into one form field. validate()
 * feeds the validator's result to both the message label and the edit's accessible description, so
 * screen readers get the same text as the eye. The trailing button is in no layout: it lies over
 * the edit, which reserves a text margin for it, and an event filter places it again whenever the
 * edit is resized.
 */
#include "screens/auth/auth_text_field.h"

#include "theme/orvane_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 20;
constexpr int symbolMargin = 10; // from the field's edge
constexpr int symbolGap = 10;    // between the symbol and the text
constexpr int fieldPadding = 14; // the theme's space between a field's edge and its text
constexpr int trailingMargin = 6;

// A text field with a symbol painted at its start. The symbol is a picture, not a control: screen
// readers find nothing there to press.
class SymbolLineEdit : public QLineEdit
{
public:
    SymbolLineEdit(const QPixmap &symbol, QWidget *parent) : QLineEdit(parent), _symbol(symbol)
    {
        // Added to the theme's own padding: 10 + 20 + 10 - 14 = 26, so the text starts at 26 + 14
        // = 40, a gap of 10 after the symbol ends at 30. fieldPadding must match the theme for
        // this to hold.
        setTextMargins(symbolMargin + symbolSize + symbolGap - fieldPadding, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The field paints first, since its background would cover the symbol.
        QLineEdit::paintEvent(event);
        QPainter(this).drawPixmap(symbolMargin, (height() - symbolSize) / 2, _symbol);
    }

private:
    QPixmap _symbol;
};

QLineEdit *lineEdit(std::optional<OrvaneIcons::Glyph> leading, QWidget *parent)
{
    if (!leading)
        return new QLineEdit(parent);
    const QColor colour = OrvaneTheme::dark().iconButtonColor;
    return new SymbolLineEdit(OrvaneIcons::pixmap(*leading, colour, symbolSize), parent);
}

} // namespace

AuthTextField::AuthTextField(const QString &label, std::optional<OrvaneIcons::Glyph> leading,
                             QWidget *parent)
    : QWidget(parent), _label(new QLabel(label, this)), _edit(lineEdit(leading, this)),
      _error(new QLabel(this))
{
    const OrvaneTheme &theme = OrvaneTheme::dark();
    OrvaneTheme::applyTextStyle(_label, theme.label.withColor(theme.iconButtonColor));
    _label->setBuddy(_edit);
    _edit->setAccessibleName(label);
    OrvaneTheme::applyTextStyle(_error, OrvaneTextStyle{OrvaneTheme::font(12), theme.colors.error});
    _error->setWordWrap(true);
    _error->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_label);
    layout->addWidget(_edit);
    layout->addWidget(_error);
    // Focusing the whole field lands in the edit. NavigationStack::focusFirstControl() skips
    // widgets with a proxy and finds the edit itself.
    setFocusProxy(_edit);
}

std::optional<QString> AuthTextField::emailProblem(const QString &text, bool requireAtSign)
{
    // Trimmed for the check only; text() still returns the spaces around the email.
    const QString email = text.trimmed();
    if (email.isEmpty())
        return QStringLiteral("Enter your email");
    if (requireAtSign && !email.contains(QLatin1Char('@')))
        return QStringLiteral("Enter a valid email");
    return std::nullopt;
}

std::optional<QString> AuthTextField::passwordProblem(const QString &text)
{
    // Spaces count: "abc de" passes, "abcde" does not.
    if (text.size() < 6)
        return QStringLiteral("Minimum 6 characters");
    return std::nullopt;
}

bool AuthTextField::validateAll(const QList<AuthTextField *> &form)
{
    bool valid = true;
    // validate() stands first in the condition; the other way round, one failure would keep the
    // later fields from being checked.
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
    // A field without a validator passes.
    const std::optional<QString> message = _validator ? _validator(text()) : std::nullopt;
    _error->setText(message.value_or(QString()));
    _error->setVisible(message.has_value());
    _edit->setAccessibleDescription(message.value_or(_description));
    return !message;
}

QString AuthTextField::_errorText() const
{
    // Asks about visibility relative to this field, so a message still counts while the whole page
    // is hidden.
    return _error->isVisibleTo(this) ? _error->text() : QString();
}

void AuthTextField::setDescription(const QString &description)
{
    _description = description;
    // While a message shows, it stays the spoken description; the next validate() that passes
    // picks up the new one.
    if (_errorText().isEmpty())
        _edit->setAccessibleDescription(description);
}

void AuthTextField::setTrailingButton(QAbstractButton *button)
{
    // Set before the filter is installed, because _placeTrailingButton() dereferences it on every
    // resize.
    _trailing = button;
    button->setParent(_edit);
    button->setCursor(Qt::PointingHandCursor);
    _edit->installEventFilter(this);
    // The text ends before the button and still starts after the leading symbol.
    QMargins margins = _edit->textMargins();
    // A button 32 wide reserves 32 + 6 = 38.
    margins.setRight(button->sizeHint().width() + trailingMargin);
    _edit->setTextMargins(margins);
    _placeTrailingButton();
    // setParent() hid the button, so it has to be shown again.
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
    // In a 300 by 44 edit, a 32 by 32 button lands at (262, 6).
    _trailing->setGeometry(_edit->width() - size.width() - trailingMargin,
                           (_edit->height() - size.height()) / 2, size.width(), size.height());
}

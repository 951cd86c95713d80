#include "screens/auth/auth_button.h"

#include "theme/keyboard_focus.h"
#include "widgets/focus_handover.h"
#include "widgets/orvane_progress.h"

#include <QKeyEvent>
#include <QStyleOption>
#include <QStylePainter>

namespace {

constexpr int spinnerSize = 22;
constexpr qreal spinnerStroke = 2;

} // namespace

AuthButton::AuthButton(const QString &label, OrvaneTheme::ButtonKind kind, QWidget *parent)
    : QPushButton(label, parent), _label(label),
      _spinner(new OrvaneCircularProgress(spinnerSize, spinnerStroke, this))
{
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    OrvaneTheme::stylePill(this, kind);
    _spinner->setValue(std::nullopt);
    _spinner->setAccessibleName(label);
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->hide();
}

void AuthButton::setBusy(bool busy)
{
    if (busy && _busyFocus)
        FocusHandover::pass(this, _busyFocus);
    _busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : _label);
    _spinner->setVisible(busy);
}

void AuthButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void AuthButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _spinner->move((width() - spinnerSize) / 2, (height() - spinnerSize) / 2);
}

bool AuthButton::focusNextPrevChild(bool next)
{
    return KeyboardFocus::releaseIfUnusable(this) || QPushButton::focusNextPrevChild(next);
}

void AuthButton::paintEvent(QPaintEvent *)
{
    // The parts of a push button in the style's order: background, label, focus frame.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    _paintBackground(painter, option);
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawControl(QStyle::CE_PushButtonLabel, label);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void AuthButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        _background.forget();
    QPushButton::changeEvent(event);
}

bool AuthButton::event(QEvent *event)
{
    // The style sheet's looks also follow the button's properties (its kind, the keyboard focus).
    if (event->type() == QEvent::DynamicPropertyChange)
        _background.forget();
    return QPushButton::event(event);
}

void AuthButton::_paintBackground(QPainter &painter, const QStyleOptionButton &option)
{
    if (option.state != _backgroundState) {
        _background.forget();
        _backgroundState = option.state;
    }
    // Rounded ends are at most half the height wide.
    const int end = height() / 2 + 1;
    const auto paint = [&](QPainter &picture, const QRectF &rect) {
        QStyleOptionButton ends = option;
        ends.rect = rect.toRect();
        style()->drawControl(QStyle::CE_PushButtonBevel, &ends, &picture, this);
    };
    if (!_background.draw(painter, rect(), end, paint))
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
}

#include "screens/home/confirm_dialog.h"

#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"
#include "widgets/enter_presses_button.h"
#include "widgets/focus_handover.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int panelWidth = 420;
constexpr QRgb panelFill = 0xFF141416;
constexpr QRgb panelBorder = 0xFF2A2A2A;
constexpr QColor backdrop(0, 0, 0, 138); // black at 54 %

} // namespace

ConfirmDialog::ConfirmDialog(QWidget *window, const Texts &texts, bool dismissible,
                             QWidget *returnFocus)
    : QWidget(window), _dismissible(dismissible), _focusBefore(QApplication::focusWidget()),
      _focusFallback(returnFocus), _panel(new QWidget(this))
{
    const OrvaneTheme theme = OrvaneTheme::dark();
    AccessibleRole::set(this, QAccessible::Dialog);
    setAccessibleName(texts.title);
    setAccessibleDescription(texts.message);
    setObjectName(QStringLiteral("orvaneDialog"));
    _panel->setObjectName(QStringLiteral("orvaneDialogPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet(
        QStringLiteral("#orvaneDialogPanel { background-color: %1; border: 1px solid %2;"
                       " border-radius: 28px; }")
            .arg(QColor(panelFill).name(), QColor(panelBorder).name()));
    _panel->setFixedWidth(panelWidth);

    // Made in reading order: screen readers read the title and the text, then the buttons.
    auto *title = new QLabel(texts.title, _panel);
    OrvaneTheme::applyTextStyle(title, theme.headline);
    auto *message = new QLabel(_panel);
    OrvaneTheme::setParagraph(message, texts.message, theme.body);
    _cancel = new QPushButton(texts.cancel, _panel);
    _confirm = new QPushButton(texts.confirm, _panel);
    OrvaneTheme::stylePill(_cancel, OrvaneTheme::ButtonKind::text);
    OrvaneTheme::stylePill(_confirm, OrvaneTheme::ButtonKind::filled);
    EnterPressesButton::install(_cancel);
    EnterPressesButton::install(_confirm);
    connect(_cancel, &QPushButton::clicked, this, [this] { _close(false); });
    connect(_confirm, &QPushButton::clicked, this, [this] { _close(true); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    auto *layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addSpacing(16);
    layout->addWidget(message);
    layout->addSpacing(24);
    layout->addLayout(buttons);

    window->installEventFilter(this);
    setGeometry(window->rect());
    _panel->adjustSize();
    _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
    // The safe answer has the focus, so that Space or Enter never confirms by accident; it shows
    // as focused when the keyboard brought the user here.
    const Qt::FocusReason reason = FocusHandover::reasonAfter(QApplication::focusWidget());
    show();
    raise();
    _cancel->setFocus(reason);
}

void ConfirmDialog::_close(std::optional<bool> result)
{
    if (_closed)
        return;
    _closed = true;
    _returnFocus();
    hide();
    Q_EMIT finished(result);
    // Whoever awaits the answer hears it through a queued call that is dropped once this dialog
    // is gone; deleting it from a call queued after that one lets the answer arrive first.
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}

void ConfirmDialog::_returnFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!isAncestorOf(focused))
        return;
    for (QWidget *target : {_focusBefore.data(), _focusFallback.data()}) {
        if (target && !isAncestorOf(target) && target->isEnabled() && target->isVisible()) {
            FocusHandover::pass(focused, target);
            return;
        }
    }
}

void ConfirmDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), backdrop);
}

void ConfirmDialog::mousePressEvent(QMouseEvent *event)
{
    if (_dismissible && !_panel->geometry().contains(event->position().toPoint()))
        _close(std::nullopt);
}

void ConfirmDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_dismissible)
            _close(std::nullopt);
        return; // a dialog that needs an answer swallows Escape
    }
    QWidget::keyPressEvent(event);
}

bool ConfirmDialog::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab move between the two buttons only.
    QPushButton *target = _cancel->hasFocus() ? _confirm : _cancel;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ConfirmDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
    }
    return false;
}

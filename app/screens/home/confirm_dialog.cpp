#include "screens/home/confirm_dialog.h"

#include "theme/orvane_theme.h"
#include "widgets/focus_handover.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool isUsable(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled();
}

} // namespace

ConfirmDialog::ConfirmDialog(QWidget *window, const Texts &texts, bool dismissible,
                             QWidget *returnFocus)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint), _dismissible(dismissible),
      _returnFocus(returnFocus),
      _openingReason(FocusHandover::reasonAfter(QApplication::focusWidget())),
      _panel(new QWidget(this))
{
    const OrvaneTheme &theme = OrvaneTheme::dark();
    // The page shows through the scrim.
    setAttribute(Qt::WA_TranslucentBackground);
    // Screen readers name the dialog after its title and read its text from its label as the
    // dialog becomes active: a description would have them say it twice.
    setWindowTitle(texts.title);
    _panel->setObjectName(QStringLiteral("orvaneDialogPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet(
        QStringLiteral("#orvaneDialogPanel { background-color: %1; border: 1px solid %2;"
                       " border-radius: %3px; }")
            .arg(theme.dialogFill.name(), theme.dialogBorder.name())
            .arg(theme.dialogRadius));
    _panel->setFixedWidth(theme.dialogWidth);

    // Made in reading order: screen readers read the title and the text, then the buttons; Tab
    // starts at the safe answer.
    auto *title = new QLabel(texts.title, _panel);
    OrvaneTheme::applyTextStyle(title, theme.headline);
    auto *message = new QLabel(_panel);
    OrvaneTheme::setParagraph(message, texts.message, theme.body);
    _cancel = new QPushButton(texts.cancel, _panel);
    auto *confirm = new QPushButton(texts.confirm, _panel);
    OrvaneTheme::stylePill(_cancel, OrvaneTheme::ButtonKind::text);
    OrvaneTheme::stylePill(confirm, OrvaneTheme::ButtonKind::filled);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(_cancel);
    buttons->addWidget(confirm);
    auto *content = new QVBoxLayout(_panel);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(0);
    content->addWidget(title);
    content->addSpacing(16);
    content->addWidget(message);
    content->addSpacing(24);
    content->addLayout(buttons);
    // The panel keeps the size its content asks for, whatever the window's.
    _panel->adjustSize();
    _panel->setFixedSize(_panel->size());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_panel, 0, Qt::AlignCenter);

    window->installEventFilter(this);
    _coverWindow();
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *window, Texts texts, bool dismissible,
                                     QPointer<QWidget> returnFocus)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(window, texts, dismissible, returnFocus);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The answer arrives through a call queued on the dialog: it goes once that call is done.
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

void ConfirmDialog::done(int result)
{
    // The window gives the focus back to its control that had it when it is active again; a
    // control that is gone or off by then leaves it to `returnFocus`.
    QWidget *window = parentWidget();
    if (!isUsable(window->focusWidget()) && isUsable(_returnFocus))
        _returnFocus->setFocus(Qt::OtherFocusReason);
    QDialog::done(result);
    // Not every window system hands the activation back to the window under a closed dialog.
    window->activateWindow();
}

bool ConfirmDialog::event(QEvent *event)
{
    // The safe answer takes the focus as the dialog becomes the active window, for the reason
    // the focus left its opener: the focus look stays with keyboard users.
    if (event->type() == QEvent::WindowActivate && !_focused) {
        _focused = true;
        _cancel->setFocus(_openingReason);
    }
    return QDialog::event(event);
}

bool ConfirmDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        _coverWindow();
    return false;
}

void ConfirmDialog::_coverWindow()
{
    const QWidget *window = parentWidget();
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
}

void ConfirmDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneTheme::dark().scrim);
}

void ConfirmDialog::mousePressEvent(QMouseEvent *event)
{
    if (_dismissible && !_panel->geometry().contains(event->position().toPoint()))
        reject();
}

void ConfirmDialog::keyPressEvent(QKeyEvent *event)
{
    // A dialog that needs an answer swallows Escape.
    if (!_dismissible && event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void ConfirmDialog::closeEvent(QCloseEvent *event)
{
    // The window system's close (a key or a menu of the desktop) is a dismissal.
    if (_dismissible)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

#include "widgets/accessible_event_filter.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace {

QAccessible::UpdateHandler nextHandler = nullptr;
// The object of the last focus event passed on, and the field announced ahead of its own.
QPointer<QObject> lastFocus;
QPointer<QObject> announcedAhead;

void filterEvent(QAccessibleEvent *event);

// Hands an event on: to the handler installed before ours, else to the platform's bridge, which
// Qt reaches only while no handler is installed.
void pass(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterEvent);
}

bool isMasked(QObject *object)
{
    const auto *field = qobject_cast<QLineEdit *>(object);
    return field && field->echoMode() != QLineEdit::Normal;
}

QString bullets(const QString &text)
{
    return QString(text.size(), QChar(0x2022));
}

// The same change with bullets in place of the characters, so that positions and lengths stay
// right for the screen reader.
void passMasked(QAccessibleEvent *event)
{
    QObject *field = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *change = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent masked(field, change->changePosition(),
                                          bullets(change->textInserted()));
        masked.setCursorPosition(change->cursorPosition());
        pass(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *change = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent masked(field, change->changePosition(),
                                          bullets(change->textRemoved()));
        masked.setCursorPosition(change->cursorPosition());
        pass(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *change = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent masked(field, change->changePosition(),
                                          bullets(change->textRemoved()),
                                          bullets(change->textInserted()));
        masked.setCursorPosition(change->cursorPosition());
        pass(&masked);
        return;
    }
    default:
        pass(event);
    }
}

// A caret or selection event of a field that has taken the focus while its focus event is still
// to come (Qt sends that one right after).
bool runsAheadOfFocus(const QAccessibleEvent *event)
{
    if (event->type() != QAccessible::TextCaretMoved &&
        event->type() != QAccessible::TextSelectionChanged)
        return false;
    const auto *field = qobject_cast<QLineEdit *>(event->object());
    return field && field->hasFocus() && field != lastFocus;
}

// A change of a widget that is not on screen: screen readers learn what it is once it shows, and
// a burst of such changes (a list of cards being built) makes them drop what they were about to
// say.
bool isUnseenChange(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::StateChanged:
    case QAccessible::ValueChanged: {
        const auto *widget = qobject_cast<QWidget *>(event->object());
        return widget && !widget->isVisible();
    }
    default:
        return false;
    }
}

void filterEvent(QAccessibleEvent *event)
{
    if (isUnseenChange(event))
        return;
    if (event->type() == QAccessible::Focus) {
        const bool announced = event->object() && event->object() == announcedAhead;
        announcedAhead = nullptr;
        if (announced)
            return;
        lastFocus = event->object();
    } else if (runsAheadOfFocus(event)) {
        QAccessibleEvent focus(event->object(), QAccessible::Focus);
        lastFocus = event->object();
        announcedAhead = event->object();
        pass(&focus);
    }
    if (isMasked(event->object()))
        passMasked(event);
    else
        pass(event);
}

} // namespace

void AccessibleEventFilter::install()
{
    static const bool installed = [] {
        nextHandler = QAccessible::installUpdateHandler(filterEvent);
        return true;
    }();
    Q_UNUSED(installed);
}

#include "ui_driver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <chrono>

namespace {

// The system's monotonic clock, the same in every process.
qint64 monotonicMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        return field->text();
    return accessibleName(widget);
}

// The visible widgets of the shown windows, or of one widget's descendants.
QList<QWidget *> visibleWidgets(QWidget *within = nullptr)
{
    QList<QWidget *> widgets;
    const QList<QWidget *> all =
        within ? within->findChildren<QWidget *>() : QApplication::allWidgets();
    for (QWidget *widget : all) {
        if (widget->isVisible() && widget->window()->isVisible())
            widgets.append(widget);
    }
    return widgets;
}

// The visible widgets with the name, within a widget or anywhere. With `textField` only text
// fields count (a field and its label often share the name).
QList<QWidget *> findNamed(const QString &name, QWidget *within, bool textField)
{
    QList<QWidget *> named;
    QList<QWidget *> placeholders;
    const QList<QWidget *> widgets = visibleWidgets(within);
    for (QWidget *widget : widgets) {
        auto *field = qobject_cast<QLineEdit *>(widget);
        if (accessibleName(widget) == name && (!textField || field))
            named.append(widget);
        else if (field && field->placeholderText() == name)
            placeholders.append(widget);
    }
    return named + placeholders;
}

// "Card > Install" is the widget named Install inside a widget named Card (several widgets may
// be named Card: an application's card and its icon).
QWidget *findWithin(const QStringList &names, QWidget *within, bool textField)
{
    const bool last = names.size() == 1;
    const QList<QWidget *> candidates = findNamed(names.first(), within, textField && last);
    for (QWidget *candidate : candidates) {
        QWidget *found = last ? candidate : findWithin(names.mid(1), candidate, textField);
        if (found)
            return found;
    }
    return nullptr;
}

QWidget *findWidget(const QString &path, bool textField = false)
{
    return findWithin(path.split(QStringLiteral(" > ")), nullptr, textField);
}

// One key press per character, carrying the character as its text, as a keyboard layout or an
// input method hands it over: any Unicode text, also beyond Latin-1 and beyond 16 bits
// (QTest::keyClicks types only Latin-1). A control character is its key: "\b" is Backspace,
// "\x1b" Escape, "\x7f" Delete.
void typeText(QWidget *widget, const QString &text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (codePoint < 0x20 || codePoint == 0x7f) {
            QTest::keyClick(widget, char(codePoint));
            continue;
        }
        const QString character = QString::fromUcs4(&codePoint, 1);
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, character, Qt::NoModifier);
    }
}

// "%p" in the socket path stands for the program's process id: a program that starts another
// copy of itself hands its environment on, and each copy then has a socket of its own.
void startDriver()
{
    QString socketPath = qEnvironmentVariable("ORVANE_E2E_DRIVER_SOCKET");
    socketPath.replace(QStringLiteral("%p"), QString::number(QCoreApplication::applicationPid()));
    if (!socketPath.isEmpty())
        new UiDriver(socketPath);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)

UiDriver::UiDriver(const QString &socketPath)
    : QObject(QCoreApplication::instance()), _server(new QLocalServer(this))
{
    QCoreApplication::instance()->installEventFilter(this);
    QLocalServer::removeServer(socketPath);
    connect(_server, &QLocalServer::newConnection, this, &UiDriver::accept);
    if (!_server->listen(socketPath))
        qFatal("The test driver cannot listen on %s", qPrintable(socketPath));
}

bool UiDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && qobject_cast<QWidget *>(watched) &&
        static_cast<QWidget *>(watched)->isWindow())
        ++_closeRequests;
    if (event->type() == QEvent::Paint) {
        if (auto *label = qobject_cast<QLabel *>(watched);
            label && !_firstPaints.contains(label->text())) {
            _firstPaints.insert(label->text(), monotonicMilliseconds());
            _paintedTexts.append(label->text());
        }
    }
    return false;
}

void UiDriver::accept()
{
    while (QLocalSocket *client = _server->nextPendingConnection())
        connect(client, &QLocalSocket::readyRead, this, [this, client] { serve(client); });
}

void UiDriver::serve(QLocalSocket *client)
{
    while (client->canReadLine()) {
        const QByteArray line = client->readLine().chopped(1);
        client->write(answer(line.split('\t')) + '\n');
        client->flush();
    }
}

QByteArray UiDriver::answer(const QList<QByteArray> &command)
{
    const QByteArray verb = command.value(0);
    const QString name = QString::fromUtf8(command.value(1));
    if (verb == "texts") {
        QStringList names;
        const QList<QWidget *> widgets = visibleWidgets();
        for (QWidget *widget : widgets) {
            const QString text = shownText(widget);
            if (!text.isEmpty())
                names << text;
        }
        return "ok\t" + names.join(QChar(0x1f)).toUtf8();
    }
    if (verb == "painted") {
        if (!_firstPaints.contains(name))
            return "missing";
        return "ok\t" + QByteArray::number(_firstPaints.value(name));
    }
    if (verb == "paintedlike") {
        const QRegularExpression pattern(name);
        for (const QString &text : std::as_const(_paintedTexts)) {
            if (pattern.match(text).hasMatch())
                return "ok\t" + text.toUtf8();
        }
        return "missing";
    }
    if (verb == "closes")
        return "ok\t" + QByteArray::number(_closeRequests);
    if (verb == "close") {
        QWidget *window = QApplication::activeWindow();
        if (!window)
            return "error\tno active window";
        window->close();
        return "ok";
    }
    if (verb == "grab") {
        QWidget *window = QApplication::activeWindow();
        if (!window)
            return "error\tno active window";
        return window->grab().save(name, "PNG") ? "ok" : "error\tcould not save " + name.toUtf8();
    }
    QWidget *widget = findWidget(name, verb == "type");
    if (verb == "find")
        return widget ? "ok\t" + shownText(widget).toUtf8() : "missing";
    if (!widget)
        return "error\tno visible widget named " + name.toUtf8();
    if (!widget->isEnabled())
        return "error\t" + name.toUtf8() + " is disabled";
    if (verb == "click") {
        // Pending layouts first: a widget just shown may not have its place yet.
        QCoreApplication::sendPostedEvents();
        QWidget *window = widget->window();
        const QWidget *hit = window->childAt(widget->mapTo(window, widget->rect().center()));
        if (hit != widget && !widget->isAncestorOf(hit))
            return "error\t" + name.toUtf8() + " is covered by " +
                   (hit ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        return "ok";
    }
    if (verb == "type") {
        widget->setFocus(Qt::OtherFocusReason);
        typeText(widget, QString::fromUtf8(command.value(2)));
        return "ok";
    }
    return "error\tunknown command " + verb;
}

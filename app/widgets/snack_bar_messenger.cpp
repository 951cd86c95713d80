#include "widgets/snack_bar_messenger.h"

#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int barMinimumWidth = 344;
constexpr int barMaximumWidth = 672;
constexpr int windowMargin = 24;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 14;
constexpr int cornerRadius = 4;

// The bar: light on the dark theme (the scheme's inverse surface), over the window's content.
// Screen readers find a notification named after the message, and speak it as it is shown.
class SnackBar : public QWidget
{
public:
    SnackBar(const QString &message, QWidget *window)
        : QWidget(window), _label(new QLabel(message, this))
    {
        const OrvaneTheme &theme = OrvaneTheme::dark();
        AccessibleRole::set(this, QAccessible::Notification);
        setObjectName(QStringLiteral("orvaneSnackBar"));
        setAccessibleName(message);
        // Messages carry the account server's texts: never read as markup.
        _label->setTextFormat(Qt::PlainText);
        _label->setWordWrap(true);
        OrvaneTheme::applyTextStyle(_label,
                                    OrvaneTextStyle{OrvaneTheme::font(14), theme.colors.surface});
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
        layout->addWidget(_label);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 3);
        shadow->setColor(theme.snackBarShadow);
        setGraphicsEffect(shadow);
        window->installEventFilter(this);
        place();
        show();
        raise();
        // Shown is what the accessibility bus of Linux passes on (Orca speaks a notification as
        // it is shown); the alert is for the platforms whose bridges announce alerts.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize)
                place();
            // A screen added to the window later must not cover the bar.
            if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
                QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvaneTheme::dark().colors.onSurface);
        painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
    }

private:
    void place()
    {
        const QWidget *window = parentWidget();
        const int room = window->width() - 2 * windowMargin;
        const int textWidth = _label->fontMetrics().horizontalAdvance(_label->text());
        const int width = qMin(
            qMin(qMax(textWidth + 2 * horizontalPadding + 1, barMinimumWidth), barMaximumWidth),
            room);
        const int height =
            _label->heightForWidth(width - 2 * horizontalPadding) + 2 * verticalPadding;
        setGeometry((window->width() - width) / 2, window->height() - windowMargin - height, width,
                    height);
    }

    QLabel *_label;
};

QWidget *defaultHost()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowType() != Qt::Window)
            continue;
        if (found)
            return nullptr; // several windows: none of them is clearly the main one
        found = widget;
    }
    return found;
}

} // namespace

SnackBarMessenger &SnackBarMessenger::instance()
{
    static auto *messenger = [] {
        auto *created = new SnackBarMessenger;
        created->_timer.setSingleShot(true);
        connect(&created->_timer, &QTimer::timeout, created, &SnackBarMessenger::hide);
        return created;
    }();
    return *messenger;
}

void SnackBarMessenger::setHost(QWidget *window)
{
    _host = window;
}

QWidget *SnackBarMessenger::host() const
{
    return _host ? _host.data() : defaultHost();
}

void SnackBarMessenger::show(const QString &message, std::chrono::milliseconds duration)
{
    hide();
    QWidget *window = host();
    if (!window)
        return;
    _bar = new SnackBar(message, window);
    _timer.start(duration);
}

void SnackBarMessenger::hide()
{
    _timer.stop();
    if (_bar) {
        _bar->hide();
        _bar->deleteLater();
    }
    _bar.clear();
}

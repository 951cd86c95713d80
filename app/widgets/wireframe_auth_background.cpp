/*
 * Turns the ticks of a looping animation into spaced repaints. A tick makes a candidate picture,
 * which replaces the stored one only if it is far enough ahead; painting draws the stored one.
 * Showing, hiding and window events all lead to one check that pauses or resumes the animation.
 */
#include "widgets/wireframe_auth_background.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

WireframeAuthBackground::WireframeAuthBackground(QWidget *content, QWidget *parent)
    : QWidget(parent), _controller(new QVariantAnimation(this))
{
    // Every frame covers the whole area: nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(cycleMs);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, &WireframeAuthBackground::_onTick);
    // Must be started here: the visibility check only switches between running and paused, so a
    // stopped animation would stay stopped.
    _controller->start();
    _followVisibility();
}

void WireframeAuthBackground::_onTick(const QVariant &value)
{
    const WireframePainter next(value.toReal());
    if (!next.shouldRepaint(_wireframe))
        return;
    // A new cycle, which starts again from 0, is shown at once.
    const qreal movedMs = (next.t() - _wireframe.t()) * cycleMs;
    // A wrap from 0.999 to 0.001 gives about -17964 ms and so passes. Skipped ticks leave the
    // stored picture alone, so their movement adds up until a repaint is due.
    if (movedMs > 0 && movedMs < repaintStepMs)
        return;
    _wireframe = next;
    update();
}

void WireframeAuthBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _backdrop.paint(painter, size(), _wireframe);
}

void WireframeAuthBackground::showEvent(QShowEvent *)
{
    // The window's exposure and minimised state arrive as events of the window, not of this widget.
    QWidget *top = window();
    // Repeated on every show, which is harmless: Qt keeps a given filter only once per object.
    top->installEventFilter(this);
    if (QWindow *handle = top->windowHandle())
        handle->installEventFilter(this);
    _followVisibility();
}

void WireframeAuthBackground::hideEvent(QHideEvent *)
{
    _followVisibility();
}

bool WireframeAuthBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange)
        _followVisibility();
    return QWidget::eventFilter(watched, event);
}

void WireframeAuthBackground::_followVisibility()
{
    const QWidget *top = window();
    const QWindow *handle = top->windowHandle();
    // Without a native window yet, the handle is null and counts as unseen.
    const bool seen = isVisible() && !top->isMinimized() && handle && handle->isExposed();
    if (seen && _controller->state() == QAbstractAnimation::Paused)
        _controller->resume();
    else if (!seen && _controller->state() == QAbstractAnimation::Running)
        _controller->pause();
}

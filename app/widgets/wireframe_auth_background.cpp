#include "widgets/wireframe_auth_background.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr QRgb background = 0xFF050506;

QColor backgroundAt(qreal opacity)
{
    QColor color(background);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

WireframeAuthBackground::WireframeAuthBackground(QWidget *content, QWidget *parent)
    : QWidget(parent), _content(content), _controller(new QVariantAnimation(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(cycleMs);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, &WireframeAuthBackground::_onTick);
    _controller->start();
}

QRadialGradient WireframeAuthBackground::veil(QSizeF size)
{
    // Centred horizontally, a fifth of the half-height above the middle; the radius is a multiple
    // of the shorter side. Beyond the rim the opaque colour continues.
    const QPointF centre(size.width() / 2, size.height() / 2 * (1 - 0.2));
    QRadialGradient gradient(centre, 1.1 * std::min(size.width(), size.height()));
    gradient.setStops(
        {{0.0, backgroundAt(0.72)}, {0.5, backgroundAt(0.92)}, {1.0, backgroundAt(1.0)}});
    gradient.setSpread(QGradient::PadSpread);
    return gradient;
}

void WireframeAuthBackground::_onTick(const QVariant &value)
{
    const WireframePainter next(value.toReal());
    if (!next.shouldRepaint(_wireframe))
        return;
    _wireframe = next;
    update();
}

void WireframeAuthBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(background));
    _wireframe.paint(painter, size());
    painter.fillRect(rect(), veil(size()));
}

// The cycle runs only while the screen is seen, and goes on where it stopped.
void WireframeAuthBackground::showEvent(QShowEvent *)
{
    if (_controller->state() == QAbstractAnimation::Paused)
        _controller->resume();
}

void WireframeAuthBackground::hideEvent(QHideEvent *)
{
    if (_controller->state() == QAbstractAnimation::Running)
        _controller->pause();
}

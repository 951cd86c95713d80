/*
 * Draws a bar and a ring on a common base that holds the value, the colour and one endless
 * animation. setValue() and the show and hide events lead to _syncAnimation(), which runs the
 * animation only while there is no value and the widget is visible. Each step requests a repaint,
 * in which the subclass draws either the value or a shape worked out from phase(). Screen readers
 * get an adapter that reads the widget's state when asked.
 */
#include "widgets/orvane_progress.h"

#include "theme/orvane_theme.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace {

constexpr int linearPeriodMs = 1800;
constexpr int circularPeriodMs = 1400;

// A progress indicator as screen readers see it: a progress bar whose value is the percentage
// done, from 0 to 100; an indeterminate one is busy, with no range.
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressAccessible(OrvaneProgress *progress)
        : QAccessibleWidget(progress, QAccessible::ProgressBar)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the second base class before it becomes void*; returning
        // plain `this` would give the caller the wrong address.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = _progress()->isIndeterminate();
        return state;
    }

    QVariant currentValue() const override { return _progress()->percent(); }
    // The value is read-only for assistive tools: a request to change it is ignored.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return _progress()->isIndeterminate() ? 0 : 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    OrvaneProgress *_progress() const { return static_cast<OrvaneProgress *>(widget()); }
};

// The cast also matches the subclasses, so one factory serves the bar and the ring. Null leaves
// other objects to the remaining factories.
QAccessibleInterface *progressFactory(const QString &, QObject *object)
{
    if (auto *progress = qobject_cast<OrvaneProgress *>(object))
        return new ProgressAccessible(progress);
    return nullptr;
}

} // namespace

OrvaneProgress::OrvaneProgress(int periodMs, QColor color, QWidget *parent)
    : QWidget(parent), _color(color), _animation(new QVariantAnimation(this))
{
    // A static local, so the factory is installed once, with the first indicator created.
    static const bool described = [] {
        QAccessible::installFactory(progressFactory);
        return true;
    }();
    Q_UNUSED(described);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(periodMs);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void OrvaneProgress::setValue(std::optional<qreal> value)
{
    // Clamped before the comparison, so going from 1.0 to 1.2 counts as no change.
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    if (value == _value)
        return;
    // Both are taken before _value is overwritten. From 0.421 to 0.424 the percentage stays 42 and
    // only a repaint follows; 0.426 gives 43 and is announced. Going from no value to 0.0 keeps 0
    // percent, so the mode is compared as well.
    const int before = percent();
    const bool wasIndeterminate = isIndeterminate();
    _value = value;
    _syncAnimation();
    update();
    // Screen readers hear whole steps only, not every chunk of a download.
    if (percent() != before || isIndeterminate() != wasIndeterminate) {
        QAccessibleValueChangeEvent event(this, percent());
        QAccessible::updateAccessibility(&event);
    }
}

int OrvaneProgress::percent() const
{
    return _value ? qRound(*_value * 100) : 0;
}

void OrvaneProgress::setColor(QColor color)
{
    _color = color;
    update();
}

qreal OrvaneProgress::phase() const
{
    return _animation->currentValue().toReal();
}

void OrvaneProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _syncAnimation();
}

void OrvaneProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _syncAnimation();
}

void OrvaneProgress::_syncAnimation()
{
    // Only an indeterminate indicator that can be seen costs frames.
    const bool animate = isIndeterminate() && isVisible();
    if (animate && _animation->state() != QAbstractAnimation::Running)
        _animation->start();
    else if (!animate)
        _animation->stop();
}

OrvaneLinearProgress::OrvaneLinearProgress(int barHeight, QWidget *parent)
    : OrvaneProgress(linearPeriodMs, OrvaneTheme::dark().progressColor, parent),
      _track(OrvaneTheme::dark().linearTrackColor), _barHeight(barHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The base starts without a value; this makes a new bar an empty one rather than a moving one.
    setValue(0.0);
}

void OrvaneLinearProgress::setTrackColor(QColor color)
{
    _track = color;
    update();
}

void OrvaneLinearProgress::setCornerRadius(qreal radius)
{
    _radius = radius;
    update();
}

QSize OrvaneLinearProgress::sizeHint() const
{
    return {120, _barHeight};
}

void OrvaneLinearProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically when the widget is taller than the bar: a height of 10 puts a 4-pixel bar
    // at 3.
    const QRectF bar(0, (height() - _barHeight) / 2.0, width(), _barHeight);
    // Capped at half the bar's height, so a radius of 8 on a 4-pixel bar is drawn as 2.
    const qreal radius = qMin(_radius, _barHeight / 2.0);
    QPainterPath track;
    track.addRoundedRect(bar, radius, radius);
    painter.fillPath(track, _track);
    // The fills below are plain rectangles; the clip rounds them at the track's ends and cuts off
    // what runs past it.
    painter.setClipPath(track);
    if (const auto progress = value()) {
        painter.fillRect(QRectF(bar.left(), bar.top(), bar.width() * *progress, bar.height()),
                         color());
        return;
    }
    // A segment that runs across the track and grows while it crosses the middle.
    const qreal t = phase();
    // On a track 100 wide the segment covers 0 to 25 at t = 0 and 32.5 to 92.5 at t = 0.5. At t =
    // 1 it covers 135 to 160, out of sight, so the jump back to the left happens after it has left
    // the track.
    const qreal head = bar.width() * (0.25 + 1.35 * t);
    const qreal length = bar.width() * (0.25 + 0.35 * std::sin(M_PI * t));
    painter.fillRect(QRectF(bar.left() + head - length, bar.top(), length, bar.height()), color());
}

OrvaneCircularProgress::OrvaneCircularProgress(int diameter, qreal strokeWidth, QWidget *parent)
    : OrvaneProgress(circularPeriodMs, OrvaneTheme::dark().progressColor, parent),
      _diameter(diameter), _strokeWidth(strokeWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setValue(std::nullopt);
}

void OrvaneCircularProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the stroke lies outside the arc's path, so a diameter of 36 with a stroke of 4 needs a
    // path 32 across.
    const qreal inset = _strokeWidth / 2;
    const QRectF ring =
        QRectF((width() - _diameter) / 2.0, (height() - _diameter) / 2.0, _diameter, _diameter)
            .adjusted(inset, inset, -inset, -inset);
    QPen pen(color(), _strokeWidth);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // Qt's arcs run counter-clockwise in 16ths of a degree; these run clockwise from the top.
    if (const auto progress = value()) {
        // 90 × 16 is the top, and the negative span turns clockwise: a value of 0.25 gives -1440,
        // a quarter turn.
        painter.drawArc(ring, 90 * 16, -qRound(360 * 16 * *progress));
        return;
    }
    const qreal t = phase();
    // The arc grows from 30 degrees at t = 0 to 270 at t = 0.5 and shrinks back to 30. Its start
    // goes from 90 to -630, which is the same angle, so one period runs into the next without a
    // jump.
    const qreal sweep = 30 + 240 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    const qreal start = 90 - 720 * t - 160 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    painter.drawArc(ring, qRound(start * 16), -qRound(sweep * 16));
}

/*
 * Draws a pill button whose face is cached as a pixmap while its border is painted live. State
 * enters through rebuild(), which stores the new values, drops the cached face if it changed and
 * starts or stops the spin. While busy, each animation step repaints the border ring alone, and
 * paintEvent() puts the cached pill inside the sweep. Otherwise paintEvent() strokes a plain
 * border over the pill's edge.
 */
#include "widgets/orvane_action_button.h"

#include "theme/keyboard_focus.h"
#include "theme/orvane_theme.h"
#include "widgets/enter_presses_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <utility>

namespace {

constexpr int buttonHeight = 44;
// Room on each side for the 2-pixel sweep stroke while busy.
constexpr int busyInset = 2;
constexpr int horizontalPadding = 22;
constexpr int iconSize = 18;
constexpr int iconGap = 8;
constexpr int labelSize = 14;

QFont labelFont()
{
    QFont font = OrvaneTheme::font(labelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The visible pill: fill, symbol and label, centred. Drawn once per change of its inputs.
class InnerPill
{
public:
    InnerPill(QString label, OrvaneIcons::Glyph icon, bool active)
        : _label(std::move(label)), _icon(icon), _active(active)
    {
    }

    // Shared by render() and sizeHint(), so the measured and the drawn content agree. A label 60
    // wide gives 18 + 8 + 60 = 86.
    static int contentWidth(const QString &label)
    {
        return iconSize + iconGap + QFontMetrics(labelFont()).horizontalAdvance(label);
    }

    QPixmap render(QSize size, qreal ratio) const
    {
        // The pixmap is sized in device pixels: at ratio 2 a 130 × 44 pill takes 260 × 88. Setting
        // the ratio next keeps all drawing below in logical units.
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        const OrvaneTheme::ActionButtonColors colours = OrvaneTheme::dark().actionButton;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = size.height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(_active ? colours.activeFill : colours.inactiveFill);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);

        const QColor content = _active ? colours.activeContent : colours.inactiveContent;
        const int width = contentWidth(_label);
        const int left = (size.width() - width) / 2;
        const int iconTop = (size.height() - iconSize) / 2;
        painter.drawPixmap(left, iconTop, OrvaneIcons::pixmap(_icon, content, iconSize));
        painter.setPen(content);
        painter.setFont(labelFont());
        painter.drawText(
            QRect(left + iconSize + iconGap, 0, width - iconSize - iconGap, size.height()),
            Qt::AlignVCenter | Qt::AlignLeft, _label);
        return pixmap;
    }

private:
    QString _label;
    OrvaneIcons::Glyph _icon;
    bool _active;
};

// The sweep's colour stops. Between an opaque and a transparent stop the colours mix without
// premultiplied alpha (the orange fades through the dark grey); Qt mixes premultiplied, so
// those spans get intermediate stops.
const QList<QGradientStop> &sweepStops()
{
    // Built on the first call and kept from then on. The theme's list must hold at least one stop,
    // since front() is taken unchecked.
    static const QList<QGradientStop> stops = [] {
        const QGradientStops given = OrvaneTheme::dark().actionButton.spin;
        constexpr int steps = 16;
        QList<QGradientStop> expanded = {given.front()};
        for (qsizetype i = 1; i < given.size(); ++i) {
            const auto &[from, fromColour] = given[i - 1];
            const auto &[to, toColour] = given[i];
            // With equal alpha at both ends the two ways of mixing give the same colours, so the
            // end stop is enough. Otherwise a span from 0 to 0.5 gets stops at 0.03125, 0.0625 and
            // so on up to 0.5.
            const int parts = fromColour.alpha() == toColour.alpha() ? 1 : steps;
            for (int part = 1; part <= parts; ++part) {
                const qreal f = qreal(part) / parts;
                const auto mix = [f](qreal a, qreal b) { return a + (b - a) * f; };
                expanded.append(
                    {mix(from, to), QColor::fromRgbF(mix(fromColour.redF(), toColour.redF()),
                                                     mix(fromColour.greenF(), toColour.greenF()),
                                                     mix(fromColour.blueF(), toColour.blueF()),
                                                     mix(fromColour.alphaF(), toColour.alphaF()))});
            }
        }
        return expanded;
    }();
    return stops;
}

// The spinning border: a 2-pixel stroke along the button's outline whose colour comes from a
// sweep that starts at 2π × progress and ends at 2π (clockwise on screen from the positive
// horizontal axis); angles before the start take the first colour.
class SpinBorderPainter
{
public:
    explicit SpinBorderPainter(qreal progress) : _progress(progress) {}

    void paint(QPainter &painter, QSizeF size) const
    {
        const qreal radius = size.height() / 2;
        QPainterPath outline;
        // Inset by half the pen width, so the 2-pixel stroke stays inside the widget.
        outline.addRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), radius, radius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(brush(QRectF(QPointF(0, 0), size).center()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        painter.restore();
    }

    QBrush brush(QPointF centre) const
    {
        const QList<QGradientStop> &stops = sweepStops();
        const qreal span = 1.0 - _progress;
        // Near the end of the turn all stops would crowd into one point, so the border takes the
        // first colour throughout.
        if (span <= 1e-6)
            return stops.front().second;
        // Qt's conical gradient runs counter-clockwise from its start angle: a clockwise turn
        // fraction u lies at 1 - u. The sweep's stop s lies at u = progress + s × span, and the
        // clamped part before the start (u below progress) keeps the first colour.
        QConicalGradient gradient(centre, 0);
        gradient.setColorAt(1.0, stops.front().second);
        // Walking backwards gives rising gradient positions. At progress 0.25 the span is 0.75: a
        // stop at 0.5 lies at u = 0.625 and lands on 0.375, and a stop at 0 lands on 0.75. From
        // there to 1.0 the first colour holds.
        for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop)
            gradient.setColorAt(1.0 - (_progress + stop->first * span), stop->second);
        return gradient;
    }

private:
    qreal _progress;
};

} // namespace

OrvaneActionButton::OrvaneActionButton(const QString &label, Glyph icon,
                                       std::function<void()> onPressed, bool busy, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _spin(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    EnterPressesButton::install(this);
    _spin->setStartValue(0.0);
    _spin->setEndValue(1.0);
    _spin->setDuration(spinPeriodMs);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, &OrvaneActionButton::_onSpinTick);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may rebuild this button with a new one.
        const auto action = _onPressed;
        if (action)
            action();
    });
    // Comes last because it reaches _syncSpin(), which needs the animation set up above.
    rebuild(label, icon, std::move(onPressed), busy);
}

void OrvaneActionButton::rebuild(const QString &label, Glyph icon, std::function<void()> onPressed,
                                 bool busy)
{
    // Read before the std::move below, after which onPressed can no longer be tested.
    const bool enabled = bool(onPressed);
    // Both flags compare with the old state, so they must be worked out before the setters run.
    // The icon has a fixed size and enabling changes only colours, so neither affects the size;
    // busy does, through the inset in sizeHint().
    const bool pillChanged =
        label != text() || icon != _icon || enabled != isEnabled() || busy != _busy;
    const bool sizeChanged = label != text() || busy != _busy;
    setText(label);
    _icon = icon;
    _onPressed = std::move(onPressed);
    _busy = busy;
    setEnabled(enabled);
    // A disabled widget shows its parent's pointer, so this is the arrow whenever disabled.
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A null pixmap tells _innerPill() to draw the face again at the next paint.
    if (pillChanged)
        _pillCache = QPixmap();
    if (sizeChanged)
        updateGeometry();
    _syncSpin();
    if (pillChanged)
        update();
}

qreal OrvaneActionButton::spinProgress() const
{
    return _spin->currentValue().toReal();
}

void OrvaneActionButton::_syncSpin()
{
    if (_busy) {
        // A rebuild during the spin leaves the running turn alone, so the sweep does not jump back
        // to its start.
        if (_spin->state() != QAbstractAnimation::Running)
            _spin->start();
        return;
    }
    _spin->stop();
    // Rewinding makes spinProgress() read 0 while the button is not busy.
    _spin->setCurrentTime(0);
}

void OrvaneActionButton::_onSpinTick()
{
    // The rewind in _syncSpin() can emit valueChanged when _busy is already false, which needs no
    // border repaint. A position equal to the one last painted is skipped too.
    if (!_busy || spinProgress() == _paintedProgress)
        return;
    update(_borderRegion());
}

// Cuts the middle out of the widget's rectangle. For 134 × 44 the hole starts at (22, 3) and
// measures 90 × 38, so both rounded ends stay in the region whole, along with a 3-pixel band at
// the top and bottom.
QRegion OrvaneActionButton::_borderRegion() const
{
    const int h = height();
    const int strokeBand = busyInset + 1;
    return QRegion(rect()).subtracted(QRegion(h / 2, strokeBand, width() - h, h - 2 * strokeBand));
}

QRect OrvaneActionButton::_pillRect() const
{
    return _busy ? rect().adjusted(busyInset, busyInset, -busyInset, -busyInset) : rect();
}

// Size and pixel ratio are checked here because they can change without a rebuild(), by a resize
// or a move to another screen. The other inputs change through rebuild(), which clears the cache.
const QPixmap &OrvaneActionButton::_innerPill()
{
    const QSize size = _pillRect().size();
    const qreal ratio = devicePixelRatioF();
    if (_pillCache.isNull() || _pillCache.deviceIndependentSize().toSize() != size ||
        _pillCache.devicePixelRatio() != ratio)
        _pillCache = InnerPill(text(), _icon, isActive()).render(size, ratio);
    return _pillCache;
}

QSize OrvaneActionButton::sizeHint() const
{
    const int pillWidth = 2 * horizontalPadding + InnerPill::contentWidth(text());
    const int inset = _busy ? 2 * busyInset : 0;
    // Busy adds 4 to the width but nothing to the height. With a 60-wide label the button grows
    // from 130 × 44 to 134 × 44, while the pill inside goes from 130 × 44 to 130 × 40 and keeps
    // its side padding.
    return {pillWidth + inset, buttonHeight};
}

void OrvaneActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_busy) {
        const SpinBorderPainter border(spinProgress());
        border.paint(painter, size());
        // Remembered so that _onSpinTick() can tell whether a new value would change the picture.
        _paintedProgress = spinProgress();
    }
    const QRect pill = _pillRect();
    painter.drawPixmap(pill.topLeft(), _innerPill());
    if (_busy)
        return;
    const bool lit = isEnabled() && (_hovered || KeyboardFocus::isShown(this));
    const qreal width = lit ? 1.5 : 1.0;
    // The pen is centred on its path, so the path moves in by half the width, 0.5 at rest and 0.75
    // when lit, to keep the whole stroke inside the pill.
    const QRectF edge = QRectF(pill).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    const OrvaneTheme::ActionButtonColors colours = OrvaneTheme::dark().actionButton;
    painter.setPen(QPen(lit ? colours.hoverBorder : colours.restBorder, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
}

// Keeps the hover state whether or not the button is enabled; paintEvent() checks isEnabled()
// itself before it lights the border.
void OrvaneActionButton::_setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    update();
}

void OrvaneActionButton::enterEvent(QEnterEvent *event)
{
    _setHovered(true);
    QAbstractButton::enterEvent(event);
}

void OrvaneActionButton::leaveEvent(QEvent *event)
{
    _setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// Qt calls this for Tab, and also when a widget with the focus is disabled or hidden. A true from
// releaseIfUnusable() ends the move here; otherwise the normal tab order applies.
bool OrvaneActionButton::focusNextPrevChild(bool next)
{
    return KeyboardFocus::releaseIfUnusable(this) || QAbstractButton::focusNextPrevChild(next);
}

#pragma once

#include "theme/orvane_icons.h"

#include <QAbstractButton>
#include <QPixmap>
#include <functional>

class QVariantAnimation;

// The launcher's primary action: a pill with a symbol and a label. Its border lights up in the
// accent colour under the mouse pointer (and with focus that came from the keyboard); while
// `busy` an orange sweep spins around it once every 1400 ms. Disabled or hidden, it drops its
// focus rather than hand it on to the next control.
//
// The owner calls rebuild() with new values whenever its own state changes. Without an
// `onPressed` action the button is disabled: grey pill, arrow pointer, clicks ignored.
class OrvaneActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    using Glyph = OrvaneIcons::Glyph;
    static constexpr int spinPeriodMs = 1400;

    OrvaneActionButton(const QString &label, Glyph icon, std::function<void()> onPressed, bool busy,
                       QWidget *parent = nullptr);

    void rebuild(const QString &label, Glyph icon, std::function<void()> onPressed, bool busy);

    // Enabled or busy: the pill is black with white content.
    bool isActive() const { return isEnabled() || _busy; }
    // The spinning border's position, 0..1 of a turn.
    qreal spinProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void _syncSpin();
    void _onSpinTick();
    void _setHovered(bool hovered);
    // The border ring that the spinning sweep covers: repainted alone on each tick.
    QRegion _borderRegion() const;
    const QPixmap &_innerPill();
    QRect _pillRect() const;

    Glyph _icon;
    std::function<void()> _onPressed;
    bool _busy = false;
    bool _hovered = false;
    QVariantAnimation *_spin;
    qreal _paintedProgress = -1;
    QPixmap _pillCache;
};

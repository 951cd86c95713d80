#pragma once

#include "widgets/wireframe_backdrop.h"
#include "widgets/wireframe_painter.h"

#include <QWidget>

class QVariantAnimation;

// The animated backdrop of the sign-in screen: the near-black fill, the drifting wireframe
// (WireframePainter) on an 18-second cycle that repeats forward, faded towards the edges
// (WireframeBackdrop), and the content on top. The content should paint no background of its own.
// The cycle runs only while the backdrop can be seen: it pauses while the widget is hidden or its
// window is minimised or not exposed, and goes on where it stopped. The picture is repainted
// about 30 times a second, evenly, each time at the moment the cycle has reached: the grid
// drifts about 14 pixels a second, so each step of it stays under half a pixel.
class WireframeAuthBackground : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cycleMs = 18000;
    // A repaint is due once the cycle has moved on this far since the picture shown: on a 60 Hz
    // screen every second tick (33 ms apart), without waiting a whole tick more when one comes a
    // little early.
    static constexpr int repaintStepMs = 25;

    explicit WireframeAuthBackground(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onTick(const QVariant &value);
    // Runs the cycle while the backdrop can be seen and pauses it otherwise.
    void _followVisibility();

    // Drives the wireframe: 0 to 1 over a cycle, linearly, again and again.
    QVariantAnimation *_controller;
    // The picture shown: the moment of the last repaint.
    WireframePainter _wireframe;
    WireframeBackdrop _backdrop;
};

#pragma once

#include "widgets/wireframe_painter.h"

#include <QRadialGradient>
#include <QWidget>

class QVariantAnimation;

// The animated backdrop of the sign-in screen: the near-black fill, the drifting wireframe
// (WireframePainter) on an 18-second cycle that repeats forward, a radial veil that darkens the
// edges, and the content on top. The content should paint no background of its own.
class WireframeAuthBackground : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cycleMs = 18000;

    explicit WireframeAuthBackground(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return _content; }
    // Drives the wireframe: 0 to 1 over a cycle, linearly, again and again.
    QVariantAnimation *controller() const { return _controller; }
    // The picture currently shown.
    const WireframePainter &wireframe() const { return _wireframe; }

    // The veil over the wireframe for an area of this size.
    static QRadialGradient veil(QSizeF size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _onTick(const QVariant &value);

    QWidget *_content;
    QVariantAnimation *_controller;
    WireframePainter _wireframe;
};

#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// Base of the theme's progress indicators: a value 0..1, or none for an indeterminate
// indicator, which animates on the animation ticker while it is on screen. Screen readers find a
// progress bar with the value in whole percent (name it after what progresses), or a busy one.
class OrvaneProgress : public QWidget
{
    Q_OBJECT

public:
    void setValue(std::optional<qreal> value);
    std::optional<qreal> value() const { return _value; }
    bool isIndeterminate() const { return !_value.has_value(); }
    // The value in whole percent; 0 while indeterminate.
    int percent() const;
    void setColor(QColor color);
    QColor color() const { return _color; }

protected:
    OrvaneProgress(int periodMs, QColor color, QWidget *parent);

    // The indeterminate animation's position, 0..1 of its period.
    qreal phase() const;

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _syncAnimation();

    std::optional<qreal> _value;
    QColor _color;
    QVariantAnimation *_animation;
};

// A horizontal bar with a track and a fill, rounded at both ends.
class OrvaneLinearProgress : public OrvaneProgress
{
    Q_OBJECT

public:
    explicit OrvaneLinearProgress(int barHeight = 4, QWidget *parent = nullptr);

    void setTrackColor(QColor color);
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _track;
    qreal _radius = 2;
    int _barHeight;
};

// A ring: an arc that grows with the value, or an arc that turns while indeterminate.
class OrvaneCircularProgress : public OrvaneProgress
{
    Q_OBJECT

public:
    explicit OrvaneCircularProgress(int diameter = 36, qreal strokeWidth = 4,
                                    QWidget *parent = nullptr);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _diameter;
    qreal _strokeWidth;
};

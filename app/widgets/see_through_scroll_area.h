#pragma once

#include <QScrollArea>

// A scroll area without a frame or a background of its own: what lies below it shows through,
// and it skips painting itself entirely while it has nothing to paint, which counts when an
// animation below repaints it with every frame. Its content should paint no background either.
class SeeThroughScrollArea : public QScrollArea
{
public:
    explicit SeeThroughScrollArea(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

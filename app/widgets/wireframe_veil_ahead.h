#pragma once

#include "widgets/wireframe_veil.h"

#include <QSize>
#include <atomic>
#include <memory>

// Makes the veil for one size on another thread, so that a backdrop's first frame finds it made
// instead of making it while the window waits to be shown. Nothing ever waits for it: a frame
// that comes first makes its own veil, and the one made here is dropped when it is done.
class WireframeVeilAhead
{
public:
    void start(QSize size, qreal devicePixelRatio);
    // Moves the veil made ahead into `veil` if it is done and was made for this size. Asked once:
    // a veil not done by then is left to the thread and dropped.
    bool takeInto(WireframeVeil &veil, QSize size, qreal devicePixelRatio);

private:
    struct Job
    {
        QSize size;
        qreal devicePixelRatio;
        WireframeVeil veil;
        std::atomic<bool> done = false;
    };
    // Shared with the thread making the veil, which may finish after the backdrop is gone.
    std::shared_ptr<Job> _job;
};

/*
 * Prepares a veil on a pool thread inside a job that the lambda's own reference keeps alive, and
 * hands it over at most once.
 */
#include "widgets/wireframe_veil_ahead.h"

#include <QThreadPool>

void WireframeVeilAhead::start(QSize size, qreal devicePixelRatio)
{
    auto job = std::make_shared<Job>();
    job->size = size;
    job->devicePixelRatio = devicePixelRatio;
    _job = job;
    QThreadPool::globalInstance()->start([job] {
        job->veil.prepare(job->size, job->devicePixelRatio);
        job->done.store(true, std::memory_order_release);
    });
}

bool WireframeVeilAhead::takeInto(WireframeVeil &veil, QSize size, qreal devicePixelRatio)
{
    const std::shared_ptr<Job> job = std::exchange(_job, nullptr);
    // The acquire pairs with the thread's release store: once done reads true, the veil's contents
    // are visible here too.
    if (!job || !job->done.load(std::memory_order_acquire) || job->size != size ||
        job->devicePixelRatio != devicePixelRatio)
        return false;
    veil = std::move(job->veil);
    return true;
}

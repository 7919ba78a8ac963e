/*
 * Collects paint timings and hands them to listeners in batches. A `PaintTimer` reports its span
 * on destruction, `report` queues it and schedules one `flush`, and `flush` passes the queue to
 * `deliver`. Without listeners nothing is queued.
 */
#include "core/performance/frame_timings.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

namespace zt {

qint64 FrameTiming::costUs() const {
    return std::max(buildEndUs - buildStartUs, rasterEndUs - rasterStartUs);
}

FrameTimings::FrameTimings(QObject* parent) : QObject(parent) {}

FrameTimings& FrameTimings::instance() {
    static FrameTimings* timings = new FrameTimings();  // lives as long as the process
    return *timings;
}

qint64 FrameTimings::nowUs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed() / 1000;
}

int FrameTimings::addTimingsCallback(Callback callback) {
    // Ids count upwards and are not reused, so a stale id cannot remove a later listener.
    const int id = nextId_++;
    callbacks_.emplace(id, std::move(callback));
    return id;
}

void FrameTimings::removeTimingsCallback(int id) {
    callbacks_.erase(id);
    if (callbacks_.empty()) {
        // Otherwise the next listener would receive frames from before it was added.
        queued_.clear();
    }
}

void FrameTimings::report(const FrameTiming& frame) {
    if (callbacks_.empty()) {
        return;
    }
    queued_.append(frame);
    if (!flushScheduled_) {
        flushScheduled_ = true;
        QMetaObject::invokeMethod(this, &FrameTimings::flush, Qt::QueuedConnection);
    }
}

void FrameTimings::flush() {
    // Cleared before delivery, so a frame reported from a callback schedules a new flush.
    flushScheduled_ = false;
    if (queued_.isEmpty()) {
        return;
    }
    const QList<FrameTiming> batch = std::exchange(queued_, {});
    deliver(batch);
}

void FrameTimings::deliver(const QList<FrameTiming>& batch) {
    // Over a copy of the ids: a callback may remove itself or another one.
    std::vector<int> ids;
    for (const auto& [id, callback] : callbacks_) {
        ids.push_back(id);
    }
    for (int id : ids) {
        const auto it = callbacks_.find(id);
        if (it != callbacks_.end()) {
            // The copy keeps the function alive if it removes itself while running.
            const Callback callback = it->second;
            callback(batch);
        }
    }
}

PaintTimer::PaintTimer(FrameTimings& timings)
    : timings_(timings), timing_(timings.hasListeners()), startUs_(timing_ ? FrameTimings::nowUs() : 0) {}

PaintTimer::~PaintTimer() {
    // Checked again, as the last listener may have left during the paint.
    if (!timing_ || !timings_.hasListeners()) {
        return;
    }
    const qint64 endUs = FrameTimings::nowUs();
    timings_.report(FrameTiming{startUs_, startUs_, startUs_, endUs});
}

}  // namespace zt

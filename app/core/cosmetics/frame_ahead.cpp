#include "core/cosmetics/frame_ahead.h"

#include <QPainterPath>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "core/cosmetics/worker_end.h"

namespace zt::cosmetics::ahead {

namespace {

std::atomic<bool> on{true};
thread_local RenderScope* current = nullptr;

}  // namespace

QThreadPool& pool() {
    static QThreadPool* threads = [] {
        auto* made = new QThreadPool();
        made->setObjectName(QStringLiteral("cosmetic frames"));
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        // Idle workers stay a while: items hand over a render every clock step.
        made->setExpiryTimeout(10'000);
        // Renders still out finish when the event loop ends (worker_end.h); their owners take or
        // drop them as they go.
        endWithTheEventLoop(*made);
        return made;
    }();
    return *threads;
}

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::shared_ptr<Task>> tasks;
    int draining = 0;  // workers running the queue
};

Queue& queue() {
    static Queue* made = new Queue();
    return *made;
}

void drain() {
    Queue& q = queue();
    for (;;) {
        std::shared_ptr<Task> task;
        {
            const std::lock_guard lock(q.mutex);
            if (q.tasks.empty()) {
                --q.draining;
                return;
            }
            task = std::move(q.tasks.front());
            q.tasks.pop_front();
        }
        // One its owner claimed (to run or drop it) is no longer this worker's.
        if (task->claim()) {
            task->work(task->subject);
            task->finish();
        }
    }
}

thread_local int handingOver = 0;

// Renders one worker runs of those handed over together: frames drawn ahead are wanted a whole
// clock step later, so a few run one after another in good time, and each worker more woken costs
// about as much as a small render.
constexpr size_t kRendersPerWorker = 6;

}  // namespace

HandOver::HandOver() {
    ++handingOver;
}

HandOver::~HandOver() {
    if (--handingOver > 0) {
        return;
    }
    Queue& q = queue();
    int wakes = 0;
    {
        const std::lock_guard lock(q.mutex);
        const int wanted = int(std::min<size_t>(size_t(pool().maxThreadCount()),
                                                (q.tasks.size() + kRendersPerWorker - 1) / kRendersPerWorker));
        wakes = std::max(0, wanted - q.draining);
        q.draining += wakes;
    }
    for (int i = 0; i < wakes; ++i) {
        pool().start(drain);
    }
}

void submit(std::shared_ptr<Task> task) {
    Queue& q = queue();
    if (handingOver > 0) {
        const std::lock_guard lock(q.mutex);
        q.tasks.push_back(std::move(task));
        return;
    }
    bool wake = false;
    {
        const std::lock_guard lock(q.mutex);
        q.tasks.push_back(std::move(task));
        // One more worker while more renders wait than two for each worker running the queue.
        wake = q.draining == 0 ||
               (q.tasks.size() > size_t(2 * q.draining) && q.draining < pool().maxThreadCount());
        if (wake) {
            ++q.draining;
        }
    }
    if (wake) {
        pool().start(drain);
    }
}

bool enabled() {
    // Asked several times per item and frame; the count asks the system each time.
    static const bool threads = QThread::idealThreadCount() > 1;
    return on.load(std::memory_order_relaxed) && threads;
}

void setEnabled(bool enable) {
    on.store(enable, std::memory_order_relaxed);
}

bool onWorker() {
    return current != nullptr && current->kind_ != RenderScope::Kind::here;
}

void markIncomplete() {
    if (current != nullptr) {
        current->complete_ = false;
    }
}

bool clipsToAShape(const QPainter& painter) {
    if (!painter.hasClipping()) {
        return false;
    }
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const QPainterPath clip = painter.deviceTransform().map(painter.clipPath());
    for (const QPolygonF& part : clip.toSubpathPolygons()) {
        const QRectF box = part.boundingRect();
        if (part.size() > 5 || !whole(box.left()) || !whole(box.top()) || !whole(box.right()) ||
            !whole(box.bottom())) {
            return true;
        }
        for (const QPointF& p : part) {
            if ((p.x() != box.left() && p.x() != box.right()) ||
                (p.y() != box.top() && p.y() != box.bottom())) {
                return true;
            }
        }
    }
    return false;
}

bool composesAtRatio(const QPainter& painter, double ratio) {
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        clipsToAShape(painter)) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && std::abs(device.m11() - ratio) <= 1e-9 &&
           std::abs(device.m22() - ratio) <= 1e-9;
}

RenderScope::RenderScope(Kind kind) : kind_(kind), outer_(current) {
    current = this;
}

RenderScope* RenderScope::bake() {
    return current != nullptr && current->kind_ == Kind::bake ? current : nullptr;
}

RenderScope::~RenderScope() {
    current = outer_;
}

}  // namespace zt::cosmetics::ahead

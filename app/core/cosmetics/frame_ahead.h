#pragma once
// Frames of moving cosmetics drawn one clock step ahead on worker threads.
//
//     FrameAhead<QImage> ahead_;                       // one per moving item, beside its art
//     if (auto frame = ahead_.take(t, inputs)) {       // made ahead for this time and these inputs
//         image_ = std::move(*frame);
//     } else {
//         image_ = draw(t);                            // the UI thread draws it, as without workers
//     }
//     if (auto next = clock.next()) {
//         ahead_.start(*next, inputs, [art = art_, look](double t) { return drawOf(*art, look, t); });
//     }
//
// A painted cosmetic that moves redraws every clock step; on the UI thread that is most of a
// frame. The clock steps by whole display frames, so the next step's time is known while this one
// is shown: the item hands a render of that time to the pool and, one step later, takes the frame
// (waiting only when it is still being made, and running it on the spot when no worker has started
// it yet). The render owns what it reads (values, images, the item's own art) and the owner touches
// none of it while a render is out: every use of the art first calls `take` or `settle`. A frame is
// used only for the time (within `kSameTime`) and inputs key it was made for; anything else
// (a jump of the clock, a new size, colour or sprite) drops it and the owner draws on the UI thread,
// which is also where every first frame and every still is drawn.
//
// A render that found a sprite missing (`ahead::markIncomplete`, which the sprite registry calls on
// a worker) is dropped too: the UI thread's own draw then asks for the sprite. Frames are the same
// pixels the UI thread draws, so nothing shows which thread drew them.

#include <QHash>
#include <QPainter>
#include <QRunnable>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace zt::cosmetics {

class ShaderImage;

namespace ahead {

// Times closer than this are one time (a step added to a sum of steps may differ in the last bit).
inline constexpr double kSameTime = 1e-6;
// How far behind the time painted a frame drawn ahead may be and still be laid instead of drawing
// that time on the UI thread: a clock that skipped the step a frame was drawn for (the UI thread was
// late) shows a frame of about a step late anyway. Three steps of 30 a second.
inline constexpr double kLateWithin = 0.1;

// The pool the renders run on: the machine's threads less one for the UI thread, at least one.
QThreadPool& pool();

// A render handed to the pool, as its owner and the worker that runs it see it: whoever claims it
// first runs it (or, the owner, drops it unrun), the other waits for it or skips it. What it draws
// belongs to the owner, who claims it or waits for it before letting go of that.
struct Task {
    enum State : int { queued, claimed, done };
    std::atomic<int> state{queued};
    void (*work)(void* subject) = nullptr;  // runs the render on the pool
    void* subject = nullptr;

    bool claim() {
        int expected = queued;
        return state.compare_exchange_strong(expected, claimed, std::memory_order_acq_rel);
    }
    void finish() {
        state.store(done, std::memory_order_release);
        state.notify_all();
    }
    void wait() const {
        for (int s = state.load(std::memory_order_acquire); s != done; s = state.load(std::memory_order_acquire)) {
            state.wait(s, std::memory_order_acquire);
        }
    }
    bool finished() const { return state.load(std::memory_order_acquire) == done; }
};
// Queues `task` for the pool. Renders handed over within one clock step share the workers already
// woken for that step: a worker runs queued renders one after another until none is left, and another
// is woken only while the queue grows faster than those running empty it, so a step of several moving
// items does not wake a thread (and switch to it) for each.
void submit(std::shared_ptr<Task> task);

// While one lives on a thread, the renders that thread hands over wait in the queue and go to the
// workers together when the outermost ends: a paint of several moving items wakes workers once, as
// many as the renders need, instead of again whenever a worker ran out of renders between two items.
// A render taken before then runs on the taker, as one no worker has started.
class HandOver {
public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
};
// Whether items draw ahead (on unless turned off, and only where the pool has a thread); tests and
// benchmarks turn it off to compare.
bool enabled();
void setEnabled(bool on);
// Inside a render running on the pool.
bool onWorker();
// Inside a render on the pool: it drew without something it needs, so its frame is dropped.
void markIncomplete();
// Whether the painter clips to anything but rectangles of whole device pixels (a card's rounded
// outline, say). Art painted straight goes through a canvas over the painter, which lays such a clip
// anti-aliased under each of its draws in turn; an image of it laid through the clip once, or drawn
// through it beforehand, gives other pixels along the clip's edge (by tens of levels).
bool clipsToAShape(const QPainter& painter);
// Whether an image drawn ahead at `ratio` device pixels per unit, laid through the painter, gives the
// pixels of painting straight, where it is placed aside: not where the painter fades, blends otherwise
// than source-over (over which layers compose as their passes would), clips to a shape, turns or
// scales otherwise than by the ratio.
bool composesAtRatio(const QPainter& painter, double ratio);

// What a render ran under (the render's side of `onWorker` and `markIncomplete`):
//   ahead  a frame drawn ahead on the pool: it reads the sprites stored, and one missing drops it;
//   bake   a first paint's bake on the bake worker: a sprite missing from the store is rasterised
//          there and kept with the bake (`sprites`, handed to the store when the bake is delivered), so
//          what it draws is whole;
//   here   a draw on the UI thread that wants to know whether it went without a sprite or picture
//          still being made (which the UI thread's ask starts), and so is stale once that arrives.
class RenderScope {
public:
    enum class Kind { ahead, bake, here };
    explicit RenderScope(Kind kind = Kind::ahead);
    ~RenderScope();
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
    bool complete() const { return complete_; }
    Kind kind() const { return kind_; }
    // The innermost scope of this thread, when it is a bake's (null otherwise).
    static RenderScope* bake();

    // A bake's own sprites, by key.
    QHash<QString, std::shared_ptr<const ShaderImage>> sprites;

private:
    friend void markIncomplete();
    friend bool onWorker();
    Kind kind_;
    bool complete_ = true;
    RenderScope* outer_;
};

}  // namespace ahead

template <typename Frame>
class FrameAhead {
public:
    using Render = std::function<Frame(double seconds)>;

    FrameAhead() = default;
    FrameAhead(const FrameAhead&) = delete;
    FrameAhead& operator=(const FrameAhead&) = delete;
    ~FrameAhead() { settle(); }

    // The frame made for `seconds` and `inputs`, once it is finished (a render no worker has started
    // yet runs here and now); none when nothing was out, or it was made for another time or inputs,
    // or it found something missing. Either way nothing is out afterwards. With `late`, a frame made
    // for a time up to that much before `seconds` does too (the clock skipped the step it was drawn
    // for: it is what a clock one step later would show).
    std::optional<Frame> take(double seconds, quint64 inputs, double late = 0) {
        if (!job_) {
            return std::nullopt;
        }
        std::unique_ptr<Job> job = std::move(job_);
        const bool wanted = job->inputs == inputs && job->seconds <= seconds + ahead::kSameTime &&
                            job->seconds >= seconds - late - ahead::kSameTime;
        finish(*job, wanted);
        if (!wanted || !job->ran || !job->complete) {
            return std::nullopt;
        }
        return std::move(job->frame);
    }

    // Hands the render of `seconds` to the pool, unless one is out already or drawing ahead is off.
    void start(double seconds, quint64 inputs, Render render) {
        if (job_ || !ahead::enabled() || !render || !std::isfinite(seconds)) {
            return;
        }
        auto job = std::make_unique<Job>();
        job->seconds = seconds;
        job->inputs = inputs;
        job->render = std::move(render);
        job->task = std::make_shared<ahead::Task>();
        job->task->subject = job.get();
        job->task->work = [](void* raw) { static_cast<Job*>(raw)->run(true); };
        ahead::submit(job->task);
        job_ = std::move(job);
    }

    // Waits for the render that is out, if any, and keeps its frame for `take` (a queued one is run
    // here): afterwards no worker reads what it was given, so the owner may use its art.
    void wait() {
        if (job_) {
            finish(*job_, true);
        }
    }

    // Runs `use` while no worker reads what the render out was given, without running that render
    // here: one still queued is taken off the queue meanwhile and queued again afterwards, one
    // running is waited for (its frame kept for `take`).
    template <typename Use>
    void paused(Use&& use) {
        if (job_ && job_->task->claim()) {
            use();
            job_->task->state.store(ahead::Task::queued, std::memory_order_release);
            ahead::submit(job_->task);
            return;
        }
        if (job_) {
            job_->task->wait();
        }
        use();
    }

    // Waits for the render that is out, if any, and drops its frame (a queued one is not run).
    void settle() {
        if (std::unique_ptr<Job> job = std::move(job_)) {
            finish(*job, false);
        }
    }

    // The frame made for `seconds` and `inputs` when the render out is finished, without waiting or
    // taking it; null otherwise. It stays out, for `take`.
    const Frame* peek(double seconds, quint64 inputs) const {
        if (!job_ || job_->inputs != inputs || std::abs(job_->seconds - seconds) > ahead::kSameTime ||
            !job_->task->finished() || !job_->ran ||
            !job_->complete || !job_->frame) {
            return nullptr;
        }
        return &*job_->frame;
    }

    bool busy() const { return job_ != nullptr; }
    // When one is out, the time it is for.
    std::optional<double> pending() const {
        return job_ ? std::optional<double>(job_->seconds) : std::nullopt;
    }

private:
    struct Job {
        double seconds = 0;
        quint64 inputs = 0;
        Render render;
        std::optional<Frame> frame;
        bool ran = false;
        bool complete = true;
        std::shared_ptr<ahead::Task> task;  // shared with the queue, which may hold it longer

        void run(bool onPool) {
            if (onPool) {
                ahead::RenderScope scope;
                frame.emplace(render(seconds));
                complete = scope.complete();
            } else {
                frame.emplace(render(seconds));
            }
            ran = true;
        }
    };

    // Waits for `job`; one no worker has started is claimed here, and run here when it is `wanted`.
    static void finish(Job& job, bool wanted) {
        if (job.task->claim()) {
            if (wanted) {
                job.run(false);
            }
            job.task->finish();
            return;
        }
        job.task->wait();
    }

    std::unique_ptr<Job> job_;
};

}  // namespace zt::cosmetics

/*
 * Moves a number between 0 and 1 with a chain of single-shot timers, and evaluates the easing
 * curves. forward() and reverse() scale the duration and hand over to run(), which records the
 * start, the target and the time. tick() then computes the value from the clock instead of adding
 * steps, so a late tick causes no drift. A slot may delete the object during a signal, so after
 * valueChanged a QPointer is checked before members are used again.
 */
#include "core/widgets/timed_animation.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "libs/async/clock.h"

namespace zt {

namespace {

// y of a cubic Bézier from (0,0) to (1,1) through (a,b) and (c,d), at x = t.
double bezier(double a, double b, double c, double d, double t) {
    // The ends return exactly 0 and 1, which the search below would only approach.
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    auto at = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0;
    double hi = 1;
    // x grows with s while a and c lie in 0..1, so halving closes in on the s that belongs to t.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (at(a, c, mid) < t ? lo : hi) = mid;
    }
    return at(b, d, (lo + hi) / 2);
}

}  // namespace

double easeOut(double t) {
    return bezier(0.0, 0.0, 0.58, 1.0, t);
}
double easeOutCubic(double t) {
    return bezier(0.215, 0.61, 0.355, 1.0, t);
}
double easeInCubic(double t) {
    return bezier(0.55, 0.055, 0.675, 0.19, t);
}

TimedAnimation::TimedAnimation(async::Clock& clock, double value, QObject* parent)
    : QObject(parent),
      clock_(clock),
      timer_(clock.createTimer([this] { tick(); })),
      value_(std::clamp(value, 0.0, 1.0)) {}

TimedAnimation::~TimedAnimation() = default;

bool TimedAnimation::isRunning() const {
    return timer_->isActive();
}

void TimedAnimation::setValue(double value) {
    timer_->cancel();
    value = std::clamp(value, 0.0, 1.0);
    if (value != value_) {
        value_ = value;
        Q_EMIT valueChanged(value_);
    }
}

void TimedAnimation::stop() {
    timer_->cancel();
}

void TimedAnimation::forward(qint64 durationMs) {
    // From 0.5, 260 ms become 130; ceil rounds a part of a millisecond up.
    run(Direction::forward, qint64(std::ceil(durationMs * (1 - value_))));
}

void TimedAnimation::reverse(qint64 durationMs) {
    run(Direction::reverse, qint64(std::ceil(durationMs * value_)));
}

void TimedAnimation::run(Direction direction, qint64 durationMs) {
    direction_ = direction;
    from_ = value_;
    to_ = direction == Direction::forward ? 1.0 : 0.0;
    startMs_ = clock_.monotonicMs();
    durationMs_ = durationMs;
    // A zero duration must not reach tick(), which divides by durationMs_.
    if (durationMs_ <= 0 || from_ == to_) {
        timer_->cancel();
        const QPointer<TimedAnimation> alive(this);
        setValue(to_);
        if (alive) {
            Q_EMIT finished(direction);
        }
        return;
    }
    timer_->startSingleShot(std::min(kFrameMs, durationMs_));
}

void TimedAnimation::tick() {
    const qint64 elapsed = clock_.monotonicMs() - startMs_;
    const double progress = std::clamp(double(elapsed) / double(durationMs_), 0.0, 1.0);
    const double next = from_ + (to_ - from_) * progress;
    if (next != value_) {
        value_ = next;
        const QPointer<TimedAnimation> alive(this);
        Q_EMIT valueChanged(value_);
        if (!alive) {
            return;
        }
    }
    if (progress >= 1.0) {
        Q_EMIT finished(direction_);
        return;
    }
    // At 256 of 260 ms the next tick is due in 4 ms, not 16, so it lands on the end.
    timer_->startSingleShot(std::min(kFrameMs, durationMs_ - elapsed));
}

}  // namespace zt

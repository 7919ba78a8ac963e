/*
 * Keeps a time value with a guess at its successor, two process-wide counters that stop at zero,
 * and a retain count that calls its owner back.
 */
#include "core/cosmetics/cosmetic_clock.h"

#include <cmath>

namespace zt {

namespace {
int animating = 0;
int scrolling = 0;
}  // namespace

void CosmeticClock::setSeconds(double seconds) {
    if (seconds == seconds_ && !std::isnan(seconds)) {
        return;
    }
    // Going back, jumping a second or more, or meeting NaN leaves the step at 0 and next() empty:
    // 1.0 to 1.25 predicts 1.5, while 1.25 to 4.0 predicts nothing.
    const double step = seconds - seconds_;
    step_ = step > 0 && step < 1 ? step : 0;
    seconds_ = seconds;
    Q_EMIT changed();
}

std::optional<double> CosmeticClock::next() const {
    if (!(step_ > 0)) {
        return std::nullopt;
    }
    return seconds_ + step_;
}

int CosmeticClock::animatingCount() {
    return animating;
}
int CosmeticClock::scrollingCount() {
    return scrolling;
}
void CosmeticClock::raiseAnimating() {
    ++animating;
}
void CosmeticClock::lowerAnimating() {
    if (animating > 0) {
        --animating;
    }
}
void CosmeticClock::raiseScrolling() {
    ++scrolling;
}
void CosmeticClock::lowerScrolling() {
    if (scrolling > 0) {
        --scrolling;
    }
}

void SharedCosmeticClock::retain() {
    ++retains_;
    if (onChange_) {
        onChange_();
    }
}

void SharedCosmeticClock::release() {
    if (retains_ == 0) {
        return;
    }
    --retains_;
    if (onChange_) {
        onChange_();
    }
}

}  // namespace zt

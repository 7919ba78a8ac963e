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
    seconds_ = seconds;
    Q_EMIT changed();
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

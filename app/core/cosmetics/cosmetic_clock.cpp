#include "core/cosmetics/cosmetic_clock.h"

namespace zt {

namespace {
int animating = 0;
int scrolling = 0;
}  // namespace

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

}  // namespace zt

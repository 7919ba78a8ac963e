#pragma once
// The process-wide counters of the cosmetics clock: decorations that animate, and clock scopes
// whose list is scrolling. Changed only by the scopes and decorations; never below zero.

namespace zt {

class CosmeticClock {
public:
    static int animatingCount();
    static int scrollingCount();

    static void raiseAnimating();
    static void lowerAnimating();
    static void raiseScrolling();
    static void lowerScrolling();
};

}  // namespace zt

/*
 * Works out how far an ear bends, turns and narrows at a given time. Each pose splits t into a
 * cycle number and a place within that cycle, picks the event from the number by modulus, hash or
 * both, and lays ramps and decaying swings over a slow sway. Nothing is kept between calls, so the
 * two ears agree on an event only because both derive it from the same cycle number.
 */
#include "core/cosmetics/animal_ears/ear_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

struct Cycle {
    std::int64_t c;
    double x;
};

// x counts from the start of the event, not of the cycle, and is negative before it. With period
// 3.1 and offset 1.3, t = 7 gives c = 2 and x = 7 − 6.2 − 1.3 = −0.5.
Cycle cycleOf(double t, double period, double offset) {
    const double c = std::floor(t / period);
    return {std::int64_t(c), t - c * period - offset};
}

// c mod m in 0..m − 1, negative cycles included.
int cycleMod(std::int64_t c, int m) {
    // The % operator keeps the sign of c, hence the added m: for c = −1 and m = 3 it gives −1,
    // then 2.
    return int(((c % m) + m) % m);
}

double pulse(double y, double rise, double hold, double fall) {
    return AnimalEarsEffect::smooth(0, rise, y) *
           (1 - AnimalEarsEffect::smooth(rise + hold, rise + hold + fall, y));
}

}  // namespace

double earBump(double y, double f, double k) {
    if (y < 0) {
        return 0;
    }
    return (1 - std::cos(2 * M_PI * f * y)) / 2 * std::exp(-k * y);
}

double earRing(double y, double f, double k) {
    if (y < 0) {
        return 0;
    }
    return std::sin(2 * M_PI * f * y) * std::exp(-k * y);
}

void PuppyEarsEffect::pose(int side, EarPose& pose, double t) const {
    const double sway = 0.012 * (1 + std::sin(1.7 * t + 0.8 * side));
    const auto [c, x] = cycleOf(t, 3.1, 1.3);
    if (cycleMod(c, 3) == 2) {
        const int perking = hash01(c, 307) >= 0.5 ? 1 : 0;
        if (side == perking) {
            const double s = smooth(0, 0.18, x) * (1 - smooth(0.32, 0.62, x));
            // The turn's bump starts at 0.62, just as the perk has faded, and the bend's follows
            // 0.08 later.
            pose.set(0.3 * s + 0.12 * earBump(x - 0.7, 2.4, 3.2), 0.35,
                     sway + 0.12 * s + 0.03 * earBump(x - 0.62, 2.4, 3.2));
        } else {
            pose.set(0, 0.35, sway);
        }
        return;
    }
    // The right ear runs 0.04 behind the left.
    const double y = x - 0.04 * side;
    pose.set(0.36 * earBump(y - 0.06, 2.6, 2.6), 0.35, sway + 0.07 * earBump(y, 2.6, 2.8));
}

double WolfEarsEffect::swivel(int side, double t) {
    const auto [c, x] = cycleOf(t, 4.6, 1.4);
    if (x < 0 || x > 2.4) {
        return 0;
    }
    const double h = hash01(c, 211);
    const bool both = h > 0.82;
    // At least one ear moves in each cycle: h = 0.2 picks the left, 0.5 the right, 0.9 both.
    const bool moves = both || (side == 0 ? h < 0.41 : h >= 0.41);
    if (!moves) {
        return 0;
    }
    const double s = smooth(0, 0.22, x) * (1 - smooth(1.35, 1.7, x));
    // The tremble is scaled by s and so dies with the swivel; the ring takes over at 1.7, where s
    // reaches 0, and swings past rest first. By the cut at 2.4 it is down to about 0.005.
    return s + 0.06 * std::sin(9 * (x - 0.4)) * s - 0.12 * earRing(x - 1.7, 1.8, 4.5);
}

void WolfEarsEffect::pose(int side, EarPose& pose, double t) const {
    const double w = swivel(side, t);
    // The ring makes w negative; without the clamp the ear would then grow wider than at rest.
    pose.set(0.05 * w, 0.4, 0.02 * std::sin(1.1 * t + 1.9 * side) + 0.3 * w,
             1 - 0.3 * std::clamp(w, 0.0, 1.2));
}

void FoxEarsEffect::pose(int side, EarPose& pose, double t) const {
    const double sway = 0.022 * std::sin(1.3 * t + 2.3 * side);
    const auto [c, x] = cycleOf(t, 3.3, 1.1);
    if (cycleMod(c, 4) == 3) {
        const double s = smooth(0, 0.3, x) * (1 - smooth(1.2, 1.6, x));
        pose.set(0, 0.45, sway + 0.32 * s, 1 - 0.18 * s);
        return;
    }
    const int twitching = hash01(c, 263) >= 0.5 ? 1 : 0;
    // At x = 0.9 the decay is down to e^(−3.78), about 0.02, so ending the twitch there hardly
    // shows.
    if (side == twitching && x >= 0 && x < 0.9) {
        const double d = std::exp(-4.2 * x);
        const double w = 4.4 * M_PI * x;
        pose.set(0.22 * std::sin(w - 1) * d, 0.45, sway + 0.34 * std::sin(w) * d);
        return;
    }
    pose.set(0, 0.45, sway);
}

std::pair<double, double> BunnyEarsEffect::event(int e, int side, double x) {
    const auto base = [&](double y) {
        if (e == 0 && side == 0) {
            return 0.26 * pulse(y, 0.1, 0.05, 0.22) + 0.13 * pulse(y - 0.55, 0.08, 0.03, 0.2);
        }
        if (e == 1 && side == 1) {
            return 0.28 * pulse(y, 0.24, 0.5, 0.32);
        }
        if (e == 2 && side == 0) {
            return 0.2 * pulse(y, 0.35, 0.95, 0.45);
        }
        if (e == 2 && side == 1) {
            return -0.14 * pulse(y - 0.08, 0.35, 0.95, 0.45);
        }
        return 0.0;
    };
    const auto wobble = [&](double y) {
        if (e == 0 && side == 0) {
            return -0.08 * earRing(y - 0.37, 2.4, 5) - 0.04 * earRing(y - 0.86, 2.4, 5);
        }
        if (e == 1 && side == 1) {
            return 0.08 * earRing(y - 0.24, 2, 5) - 0.15 * earRing(y - 1.06, 1.9, 3.6);
        }
        if (e == 2 && side == 0) {
            return 0.06 * earRing(y - 0.35, 1.8, 4.5) - 0.07 * earRing(y - 1.75, 1.8, 4);
        }
        if (e == 2 && side == 1) {
            return -0.045 * earRing(y - 0.43, 1.8, 4.5) + 0.06 * earRing(y - 1.83, 1.8, 4);
        }
        return 0.0;
    };
    // The tip repeats the root's motion 0.13 later and alone gets the wobble, whose rings start
    // where a pulse finishes rising or falling: 0.1 + 0.05 + 0.22 = 0.37 for the first flick.
    return {base(x), base(x - 0.13) + wobble(x - 0.13)};
}

void BunnyEarsEffect::pose(int side, EarPose& pose, double t) const {
    const auto [c, x] = cycleOf(t, 4.2, 1.4);
    const int e = cycleMod(c, 3);
    const auto [root, tip] = event(e, side, x);
    const double sway = 0.02 * std::sin(0.9 * t + 2.1 * side);
    // Divides by the lean's own height in event, so n runs from 0 to 1; the two 0.2 values must
    // change together.
    const double n = e == 2 && side == 0 ? root / 0.2 : 0;
    pose.set(tip - root, 0.12, sway + root, 1 - 0.1 * n);
}

}  // namespace zt::cosmetics

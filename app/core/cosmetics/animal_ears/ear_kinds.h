#pragma once
// The four ear kinds: how each moves its ears. A pose depends on (side, t) alone, so any t gives a
// well-defined pose and the random choices repeat for the same cycle. Time runs in cycles of the
// kind's length; an event starts its offset into each cycle, so the ears only sway before it (and at
// every still time).
//
//     PuppyEarsEffect  "avatar.puppyears"  cycles of 3.1 s: both ears shake, every third cycle one perks
//     WolfEarsEffect   "avatar.wolfears"   4.6 s: one or both ears swivel out, tremble and ring back
//     FoxEarsEffect    "avatar.foxears"    3.3 s: one ear twitches, every fourth cycle both flatten
//     BunnyEarsEffect  "avatar.bunnyears"  4.2 s: a double flick, a slow fold, a lean, in turn

#include "core/cosmetics/animal_ears/animal_ears_effect.h"

namespace zt::cosmetics {

// (1 − cos 2πfy)/2 · e^(−ky), and sin 2πfy · e^(−ky); both 0 for y < 0.
double earBump(double y, double f, double k);
double earRing(double y, double f, double k);

class PuppyEarsEffect final : public AnimalEarsEffect {
public:
    PuppyEarsEffect() : AnimalEarsEffect(EarKind::Puppy) {}
    void pose(int side, EarPose& pose, double t) const override;
    double poseSpan() const override { return 18.6; }
    double stillTime() const override { return 0.6; }
};

class WolfEarsEffect final : public AnimalEarsEffect {
public:
    WolfEarsEffect() : AnimalEarsEffect(EarKind::Wolf) {}
    void pose(int side, EarPose& pose, double t) const override;
    double poseSpan() const override { return 36.8; }
    double stillTime() const override { return 0.4; }
    static double swivel(int side, double t);
};

class FoxEarsEffect final : public AnimalEarsEffect {
public:
    FoxEarsEffect() : AnimalEarsEffect(EarKind::Fox) {}
    void pose(int side, EarPose& pose, double t) const override;
    double poseSpan() const override { return 26.4; }
    double stillTime() const override { return 0.5; }
};

class BunnyEarsEffect final : public AnimalEarsEffect {
public:
    BunnyEarsEffect() : AnimalEarsEffect(EarKind::Bunny) {}
    void pose(int side, EarPose& pose, double t) const override;
    double poseSpan() const override { return 12.6; }
    double stillTime() const override { return 0.5; }
    // The turn of the ear's root and of its tip in event e at x into it.
    static std::pair<double, double> event(int e, int side, double x);
};

}  // namespace zt::cosmetics

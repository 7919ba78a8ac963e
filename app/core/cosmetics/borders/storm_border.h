#pragma once
// The storm border ("border.storm"): a bank of dark clouds round the avatar, lit at the top and near
// black below, turning once every 90 s, with rain from the lower half, sheet light flickering inside
// the clouds and, once in most 2.3 s cycles, a strike: a forked bolt out of the lower half of the
// ring, a crackle along it and a flash, while the cold glow behind the avatar flares.
//
// The puff rows and paints are built once per radius (two layers of 27 puffs below radius 30, three
// of 90 from 30). The puffs are soft discs of one vertex batch, coloured per vertex from two
// 257-entry tables by their height; until the batch's atlas is ready they are blurred path fills.
// Strikes and flickers are pure functions of t. The glow behind the avatar between strikes and the
// cloud bed are painted once per radius and place into device-pixel images (`PixelLayer`). One
// object is drawn by one thread at a time.

#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/soft_disc.h"

namespace zt::cosmetics {

class StormBorder final : public Border {
public:
    // One puff: its angle, lift outward from the ring line and size (both in ring widths), and the
    // phase of its wobble.
    struct Puff {
        double angle = 0;
        double lift = 0;
        double size = 0;
        double phase = 0;
    };
    // An intensity (0: none) and an angle on the ring.
    struct Light {
        double intensity = 0;
        double angle = 0;
    };

    StormBorder();

    // A bright frame within the first 0.18 s of cycle 0's strike (about 0.6641 s).
    double stillTime() const override;

    // The strike at t: cycles of 2.3 s; a strike lasts 0.36 s from `strikeStart` and flickers at 30 Hz
    // between 1 − 0.6 × elapsed / 0.36 and 0.15; its angle lies in the lower half of the ring.
    static Light strikeAt(double t);
    // Seconds into cycle `cycle` at which its strike starts; nothing for a cycle without one (cycle 0
    // always strikes).
    static std::optional<double> strikeStart(std::int64_t cycle);
    // Sheet light inside the clouds: 0.4 s windows, about three in ten flickering at 24 Hz.
    static Light flicker(double t);
    // Puffs of `count` evenly spaced (each jittered by up to 0.35 of a spacing) from the hashes of
    // `seed` to `seed` + 3.
    static std::vector<Puff> row(int count, int seed, double liftFrom, double liftTo, double sizeFrom,
                                 double sizeTo);

    bool small() const { return small_; }
    const std::vector<std::vector<Puff>>& layers() const { return layers_; }
    double puffSoftness() const { return puffSoftness_; }
    // Raindrops of the built radius.
    int dropCount() const { return small_ ? 6 : 11; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void rainFall(canvas::Canvas& canvas, QPointF centre, double t);
    void lightUp(canvas::Canvas& canvas, double angle, double intensity, double size);
    void bolt(canvas::Canvas& canvas, QPointF centre, double intensity, double angle, double t);

    bool small_ = false;
    double top_ = 0;
    double bottom_ = 1;
    double puffSoftness_ = 0;
    double backSigma_ = 0;
    std::vector<std::vector<Puff>> layers_;
    std::vector<std::pair<QPointF, double>> scratch_;
    canvas::Paint rimPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint lightPaint_;
    canvas::Paint glowPaint_;
    canvas::Paint flashPaint_;
    canvas::Paint boltPaint_;
    canvas::Paint rainPaint_;
    canvas::Paint bedPaint_;
    PixelLayer calmGlow_;
    PixelLayer bedLayer_;
    canvas::MaskFilter boltGlow_;
    canvas::Path boltPath_;
    canvas::Path puffPath_;
    canvas::Path litPath_;
    SoftDiscBatch discs_;
};

}  // namespace zt::cosmetics

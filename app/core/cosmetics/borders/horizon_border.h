#pragma once
// The horizon border ("border.horizon"): the avatar as the shadow of a black hole. A dark halo lies
// behind it; a glowing orange accretion disk turns round it, inner parts faster than outer ones;
// streams of hot gas circle inside the disk, brightest on the left; sparks spiral inwards and flare
// on a flickering photon ring that hugs the avatar.
//
// Below radius 24 it draws 15 streams of 4 segments, else 26 of 6. The front pass draws inside one
// layer bounded by the square of half side 1.5 r + 6; nothing is baked, the disk rings' meshes are
// cached by the soft ring. UI thread only.

#include <array>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/streak.h"

namespace zt::cosmetics {

class HorizonBorder final : public Border {
public:
    HorizonBorder();

    double stillTime() const override { return 1.4; }

    int streamCount() const { return streamCount_; }
    int segmentsPerStream() const { return segments_; }
    double photonRadius() const { return photonR_; }
    double diskInner() const { return diskIn_; }
    double diskOuter() const { return diskOut_; }
    // The stops of the back shadow's gradient (ascending, within 0..1).
    const std::array<double, 3>& shadowStops() const { return shadowStops_; }
    // The angular speed (rad/s) of disk matter at `radius`: 1.9 (inner edge / radius)^1.5.
    double omega(double radius) const;

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    void streams(canvas::Canvas& canvas, QPointF centre, double t);
    void sparks(canvas::Canvas& canvas, QPointF centre, double t);

    int streamCount_ = 26;
    int segments_ = 6;
    double photonR_ = 0;
    double diskIn_ = 0;
    double diskOut_ = 0;
    double photonReach_ = 0;
    double diskSoftness_ = 0;
    double highlightSoftness_ = 0;
    std::array<double, 3> shadowStops_{};
    canvas::Paint shadowPaint_;
    canvas::Paint photonLinePaint_;
    canvas::Paint photonGlowPaint_;
    canvas::Paint streamPaint_;
    canvas::Paint diskPaint_;
    canvas::Paint highlightPaint_;
    canvas::Paint glowPaint_;
    canvas::Paint trailPaint_;
    canvas::Paint layerPaint_;
    GlowRamp hot_;
    Streak trail_;
    std::array<QPointF, 8> points_{};
};

}  // namespace zt::cosmetics

#pragma once
// The horizon border ("border.horizon"): the avatar as the shadow of a black hole. A dark halo lies
// behind it; a glowing orange accretion disk turns round it, inner parts faster than outer ones;
// streams of hot gas circle inside the disk, brightest on the left; sparks spiral inwards and flare
// on a flickering photon ring that hugs the avatar.
//
// Below radius 24 it draws 15 streams of 4 segments, else 26 of 6. The front pass draws inside one
// layer bounded by the square of half side 1.5 r + 6; the disk rings' meshes are cached by the soft
// ring.
//
// On a raster canvas under a plain scale and shift the frame is drawn straight into device pixels
// (`ring_pixels.h`): the back halo, the coverage of the two disk rings and of the photon ring's glow
// and line are baked once per place (device scale and sub-pixel position, two kept); each frame looks
// the turning disk colours up per pixel (in bytes, from the sweeps' tables), adds the streams and
// sparks by hand into an image the painter keeps (each stream segment from its arc's curves, stepped
// as a hairline or filled from its round-capped outline, `arc_stroke.h`), adds the photon ring with
// its flicker there and lays it on with one draw, without a layer. One painter object draws on one
// thread at a time.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/streak.h"

namespace zt::cosmetics {

class HorizonBorder final : public Border {
public:
    HorizonBorder();
    ~HorizonBorder() override;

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

    // Whether frames on a raster canvas are drawn straight into device pixels (the default); off, every
    // frame is drawn through the canvas's calls, as on a recording.
    void setDrawsOnPixels(bool on) { onPixels_ = on; }
    int places() const { return int(places_.size()); }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    struct Place;
    Place* placeFor(canvas::Canvas& canvas, QPointF centre);
    void frontOnPixels(canvas::Canvas& canvas, Place& place, QPointF centre, double t);

    // Calls arc(oval, start, sweep) for every stream segment at t, with the stream paint's width and
    // colour set for it.
    template <typename Arc>
    void eachStreamArc(QPointF centre, double t, Arc&& arc);
    // Calls trail(colour) with the trail streak built and head(point, radius, heat, alpha) for each spark.
    template <typename Trail, typename Head>
    void eachSpark(QPointF centre, double t, Trail&& trail, Head&& head);
    void streams(canvas::Canvas& canvas, QPointF centre, double t);
    void sparks(canvas::Canvas& canvas, QPointF centre, double t);
    // The streams and sparks added by hand onto `pixels`, the image `canvas` draws on; false (nothing
    // drawn) where the canvas cannot take it.
    bool movingByHand(canvas::Canvas& canvas, QImage& pixels, QPointF centre, double t);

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
    std::vector<std::unique_ptr<Place>> places_;  // most recently used last
    // The disk's and its highlight's sweep colours as bytes.
    std::array<QRgb, ringpx::SweepTable::kSize> diskBytes_{};
    std::array<QRgb, ringpx::SweepTable::kSize> highlightBytes_{};
    canvas::Paint imagePaint_;
    PassPixels pass_;
    canvas::Path arc_;
    bool onPixels_ = true;
};

namespace testing {
// Whether the horizon lays its disk and its photon ring eight pixels at a time (on by default where
// the processor has AVX2, never while `setPlainLanes` forces the plain twins; the bytes are those of one at a
// time either way). Tests switch it to compare the two.
bool& wideHorizonRings();
}  // namespace testing

}  // namespace zt::cosmetics

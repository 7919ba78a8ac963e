#pragma once
// What every painted avatar border shares: the ring geometry of a radius, the painter base with its
// rebuild-on-radius protocol, and the border library's drawing routines.
//
//     class GoldBorder final : public Border {
//         void build(const RingMetrics& m) override { … }         // once per radius
//         void front(canvas::Canvas& c, QPointF centre, double t) override { … }
//         void back(canvas::Canvas& c, QPointF centre, double t) override { … }
//         double stillTime() const override { return 0.35; }
//     };
//
// Each entry point (`paintBack`, `paintFront`, `paintOrnaments`) first calls `ensure(radius)`, which
// rebuilds the metrics and calls `build` only when the radius differs from the one built for, so a
// border drawn at one size builds once. `paintOrnaments` draws `ornaments` then `movers`. `back`,
// `ornaments` and `movers` draw nothing unless overridden. `Border` is the base of the ring borders;
// `SetBorder`, the base of the angel wings and the border sets, behaves the same. Painters keep no
// state between frames but per-radius geometry. UI thread only (`softArc` shares one soft line).

#include <QImage>
#include <QPointF>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/head_room.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/picture.h"

namespace zt::cosmetics {

// The geometry of one avatar radius r: ring width clamp(0.13 r, 1.8, 6.5), gap clamp(0.05 r, 0.8,
// 2.5), the ring's centre line r + gap + width / 2.
struct RingMetrics {
    double radius = 0;
    double width = 0;
    double gap = 0;

    explicit RingMetrics(double r);
    double ring() const { return radius + gap + width / 2; }
};

class Border : public AvatarArt {
public:
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintOrnaments(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;

    // Rebuilds when `radius` differs from the built one (exactly).
    void ensure(double radius);
    // The radius last built for; −1 before the first paint.
    double builtRadius() const { return builtRadius_; }
    // The metrics of the built radius; throws std::logic_error before the first build.
    const RingMetrics& m() const;

    // One turn for a group of (angle, distance, size) discs off the lent head room; 0 without one.
    double clearTurn(const std::vector<RoomItem>& elements) const;
    // The same for a list written in place: without a head room nothing is built, so the borders
    // that ask every frame allocate nothing.
    double clearTurn(std::initializer_list<RoomItem> elements) const;
    // One turn per element; zeros without a head room.
    std::vector<double> clearTurns(const std::vector<std::vector<RoomItem>>& elements,
                                   const std::vector<int>& cluster = {}) const;

    // An arc of the circle of `radius` drawn as a soft line (half-width: the paint's stroke width / 2,
    // edge sigma `softness`, capped), in the paint's colour and blend mode.
    static void softArc(canvas::Canvas& canvas, QPointF centre, const canvas::Paint& paint, double radius,
                        double start, double sweep, double softness);
    // The points `softArc` samples (at most 24; shared, valid until the next call).
    static std::span<const QPointF> softArcPoints(double radius, double start, double sweep, double halfWidth,
                                                  double softness);
    // A circle of `radius` about `centre` drawn with the canvas turned by `turn`, so a sweep or radial
    // shader on the paint spins while the circle stays put.
    static void spunRing(canvas::Canvas& canvas, QPointF centre, const canvas::Paint& paint, double radius,
                         double turn);

protected:
    virtual void build(const RingMetrics& m) = 0;
    virtual void front(canvas::Canvas& canvas, QPointF centre, double t) = 0;
    virtual void back(canvas::Canvas&, QPointF, double) {}
    virtual void ornaments(canvas::Canvas&, QPointF, double) {}
    virtual void movers(canvas::Canvas&, QPointF, double) {}

private:
    double builtRadius_ = -1;
    std::optional<RingMetrics> m_;
};

// The parts of a border that do not move, recorded once per radius about the avatar centre and
// rasterised at the device scale and sub-pixel place of the canvas they land on, so a frame draws
// them as one image whose pixels are the ones the vector drawing makes there. Up to four places are
// kept (a row scrolled by a fraction of a device pixel, the same border twice in one list), the least
// recently used going first. A turned, skewed or unevenly scaled canvas, or an image over 1024
// pixels a side, gets the vector drawing.
//
//     stems_.record(m.ring() + 2 * m.width, [&](canvas::Canvas& c) { … });   // in build
//     stems_.draw(canvas, centre);                                          // each frame
class StillLayer {
public:
    static constexpr int kPlaces = 4;
    static constexpr int kMaxSide = 1024;

    // Records the drawing (about the origin, inside ±half) and drops the images of the last one.
    template <typename Draw>
    void record(double half, Draw&& draw) {
        canvas::PictureRecorder recorder;
        draw(recorder.beginRecording());
        setPicture(recorder.endRecording(), half);
    }
    void setPicture(canvas::Picture picture, double half);
    void draw(canvas::Canvas& canvas, QPointF centre);

    int images() const { return int(places_.size()); }

private:
    struct Place {
        ringpx::DevicePlace at;
        QPoint origin;  // the image's top-left pixel, relative to the place's base
        QImage image;
    };
    void drawVectors(canvas::Canvas& canvas, QPointF centre) const;

    canvas::Picture picture_;
    double half_ = 0;
    std::vector<Place> places_;  // most recent last
};

// The base of the angel wings and the border sets: the same protocol as `Border`.
class SetBorder : public Border {};

// The unsigned angle between `a` and `b`, in [0, π].
double angleDistance(double a, double b);

// A colour ramp baked into 257 ARGB entries (x = i / 256), for per-vertex colour lookups.
class GradientLut {
public:
    // Equal lengths, at least two; stops ascending in 0..1.
    GradientLut(std::span<const canvas::Color> colors, std::span<const double> stops);

    // Entry floor(clamp(x, 0, 1) × 256 + 0.5).
    std::int32_t at(double x) const;
    std::int32_t entry(int i) const { return table_[size_t(i)]; }

private:
    std::array<std::int32_t, 257> table_{};
};

}  // namespace zt::cosmetics

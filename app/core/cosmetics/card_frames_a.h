#pragma once
// The first card frames (card_art.h): gilded, briar rose and hoarfrost, with the kit they share.
// Each keeps its layout per card size, corner radius, dark flag and keep-clear list (`StillCard`:
// a surface colour change on the same side of the dark threshold keeps everything) and draws its
// still art from two band bakes (back and front), so a paint only draws images and the moving parts.
//
// - GildedFrame ("card.gilded", still time 1.5): a double gold rim, a baroque piece in every corner
//   (two scrolls curling into spirals along both edges and a seven-lobed shell), gold beads between
//   the rims and, on cards whose short side is at least 204 px, a lozenge with two leaves at the
//   middle of each long side; a rosette with a ruby at the bottom centre. A warm glint runs round the
//   outer rim during 3.575 s of every 8.2 s and the ruby twinkles. On a raster canvas the glint's
//   light is laid per pixel over coverages of its four shapes kept for the device place (`GlintCover`),
//   and the keep-clear clip is set only while a sparkle comes near a kept area.
// - BriarRoseFrame ("card.briar", still time 2.2): two thorny stems round the card with tendrils,
//   compound leaves and buds, crimson rose clusters in the top-left and bottom-right corners (and a
//   small rose on each side of larger cards) over fans of leaves and a dark red corner glow. The
//   roses sway and a petal drifts from each cluster.
// - HoarfrostFrame ("card.frost", still time 1.3): frost fronds branching twice from the corners and
//   along the edges, a pale double rim, up to five snowflakes, misted corners and an icy glow; a
//   sheen runs round the rim every 9 s and the tips of some twigs sparkle. On a raster canvas the
//   sheen is laid per pixel over the rim's kept coverage (`RadialSheen`), and the keep-clear clip is
//   set only while a sparkle comes near a kept area.
//
// Everything of a front pass stays out of the keep-clear ellipses (grown by 2 px). UI thread only.

#include <QImage>
#include <QPointF>
#include <functional>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

namespace frames_a {

// The band baker of this file: one whole-card image, not snapped, only when the top and bottom
// strips would meet (the side strips may overlap them).
class Baked : public BandBaker {
public:
    Baked() : BandBaker(Whole::topAndBottomMeet) {}
};

// The layout key of the still layers: size, radius, dark flag and the keep-clear list object
// (another object with equal rects counts as the same).
class StillCard {
public:
    // True, with the shape's key recorded, when any of them differs (the first call always).
    bool stale(const CardShape& shape);

private:
    std::optional<QSizeF> size_;
    double radius_ = -1;
    bool dark_ = false;
    KeepClear keepClear_;
};

// Everything outside the union of the keep-clear ovals grown by 2 px (a square of ±100000).
canvas::Path clearPath(const std::vector<QRectF>& rects);
// Clips the canvas to `clearPath` of the shape's keep-clear rects (nothing without any). The paths
// are kept in a small cache keyed by the rects' values.
void clipClear(canvas::Canvas& canvas, const CardShape& shape);
// How many clip paths the calling thread's cache has made (each thread keeps its own; tests).
int clearPathsMade();

// The card's rectangle deflated by d, its corners max(0, r − d) (the gilded bubble's routine).
canvas::RRect inset(const CardShape& shape, double d);
// The walker round the card inset by d; its positions are relative to the inset corner (add (d, d)).
Perimeter ring(const CardShape& shape, double d);
// n + 1 points of a spiral from r0 to r1 over `sweep`, n = max(6, ceil(|sweep| × max(r0, r1) / step)).
std::vector<QPointF> spiral(QPointF centre, double start, double sweep, double r0, double r1, double step);
// The colour with its alpha multiplied by f, within 0..1.
canvas::Color a(canvas::Color colour, double f);
// Three soft rings just outside the card's edge.
void outerGlow(canvas::Canvas& canvas, const CardShape& shape, canvas::Paint& paint, canvas::Color colour);
// Four rings fading inward: an inner glow `depth` deep.
void edgeGlow(canvas::Canvas& canvas, const CardShape& shape, canvas::Paint& paint, canvas::Color colour,
              double strength, double depth);
// The mirror across y = x.
const canvas::Matrix4& diagonal();

// Whether a mark reaching `reach` round `at` comes near an oval of the shape's keep-clear rects,
// where the clip of `clipClear` is not fully open (the ovals grown by 2 px, soft by a pixel).
bool nearClear(const CardShape& shape, QPointF at, double reach);

// A light that moves over still shapes of a card. The coverages of up to four shapes (each painted in
// a given colour and blend mode, cut by whatever clip its painter sets) are kept for one device place
// (`CardPlace`), over the band of the card's area within `band` card units of its edges, a byte each
// per pixel and pass (a thin stroke passes some pixels twice, and the raster engine blends those
// twice); a frame lays a radial gradient over them per pixel, as filling each shape in turn with the
// gradient would, into one image drawn on the device pixels. Per-frame work allocates nothing once
// the image has grown.
class RadialSheen {
public:
    static constexpr int kLayers = 4;
    // Paints layer `layer` in `colour` under `mode`.
    using PaintLayer = std::function<void(canvas::Canvas&, int layer, canvas::Color colour, canvas::BlendMode mode)>;

    // Forgets the coverages (the shapes changed).
    void reset();
    // False where the canvas has no device place; else true, with the coverages of `layers` shapes
    // made for this place when it is new. Layers whose bit is set in `strokes` may pass a pixel twice.
    // `paint` is called as a PaintLayer (taken by reference: a frame's call makes no function object).
    template <class Paint>
    bool prepare(canvas::Canvas& canvas, const CardShape& shape, int layers, unsigned strokes, double band,
                 const Paint& paint) {
        return prepareWith(canvas, shape, layers, strokes, band, PaintLayer(std::cref(paint)));
    }
    // The light from now on: `light`, a radial gradient round `centre` that is clear from `radius` on,
    // as its colours run out from the centre at full strength.
    void setLight(const canvas::Shader& light, QPointF centre, double radius);
    // The light round `centre` (card units) at `strength` (its colours scaled as an opacity scales
    // them) over the shapes; after a true `prepare` on the same canvas.
    void draw(canvas::Canvas& canvas, const CardShape& shape, QPointF centre, double strength = 1);
    qsizetype bytes() const;

private:
    bool prepareWith(canvas::Canvas& canvas, const CardShape& shape, int layers, unsigned strokes, double band,
                     const PaintLayer& paint);
    // The index of area pixel (x, y) in the coverages, or −1 outside the band.
    qsizetype index(int x, int y) const;

    std::optional<CardPlace> at_;
    int layers_ = 0;
    int band_ = 0;  // device pixels
    std::vector<quint32> coverage_;
    // The second passes, where any layer has one (else empty).
    std::vector<quint32> second_;
    QImage pixels_;
    double radius_ = 0;
    std::vector<quint32> light_;  // the light's colours by distance, at full strength
    std::vector<quint32> ramp_;   // the same at this frame's strength
};

}  // namespace frames_a

class GildedFrame final : public CardArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return true; }
    struct Glint {
        QPointF at;
        double strength;
    };

    GildedFrame();

    double stillTime() const override { return 1.5; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The contents of the two baked layers.
    void paintBackStill(canvas::Canvas& canvas, const CardShape& shape);
    void paintFrontStill(canvas::Canvas& canvas, const CardShape& shape);
    // Where the glint is at t and how strong; none for frac(t / 8.2) above 0.4359756….
    std::optional<Glint> glint(double t) const;

    // The layout of the last build.
    const std::vector<QPointF>& beads() const { return beadCentres_; }
    bool hasLozenges() const { return lozenges_; }
    bool hasRuby() const { return hasRuby_; }
    QPointF rubyAt() const { return rubyAt_; }
    const frames_a::Baked& backLayer() const { return back_; }
    const frames_a::Baked& frontLayer() const { return front_; }
    int builds() const { return builds_; }

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    canvas::Path corner(canvas::Path& veins, double r, double s) const;
    void paintRuby(canvas::Canvas& canvas, double s);
    // The glint's light over its shapes from their kept coverages; false where the canvas has no
    // device place. Makes the coverages for a new place, glint or not.
    bool paintGlintPixels(canvas::Canvas& canvas, const CardShape& shape, const std::optional<Glint>& glint);

    frames_a::RadialSheen sheen_;

    frames_a::StillCard still_;
    frames_a::Baked back_;
    frames_a::Baked front_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    double s_ = 1;
    double o1_ = 0;
    double o2_ = 0;
    canvas::RRect outer_;
    canvas::RRect inner_;
    std::optional<Perimeter> round_;
    canvas::Path ornament_;
    canvas::Path lit_;
    canvas::Path shade_;
    canvas::Path veins_;
    canvas::Path beadPath_;
    std::vector<QPointF> beadCentres_;
    QPointF rubyAt_;
    bool hasRuby_ = false;
    bool lozenges_ = false;
    int builds_ = 0;
};

class BriarRoseFrame final : public CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    struct Rose {
        QPointF centre;
        double radius;
        QImage image;
        int cluster;       // 0 top-left, 1 bottom-right, 2 left side, 3 right side
        int clearRim = 0;  // clear outer pixels (`clearRim`)
    };

    BriarRoseFrame();

    double stillTime() const override { return 2.2; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    void paintBackStill(canvas::Canvas& canvas, const CardShape& shape);
    void paintFrontStill(canvas::Canvas& canvas, const CardShape& shape);

    const std::vector<Rose>& roses() const { return roses_; }
    // The stems' inward distance from the edge at arc length a: the calm stem (side < 0) about 1.4s,
    // the winding one swinging across it.
    double offset(double a, int side) const;

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    QPointF stemPoint(const Perimeter& p, double a, int side) const;
    canvas::Path stem(const CardShape& shape, const Perimeter& p, int side) const;
    bool nearRoses(QPointF p, double margin) const;
    void leaflet(canvas::Canvas& canvas, QPointF at, double angle, double size);
    void compound(canvas::Canvas& canvas, QPointF at, double angle, double size);
    void budAt(canvas::Canvas& canvas, QPointF at, double angle, double s);

    frames_a::StillCard still_;
    frames_a::Baked back_;
    frames_a::Baked front_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Paint imagePaint_;
    double s_ = 1;
    double w_ = 0;
    double h_ = 0;
    std::vector<Rose> roses_;
};

class HoarfrostFrame final : public CardArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return true; }
    struct Flake {
        QPointF centre;
        double radius;
        double rotation;
    };

    HoarfrostFrame();

    double stillTime() const override { return 1.3; }
    void paintBack(canvas::Canvas& canvas, const CardShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    void paintBackStill(canvas::Canvas& canvas, const CardShape& shape);
    void paintFrontStill(canvas::Canvas& canvas, const CardShape& shape);

    // Whether frost may grow at p (inside the rim, clear of keep-clear areas, in a corner square or
    // the edge band).
    bool ok(QPointF p) const;
    const std::vector<std::vector<QPointF>>& fronds() const { return fronds_; }
    const std::vector<QPointF>& tips() const { return tips_; }
    const std::vector<Flake>& flakes() const { return flakes_; }

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    void frond(QPointF start, double angle, double length, int depth, std::int64_t seed, double reach);
    void flake(canvas::Canvas& canvas, QPointF centre, double radius, double rotation, bool dark);

    frames_a::StillCard still_;
    frames_a::Baked back_;
    frames_a::RadialSheen sheen_;
    frames_a::Baked front_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    SparkleBatch sparkles_;
    double s_ = 1;
    std::optional<CardShape> card_;
    canvas::RRect rim_;
    std::optional<Perimeter> round_;
    std::vector<std::vector<QPointF>> fronds_;
    canvas::Path branches_;
    canvas::Path twigs_;
    std::vector<QPointF> tips_;
    std::vector<Flake> flakes_;
};

}  // namespace zt::cosmetics

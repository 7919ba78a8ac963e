/*
 * Draws an animated ring of cloud puffs round an avatar. build() turns the ring's metrics into
 * puffs, gradients and paints; back() lays a still shade and a sun; front() draws the puffs for a
 * time t in layers, from the rearmost to the one that holds the ring's band. In each frame rimAt()
 * makes the clip and the bumps along the avatar's edge, then silhouette() fills shared disc and
 * band lists, one layer at a time. Three drawing routes read those lists: blurred paths, soft
 * discs taken from an atlas, and direct pixel work on raster canvases.
 */
#include "core/cosmetics/borders_sets/cloud_nine_border.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/borders_sets/still_art.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

// One pile of puffs: its angle on the ring, its scale as a share of the avatar's radius, its
// sideways lean per unit of height, and a sideways shift. Lean and shift count in the pile's own
// size, `s` in build(). A puff at y = −0.9 in the pile with lean −0.1 moves by −lean × y = −0.09,
// a little to the left.
struct Heap {
    double angle, scale, lean, shift;
};
constexpr std::array<Heap, 3> kHeaps = {
    {{0.7, 0.52, -0.1, 0.26}, {-0.9, 0.3, 0.1, 0.0}, {2.5, 0.26, -0.15, -0.2}}};

// A puff's place within a pile, in units of the pile's size, with negative y upward. `row` is its
// tier: 0 follows the ring, higher tiers stack above it, and build() picks the drawing layer from
// it.
struct Template {
    double x, y, size;
    int row;
};
constexpr std::array<Template, 6> kSmallPuffs = {{{-0.4, -0.2, 0.3, 0},
                                                  {0.08, -0.22, 0.34, 0},
                                                  {0.5, -0.18, 0.26, 0},
                                                  {-0.16, -0.58, 0.3, 1},
                                                  {0.24, -0.6, 0.27, 1},
                                                  {0.03, -0.9, 0.22, 3}}};
constexpr std::array<Template, 10> kLargePuffs = {{{-0.5, -0.18, 0.24, 0},
                                                   {-0.2, -0.2, 0.29, 0},
                                                   {0.18, -0.19, 0.3, 0},
                                                   {0.54, -0.15, 0.24, 0},
                                                   {-0.38, -0.47, 0.29, 1},
                                                   {0.04, -0.53, 0.33, 1},
                                                   {0.42, -0.44, 0.25, 1},
                                                   {-0.17, -0.78, 0.24, 2},
                                                   {0.19, -0.76, 0.22, 2},
                                                   {0.01, -0.97, 0.17, 3}}};

// One disc of a rim bump: its offset along the avatar's edge, counted in 0.9 of the bump's mean
// half-size, then factors on the bump's height and on the disc's radius. The entry at offset 0
// carries the full height; the others step down on both sides of it.
struct Piece {
    double offset, height, radius;
};
constexpr std::array<Piece, 4> kPieces = {
    {{-1.7, 0.3, 0.6}, {-0.85, 0.7, 0.8}, {0.9, 0.5, 0.72}, {0.0, 1.0, 1.0}}};

// Cubic ease with zero slope at both ends. It expects e in 0..1, which the callers ensure by a
// clamp or by passing notch(). smooth(0.5) = 0.25 × 2 = 0.5, and smooth(0.25) = 0.0625 × 2.5 ≈
// 0.156.
double smooth(double e) {
    return e * e * (3 - 2 * e);
}

// The colours and stops repeat those of the `litPaint_` shader in build(). The disc and pixel
// routes read the light here and the path route reads it there, so a change to one belongs in the
// other as well.
const GradientLut& lightLut() {
    static constexpr std::array<Color, 3> kColours = {0xFFFFF6EA, 0xFFFFFFFF, 0xFFFFFFFF};
    static constexpr std::array<double, 3> kStops = {0, 0.4, 1};
    static const GradientLut lut(kColours, kStops);
    return lut;
}

// A circle traced counter-clockwise, so that under the non-zero rule it cuts a hole into clockwise
// shapes round it.
void addHole(Path& path, double radius) {
    const QRectF oval(-radius, -radius, 2 * radius, 2 * radius);
    path.moveTo(radius, 0);
    path.arcTo(oval, 0, -M_PI);
    path.arcTo(oval, -M_PI, -M_PI);
    path.close();
}

// Spreads `count` puffs round the ring, one to a slot. With hash01 in 0..1 the jitter moves a puff
// by at most 0.32 of a slot, so neighbours stay at least 0.36 of a slot apart and keep their
// order. The power of 1.3 pulls the third value toward c. Four consecutive seeds are used, so two
// calls need seeds at least four apart to draw on different ones.
std::vector<CloudNineBorder::LowPuff> low(int count, int seed, double a, double b, double c, double d) {
    std::vector<CloudNineBorder::LowPuff> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({kTwoPi * (i + 0.64 * hash01(i, seed) - 0.32) / count,
                       a + (b - a) * hash01(i, seed + 1), c + (d - c) * std::pow(hash01(i, seed + 2), 1.3),
                       kTwoPi * hash01(i, seed + 3)});
    }
    return out;
}

Paint plain(BlendMode mode = BlendMode::SrcOver) {
    Paint p;
    p.blendMode = mode;
    return p;
}

}  // namespace

// Sets only what does not depend on the ring's size; shaders and blur widths come from build().
// That has to run before front(), which indexes the puff groups and layer speeds that build()
// fills.
CloudNineBorder::CloudNineBorder()
    : bodyPaint_(fillPaint()),
      litPaint_(fillPaint()),
      rimLayerPaint_(plain(BlendMode::SrcATop)),
      rimPaint_(fillPaint()),
      rimCutPaint_(fillPaint()),
      rimFillPaint_(plain(BlendMode::SrcIn)),
      shadowPaint_(fillPaint()),
      shadowLayerPaint_(plain(BlendMode::SrcATop)),
      sunWashPaint_(fillPaint()),
      bloomPaint_(fillPaint()),
      sunPaint_(fillPaint()),
      liftPaint_(fillPaint()) {
    bodyPaint_.color = 0xFFC7D6EA;
    litPaint_.blendMode = BlendMode::SrcATop;
    rimCutPaint_.blendMode = BlendMode::DstOut;
    // The path route fills a layer's silhouette as one path, where overlapping puffs count once,
    // so the 0x99 opacity can sit in the colour itself.
    shadowPaint_.color = 0x998FA6C8;
    shadowPaint_.blendMode = BlendMode::SrcATop;
    // The disc route draws overlapping discs one by one, so they go in opaque and this paint
    // applies the 0x99 once, to the finished layer. With the opacity on the discs, two overlapping
    // ones would give 1 − 0.4 × 0.4 = 0.84 in place of 0.6.
    shadowLayerPaint_.color = 0x99000000;
    sunWashPaint_.blendMode = BlendMode::SrcATop;
}

CloudNineBorder::~CloudNineBorder() = default;

// Factor that flattens the cloud round the angle 0.12: 0 there, rising as sin² to 1 at a distance
// of 0.32 rad and staying 1 beyond. Halfway, at 0.16 rad, u = 0.5 and sin²(π/4) = 0.5. Because the
// puffs turn and the notch does not, a puff passing through shrinks and then grows back.
double CloudNineBorder::notch(double theta) {
    const double u = angleDistance(theta, 0.12) / 0.32;
    if (u >= 1) {
        return 1;
    }
    const double s = std::sin(u * M_PI / 2);
    return s * s;
}

// Derives what depends on the ring's metrics. `puffGroups_`, `lowGroups_` and `layerSpeeds_` must
// end up with the same number of entries, two for small rings and three otherwise, since
// silhouette() indexes each of them by layer. Positions are relative to the border's centre, with
// y growing downward.
void CloudNineBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, ring = m.ring();
    small_ = r < 30;
    toSun_ = unitAt(-0.7);
    // Both caches hold shapes made from the old metrics: the band meshes directly, the pixel
    // route's buffers through `keptSize_`. An invalid size cannot equal that of a real layer, so
    // the next keepPlace() refits the buffers and bakes its pictures again.
    bandMeshes_.clear();
    keptSize_ = QSize();

    puffGroups_.assign(small_ ? 2 : 3, {});
    const double e = ring + 0.2 * w;
    const std::span<const Template> puffs =
        small_ ? std::span<const Template>(kSmallPuffs) : std::span<const Template>(kLargePuffs);
    // Upper tiers go to the rear layers and row 0 to the front one, so a pile is overlapped from
    // below. With three layers, rows 2 and 3 share layer 0; with two, every row above 0 does.
    auto layerOf = [&](int row) {
        if (small_) {
            return row == 0 ? 1 : 0;
        }
        return row == 0 ? 2 : row == 1 ? 1 : 0;
    };
    for (size_t h = 0; h < kHeaps.size(); ++h) {
        const Heap& heap = kHeaps[h];
        const double s = r * heap.scale * (small_ ? 0.85 : 1);
        for (size_t j = 0; j < puffs.size(); ++j) {
            const Template& p = puffs[j];
            // A distinct hash key per puff: a pile has at most ten puffs, fewer than the stride of
            // 31, so the keys of different piles do not meet.
            const std::int64_t k = 31 * std::int64_t(h) + std::int64_t(j);
            const double jx = 0.1 * hash01(k, 711) - 0.05;
            const double jy = 0.08 * hash01(k, 712) - 0.04;
            double radius = p.size * s * (0.88 + 0.24 * hash01(k, 713));
            const double phase = kTwoPi * hash01(k, 714);
            QPointF centre;
            if (p.row == 0) {
                // Base puffs follow the ring's curve: the sideways distance is an arc length, and
                // dividing it by the radius e turns it into an angle. Toward the pile's ends they
                // shrink and sit lower. For p.x = 0.18, k0 = 0.327 and shrink = 0.853; for p.x =
                // −0.5 they are 0.909 and 0.591.
                const double arc = (p.x + heap.shift + jx) * s;
                const double k0 = std::clamp(std::abs(p.x) / 0.55, 0.0, 1.0);
                const double shrink = 1 - 0.45 * k0;
                centre = polar(QPointF(), heap.angle + arc / e, e + (-p.y - jy) * s * 0.75 * shrink);
                radius *= shrink;
            } else {
                // Upper puffs stack straight up the screen from the pile's anchor on the ring, not
                // outward along the radius, so a pile on the ring's side still rises upward.
                centre = polar(QPointF(), heap.angle, e) +
                         s * QPointF(p.x + heap.shift - heap.lean * p.y + jx, p.y + jy);
            }
            // The last value marks big puffs, which get two extra lobes in silhouette(). Small
            // rings have none.
            puffGroups_[size_t(layerOf(p.row))].push_back(
                {centre, radius, phase, !small_ && radius > 1.4 * w});
        }
    }

    // Speeds are angles per unit of t: a full turn takes 150 units, or 115 for the faster front
    // layer. Layer 0 of a large ring holds only piles, which do not turn, so its low group is
    // empty and its speed is 0.
    if (small_) {
        lowGroups_ = {low(8, 21, 0.5, 0.75, 1.15, 1.5), low(14, 31, 0.15, 0.3, 1.1, 1.5)};
        layerSpeeds_ = {kTwoPi / 150, kTwoPi / 115};
    } else {
        lowGroups_ = {{}, low(22, 21, 0.6, 0.9, 0.95, 1.4), low(34, 31, 0.15, 0.4, 0.9, 1.35)};
        layerSpeeds_ = {0, kTwoPi / 150, kTwoPi / 115};
    }
    // With hash01 in 0..1 a bump moves by at most 0.3 of its slot, so neighbours stay at least 0.4
    // of a slot apart. The second value, from 0.05 to 0.115, is the bump's height as a share of
    // the avatar's radius.
    rimBumps_.clear();
    const int bumps = small_ ? 8 : 10;
    for (int i = 0; i < bumps; ++i) {
        rimBumps_.push_back({kTwoPi * (i + 0.6 * hash01(i, 81) - 0.3) / bumps, 0.05 + 0.065 * hash01(i, 82),
                             kTwoPi * hash01(i, 83)});
    }

    // The light axis runs through the centre, from 3.5 w beyond the ring on the sun's side to the
    // same distance on the far side. The `litPaint_` shader, lightColor() and composeLayer() all
    // measure along these two ends.
    const double l = ring + 3.5 * w;
    lightFrom_ = toSun_ * l;
    lightTo_ = -toSun_ * l;
    sun_ = polar(QPointF(), -0.9, e) +
           (small_ ? QPointF(0.21, -0.41) * 0.3 * r * 0.85 : QPointF(0.36, -0.6) * 0.3 * r);
    sunR_ = (small_ ? 1.3 : 1.55) * w;
    bloomR_ = 2.7 * sunR_;
    liftR_ = ring + (small_ ? 2.6 : 2.2) * w;
    // The kept image has to hold both things back() draws: the shade, whose centre lies 0.5 w off
    // the border's, and the bloom round the sun, which is itself off centre. The farther of the
    // two decides, plus a margin of 1.
    const double sunReach = std::hypot(sun_.x(), sun_.y()) + std::max(bloomR_, sunR_);
    backLayer_.reset(std::max(liftR_ + 0.5 * w, sunReach) + 1);

    // The blur widths set here return as sigmas in front() and look(), and the offsets of the
    // passes are repeated in front(), frontPaths() and look(). A number changed in one place has
    // to change in the others, or the clouds would look different from one kind of canvas to the
    // next.
    bodyPaint_.maskFilter = glow(small_ ? 0.35 : 0.45);
    litPaint_.shader =
        Shader::linear(lightFrom_, lightTo_, {0xFFFFF6EA, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0.4, 1});
    litPaint_.maskFilter = glow((small_ ? 0.24 : 0.3) * w);
    // The rim light is clear out to 0.9 w beyond the ring and reaches alpha 0xF2 at 1.9 w beyond
    // it. The clear stops carry the same RGB as the last one, so the fade changes opacity and not
    // hue. The min() calls keep the stops within 1 when w is large against r.
    const double q = 0.75 * r + ring;
    const auto rim =
        Shader::radial(QPointF(), q, {0x00FFE6C8, 0x00FFE6C8, 0xF2FFE6C8},
                       {0, std::min(1.0, (ring + 0.9 * w) / q), std::min(1.0, (ring + 1.9 * w) / q)});
    rimPaint_.shader = rim;
    rimPaint_.maskFilter = glow(0.12 * w);
    rimCutPaint_.maskFilter = glow(0.3 * w);
    rimFillPaint_.shader = rim;
    shadowPaint_.maskFilter = glow(0.45 * w + 0.3);
    sunWashPaint_.shader = Shader::radial(sun_, 1.1 * r, {0x80FFE6C8, 0x33FFE6C8, 0x00FFE6C8}, {0, 0.45, 1});
    bloomPaint_.shader = Shader::radial(sun_, bloomR_, {0x99FFE7B0, 0x40FFD98A, 0x00FFD27A}, {0, 0.42, 1});
    sunPaint_.shader =
        Shader::radial(sun_, sunR_, {0xFFFFFEF6, 0xFFFFF5D4, 0xFFFFE3A0, 0x00FFD98A}, {0, 0.5, 0.82, 1});
    liftPaint_.shader =
        Shader::radial(-toSun_ * 0.5 * w, liftR_, {0x002A3B5C, 0x002A3B5C, 0x2E2A3B5C, 0x002A3B5C},
                       {0, (r - 1) / liftR_, (ring + 0.6 * w) / liftR_, 1});
}

// Works out, for time t, the bumps of cloud that spill over the avatar's edge (`rimDiscs_`) and
// the clip that lets them through (`clip_`). silhouette() adds the same discs to the front layer,
// so this has to run first in a frame, with the same t. Bumps turn at the front layer's speed and
// so keep their place among its low puffs.
void CloudNineBorder::rimAt(double t) {
    const double r = m().radius, w = m().width;
    rimDiscs_.clear();
    const double v = layerSpeeds_.back();
    const double l = m().gap + 0.65 * w;
    for (const RimBump& bump : rimBumps_) {
        const double theta = bump.angle + v * t;
        // Near the top of the avatar the bumps sink to a quarter of their height: e is 0 within
        // 0.35 rad of straight up and reaches 1 at 1.1 rad.
        const double e = std::clamp((angleDistance(theta, -M_PI / 2) - 0.35) / 0.75, 0.0, 1.0);
        const double h = r * bump.size * (0.25 + 0.75 * smooth(e)) * notch(theta) *
                         (0.88 + 0.12 * std::sin(0.33 * t + bump.phase));
        const double mid = (l + h) / 2;
        for (const Piece& piece : kPieces) {
            // A piece no deeper than 0.8 would not reach into the clip's hole, whose radius is r −
            // 0.8, so it is left out. Written as a negated test, this drops NaN as well.
            const double c = h * piece.height;
            if (!(c > 0.8)) {
                continue;
            }
            // The disc's inner edge lies at r − c, that is c inside the avatar's edge. With r =
            // 40, l = 6, c = 4 and a radius factor of 1, rho is 5, the centre sits at 41 and the
            // disc spans 36 to 46, its far edge at r + l.
            const double rho = (l + c) / 2 * piece.radius;
            rimDiscs_.emplace_back(polar(QPointF(), theta + piece.offset * mid * 0.9 / r, r - c + rho), rho);
        }
    }
    // The rectangle admits everything outside, the hole takes the avatar out, and the discs add
    // winding back where bumps cross the hole. Under the non-zero rule the discs may overlap one
    // another and the outside without cutting anything away.
    clip_.reset();
    const double half = 1.75 * r + 7;
    clip_.addRect(QRectF(-half, -half, 2 * half, 2 * half));
    addHole(clip_, r - 0.8);
    for (const Disc& d : rimDiscs_) {
        clip_.addCircle(d.first, d.second);
    }
}

// Fills the shared scratch lists with one layer's shape at time t: `discs_` in every case,
// `shape_` only when `paths` is set, the band lists only for the front layer. A call overwrites
// what the last one left, so a layer has to be drawn before the next is asked for. `rimDiscs_`
// must already be those of the same t.
void CloudNineBorder::silhouette(int layer, double t, bool paths) {
    const double r = m().radius, w = m().width, ring = m().ring();
    shape_.reset();
    discs_.clear();
    bandPoints_.clear();
    bandWidths_.clear();
    const double c = 0.15 * w;
    auto add = [&](QPointF centre, double radius) {
        discs_.emplace_back(centre, radius);
        if (paths) {
            shape_.addCircle(centre, radius);
        }
    };
    if (layer == int(puffGroups_.size()) - 1) {
        // The band is a closed strip from just inside the avatar's edge to 0.15 w beyond the ring,
        // thinned to a quarter at the notch. It does not depend on t, which is what lets
        // softBand() and bandCoverage() keep their results from frame to frame; a band that moved
        // would break both caches.
        const double d = r - 1;
        for (int i = 0; i <= 96; ++i) {
            const double theta = kTwoPi * i / 96;
            const QPointF u(std::cos(theta), std::sin(theta));
            const double g = d + (ring + c - d) * (0.75 * notch(theta) + 0.25);
            if (paths) {
                i == 0 ? shape_.moveTo(u * g) : shape_.lineTo(u * g);
            }
            // The soft line is closed by its own option, so the 97th point, which equals the
            // first, goes to the path only. A centre line with half widths describes the same
            // strip: for d = 39 and g = 47 the point lies at 43 with a half width of 4.
            if (i < 96) {
                bandPoints_.push_back(u * ((d + g) / 2));
                bandWidths_.push_back((g - d) / 2);
            }
        }
        if (paths) {
            shape_.close();
            addHole(shape_, d);
        }
        for (const Disc& disc : rimDiscs_) {
            add(disc.first, disc.second);
        }
    }
    const double v = layerSpeeds_[size_t(layer)];
    for (const LowPuff& puff : lowGroups_[size_t(layer)]) {
        const double theta = puff.angle + v * t;
        const double h = notch(theta);
        const double lambda = smooth(h);
        // In the notch lambda falls to 0 and the puff with it; below 0.05 the puff is dropped.
        if (lambda < 0.05) {
            continue;
        }
        const double band = (r - 1) + (ring + c - (r - 1)) * (0.75 * h + 0.25);
        // `outer` is where the puff's far edge ends up: the radius is outer − distance, so that
        // edge holds wherever the centre goes. The min() comes last and keeps the centre at least
        // 0.2 size below the band's edge, so the puff stays rooted in the band. With r = 40, ring
        // = 46, w = 4, reach 1, size 0.5, a zero sine and no notch: band = 46.6, outer = 51.8,
        // size = 2, distance = min(49.8, 46.2) = 46.2 and the radius is 5.6.
        const double outer = band + (ring + (puff.reach + 0.45) * w - band) * lambda;
        const double size = w * puff.size * lambda * (1 + 0.05 * std::sin(0.45 * t + puff.phase));
        const double distance = std::min(std::max(outer - size, r), band - 0.2 * size);
        add(polar(QPointF(), theta, distance), outer - distance);
    }
    for (const HeapPuff& puff : puffGroups_[size_t(layer)]) {
        // Pile puffs do not turn with the ring. They sway by up to 0.14 w sideways and 0.1 w up
        // and down, at two different rates, while the radius swells and shrinks by 6 percent; the
        // phase keeps neighbours out of step.
        const QPointF centre = puff.centre + QPointF(0.14 * w * std::sin(1.7 * puff.phase + 0.31 * t),
                                                     0.1 * w * std::cos(0.27 * t + puff.phase));
        const double radius = puff.radius * (1 + 0.06 * std::sin(0.5 * t + puff.phase));
        add(centre, radius);
        if (puff.big) {
            // Two lobes sit at the upper left and upper right of a big puff. Their centres lie
            // 0.74 radius out, so they reach 1.16 and 1.10 radii and break up the round outline.
            for (int k = 0; k < 2; ++k) {
                const double spread = 0.55 + 0.12 * std::sin(puff.phase + 0.23 * t + k);
                const double beta = (k == 0 ? -spread : spread) - M_PI / 2;
                add(centre + 0.74 * radius * QPointF(std::cos(beta), std::sin(beta)),
                    (k == 0 ? 0.42 : 0.36) * radius);
            }
        }
    }
}

// Projects the point onto the light axis and looks up the colour at that fraction; points beyond
// an end take that end's colour. The point is in the border's own coordinates. Callers that draw a
// shifted copy subtract the shift first, so the gradient travels with the shape.
std::int32_t CloudNineBorder::lightColor(double x, double y) const {
    const QPointF d = lightTo_ - lightFrom_;
    const QPointF p = QPointF(x, y) - lightFrom_;
    const double s = std::clamp((p.x() * d.x() + p.y() * d.y()) / (d.x() * d.x() + d.y() * d.y()), 0.0, 1.0);
    return lightLut().at(s);
}

// Bounds of the front's layers and of the pixel route's image. That image holds nothing beyond
// 0.78 radius outside the ring, so taller piles or wider sways may need a larger factor here.
QRectF CloudNineBorder::square(QPointF centre) const {
    const double half = m().ring() + 0.78 * m().radius;
    return {centre.x() - half, centre.y() - half, 2 * half, 2 * half};
}

// The lambda draws about the origin: the shade first, then the bloom, then the sun's disc over
// both. When the kept image cannot be used, the same lambda runs on the canvas itself, which then
// has to be moved to the centre here.
void CloudNineBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    // The lift and the sun never move: one image of them per place.
    const auto paint = [this](canvas::Canvas& c) {
        c.drawCircle(-toSun_ * 0.5 * m().width, liftR_, liftPaint_);
        c.drawCircle(sun_, bloomR_, bloomPaint_);
        c.drawCircle(sun_, sunR_, sunPaint_);
    };
    if (backLayer_.draw(canvas, centre, 1, paint)) {
        return;
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    paint(canvas);
    canvas.restore();
}

// Draws the current silhouette softened by sigma, discs first and the band after them;
// composeLayer() unites the two coverages in the same order. Without a colour, each point takes
// the light gradient's colour.
void CloudNineBorder::softPass(canvas::Canvas& canvas, QPointF offset, BlendMode mode, double sigma,
                               std::optional<std::int32_t> colour) {
    softDiscs(canvas, offset, mode, sigma, colour);
    softBand(canvas, offset, mode, sigma, colour);
}

// Reads `discs_` as silhouette() left it. The gradient is asked for at the point less the offset,
// so a shifted copy keeps the colours of the unshifted shape, as it would on a translated canvas.
void CloudNineBorder::softDiscs(canvas::Canvas& canvas, QPointF offset, BlendMode mode, double sigma,
                                std::optional<std::int32_t> colour) {
    const SoftDiscBatch::ColorAt lightAt = [this, offset](double x, double y) {
        return lightColor(x - offset.x(), y - offset.y());
    };
    softPaint_.blendMode = mode;
    batch_.begin(canvas, softPaint_, 2);
    for (const Disc& disc : discs_) {
        if (colour) {
            batch_.add(disc.first + offset, disc.second, sigma, *colour);
        } else {
            batch_.add(disc.first + offset, disc.second, sigma, 0, lightAt);
        }
    }
    batch_.flush();
}

// Draws the front layer's band and keeps the mesh made for it. Other layers have no band points
// and return at once. The blend mode is not part of the key, because it is set on the paint at
// each draw and one mesh serves any mode.
void CloudNineBorder::softBand(canvas::Canvas& canvas, QPointF offset, BlendMode mode, double sigma,
                               std::optional<std::int32_t> colour) {
    if (bandPoints_.empty()) {
        return;
    }
    const SoftDiscBatch::ColorAt lightAt = [this, offset](double x, double y) {
        return lightColor(x - offset.x(), y - offset.y());
    };
    softPaint_.blendMode = mode;
    // For given metrics the key names all that changes the mesh. The band itself changes only with
    // build(), which empties the map.
    const MeshKey key{offset.x(), offset.y(), sigma, colour};
    if (auto it = bandMeshes_.find(key); it != bandMeshes_.end()) {
        // The kept vertices bring their own colours: modulating them with opaque white leaves them
        // as they are, whereas a shader left on this shared paint by an earlier draw would tint
        // them.
        softPaint_.shader.reset();
        softPaint_.color = 0xFFFFFFFF;
        canvas.drawVertices(it->second, BlendMode::Modulate, softPaint_);
        return;
    }
    std::vector<QPointF> points = bandPoints_;
    if (!offset.isNull()) {
        for (QPointF& p : points) {
            p += offset;
        }
    }
    SoftLine::Options options;
    options.closed = true;
    options.keep = true;
    if (!colour) {
        options.colorAt = lightAt;
    }
    const std::vector<double>& widths = bandWidths_;
    std::optional<canvas::Vertices> mesh = line_.draw(
        canvas, softPaint_, points, int(points.size()),
        colour ? Color(std::uint32_t(*colour)) : Color(0xFFFFFFFF),
        [&widths](int i) { return widths[size_t(i)]; }, sigma, options);
    // A draw that yields no mesh stores nothing, so the next call goes through the soft line
    // again.
    if (mesh) {
        bandMeshes_.emplace(key, *mesh);
    }
}

// Picks the route: blurred paths when there is no atlas, direct pixels on a raster canvas,
// otherwise soft discs through canvas layers. frontOnPixels() returns false only before it has
// drawn on the target, so falling through does not paint the clouds twice.
void CloudNineBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    if (!SoftDiscBatch::atlas()) {
        frontPaths(canvas, centre, t);
        return;
    }
    if (auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
        raster != nullptr && frontOnPixels(*raster, centre, t)) {
        return;
    }
    const double w = m().width;
    openFront(canvas, centre, t);
    const QRectF q = square(QPointF());
    const QPointF litOffset = toSun_ * (small_ ? 0.55 : 0.75) * w;
    const QPointF rimOffset = -toSun_ * 0.42 * w;
    for (int i = 0; i < int(puffGroups_.size()); ++i) {
        silhouette(i, t, false);
        // The shadow falls on layers already drawn, so the rearmost one has none. Small rings
        // leave it out, as they do the rim light and the sun wash.
        if (!small_ && i > 0) {
            canvas.saveLayer(q, shadowLayerPaint_);
            softPass(canvas, -toSun_ * 0.3 * w, BlendMode::SrcOver, 0.45 * w + 0.3, packed(0xFF8FA6C8));
            canvas.restore();
        }
        // The lit side is laid source-atop, so body and light need a layer of their own: drawn
        // straight onto the frame, the shifted light would also land on the clouds behind.
        canvas.saveLayer(q, layerPaint_);
        softPass(canvas, QPointF(), BlendMode::SrcOver, small_ ? 0.35 : 0.45, packed(0xFFC7D6EA));
        softPass(canvas, litOffset, BlendMode::SrcATop, (small_ ? 0.24 : 0.3) * w, std::nullopt);
        if (!small_) {
            // A white silhouette minus a copy pushed 0.42 w away from the sun leaves a crescent
            // along the edges that face the sun. The source-in fill then replaces the white with
            // the rim gradient, which is clear close to the ring.
            canvas.saveLayer(q, rimLayerPaint_);
            softPass(canvas, QPointF(), BlendMode::SrcOver, 0.12 * w, packed(0xFFFFFFFF));
            softPass(canvas, rimOffset, BlendMode::DstOut, 0.3 * w, packed(0xFFFFFFFF));
            canvas.drawPaint(rimFillPaint_);
            canvas.restore();
        }
        canvas.restore();
    }
    if (!small_) {
        // Laid source-atop once every layer is in place, so it tints the clouds of all layers
        // alike and leaves clear pixels clear.
        canvas.drawCircle(sun_, 1.1 * m().radius, sunWashPaint_);
    }
    canvas.restore();
}

namespace {

// The atlas's discs as the vertex sampler reads them: each softness level sampled bilinearly along
// its radius, by the square of the distance from the disc's centre in atlas texels (in quarters, up
// to 32 texels, the cell's half); the atlas's discs are round, so a sample at any angle is the one
// at its distance.
struct DiscProfiles {
    static constexpr int kLevels = 41;
    // Four steps for each squared texel out to the cell's half: 4 × 32² = 4096.
    static constexpr int kSteps = 4096;
    // Steps past the last are clear (room for a rounding step beyond the reach).
    std::array<std::array<std::uint8_t, kSteps + 16>, kLevels> at{};
    // Per level: the last step covered at all (−1 for none), and the steps from 0 that are whole
    // (255): a union with them is whole whatever lay there.
    std::array<int, kLevels> last{};
    std::array<int, kLevels> whole{};

    // Samples each level's cell, 64 texels square and eight to a row, along a horizontal line from
    // its centre. The centre lies between the cell's texel rows 31 and 32, hence the plain mean of
    // the two. Step 400, for example, is √100 = 10 texels out. Texels off the atlas count as
    // clear.
    explicit DiscProfiles(const QImage& atlas) {
        const auto alpha = [&atlas](int x, int y) {
            return x < 0 || y < 0 || x >= atlas.width() || y >= atlas.height()
                       ? 0.0
                       : double(qAlpha(reinterpret_cast<const QRgb*>(atlas.constScanLine(y))[x]));
        };
        for (int b = 0; b < kLevels; ++b) {
            const int cx = (b % 8) * 64;
            const int cy = (b / 8) * 64;
            // A `last` that stays −1 makes stampDiscs() skip the level. `whole` becomes the first
            // step below 255, which is also the number of whole steps counted from 0.
            last[size_t(b)] = -1;
            whole[size_t(b)] = -1;
            for (int k = 0; k <= kSteps; ++k) {
                // The texel point's offset from the pixel centres, as the sampler's quad has it.
                const double fx = cx + 32 + std::sqrt(k / 4.0) - 0.5;
                const int x0 = int(std::floor(fx));
                const double wx = fx - x0;
                const int y0 = cy + 31;
                const double top = alpha(x0, y0) + (alpha(x0 + 1, y0) - alpha(x0, y0)) * wx;
                const double bottom = alpha(x0, y0 + 1) + (alpha(x0 + 1, y0 + 1) - alpha(x0, y0 + 1)) * wx;
                const int v = std::clamp(int(std::lround((top + bottom) / 2)), 0, 255);
                at[size_t(b)][size_t(k)] = std::uint8_t(v);
                if (v != 0) {
                    last[size_t(b)] = k;
                }
                if (v != 255 && whole[size_t(b)] < 0) {
                    whole[size_t(b)] = k;
                }
            }
        }
    }
};

// The table is made from the atlas of the first call and kept for the life of the process, so it
// holds for as long as the atlas keeps the same pixels.
const DiscProfiles& discProfiles(const QImage& atlas) {
    static const DiscProfiles profiles(atlas);
    return profiles;
}

// The profile's bytes at eight pixels whose first lies `start` texels across: their steps (the squared
// texel distance in quarters, clear past the reach), in 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i profileEight(float start, __m128 ramp, __m128 ahead,
                                                            __m128 rowPart, const std::uint8_t* profile) {
    const __m128 lo = _mm_add_ps(_mm_set1_ps(start), ramp);
    // The upper four lanes are the lower four plus `ahead`, not the start plus a longer ramp.
    // stampDiscs() adds in this order too, and the float rounding has to agree for the bytes to
    // agree.
    const __m256 tx = _mm256_set_m128(_mm_add_ps(lo, ahead), lo);
    const __m256 square = _mm256_mul_ps(_mm256_mul_ps(tx, tx), _mm256_set1_ps(4.0f));
    // Steps past the table are pulled back to kSteps + 1, a clear entry. A gather reads four bytes
    // from its index on, 4097 to 4100 at the farthest, which the spare entries at the end of a
    // level make room for; the mask then keeps the first byte.
    const __m256i k =
        _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(square, _mm256_set_m128(rowPart, rowPart))),
                         _mm256_set1_epi32(DiscProfiles::kSteps + 1));
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(profile), k, 1),
                            _mm256_set1_epi32(0xFF));
}

// A row of a disc's stamp: its run [x0, x1], the whole pixels [wa, wb] inside it (none: wa > wb) and
// its part of the table step, 4 ty² + 0.5.
struct StampSpan {
    int y, x0, x1, wa, wb;
    float rowPart;
};
// What a disc's rows are found from: its centre, the texels per pixel down and across (as pixels per
// texel), the squared reach, the squared whole reach ((whole steps − 1.5) / 4) and the last column.
struct StampRows {
    double atX, atY, ky, reach2, perTexelX, whole2;
    int right;
};

// The spans of rows [first, last] `stampDiscs` finds row by row, four rows at a time with AVX2: the
// same operations on doubles in the same order, so the same spans. Returns how many rows hold one.
__attribute__((target("avx2"))) int stampSpansWide(int first, int last, const StampRows& g,
                                                   StampSpan* spans) {
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const __m256d atX = _mm256_set1_pd(g.atX), atY = _mm256_set1_pd(g.atY), ky = _mm256_set1_pd(g.ky);
    const __m256d reach2 = _mm256_set1_pd(g.reach2), perTexelX = _mm256_set1_pd(g.perTexelX);
    const __m256d whole2 = _mm256_set1_pd(g.whole2), innerX = _mm256_set1_pd(g.atX - 0.5);
    const __m128i right = _mm_set1_epi32(g.right), one = _mm_set1_epi32(1);
    int count = 0;
    // The last group of four may run past `last`; the loop that stores the spans leaves those rows
    // out. Rows outside the disc are computed along with their neighbours, and the max() with zero
    // keeps their square roots from becoming NaN.
    for (int y = first; y <= last; y += 4) {
        const __m256d rows = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3)));
        const __m256d ty = _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(rows, half), atY), ky);
        const __m256d ty2 = _mm256_mul_pd(ty, ty);
        const int inside = _mm256_movemask_pd(_mm256_cmp_pd(ty2, reach2, _CMP_LT_OQ));
        if (inside == 0) {
            continue;
        }
        const __m256d ex =
            _mm256_mul_pd(_mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(reach2, ty2), zero)), perTexelX);
        const __m128i x0 =
            _mm_max_epi32(_mm_setzero_si128(),
                          _mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_sub_pd(_mm256_sub_pd(atX, ex), half))));
        const __m128i x1 = _mm_min_epi32(
            right, _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_sub_pd(_mm256_add_pd(atX, ex), half))));
        const __m256d inner = _mm256_sub_pd(whole2, ty2);
        const __m256d ew = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_max_pd(inner, zero)), perTexelX);
        // Picks the low half of each 64-bit comparison mask, so that four of them fit the 32-bit
        // columns. Where a row has no whole stretch, wa becomes x1 + 1 and wb becomes x1, the
        // empty range that stampDiscs() expects.
        const __m128i innerWide = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_cmp_pd(inner, zero, _CMP_GT_OQ)),
                                        _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
        const __m128i wa = _mm_blendv_epi8(
            _mm_add_epi32(x1, one),
            _mm_max_epi32(
                x0, _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_sub_pd(innerX, ew))), one)),
            innerWide);
        const __m128i wb = _mm_blendv_epi8(
            x1,
            _mm_min_epi32(x1,
                          _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_add_pd(innerX, ew))), one)),
            innerWide);
        const __m128 rowPart = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(ty2, _mm256_set1_pd(4.0)), half));
        alignas(16) std::int32_t a0[4], a1[4], aa[4], ab[4];
        alignas(16) float parts[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a0), x0);
        _mm_store_si128(reinterpret_cast<__m128i*>(a1), x1);
        _mm_store_si128(reinterpret_cast<__m128i*>(aa), wa);
        _mm_store_si128(reinterpret_cast<__m128i*>(ab), wb);
        _mm_store_ps(parts, rowPart);
        for (int j = 0; j < 4 && y + j <= last; ++j) {
            if (((inside >> j) & 1) != 0 && a0[j] <= a1[j]) {
                spans[count++] = {y + j, a0[j], a1[j], aa[j], ab[j], parts[j]};
            }
        }
    }
    return count;
}

// Pixels x0..x1 of a coverage row stamped from a disc's profile as the eight-at-a-time stamp in
// `stampDiscs` stamps them (the same texel offsets, eight pixels from one start, and the same union),
// sixteen at a time with AVX2: the bytes are the same. The row may be read and written up to 15
// bytes past x1 (those keep their bytes).
__attribute__((target("avx2"))) void stampWide(std::uint8_t* row, int x0, int x1, double atX, double kx,
                                               __m128 ramp, __m128 ahead, __m128 rowPart,
                                               const std::uint8_t* profile) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i round = _mm256_set1_epi16(128);
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int x = x0; x <= x1; x += 16) {
        const int n = std::min(16, x1 - x + 1);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        if (n == 16 && _mm_movemask_epi8(_mm_cmpeq_epi8(old, _mm_set1_epi8(char(0xFF)))) == 0xFFFF) {
            continue;  // whole already: the union keeps them so
        }
        // Each half of the sixteen gets a start worked out in double from its own first pixel, as
        // the eight-pixel stamp does. One start for all sixteen could round differently and change
        // a byte.
        const __m256i first = profileEight(float((x + 0.5 - atX) * kx), ramp, ahead, rowPart, profile);
        const __m256i second = profileEight(float((x + 8 + 0.5 - atX) * kx), ramp, ahead, rowPart, profile);
        // AVX2 packs within each 128-bit half, which leaves the middle two quarters swapped; 0xD8
        // puts them back in pixel order.
        const __m256i a = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        const __m256i m = _mm256_cvtepu8_epi16(old);
        // The union 255 − (255 − m)(255 − a)/255, where adding 128 and folding the high byte back
        // divides by 255 with rounding. For m = a = 128: 127 × 127 + 128 = 16257, plus 63 is
        // 16320, shifted right by 8 gives 63, and the result is 192.
        __m256i t =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(full, m), _mm256_sub_epi16(full, a)), round);
        t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
        const __m256i out = _mm256_sub_epi16(full, t);
        const __m128i bytes =
            _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0xD8));
        // Only the first n lanes take new bytes. The others are written back as they were read, so
        // a short tail leaves the pixels after the run, and the start of the next row, as they
        // were.
        const __m128i taken = _mm_cmpgt_epi8(_mm_set1_epi8(char(n)), lanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_blendv_epi8(old, bytes, taken));
    }
}

// floor and ceil of layer coordinates (well within an int).
inline int floorOf(double v) {
    // The cast truncates toward zero, so only negative fractions need the step down: −1.5 becomes
    // −1, which is greater than −1.5, and so −2. ceilOf(−1.5) is then −floorOf(1.5) = −1.
    const int i = int(v);
    return i - int(double(i) > v);
}
inline int ceilOf(double v) {
    return -floorOf(-v);
}

// x × y / 255, rounded.
inline unsigned mul255(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A premultiplied pixel as four channels 0..1 in one register, in the order of its bytes in memory
// (b, g, r, a), and back (rounded, colour never above alpha).
using Px = float __attribute__((vector_size(16)));
inline Px unpack(QRgb p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ints = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero), zero);
    return Px(_mm_cvtepi32_ps(ints)) * (1.0f / 255);
}
inline QRgb pack(Px v) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(__m128(v), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i ints =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i shorts = _mm_packs_epi32(ints, ints);
    // The shuffle copies the alpha lane over all four, so the minimum caps each colour at alpha.
    // Otherwise separate rounding could leave a colour above it, which a premultiplied pixel must
    // not have.
    const __m128i capped = _mm_min_epi16(shorts, _mm_shufflelo_epi16(shorts, 0xFF));
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(capped, capped)));
}
// With alpha forced to 255, premultiplied and plain colours are the same, so the constant can be
// unpacked directly.
inline Px opaque(std::uint32_t argb) {
    return unpack(argb | 0xFF000000u);
}

// Each byte times 1/255 as a float, looked up rather than converted per pixel.
const std::array<float, 256>& byteUnits() {
    // The entries use the same float product as unitsOf(), i × (1/255), and not i / 255, which can
    // differ in the last bit. The scalar and the AVX2 blend rely on getting the same values.
    static const std::array<float, 256> units = [] {
        std::array<float, 256> u{};
        for (int i = 0; i < 256; ++i) {
            u[size_t(i)] = float(i) * (1.0f / 255);
        }
        return u;
    }();
    return units;
}

// The colours that front() passes to softPass(), repeated here for the pixel route. The shadow is
// opaque in both; composeLayer() applies its 0x99 opacity.
constexpr std::uint32_t kShadowColour = 0xFF8FA6C8;
constexpr std::uint32_t kBodyColour = 0xFFC7D6EA;

// What every pixel of a layer blends with: the passes' colours as channels 0..1 (in the order of a
// pixel's bytes), the light's colours along its axis (per channel, 257 steps) and as pixels, and the
// axis position of the row's first pixel centre and its step per pixel.
struct ComposeLook {
    // The pointers refer to arrays local to composeLayer(), so a look is good only during that
    // call. `s0` is set anew for each row, the rest once per layer.
    float shadow[4]{}, body[4]{}, white[4]{};
    QRgb bodyPixel = 0;
    const QRgb* lightPixels = nullptr;
    const float* light[4]{};
    double s0 = 0, ds = 0;
    bool shadowed = false, rimmed = false;
};
// One row of a layer: the clip, each pass's disc and band coverages, the rim light and the frame.
struct ComposeRow {
    const std::uint8_t* clip = nullptr;
    // Indexed by pass. composeLayer() points a pass that is not drawn at a row of zeros, so the
    // blend can load every body, shadow, light and rim row without testing for null.
    std::array<const std::uint8_t*, 5> disc{}, band{};
    const QRgb* rim = nullptr;
    QRgb* out = nullptr;
};

__attribute__((target("avx2"))) inline __m256i bytesAt(const std::uint8_t* row, int x) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)));
}
// Bytes as 0..1, as `byteUnits` holds them.
__attribute__((target("avx2"))) inline __m256 unitsOf(__m256i bytes) {
    return _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255));
}
// Channel `shift` (0, 8, 16, 24) of eight pixels as 0..1, as `unpack` gives it.
__attribute__((target("avx2"))) inline __m256 channelOf(__m256i pixels, int shift) {
    return unitsOf(_mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF)));
}
// A channel rounded to a byte as `pack` rounds it (before colours are capped at alpha).
__attribute__((target("avx2"))) inline __m256i levelOf(__m256 v) {
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}
__attribute__((target("avx2"))) inline __m256 one(__m256 v) {
    return _mm256_sub_ps(_mm256_set1_ps(1.0f), v);
}
__attribute__((target("avx2"))) inline __m256 lerpBy(__m256 a, __m256 q, __m256 b) {
    // a × q + b × (1 − q), as the scalar blend writes it.
    return _mm256_add_ps(_mm256_mul_ps(a, q), _mm256_mul_ps(b, one(q)));
}

// Eight pixels' four channels rounded as `pack` rounds them, colours capped at alpha, as pixels.
__attribute__((target("avx2"))) inline __m256i packedOf(const __m256* channels) {
    const __m256i a = levelOf(channels[3]);
    return _mm256_or_si256(_mm256_or_si256(_mm256_min_epi32(levelOf(channels[0]), a),
                                           _mm256_slli_epi32(_mm256_min_epi32(levelOf(channels[1]), a), 8)),
                           _mm256_or_si256(_mm256_slli_epi32(_mm256_min_epi32(levelOf(channels[2]), a), 16),
                                           _mm256_slli_epi32(a, 24)));
}

// Pixels [x, end) of a row with the sun wash laid atop under the clip as `composeSunWash` lays them one
// by one, eight at a time with AVX2, with the same bytes. Returns the first pixel it left.
__attribute__((target("avx2"))) int washWide(QRgb* out, const QRgb* wash, const std::uint8_t* clip, int x,
                                             int end) {
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 8 <= end; x += 8) {
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wash + x));
        // Lanes where the frame or the wash is clear keep their old pixel, bit for bit, as the
        // scalar loop leaves them by skipping.
        const __m256i clear = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(o, 24), zero),
                                              _mm256_cmpeq_epi32(_mm256_srli_epi32(w, 24), zero));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(clear)) == 0xFF) {
            continue;
        }
        // Divided by 255 rather than multiplied by 1/255 as in unitsOf(), because composeSunWash()
        // divides; the two can differ in the last bit.
        const __m256 c = _mm256_div_ps(_mm256_cvtepi32_ps(bytesAt(clip, x)), _mm256_set1_ps(255.0f));
        const __m256 fa = channelOf(o, 24);
        const __m256 kept = one(_mm256_mul_ps(channelOf(w, 24), c));
        __m256 laid[4];
        for (int ch = 0; ch < 4; ++ch) {
            // Source-atop: wash × clip × frame alpha + frame × (1 − wash alpha × clip). In the
            // alpha channel the two terms add up to the frame's own alpha, so the wash recolours a
            // cloud without making it more or less solid.
            laid[ch] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(channelOf(w, 8 * ch), c), fa),
                                     _mm256_mul_ps(channelOf(o, 8 * ch), kept));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_blendv_epi8(packedOf(laid), o, clear));
    }
    return x;
}

// The light's steps at pixels x..x + 3 of the row: clamp(s0 + ds x, 0, 1) × 256 + 0.5, truncated.
__attribute__((target("avx2"))) inline __m128i lightSteps(const ComposeLook& k, int x) {
    // Worked out in double, like the scalar blend, since float could land on a neighbouring step.
    // The clamp bounds the steps to 0..256, which keeps the gathers within the 257 entries. For s
    // = 0.5 the value is 128.5, truncated to 128.
    const __m256d xs = _mm256_add_pd(_mm256_set1_pd(double(x)), _mm256_setr_pd(0, 1, 2, 3));
    const __m256d s = _mm256_add_pd(_mm256_set1_pd(k.s0), _mm256_mul_pd(_mm256_set1_pd(k.ds), xs));
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(s, _mm256_setzero_pd()), _mm256_set1_pd(1.0));
    return _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(clamped, _mm256_set1_pd(256.0)), _mm256_set1_pd(0.5)));
}

// Pixels [x, end) of a layer row blended as `composeLayer` blends them one by one, eight at a time
// with AVX2: every lane goes through the same float operations in the same order, so the bytes are the
// same. Returns the first pixel it left (fewer than eight before `end`).
__attribute__((target("avx2"))) int composeWide(const ComposeLook& k, const ComposeRow& r, int x, int end) {
    enum { S = 0, B = 1, L = 2, R = 3, C = 4 };  // the passes, as `CloudNineBorder::Pass` orders them
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
    const __m256 none = _mm256_setzero_ps();
    // Masks sort the eight pixels into four kinds: skipped, plain body colour, plain light colour,
    // and blended. The costly float work runs only if some lane is of the last kind, and its
    // results then replace just those lanes.
    for (; x + 8 <= end; x += 8) {
        const __m256i clip = bytesAt(r.clip, x);
        const __m256i dB = bytesAt(r.disc[B], x), bB = bytesAt(r.band[B], x);
        const __m256i dS = bytesAt(r.disc[S], x), bS = bytesAt(r.band[S], x);
        const __m256i under = _mm256_or_si256(_mm256_or_si256(dB, bB), _mm256_or_si256(dS, bS));
        const __m256i skip = _mm256_or_si256(_mm256_cmpeq_epi32(clip, zero), _mm256_cmpeq_epi32(under, zero));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(skip)) == 0xFF) {
            continue;
        }
        const __m256i dL = bytesAt(r.disc[L], x), bL = bytesAt(r.band[L], x);
        const __m256i dR = bytesAt(r.disc[R], x), bR = bytesAt(r.band[R], x);
        const __m256i dC = bytesAt(r.disc[C], x), bC = bytesAt(r.band[C], x);
        const __m256i covers =
            _mm256_and_si256(_mm256_cmpeq_epi32(clip, full),
                             _mm256_or_si256(_mm256_cmpeq_epi32(dB, full), _mm256_cmpeq_epi32(bB, full)));
        // `unlit` is about the rim light, `litNone` below about the lit side. Without a rim pass
        // every lane counts as free of rim light.
        __m256i unlit = _mm256_cmpeq_epi32(_mm256_or_si256(dR, bR), zero);
        if (!k.rimmed) {
            unlit = _mm256_set1_epi32(-1);
        }
        const __m256i plain = _mm256_and_si256(
            covers, _mm256_or_si256(
                        unlit, _mm256_or_si256(_mm256_cmpeq_epi32(dC, full), _mm256_cmpeq_epi32(bC, full))));
        const __m256i litNone = _mm256_cmpeq_epi32(_mm256_or_si256(dL, bL), zero);
        const __m256i litWhole = _mm256_or_si256(_mm256_cmpeq_epi32(dL, full), _mm256_cmpeq_epi32(bL, full));
        const __m256i bodyOnly = _mm256_andnot_si256(skip, _mm256_and_si256(plain, litNone));
        const __m256i lightOnly =
            _mm256_andnot_si256(skip, _mm256_andnot_si256(litNone, _mm256_and_si256(plain, litWhole)));
        const __m256i blended = _mm256_andnot_si256(
            _mm256_or_si256(skip, _mm256_or_si256(bodyOnly, lightOnly)), _mm256_set1_epi32(-1));
        // Steps are found for all eight lanes, skipped ones included. The clamp makes each a valid
        // index, so the gathers stay in bounds and the masks discard what is not wanted.
        const __m256i li = _mm256_set_m128i(lightSteps(k, x + 4), lightSteps(k, x));
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.out + x));
        __m256i result = _mm256_blendv_epi8(old, _mm256_set1_epi32(int(k.bodyPixel)), bodyOnly);
        result = _mm256_blendv_epi8(
            result, _mm256_i32gather_epi32(reinterpret_cast<const int*>(k.lightPixels), li, 4), lightOnly);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(blended)) != 0) {
            const __m256 c = unitsOf(clip);
            const __m256 coversF = _mm256_castsi256_ps(covers);
            __m256 f[4];
            for (int ch = 0; ch < 4; ++ch) {
                // Lanes whose body covers the frame start from zero, like the scalar code's empty
                // pixel, and the shadow step below leaves them at that.
                f[ch] = _mm256_andnot_ps(coversF, channelOf(old, 8 * ch));
            }
            if (k.shadowed) {
                const __m256 us = _mm256_mul_ps(unitsOf(dS), c), bs = _mm256_mul_ps(unitsOf(bS), c);
                const __m256 a = _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(bs, _mm256_mul_ps(us, one(bs))),
                                                             _mm256_set1_ps(float(0x99) / 255)),
                                               c);
                const __m256 af = _mm256_mul_ps(a, f[3]);
                for (int ch = 0; ch < 4; ++ch) {
                    const __m256 shaded = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(k.shadow[ch]), af),
                                                        _mm256_mul_ps(f[ch], one(a)));
                    f[ch] = _mm256_blendv_ps(shaded, f[ch], coversF);
                }
            }
            const __m256 ub = _mm256_mul_ps(unitsOf(dB), c), bb = _mm256_mul_ps(unitsOf(bB), c);
            const __m256 la = _mm256_add_ps(bb, _mm256_mul_ps(ub, one(bb)));
            const __m256 q0 = _mm256_mul_ps(unitsOf(dL), c), q1 = _mm256_mul_ps(unitsOf(bL), c);
            __m256 l[4];
            for (int ch = 0; ch < 4; ++ch) {
                l[ch] = _mm256_mul_ps(_mm256_set1_ps(k.body[ch]), la);
                // Unlit pixels take q 0: lc × 0 + l × 1 is l exactly.
                const __m256 lc = _mm256_mul_ps(_mm256_i32gather_ps(k.light[ch], li, 4), la);
                l[ch] = lerpBy(lc, q0, l[ch]);
                l[ch] = lerpBy(lc, q1, l[ch]);
            }
            if (k.rimmed) {
                const __m256 uw = _mm256_mul_ps(unitsOf(dR), c), bw = _mm256_mul_ps(unitsOf(bR), c);
                __m256 ia = _mm256_add_ps(bw, _mm256_mul_ps(uw, one(bw)));
                ia = _mm256_mul_ps(ia, one(_mm256_mul_ps(unitsOf(dC), c)));
                ia = _mm256_mul_ps(ia, one(_mm256_mul_ps(unitsOf(bC), c)));
                const __m256 lit = _mm256_cmp_ps(ia, none, _CMP_GT_OQ);
                if (_mm256_movemask_ps(lit) != 0) {
                    const __m256i rim = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.rim + x));
                    const __m256 wa = _mm256_mul_ps(ia, one(c)), ra = _mm256_mul_ps(ia, c);
                    __m256 inner[4];
                    for (int ch = 0; ch < 4; ++ch) {
                        inner[ch] =
                            _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(k.white[ch]), wa),
                                                        _mm256_mul_ps(channelOf(rim, 8 * ch), ra)),
                                          c);
                    }
                    const __m256 kept = one(inner[3]);
                    for (int ch = 0; ch < 4; ++ch) {
                        const __m256 over =
                            _mm256_add_ps(_mm256_mul_ps(inner[ch], la), _mm256_mul_ps(l[ch], kept));
                        // Lanes without rim light keep their value untouched, matching the scalar
                        // branch that does not run for them.
                        l[ch] = _mm256_blendv_ps(l[ch], over, lit);
                    }
                }
            }
            const __m256 left = one(_mm256_mul_ps(la, c));
            __m256 laid[4];
            for (int ch = 0; ch < 4; ++ch) {
                laid[ch] = _mm256_blendv_ps(
                    _mm256_add_ps(_mm256_mul_ps(l[ch], c), _mm256_mul_ps(f[ch], left)), l[ch], coversF);
            }
            result = _mm256_blendv_epi8(result, packedOf(laid), blended);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + x), result);
    }
    return x;
}

}  // namespace

// Sizes the buffers for a layer and clears them, with one flag per chunk of a row. The division
// rounds up, since the last chunk of a row may be cut short: a width of 100 in chunks of sixteen
// makes (100 + 15) / 16 = 7.
void CloudNineBorder::Coverage::fit(QSize size) {
    width = size.width();
    height = size.height();
    chunksPerRow = (width + kChunk - 1) / kChunk;
    // Room for a wide stamp's last sixteen bytes past the last row.
    px.assign(size_t(width) * size_t(height) + 16, 0);
    chunks.assign(size_t(chunksPerRow) * size_t(height), 0);
}

void CloudNineBorder::Coverage::clear() {
    // The flags eight at a time (most are clear). A flagged chunk is cleared as sixteen bytes even at
    // a row's end: what that runs into is the next row's first chunk, clear unless flagged itself, or
    // the room past the last row.
    const size_t count = chunks.size();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // memcpy reads eight byte flags as one word without breaking the aliasing rules.
        std::uint64_t word;
        std::memcpy(&word, chunks.data() + i, 8);
        if (word == 0) {
            continue;
        }
        for (size_t j = i; j < i + 8; ++j) {
            if (chunks[j] != 0) {
                std::memset(px.data() + (j / size_t(chunksPerRow)) * size_t(width) +
                                (j % size_t(chunksPerRow)) * size_t(kChunk),
                            0, size_t(kChunk));
            }
        }
        std::memset(chunks.data() + i, 0, 8);
    }
    for (; i < count; ++i) {
        if (chunks[i] != 0) {
            std::memset(px.data() + (i / size_t(chunksPerRow)) * size_t(width) +
                            (i % size_t(chunksPerRow)) * size_t(kChunk),
                        0, size_t(kChunk));
            chunks[i] = 0;
        }
    }
}

// Marks the chunks that pixels x0..x1 of row y fall in. Whatever writes to `px` has to call this,
// because clear() and composeLayer() go by the flags: an unmarked byte could go undrawn and then
// linger into the next layer. The range must be non-empty and lie inside the row.
void CloudNineBorder::Coverage::touch(int y, int x0, int x1) {
    // A few flags a run: set one by one rather than through a call.
    std::uint8_t* flags = chunks.data() + qsizetype(y) * chunksPerRow;
    for (int c = x0 / kChunk; c <= x1 / kChunk; ++c) {
        flags[c] = 1;
    }
}

// Offset, softness and colour of a pass, the same values front() hands to softPass(); a missing
// colour stands for the light gradient. `kCut` leaves the switch and takes the return at the end:
// the rim's shape pushed away from the sun and blurred more. `kPasses` serves elsewhere as the
// number of passes and is no pass itself.
CloudNineBorder::PassLook CloudNineBorder::look(Pass pass) const {
    const double w = m().width;
    switch (pass) {
        case kShadow:
            return {-toSun_ * 0.3 * w, 0.45 * w + 0.3, packed(kShadowColour)};
        case kBody:
            return {QPointF(), small_ ? 0.35 : 0.45, packed(kBodyColour)};
        case kLit:
            return {toSun_ * (small_ ? 0.55 : 0.75) * w, (small_ ? 0.24 : 0.3) * w, std::nullopt};
        case kRim:
            return {QPointF(), 0.12 * w, packed(0xFFFFFFFF)};
        case kCut:
        case kPasses:
            break;
    }
    return {-toSun_ * 0.42 * w, 0.3 * w, packed(0xFFFFFFFF)};
}

// Adds the discs of the current silhouette to one pass's coverage buffer, looking up the atlas's
// profile instead of drawing quads on a canvas. `allowed`, when given, holds chunk flags laid out
// like the buffer's own, and pixels outside the flagged chunks are left clear. The buffer must not
// hold an earlier layer any more, since the stamps unite with what is there.
void CloudNineBorder::stampDiscs(Pass pass, QPointF centre, const std::uint8_t* allowed) {
    const std::shared_ptr<const ShaderImage> atlas = SoftDiscBatch::atlas();
    if (!atlas) {
        return;
    }
    const DiscProfiles& profiles = discProfiles(atlas->image());
    const bool wide = testing::wideCloudStamps() && hasAvx2();
    const PassLook l = look(pass);
    Coverage& into = passes_[size_t(pass)];
    // QTransform products apply from left to right: first the move to the centre, then the mapping
    // to layer pixels. frontOnPixels() admits only positive scales without rotation, so m11 and
    // m22 describe the scaling in full and are not zero in the divisions below.
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * toLayer_;
    const double sx = place.m11();
    const double sy = place.m22();
    for (const Disc& d : discs_) {
        // Rejects zero, negative and NaN radii, none of which the divisions below could take.
        if (!(d.second > 0)) {
            continue;
        }
        // The quad `SoftDiscBatch::add` lays, its level's cell spread over 2h.
        const int b = std::clamp(int(std::lround(l.sigma / d.second * 40)), 0, 40);
        // Level b is sigma over radius in fortieths, and a softer disc spreads over a larger quad.
        // Radius 10 with sigma 1 gives b = 4 and h = 10 × 1.3 × 32/31 ≈ 13.42; at two pixels per
        // unit kx is then 32 / 26.84 ≈ 1.19 texels per pixel.
        const double h = d.second * (1 + 3 * b / 40.0) * 32.0 / 31.0;
        const QPointF at = place.map(d.first + l.offset);
        const double kx = 32 / (h * sx);  // texels per pixel
        const double ky = 32 / (h * sy);
        const double perTexelX = h * sx / 32;
        const __m128 ramp = _mm_mul_ps(_mm_set_ps(3, 2, 1, 0), _mm_set1_ps(float(kx)));
        const __m128 ahead = _mm_mul_ps(_mm_set1_ps(4.0f), _mm_set1_ps(float(kx)));
        const std::uint8_t* profile = profiles.at[size_t(b)].data();
        const int lastStep = profiles.last[size_t(b)];
        if (lastStep < 0) {
            continue;
        }
        const int wholeSteps = profiles.whole[size_t(b)];
        // A pixel's step is 4d² + 0.5 truncated, so it is at most `lastStep` just when d² is below
        // (lastStep + 0.5) / 4. From there on the profile is clear, and rows and runs can end.
        const double reach2 = (lastStep + 0.5) / 4;
        const double reachY = std::sqrt(reach2) / ky;
        // The centre of pixel y lies at y + 0.5, hence the − 0.5 at both ends. The range is then
        // cut to the buffer.
        const int y0 = std::max(0, (ceilOf(at.y() - reachY - 0.5)));
        const int y1 = std::min(into.height - 1, (floorOf(at.y() + reachY - 0.5)));
        const __m128i full = _mm_set1_epi16(255);
        const __m128i round = _mm_set1_epi16(128);
        const __m128i beyond = _mm_set1_epi32(DiscProfiles::kSteps + 1);
        const __m128 four = _mm_set1_ps(4.0f);
        // Pixels x0..x1 of a row: eight at a time, their table steps (the squared texel distance
        // in quarters), the profile read at each (clear past the reach), and the union
        // 255 − (255 − m)(255 − a)/255 in 16-bit lanes; the last eight may hang over the run.
        const auto stamp = [&](std::uint8_t* row, __m128 rowPart, int x0, int x1) {
            for (int x = x0; x <= x1; x += 8) {
                // A tail shorter than eight is gathered and written back byte by byte, so this
                // version touches nothing past x1. stampWide() instead writes the following bytes
                // back unchanged.
                const int n = std::min(8, x1 - x + 1);
                std::uint64_t bytes = 0;
                if (n == 8) {
                    std::memcpy(&bytes, row + x, 8);
                    if (bytes == ~std::uint64_t(0)) {
                        continue;  // whole already: the union keeps them so
                    }
                } else {
                    for (int j = 0; j < n; ++j) {
                        bytes |= std::uint64_t(row[x + j]) << (8 * j);
                    }
                }
                const __m128 lo = _mm_add_ps(_mm_set1_ps(float((x + 0.5 - at.x()) * kx)), ramp);
                const __m128 hi = _mm_add_ps(lo, ahead);
                const auto stepsOf = [&](__m128 tx) {
                    const __m128i k =
                        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(tx, tx), four), rowPart));
                    // min(k, beyond) without SSE4.1's 32-bit min: k stays under 2^31.
                    const __m128i over = _mm_cmpgt_epi32(k, beyond);
                    return _mm_or_si128(_mm_and_si128(over, beyond), _mm_andnot_si128(over, k));
                };
                alignas(16) std::int32_t steps[8];
                _mm_store_si128(reinterpret_cast<__m128i*>(steps), stepsOf(lo));
                _mm_store_si128(reinterpret_cast<__m128i*>(steps + 4), stepsOf(hi));
                // Inserted one by one: eight small stores read back as one vector stall the load.
                __m128i av = _mm_cvtsi32_si128(profile[steps[0]]);
                av = _mm_insert_epi16(av, profile[steps[1]], 1);
                av = _mm_insert_epi16(av, profile[steps[2]], 2);
                av = _mm_insert_epi16(av, profile[steps[3]], 3);
                av = _mm_insert_epi16(av, profile[steps[4]], 4);
                av = _mm_insert_epi16(av, profile[steps[5]], 5);
                av = _mm_insert_epi16(av, profile[steps[6]], 6);
                av = _mm_insert_epi16(av, profile[steps[7]], 7);
                const __m128i m =
                    _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(bytes)), _mm_setzero_si128());
                __m128i t =
                    _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, m), _mm_sub_epi16(full, av)), round);
                t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
                const __m128i out = _mm_sub_epi16(full, t);
                bytes = std::uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(out, out)));
                if (n == 8) {
                    std::memcpy(row + x, &bytes, 8);
                } else {
                    for (int j = 0; j < n; ++j) {
                        row[x + j] = std::uint8_t(bytes >> (8 * j));
                    }
                }
            }
        };
        // Each row's run and whole middle, found for a band of rows before any of them is stamped: the
        // rows do not depend on one another, so their square roots overlap instead of each waiting on
        // the row before it to be stamped.
        constexpr int kBand = 64;
        std::array<StampSpan, kBand> spans;
        const StampRows rows{at.x(), at.y(), ky, reach2, perTexelX, (wholeSteps - 1.5) / 4, into.width - 1};
        // A band has at most 64 rows and a row at most one span, so `spans` cannot overflow.
        for (int band = y0; band <= y1; band += kBand) {
            int count = 0;
            if (wide) {
                count = stampSpansWide(band, std::min(y1, band + kBand - 1), rows, spans.data());
            }
            // With AVX2 the spans are already there; starting at y1 + 1 keeps this loop from
            // running.
            for (int y = wide ? y1 + 1 : band; y <= std::min(y1, band + kBand - 1); ++y) {
                const double ty = (y + 0.5 - at.y()) * ky;
                const double ty2 = ty * ty;
                if (ty2 >= reach2) {
                    continue;
                }
                const double ex = std::sqrt(reach2 - ty2) * perTexelX;
                const int x0 = std::max(0, (ceilOf(at.x() - ex - 0.5)));
                const int x1 = std::min(into.width - 1, (floorOf(at.x() + ex - 0.5)));
                if (x0 > x1) {
                    continue;
                }
                // The pixels a step or more inside the whole steps are whole after the union whatever
                // lay there: set, not looked up.
                int wa = x1 + 1;
                int wb = x1;
                // The bound admits steps up to wholeSteps − 2, one short of the last whole step,
                // so float rounding in the lookup cannot bring in a pixel that is not whole. With
                // `wholeSteps` at 1 or below the bound is negative and the row has no whole
                // stretch.
                if (const double inner = (wholeSteps - 1.5) / 4 - ty2; inner > 0) {
                    const double ew = std::sqrt(inner) * perTexelX;
                    wa = std::max(x0, floorOf(at.x() - 0.5 - ew) + 1);
                    wb = std::min(x1, ceilOf(at.x() - 0.5 + ew) - 1);
                }
                spans[size_t(count++)] = {y, x0, x1, wa, wb, float(ty2 * 4 + 0.5)};
            }
            for (int k = 0; k < count; ++k) {
                const int y = spans[size_t(k)].y, x0 = spans[size_t(k)].x0, x1 = spans[size_t(k)].x1;
                const int wa = spans[size_t(k)].wa, wb = spans[size_t(k)].wb;
                std::uint8_t* row = into.row(y);
                const __m128 rowPart = _mm_set1_ps(spans[size_t(k)].rowPart);
                const auto run = [&](int a, int b) {
                    if (a > b) {
                        return;
                    }
                    if (wide) {
                        stampWide(row, a, b, at.x(), kx, ramp, ahead, rowPart, profile);
                    } else {
                        stamp(row, rowPart, a, b);
                    }
                };
                // Pixels a..b of the run: stamped, but for the whole ones among them.
                const auto segment = [&](int a, int b) {
                    // Splits a..b at the whole stretch. For a run of 10..90 with 30..60 whole, it
                    // stamps 10..29, sets 30..60 to 255 and stamps 61..90.
                    const int sa = std::max(a, wa);
                    const int sb = std::min(b, wb);
                    if (sa > sb) {
                        run(a, b);
                        return;
                    }
                    run(a, sa - 1);
                    std::memset(row + sa, 255, size_t(sb - sa + 1));
                    run(sb + 1, b);
                };
                // Pixels a..b of the run, only in the chunks the pass can show in (the rest stays clear).
                const auto piece = [&](int a, int b) {
                    if (a > b) {
                        return;
                    }
                    if (allowed == nullptr) {
                        segment(a, b);
                        into.touch(y, a, b);
                        return;
                    }
                    const std::uint8_t* flags = allowed + qsizetype(y) * into.chunksPerRow;
                    const int last = b / kChunk;
                    // Neighbouring flagged chunks are joined into one piece. With chunks of
                    // sixteen, a run of 10..50 and chunks 0, 1 and 3 flagged, the pieces are
                    // 10..31 and 48..50.
                    for (int k = a / kChunk; k <= last; ++k) {
                        if (flags[k] == 0) {
                            continue;
                        }
                        int end = k;
                        while (end < last && flags[end + 1] != 0) {
                            ++end;
                        }
                        const int from = std::max(a, k * kChunk);
                        const int to = std::min(b, end * kChunk + kChunk - 1);
                        segment(from, to);
                        into.touch(y, from, to);
                        k = end;
                    }
                };
                // Nothing shows where the clip is clear (the avatar's open middle): left out.
                const auto [h0, h1] = holes_[size_t(y)];
                // A hole that misses the run, or the empty hole {0, −1}, leaves the run in one
                // piece. Otherwise its two sides are stamped, and piece() drops a side that is
                // empty, as when the hole covers the start of the run.
                if (h0 > x1 || h1 < x0 || h0 > h1) {
                    piece(x0, x1);
                } else {
                    piece(x0, h0 - 1);
                    piece(h1 + 1, x1);
                }
            }
        }
    }
}

// A clear image of the current layer's size, so that its pixels line up with the coverage buffers.
QImage CloudNineBorder::bakeImage() const {
    QImage image(layerRect_.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}

// A canvas over `image` whose origin is the border's centre, at the place and scale it has in the
// layer. The image has to outlive the canvas, and the callers end() the canvas before they read
// the pixels.
std::unique_ptr<canvas::RasterCanvas> CloudNineBorder::bakeCanvas(QImage& image, QPointF centre) const {
    auto canvas = std::make_unique<canvas::RasterCanvas>(image);
    canvas->transform(toLayer_);
    canvas->translate(centre.x(), centre.y());
    return canvas;
}

// Keeps what depends only on the layer's size and on the border's place within it. A new size
// refits the buffers; a new place alone renews the band coverages, the clip's frame and the baked
// gradients; with neither changed it returns early. Nothing that varies with t may therefore be
// made here.
void CloudNineBorder::keepPlace(QPointF centre) {
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * toLayer_;
    const QSize size = layerRect_.size();
    if (size != keptSize_) {
        for (Coverage& c : passes_) {
            c.fit(size);
        }
        out_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // `out_` starts clear with no flag set, the same state frontOnPixels() restores at the
        // start of a frame by going through the flags.
        out_.fill(0);
        outChunks_ = (size.width() + kChunk - 1) / kChunk;
        outFlags_.assign(size_t(outChunks_) * size_t(size.height()), 0);
        zeroRow_.assign(size_t(size.width()), 0);
        oneRow_.assign(size_t(size.width()), 255);
        clipRect_ = QRect();
    }
    if (size == keptSize_ && place == keptPlace_) {
        return;
    }
    keptSize_ = size;
    keptPlace_ = place;
    for (BandCoverage& band : bands_) {
        band = BandCoverage();
    }
    // Beyond the hole (r − 0.8) the clip is whole: only the avatar's square is rasterised.
    const double r = m().radius;
    // `clipSquare_` is kept uncut, with two pixels to spare, for fillClip(); `clipRect_` is the
    // part of it inside the layer. The rows span the layer's full width and start at 255, and
    // fillClip() writes only the columns of `clipRect_`, so pixels beside the square stay whole.
    clipSquare_ = place.mapRect(QRectF(-r, -r, 2 * r, 2 * r)).toAlignedRect().adjusted(-2, -2, 2, 2);
    const QRect box = clipSquare_.intersected(QRect(QPoint(), size));
    clipRect_ = box;
    clipStride_ = size.width();
    clipRows_.assign(size_t(clipStride_) * size_t(std::max(0, box.height())), 255);
    // Small rings draw neither rim light nor sun wash, so any images left from a larger ring are
    // let go.
    if (small_) {
        rimLight_ = QImage();
        sunWash_ = QImage();
        return;
    }
    rimLight_ = bakeImage();
    {
        auto canvas = bakeCanvas(rimLight_, centre);
        Paint light = rimFillPaint_;
        // Baked source-over, because the paint's own source-in would leave nothing on a clear
        // image. composeLayer() does the source-in step itself.
        light.blendMode = BlendMode::SrcOver;
        canvas->drawPaint(light);
        canvas->end();
    }
    sunWash_ = bakeImage();
    {
        auto canvas = bakeCanvas(sunWash_, centre);
        Paint wash = sunWashPaint_;
        // The paint's source-atop would likewise leave a clear image clear; composeSunWash()
        // applies it later.
        wash.blendMode = BlendMode::SrcOver;
        canvas->drawCircle(sun_, 1.1 * m().radius, wash);
        canvas->end();
    }
}

// Flags of the chunks that the current layer's body touches, which limit the passes that show only
// on the body. The body's discs must be stamped first, and the result holds until the passes are
// cleared or the next call. For the front layer the band's flags are merged into a copy, so the
// body buffer's own flags keep matching its bytes.
const std::uint8_t* CloudNineBorder::bodyChunks(int layer, QPointF centre) {
    const Coverage& body = passes_[kBody];
    if (layer != int(puffGroups_.size()) - 1 || bandPoints_.empty()) {
        return body.chunks.data();
    }
    // The last layer's body is its discs and its band.
    const BandCoverage& band = bandCoverage(kBody, centre);
    bodyChunks_ = body.chunks;
    const int chunks = body.chunksPerRow;
    for (int y = 0; y < band.rows; ++y) {
        std::uint8_t* to = bodyChunks_.data() + qsizetype(band.top + y) * chunks;
        const std::uint8_t* from = band.chunks.data() + qsizetype(y) * chunks;
        for (int k = 0; k < chunks; ++k) {
            to[k] |= from[k];
        }
    }
    return bodyChunks_.data();
}

// The band's alpha for one pass, baked on first use and kept until keepPlace() meets a new size or
// place. It draws from `bandPoints_`, so silhouette() must have run for the front layer. Only the
// rows between the first and last used one are stored, beginning at `top`.
const CloudNineBorder::BandCoverage& CloudNineBorder::bandCoverage(Pass pass, QPointF centre) {
    BandCoverage& band = bands_[size_t(pass)];
    if (band.made) {
        return band;
    }
    // Set before baking, so that a band with nothing visible is kept as an empty result and not
    // baked again in each frame.
    band.made = true;
    const PassLook l = look(pass);
    QImage image = bakeImage();
    {
        auto canvas = bakeCanvas(image, centre);
        softBand(*canvas, l.offset, BlendMode::SrcOver, l.sigma, l.colour);
        canvas->end();
    }
    const QRect used = ringpx::usedBounds(image);
    if (used.isEmpty()) {
        return band;
    }
    const int width = image.width();
    const int chunks = (width + kChunk - 1) / kChunk;
    band.top = used.top();
    band.rows = used.height();
    band.px.assign(size_t(width) * size_t(band.rows), 0);
    band.chunks.assign(size_t(chunks) * size_t(band.rows), 0);
    for (int y = 0; y < band.rows; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(band.top + y));
        std::uint8_t* to = band.px.data() + size_t(y) * size_t(width);
        for (int x = used.left(); x <= used.right(); ++x) {
            // Only the alpha is kept; composeLayer() brings the colours.
            to[x] = std::uint8_t(qAlpha(from[x]));
            if (to[x] != 0) {
                band.chunks[size_t(y) * size_t(chunks) + size_t(x / kChunk)] = 1;
            }
        }
    }
    return band;
}

// Rasterises the clip over the avatar's square. It runs in each frame, even when keepPlace() had
// nothing to do, because rimAt() moves the bumps.
void CloudNineBorder::fillClip(QPointF centre) {
    if (clipRect_.isEmpty()) {
        return;
    }
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * toLayer_;
    // The device path, as a clipping canvas hands it to QPainter, taken as the engine fills it: its
    // curves halved as the engine halves them, its points on the engine's 64ths of a pixel, and its
    // coverage summed in one pass over the square (no spans, so nothing for QPainter's threads).
    clipPoints_.clear();
    clipStarts_.clear();
    flattenAsFilled(clip_, place, true, clipPoints_, clipStarts_);
    // Over the whole square, though the layer may cut it: an edge that leaves the coverage's box counts
    // as if along its side, which is only right where the clip is whole.
    clipCoverage_.reset(clipSquare_.size());
    const QPointF shift(clipSquare_.topLeft());
    for (size_t c = 0; c < clipStarts_.size(); ++c) {
        const size_t from = clipStarts_[c];
        // A contour ends where the next one starts, and the last at the end of the points.
        const size_t to = c + 1 < clipStarts_.size() ? clipStarts_[c + 1] : clipPoints_.size();
        for (size_t i = from; i < to; ++i) {
            const QPointF q = clipPoints_[i] - shift;
            clipPoints_[i] = QPointF(std::round(q.x() * 64) / 64, std::round(q.y() * 64) / 64);
        }
        clipCoverage_.add(std::span<const QPointF>(clipPoints_.data() + from, to - from));
    }
    const bool evenOdd = clip_.fillType() == canvas::FillType::EvenOdd;
    clipRow_.resize(size_t(clipSquare_.width()));
    // The columns the layer cuts off at the square's left. A square starting at −5 in a layer
    // starting at 0 gives 5, so the copy begins at the sixth coverage byte.
    const int skip = clipRect_.left() - clipSquare_.left();
    for (int y = clipRect_.top(); y <= clipRect_.bottom(); ++y) {
        clipCoverage_.takeRow(y - clipSquare_.top(), clipRow_.data(), evenOdd);
        std::memcpy(clipRows_.data() + qsizetype(y - clipRect_.top()) * clipStride_ + clipRect_.left(),
                    clipRow_.data() + skip, size_t(clipRect_.width()));
    }
}

// Finds in each row the longest run of clear clip pixels, which stampDiscs() then leaves out. {0,
// −1} stands for no hole and counts as length 0 in the comparison below. Shorter clear runs are
// not remembered: stamping there costs time but shows nothing, since composeLayer() skips pixels
// whose clip byte is 0.
void CloudNineBorder::findHoles() {
    holes_.assign(size_t(layerRect_.height()), {0, -1});
    for (int y = clipRect_.top(); y <= clipRect_.bottom(); ++y) {
        const std::uint8_t* clip = clipRow(y);
        std::pair<int, int>& longest = holes_[size_t(y)];
        for (int x = clipRect_.left(); x <= clipRect_.right();) {
            if (clip[x] != 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= clipRect_.right() && clip[x] == 0) {
                ++x;
            }
            if (x - start > longest.second - longest.first + 1) {
                longest = {start, x - 1};
            }
        }
    }
}

// Rows above and below the avatar's square are whole, so they share a single row of 255s.
const std::uint8_t* CloudNineBorder::clipRow(int y) const {
    return y >= clipRect_.top() && y <= clipRect_.bottom()
               ? clipRows_.data() + qsizetype(y - clipRect_.top()) * clipStride_
               : oneRow_.data();
}

// Blends one layer into `out_` in the order front() draws it: shadow atop the frame, body, lit
// side atop the body, rim light atop that, then the layer over the frame. It needs the layer's
// stamped coverages, and it sets the flags in `outFlags_` that the next layer's shadow, the sun
// wash, the final copy and the next frame's clearing go by.
void CloudNineBorder::composeLayer(int layer, QPointF centre) {
    const bool shadow = !small_ && layer > 0;
    const bool rim = !small_;
    const bool banded = layer == int(puffGroups_.size()) - 1 && !bandPoints_.empty();
    std::array<const BandCoverage*, kPasses> bands{};
    std::array<bool, kPasses> used{};
    for (int p = 0; p < kPasses; ++p) {
        used[size_t(p)] = p == kShadow ? shadow : (p == kRim || p == kCut) ? rim : true;
        if (used[size_t(p)] && banded) {
            bands[size_t(p)] = &bandCoverage(Pass(p), centre);
        }
    }
    // The lit colour along the light axis at each pixel's centre, as the lit discs' corners take it.
    const QTransform place = QTransform::fromTranslate(centre.x(), centre.y()) * toLayer_;
    const QPointF lit = look(kLit).offset;
    const QPointF axis = lightTo_ - lightFrom_;
    const double axis2 = axis.x() * axis.x() + axis.y() * axis.y();
    // The projection onto the axis is linear, so one pixel to the right adds a fixed amount: 1 /
    // m11 units of border space times the axis's x part, over the axis's squared length.
    const double ds = axis.x() / place.m11() / axis2;
    const QTransform fromLayer = place.inverted();
    std::array<Px, 257> light{};
    for (int i = 0; i <= 256; ++i) {
        light[size_t(i)] = opaque(std::uint32_t(lightLut().entry(i)));
    }
    std::array<QRgb, 257> lightPixels{};
    for (int i = 0; i <= 256; ++i) {
        lightPixels[size_t(i)] = pack(light[size_t(i)]);
    }
    const Px cs = opaque(kShadowColour);
    const Px cb = opaque(kBodyColour);
    const QRgb bodyPixel = pack(cb);
    const Px white = opaque(0xFFFFFFFF);
    constexpr float shadowOpacity = float(0x99) / 255;
    const std::array<float, 256>& unit = byteUnits();
    const bool wide = testing::wideCloudBlends() && hasAvx2();
    ComposeLook look8;
    // The light's steps turned from one vector per step into one array per channel, the form the
    // AVX2 gathers read.
    std::array<std::array<float, 257>, 4> lightChannels{};
    if (wide) {
        for (int ch = 0; ch < 4; ++ch) {
            look8.shadow[ch] = cs[ch];
            look8.body[ch] = cb[ch];
            look8.white[ch] = white[ch];
            for (int i = 0; i <= 256; ++i) {
                lightChannels[size_t(ch)][size_t(i)] = light[size_t(i)][ch];
            }
            look8.light[ch] = lightChannels[size_t(ch)].data();
        }
        look8.bodyPixel = bodyPixel;
        look8.lightPixels = lightPixels.data();
        look8.shadowed = shadow;
        look8.rimmed = rim;
        look8.ds = ds;
    }
    const int width = layerRect_.width();
    const int chunks = outChunks_;
    std::vector<std::uint8_t>& flags = outFlags_;
    for (int y = 0; y < layerRect_.height(); ++y) {
        // Each pass's row (a clear one where the pass is not drawn or its band misses the row), and
        // the chunks any of them touches.
        std::array<const std::uint8_t*, kPasses> disc{};
        std::array<const std::uint8_t*, kPasses> band{};
        std::uint8_t* rowFlags = flags.data() + qsizetype(y) * chunks;
        // Room for 256 chunks; frontOnPixels() turns wider layers away before this is reached.
        std::array<std::uint8_t, 256> touched;
        std::memset(touched.data(), 0, size_t(chunks));
        bool any = false;
        for (int p = 0; p < kPasses; ++p) {
            disc[size_t(p)] = zeroRow_.data();
            band[size_t(p)] = zeroRow_.data();
            if (!used[size_t(p)]) {
                continue;
            }
            const Coverage& c = passes_[size_t(p)];
            disc[size_t(p)] = c.px.data() + qsizetype(y) * width;
            const std::uint8_t* cf = c.chunkRow(y);
            for (int k = 0; k < chunks; ++k) {
                touched[size_t(k)] |= cf[k];
            }
            if (const BandCoverage* b = bands[size_t(p)];
                b != nullptr && y >= b->top && y < b->top + b->rows) {
                band[size_t(p)] = b->px.data() + qsizetype(y - b->top) * width;
                const std::uint8_t* bf = b->chunks.data() + qsizetype(y - b->top) * chunks;
                for (int k = 0; k < chunks; ++k) {
                    touched[size_t(k)] |= bf[k];
                }
            }
        }
        for (int k = 0; k < chunks; ++k) {
            any = any || touched[size_t(k)] != 0;
        }
        if (!any) {
            continue;
        }
        const std::uint8_t* clip = clipRow(y);
        // The row's first pixel centre in border coordinates, less the lit side's shift, just as
        // softDiscs() subtracts its offset before it asks for a colour.
        const QPointF q0 = fromLayer.map(QPointF(0.5, y + 0.5)) - lit - lightFrom_;
        const double s0 = (q0.x() * axis.x() + q0.y() * axis.y()) / axis2;
        QRgb* out = reinterpret_cast<QRgb*>(out_.scanLine(y));
        const QRgb* rimRow = rim ? reinterpret_cast<const QRgb*>(rimLight_.constScanLine(y)) : nullptr;
        ComposeRow row8;
        if (wide) {
            look8.s0 = s0;
            row8 = {clip, {}, {}, rimRow, out};
            for (int p = 0; p < kPasses; ++p) {
                row8.disc[size_t(p)] = disc[size_t(p)];
                row8.band[size_t(p)] = band[size_t(p)];
            }
        }
        for (int k = 0; k < chunks; ++k) {
            if (touched[size_t(k)] == 0) {
                continue;
            }
            // Set for a touched chunk even if the clip hides its pixels. A flag too many costs a
            // needless clear or copy; one too few would leave this frame's pixels standing in the
            // next.
            rowFlags[k] = 1;
            const int x1 = std::min(width, (k + 1) * kChunk);
            // composeWide() takes full eights only. With chunks of sixteen it finishes a full
            // chunk, and just a cut one at the row's end can leave pixels to the scalar loop.
            const int x0 = wide ? composeWide(look8, row8, k * kChunk, x1) : k * kChunk;
            for (int x = x0; x < x1; ++x) {
                const unsigned clipByte = clip[x];
                if (clipByte == 0 ||
                    (disc[kBody][x] | band[kBody][x] | disc[kShadow][x] | band[kShadow][x]) == 0) {
                    continue;  // the other passes lay atop the body: nothing under them here
                }
                // A whole body under a whole clip hides what lay there; with no rim light (none, or cut
                // away whole) the pixel is the body's colour or, lit whole, the light's.
                if (clipByte == 255 && (disc[kBody][x] == 255 || band[kBody][x] == 255) &&
                    (!rim || (disc[kRim][x] | band[kRim][x]) == 0 || disc[kCut][x] == 255 ||
                     band[kCut][x] == 255)) {
                    const unsigned lit0 = disc[kLit][x];
                    const unsigned lit1 = band[kLit][x];
                    if ((lit0 | lit1) == 0) {
                        out[x] = bodyPixel;
                        continue;
                    }
                    if (lit0 == 255 || lit1 == 255) {
                        out[x] = lightPixels[size_t(int(std::clamp(s0 + ds * x, 0.0, 1.0) * 256 + 0.5))];
                        continue;
                    }
                }
                const float c = unit[clipByte];
                // A whole body under a whole clip covers the frame whole (the layer's alpha is exactly
                // 1): what lay there and the shadow atop it do not show.
                const bool covers = clipByte == 255 && (disc[kBody][x] == 255 || band[kBody][x] == 255);
                Px f = covers ? Px{} : unpack(out[x]);
                if (shadow && !covers) {
                    // The shadow layer (its discs, then its band, over clear) laid atop the frame.
                    const float us = unit[disc[kShadow][x]] * c;
                    const float bs = unit[band[kShadow][x]] * c;
                    const float a = (bs + us * (1 - bs)) * shadowOpacity * c;
                    // Source-atop: the shadow is scaled by the frame's own alpha, f[3], so clear
                    // pixels stay clear.
                    f = cs * (a * f[3]) + f * (1 - a);
                }
                // The body, then the lit side atop it (discs, then band).
                const float ub = unit[disc[kBody][x]] * c;
                const float bb = unit[band[kBody][x]] * c;
                // The clip is already in `la` through ub and bb, and it is applied once more when
                // the layer is laid. A whole disc without a band under a clip of 0.5 gives ub =
                // 0.5 and la = 0.5, and the frame keeps 1 − 0.25 = 0.75 of itself.
                const float la = bb + ub * (1 - bb);
                Px l = cb * la;
                if ((disc[kLit][x] | band[kLit][x]) != 0) {
                    const int li = int(std::clamp(s0 + ds * x, 0.0, 1.0) * 256 + 0.5);
                    const Px lc = light[size_t(li)] * la;
                    const float q0 = unit[disc[kLit][x]] * c;
                    l = lc * q0 + l * (1 - q0);
                    const float q1 = unit[band[kLit][x]] * c;
                    l = lc * q1 + l * (1 - q1);
                }
                if (rim && (disc[kRim][x] | band[kRim][x]) != 0) {
                    // The rim light: white discs and band, cut by the shifted ones, lit by the rim's
                    // gradient (source-in under the clip), laid atop the layer.
                    const float uw = unit[disc[kRim][x]] * c;
                    const float bw = unit[band[kRim][x]] * c;
                    float ia = bw + uw * (1 - bw);
                    ia *= 1 - unit[disc[kCut][x]] * c;
                    ia *= 1 - unit[band[kCut][x]] * c;
                    if (ia > 0) {
                        // Source-in through a partial clip: a share c of the white turns into the
                        // rim gradient and the rest stays white. The outer factor c is the clip
                        // once more, as the rim's layer is laid on the body. Under a whole clip
                        // this is just the gradient times `ia`.
                        const Px inner = (white * (ia * (1 - c)) + unpack(rimRow[x]) * (ia * c)) * c;
                        l = inner * la + l * (1 - inner[3]);
                    }
                }
                // The layer over the frame under the clip.
                out[x] = pack(covers ? l : l * c + f * (1 - la * c));
            }
        }
    }
}

// Tints the finished frame with the baked wash, source-atop and under the clip, in flagged chunks
// only. It has to follow the last layer, or the layers composed after it would cover the tint.
void CloudNineBorder::composeSunWash() {
    const bool wide = testing::wideCloudBlends() && hasAvx2();
    const int width = layerRect_.width();
    const int chunks = outChunks_;
    for (int y = 0; y < layerRect_.height(); ++y) {
        const std::uint8_t* rowFlags = outFlags_.data() + qsizetype(y) * chunks;
        const std::uint8_t* clip = clipRow(y);
        QRgb* out = reinterpret_cast<QRgb*>(out_.scanLine(y));
        const QRgb* wash = reinterpret_cast<const QRgb*>(sunWash_.constScanLine(y));
        for (int k = 0; k < chunks; ++k) {
            if (rowFlags[k] == 0) {
                continue;
            }
            const int x1 = std::min(width, (k + 1) * kChunk);
            for (int x = wide ? washWide(out, wash, clip, k * kChunk, x1) : k * kChunk; x < x1; ++x) {
                if (qAlpha(out[x]) == 0 || qAlpha(wash[x]) == 0) {
                    continue;
                }
                const float c = float(clip[x]) / 255;
                const Px f = unpack(out[x]);
                const Px w = unpack(wash[x]) * c;
                out[x] = pack(w * f[3] + f * (1 - w[3]));
            }
        }
    }
}

// Builds the frame in `out_` without canvas layers and lays it on the target with one draw.
// Returns false, with nothing drawn, where this route does not fit: a rotated, sheared or mirrored
// transform, no atlas, or a layer too wide. It returns true also when there is nothing to show,
// since the other routes need not try then.
bool CloudNineBorder::frontOnPixels(canvas::RasterCanvas& target, QPointF centre, double t) {
    const double ratio = target.deviceScale();
    const QTransform toDevice = target.getTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        return false;
    }
    const std::shared_ptr<const ShaderImage> atlas = SoftDiscBatch::atlas();
    if (!atlas) {
        return false;
    }
    rimAt(t);
    // Only the part within the target's clip is computed. Rounding it out to whole pixels puts
    // layer pixel (0, 0) on a device pixel, so the final copy maps pixels one to one.
    layerRect_ = target.deviceClipBounds().intersected(toDevice.mapRect(square(centre))).toAlignedRect();
    if (layerRect_.isEmpty()) {
        return true;
    }
    toLayer_ = toDevice * QTransform::fromTranslate(-layerRect_.left(), -layerRect_.top());
    // The order of these steps matters: keepPlace() sizes the buffers and sets the clip's square,
    // fillClip() fills the rows in that square, findHoles() reads those rows, and the stamps read
    // the holes.
    keepPlace(centre);
    // The chunks the chunk flags cover; more would need a wider row of flags.
    if (outChunks_ > 256) {
        return false;
    }
    fillClip(centre);
    findHoles();
    // Last frame's pixels cleared.
    const int width = layerRect_.width();
    const int chunks = outChunks_;
    for (int y = 0; y < layerRect_.height(); ++y) {
        std::uint8_t* rowFlags = outFlags_.data() + qsizetype(y) * chunks;
        for (int k = 0; k < chunks; ++k) {
            if (rowFlags[k] != 0) {
                // A chunk at the row's end may be cut short, so the length is cut with it; a pixel
                // takes four bytes.
                std::memset(reinterpret_cast<QRgb*>(out_.scanLine(y)) + k * kChunk, 0,
                            size_t(std::min(kChunk, width - k * kChunk)) * 4);
                rowFlags[k] = 0;
            }
        }
    }
    for (int i = 0; i < int(puffGroups_.size()); ++i) {
        silhouette(i, t, false);
        // The shadow shows only atop what the layers before laid, and the lit side and the rim light
        // only atop the body: each is stamped only in the chunks those cover.
        stampDiscs(kBody, centre, nullptr);
        if (!small_ && i > 0) {
            stampDiscs(kShadow, centre, outFlags_.data());
        }
        // The body must be stamped by now, as its flags decide where the other passes go. The
        // shadow had to read `outFlags_` before composeLayer() adds this layer's own chunks to
        // them.
        const std::uint8_t* onBody = bodyChunks(i, centre);
        stampDiscs(kLit, centre, onBody);
        if (!small_) {
            stampDiscs(kRim, centre, onBody);
            stampDiscs(kCut, centre, onBody);
        }
        composeLayer(i, centre);
        // The buffers serve every layer in turn, so each layer leaves them clear. The last one
        // does so for the next frame, in which keepPlace() may not refit them.
        for (Coverage& c : passes_) {
            c.clear();
        }
    }
    if (!small_) {
        composeSunWash();
    }
    // The bounds start out reversed, so with no flag set bottom stays below top and nothing is
    // copied.
    int top = layerRect_.height();
    int bottom = -1;
    int left = chunks;
    int right = -1;
    for (int y = 0; y < layerRect_.height(); ++y) {
        const std::uint8_t* rowFlags = outFlags_.data() + qsizetype(y) * chunks;
        for (int k = 0; k < chunks; ++k) {
            if (rowFlags[k] != 0) {
                top = std::min(top, y);
                bottom = y;
                left = std::min(left, k);
                right = std::max(right, k);
            }
        }
    }
    if (bottom < top) {
        return true;
    }
    // The bounds of the flagged chunks, with both corners inclusive. With chunks of sixteen, left
    // = 2, right = 5 and a width of 90, columns 32 to min(90, 96) − 1 = 89 are copied.
    const QRect pixels(QPoint(left * kChunk, top), QPoint(std::min(width, (right + 1) * kChunk) - 1, bottom));
    // Taken back through the inverse transform, because the canvas applies its own transform to
    // the target rectangle again.
    const QRectF to = toDevice.inverted().mapRect(QRectF(pixels.translated(layerRect_.topLeft())));
    target.drawImageRect(out_, QRectF(pixels), to, small_ ? layerPaint_ : frameLayerPaint_);
    return true;
}

// Opens the drawing for the two canvas routes: bumps and clip for time t, then the origin at the
// centre. It leaves one save open, which the caller has to restore. Large rings get a layer of
// their own, since their shadows and sun wash are laid source-atop and would otherwise tint what
// lies behind the border; small rings have neither.
void CloudNineBorder::openFront(canvas::Canvas& canvas, QPointF centre, double t) {
    rimAt(t);
    if (small_) {
        canvas.save();
    } else {
        // The canvas is not yet moved here, so the bounds take the centre; the layers opened after
        // the translate use square(QPointF()).
        canvas.saveLayer(square(centre), frameLayerPaint_);
    }
    canvas.translate(centre.x(), centre.y());
    canvas.clipPath(clip_);
}

// The route without an atlas. It takes the same steps as front(), but draws a layer's silhouette
// as one path and gets the softness from the mask filters build() put on the paints. The last
// restore closes the save that openFront() left open.
void CloudNineBorder::frontPaths(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    openFront(canvas, centre, t);
    const QRectF q = square(QPointF());
    const QPointF litOffset = toSun_ * (small_ ? 0.55 : 0.75) * w;
    const QPointF rimOffset = -toSun_ * 0.42 * w;
    for (int i = 0; i < int(puffGroups_.size()); ++i) {
        silhouette(i, t, true);
        if (!small_ && i > 0) {
            canvas.save();
            canvas.translate(-toSun_.x() * 0.3 * w, -toSun_.y() * 0.3 * w);
            canvas.drawPath(shape_, shadowPaint_);
            canvas.restore();
        }
        canvas.saveLayer(q, layerPaint_);
        canvas.drawPath(shape_, bodyPaint_);
        // Moving the canvas carries the light's gradient along with the shape, the effect
        // softDiscs() gets by subtracting the offset.
        canvas.save();
        canvas.translate(litOffset.x(), litOffset.y());
        canvas.drawPath(shape_, litPaint_);
        canvas.restore();
        if (!small_) {
            canvas.saveLayer(q, rimLayerPaint_);
            canvas.drawPath(shape_, rimPaint_);
            canvas.save();
            canvas.translate(rimOffset.x(), rimOffset.y());
            canvas.drawPath(shape_, rimCutPaint_);
            canvas.restore();
            canvas.restore();
        }
        canvas.restore();
    }
    if (!small_) {
        canvas.drawCircle(sun_, 1.1 * m().radius, sunWashPaint_);
    }
    canvas.restore();
}

namespace testing {

// Returned by reference so that the choice can be changed while running; it starts from what the
// CPU offers. stampDiscs() asks hasAvx2() as well, so setting this to true is not enough by itself
// to select the wide code.
bool& wideCloudStamps() {
    static bool wide = cpuHasAvx2();
    return wide;
}

// The same kind of switch for composeLayer() and composeSunWash(), separate so that stamping and
// blending can be switched one at a time.
bool& wideCloudBlends() {
    static bool wide = cpuHasAvx2();
    return wide;
}

}  // namespace testing

}  // namespace zt::cosmetics

/*
 * Paints the koi border in two passes: back lays the glow, and front lays water, ripples, fish,
 * rims and lily in that order, so that later parts cover earlier ones. build turns the ring's
 * measures into radii, stroke widths and shaders and resets the cached layers, so it has to run
 * before either pass. Motion is worked out from t without state carried between frames, while the
 * paths, spine buffers and several paint colours are scratch that the next use overwrites.
 */
#include "core/cosmetics/borders/koi_border.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

}  // namespace

// Sets what does not depend on the ring's size. Widths and shaders wait for build, and the colours
// left unset here are written just before the drawing that uses them.
KoiBorder::KoiBorder()
    : waterPaint_(strokePaint()),
      causticAPaint_(plusBlend(strokePaint())),
      causticBPaint_(plusBlend(strokePaint())),
      rimPaint_(strokePaint()),
      glowPaint_(strokePaint()),
      bodyPaint_(fillPaint()),
      shadowPaint_(fillPaint()),
      patchPaint_(fillPaint()),
      finPaint_(fillPaint()),
      eyePaint_(fillPaint()),
      ripplePaint_(strokePaint()),
      padPaint_(fillPaint()),
      veinPaint_(strokePaint()),
      flowerPaint_(fillPaint()) {
    shadowPaint_.color = 0x4D021C24;
    eyePaint_.color = 0xFF1B1B1B;
    veinPaint_.strokeCap = canvas::StrokeCap::Round;
}

// The sine makes a koi speed up and slow down without ever turning back: for the 10.5 s lap the
// steady speed is about 0.60 rad/s and the sine changes it by at most 0.25 · 0.6 = 0.15. A much
// longer lap would break that. The direction multiplies the sine too, so both koi surge along
// their own way.
double KoiBorder::headAngle(double t, double phase, int direction, double lap) {
    return (kTwoPi * t / lap + 0.25 * std::sin(0.6 * t)) * direction + phase;
}

// With radius 40, gap 2 and width 4 the water runs from 41.2 to 49.2 and its middle line lies at
// 45.2. The three layer resets stay after the sizes they are computed from.
void KoiBorder::build(const RingMetrics& m) {
    const double w = m.width;
    in_ = m.radius + 0.6 * m.gap;
    band_ = 2 * w;
    out_ = in_ + band_;
    mid_ = (in_ + out_) / 2;
    waterPaint_.strokeWidth = band_;
    // The first and last colours are equal, so the sweep closes without a seam. The caustic sweeps
    // below likewise begin and end fully transparent.
    waterPaint_.shader = Shader::sweep(
        QPointF(0, 0), {0xFF0C4E6A, 0xFF137A8C, 0xFF0E5F78, 0xFF1A8FA0, 0xFF0B4A66, 0xFF15808F, 0xFF0C4E6A});
    causticAPaint_.strokeWidth = 0.8 * band_;
    causticAPaint_.color = 0xFFFFFFFF;
    causticAPaint_.shader =
        Shader::sweep(QPointF(0, 0), {0x00BFFBFF, 0x59BFFBFF, 0x00BFFBFF, 0x40E0FFFF, 0x00BFFBFF, 0x00BFFBFF,
                                      0x66BFFBFF, 0x00BFFBFF, 0x33E0FFFF, 0x00BFFBFF});
    causticASoftness_ = 0.25 * w + 0.3;
    causticBPaint_.strokeWidth = 0.35 * band_;
    causticBPaint_.color = 0xFFFFFFFF;
    causticBPaint_.shader = Shader::sweep(QPointF(0, 0), {0x00FFFFFF, 0x4DFFFFFF, 0x00FFFFFF, 0x00FFFFFF,
                                                          0x40FFFFFF, 0x00FFFFFF, 0x59FFFFFF, 0x00FFFFFF});
    causticBSoftness_ = 0.15 * w + 0.2;
    rimPaint_.strokeWidth = std::max(0.16 * w, 0.6);
    glowPaint_.strokeWidth = 1.2 * band_;
    glowPaint_.color = 0x6630C8D8;
    glowReach_ = 1.1 * w + 1;
    veinPaint_.strokeWidth = std::max(0.09 * w, 0.4);

    // The reset also drops images painted for the previous radius, which would otherwise show
    // again at the same place.
    glowLayer_.reset(SoftRing::reachOf(mid_, glowPaint_.strokeWidth, glowReach_) + 1);
    rimLayer_.reset(out_ + rimPaint_.strokeWidth + 2);
    // The water and both caustics as coverages in white, coloured and turned per frame.
    Paint water = waterPaint_;
    water.shader.reset();
    water.color = 0xFFFFFFFF;
    static const std::shared_ptr<const Shader> white =
        Shader::sweep(QPointF(0, 0), {0xFFFFFFFF, 0xFFFFFFFF});
    // The copies swap the coloured sweep for plain white and the added light for src-over, leaving
    // just the shape and softness in the coverage. The real sweeps are handed over beside them in
    // the reset below.
    Paint causticA = causticAPaint_;
    causticA.shader = white;
    causticA.blendMode = canvas::BlendMode::SrcOver;
    Paint causticB = causticBPaint_;
    causticB.shader = white;
    causticB.blendMode = canvas::BlendMode::SrcOver;
    const double mid = mid_, midB = mid_ + 0.12 * band_, softA = causticASoftness_, softB = causticBSoftness_;
    // The farthest edge of the three rings. Caustic B runs 0.12 of the band outside the middle
    // line, so its reach is measured from midB.
    const double reach = std::max({mid + band_ / 2 + 1, SoftRing::reachOf(mid, causticA.strokeWidth, softA),
                                   SoftRing::reachOf(midB, causticB.strokeWidth, softB)});
    // The painters hold their paints and radii by value, because the locals are gone by the time
    // front draws. Their order is the order of turns and alphas in front.
    water_.reset(reach + 1,
                 {{[water, mid](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), mid, water); }, waterPaint_.shader},
                  {[causticA, mid, softA](canvas::Canvas& c) { SoftRing::shadedGlowOf(c, causticA, mid, softA); },
                   causticAPaint_.shader, true},
                  {[causticB, midB, softB](canvas::Canvas& c) { SoftRing::shadedGlowOf(c, causticB, midB, softB); },
                   causticBPaint_.shader, true}});
}

// The same glow is painted about the origin for the layer and about the real centre when the layer
// declines the canvas.
void KoiBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    const auto glow = [&](canvas::Canvas& c) { SoftRing::glowOf(c, QPointF(0, 0), glowPaint_, mid_, glowReach_); };
    if (!glowLayer_.draw(canvas, centre, 1, glow)) {
        SoftRing::glowOf(canvas, centre, glowPaint_, mid_, glowReach_);
    }
}

void KoiBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    // In whole turns, hence the division by 2π, one for each coverage: the water stands still and
    // the caustics drift in opposite directions.
    const double turns[] = {0, 0.21 * t / kTwoPi, (1.3 - 0.29 * t) / kTwoPi};
    const float alphas[] = {float(waterPaint_.color.opacity()), float(causticAPaint_.color.opacity()),
                            float(causticBPaint_.color.opacity())};
    if (!water_.draw(canvas, centre, turns, alphas)) {
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.drawCircle(QPointF(0, 0), mid_, waterPaint_);
        canvas.restore();

        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.rotate(0.21 * t);
        SoftRing::shadedGlowOf(canvas, causticAPaint_, mid_, causticASoftness_);
        // This adds to the rotation already applied: 0.21 t + 1.3 - 0.5 t = 1.3 - 0.29 t, the same
        // turn the pixel path gives caustic B. Changing one of these speeds means changing turns
        // as well.
        canvas.rotate(1.3 - 0.5 * t);
        SoftRing::shadedGlowOf(canvas, causticBPaint_, mid_ + 0.12 * band_, causticBSoftness_);
        canvas.restore();
    }

    ripples(canvas, centre, t);
    fish(canvas, centre, 0xFFFBF6EE, true, t, 0.4, 1, kWhiteLap);
    fish(canvas, centre, 0xFFF4A23A, false, t, 3.5, -1, kOrangeLap);

    // One paint serves both rims, so its colour is set before each circle.
    const auto rims = [&](canvas::Canvas& c, QPointF at) {
        rimPaint_.color = 0xCCE8F4F2;
        c.drawCircle(at, in_, rimPaint_);
        rimPaint_.color = 0xB3A9C4C2;
        c.drawCircle(at, out_, rimPaint_);
    };
    if (!rimLayer_.draw(canvas, centre, 1, [&](canvas::Canvas& c) { rims(c, QPointF(0, 0)); })) {
        rims(canvas, centre);
    }
    lily(canvas, centre, t);
}

// Each of the three ripples loops on its own period. The whole part of d numbers the cycle and the
// fraction p is its age from 0 to 1; at p = 0.5 the outer circle has radius a quarter of the band,
// half the starting stroke width and an opacity of 0.275.
void KoiBorder::ripples(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    for (int i = 0; i < 3; ++i) {
        const double period = 2.2 + 0.8 * hash01(i, 111);
        const double d = (t + 0.9 * i) / period;
        const double cycle = std::floor(d);
        const double p = d - cycle;
        // The key changes with the cycle, so a ripple moves to a new spot just when the old one
        // has faded out. The 13 i keeps the three apart within a cycle number, though ripple 0 in
        // cycle 13 shares its key with ripple 1 in cycle 0.
        const std::int64_t key = std::int64_t(cycle) + 13 * i;
        const QPointF at =
            polar(centre, kTwoPi * hash01(key, 113), in_ + band_ * (0.25 + 0.5 * hash01(key, 112)));
        ripplePaint_.strokeWidth = std::max(0.12 * w, 0.4) * (1 - p);
        ripplePaint_.color = Color(0xFFDCFAFF).withOpacity(0.55 * (1 - p));
        // A zero width would stroke a hairline; the fading ring is simply gone by then.
        if (ripplePaint_.color.alpha() == 0 || !(ripplePaint_.strokeWidth > 0) || !(p > 0)) {
            continue;
        }
        canvas.drawCircle(at, 0.5 * band_ * p, ripplePaint_);
        canvas.drawCircle(at, 0.28 * band_ * p, ripplePaint_);
    }
}

// Lays eleven spine points from head (0) to tail (10), takes a normal at each, and builds the
// outline, fins and markings from them. The buffers are shared, so one fish has to be drawn
// completely before the next begins.
void KoiBorder::fish(canvas::Canvas& canvas, QPointF centre, Color colour, bool spotted, double t,
                     double phase, int direction, double lap) {
    const double w = m().width;
    const double radius = mid_;
    const double length = 1.85 * band_;
    const double width = 0.31 * length;
    const double swim = 7.5 * t * (1 + 0.15 * std::sin(0.8 * t + phase));
    const double head = headAngle(t, phase, direction, lap);

    for (int i = 0; i <= 10; ++i) {
        const double h = i / 10.0;
        // Points further down the spine lie behind the head against the swimming direction, their
        // spacing measured as arc length on the middle line.
        const double a = head - direction * h * length / radius;
        // Two sideways motions: a slow weave of the whole body, and a tail beat that grows with h
        // squared, so it is zero at the head, a quarter at mid-body and full at the tail. The -3.2
        // h delay makes the beat travel backwards along the body.
        const double rho = radius + 0.16 * band_ * std::sin(0.9 * t + phase - 0.8 * h) +
                           0.55 * width * h * h * direction * std::sin(swim - 3.2 * h);
        spineX_[size_t(i)] = centre.x() + rho * std::cos(a);
        spineY_[size_t(i)] = centre.y() + rho * std::sin(a);
    }
    auto point = [&](int i) { return QPointF(spineX_[size_t(i)], spineY_[size_t(i)]); };
    auto normal = [&](int i) { return QPointF(normalX_[size_t(i)], normalY_[size_t(i)]); };
    for (int i = 0; i <= 10; ++i) {
        // The chord runs between the neighbours of a point, and the clamped indices make it
        // one-sided at the two ends. The floor on its length avoids a division by zero when points
        // coincide.
        const QPointF chord = point(std::max(i - 1, 0)) - point(std::min(i + 1, 10));
        const double l = std::max(std::hypot(chord.x(), chord.y()), 1e-6);
        normalX_[size_t(i)] = -chord.y() / l;
        normalY_[size_t(i)] = chord.x() / l;
    }
    auto halfWidth = [&](int i) {
        const double h = i / 10.0;
        // The root rounds the nose until h = 0.2 and the power tapers the rest: about 0.15 of
        // width at the nose, 0.45 at h = 0.2 and 0.09 at the tail.
        return std::min(1.0, std::sqrt((h + 0.02) / 0.22)) * width / 2 * (1 - 0.82 * std::pow(h, 1.3));
    };
    bodyPath_.reset();
    bodyPath_.moveTo(point(0) + normal(0) * halfWidth(0));
    for (int i = 1; i <= 10; ++i) {
        bodyPath_.lineTo(point(i) + normal(i) * halfWidth(i));
    }
    for (int i = 10; i >= 0; --i) {
        bodyPath_.lineTo(point(i) - normal(i) * halfWidth(i));
    }
    bodyPath_.close();

    const QPointF tail = point(10);
    const QPointF along = point(10) - point(9);
    const double alongLength = std::max(std::hypot(along.x(), along.y()), 1e-6);
    const QPointF u = along / alongLength;
    const QPointF n = normal(10);
    const double fin = 0.95 * width;
    // The tail fin swings with the same beat, slightly later than the last spine point (3.4
    // against 3.2), so it follows the body.
    const double q = 0.5 * std::sin(swim - 3.4);
    tailPath_.reset();
    tailPath_.moveTo(tail);
    const QPointF c1 = tail + 0.5 * fin * u + (0.2 + q) * fin * n;
    const QPointF e1 = tail + fin * u + (0.55 + q) * fin * n;
    tailPath_.quadraticBezierTo(c1.x(), c1.y(), e1.x(), e1.y());
    // The notch between the two lobes, at 0.72 of the fin's length while the lobe tips reach the
    // full length.
    tailPath_.lineTo(tail + 0.72 * fin * u + q * fin * n);
    tailPath_.lineTo(tail + fin * u + (q - 0.55) * fin * n);
    const QPointF c2 = tail + 0.5 * fin * u + (q - 0.2) * fin * n;
    tailPath_.quadraticBezierTo(c2.x(), c2.y(), tail.x(), tail.y());
    tailPath_.close();

    canvas.save();
    // The offset is in canvas axes, before any turning, so the shadow falls the same way wherever
    // the fish is on the ring.
    canvas.translate(0.28 * w, 0.36 * w);
    canvas.drawPath(bodyPath_, shadowPaint_);
    canvas.restore();
    finPaint_.color = colour.withOpacity(0.7);
    canvas.drawPath(tailPath_, finPaint_);
    for (int side : {1, -1}) {
        const QPointF n3 = normal(3);
        const QPointF base = point(3) + side * 0.5 * width * n3;
        canvas.save();
        canvas.translate(base.x(), base.y());
        // The normal points to one side, so the other fin takes half a turn. The oval starts 0.03
        // of width behind its base, and the body painted afterwards covers that root.
        canvas.rotate(std::atan2(n3.y(), n3.x()) + side * 0.5 * (0.7 + 0.3 * std::sin(0.7 * swim)) -
                      (side < 0 ? M_PI : 0));
        canvas.drawOval(QRectF(0.28 * width - 0.31 * width, -0.15 * width, 0.62 * width, 0.3 * width),
                        finPaint_);
        canvas.restore();
    }
    bodyPaint_.color = colour;
    canvas.drawPath(bodyPath_, bodyPaint_);

    canvas.save();
    // Some patches are wider than the body: at point 4 the radius is 0.46 of width against a half
    // width of about 0.38. The clip trims them to the outline.
    canvas.clipPath(bodyPath_);
    if (spotted) {
        struct Patch {
            int at;
            double size;
            double offset;
        };
        patchPaint_.color = 0xFFE2432A;
        for (const Patch& p : {Patch{1, 0.9, 0}, Patch{4, 1.1, 0.2}, Patch{7, 0.7, -0.25}}) {
            canvas.drawCircle(point(p.at) + p.offset * width * normal(p.at), 0.42 * width * p.size,
                              patchPaint_);
        }
    } else {
        patchPaint_.color = 0xB3FFE39A;
        for (int i = 1; i <= 7; ++i) {
            canvas.drawCircle(point(i) + 0.1 * width * normal(i), 0.16 * width * (1 - i / 10.0), patchPaint_);
        }
    }
    canvas.restore();
    // Eyes with a radius of 0.3 or less are left out. They come after the restore because they
    // reach 0.38 of width from the spine where the body ends at about 0.35, and the clip would cut
    // them.
    if (0.08 * width > 0.3) {
        canvas.drawCircle(point(1) + 0.3 * width * normal(1), 0.08 * width, eyePaint_);
        canvas.drawCircle(point(1) - 0.3 * width * normal(1), 0.08 * width, eyePaint_);
    }
}

void KoiBorder::lily(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double pad = 0.58 * band_;
    const QPointF anchor = polar(centre, 0.95, mid_ + 0.18 * band_);
    padPath_.reset();
    padPath_.moveTo(0, 0);
    // Starting at 0.28 and sweeping 0.56 short of a full turn leaves a notch centred on angle 0,
    // closed through the origin.
    padPath_.arcTo(QRectF(-pad, -pad, 2 * pad, 2 * pad), 0.28, kTwoPi - 0.56, false);
    padPath_.close();

    canvas.save();
    canvas.translate(anchor.x(), anchor.y());
    canvas.rotate(2.2 + 0.12 * std::sin(0.7 * t));
    canvas.save();
    canvas.translate(0.2 * w, 0.25 * w);
    padPaint_.color = 0x40021C24;
    canvas.drawPath(padPath_, padPaint_);
    canvas.restore();
    padPaint_.color = 0xFF3E9C4E;
    canvas.drawPath(padPath_, padPaint_);
    canvas.save();
    canvas.scale(0.72);
    padPaint_.color = 0xFF5DBB63;
    canvas.drawPath(padPath_, padPaint_);
    canvas.restore();
    veinPaint_.color = 0x803A8A45;
    for (int k = 1; k <= 5; ++k) {
        // Dividing the leaf's sweep by six puts the five veins inside it and none on the notch's
        // edges.
        canvas.drawLine(QPointF(0, 0), polar(QPointF(), 0.28 + k * (kTwoPi - 0.56) / 6, 0.85 * pad),
                        veinPaint_);
    }
    canvas.restore();

    // Placed from the anchor after the pad's rotation is undone, so the flower does not rock with
    // the pad and has just its own small sway.
    const QPointF heart = anchor + QPointF(-0.15 * pad, -0.2 * pad);
    const double v = 0.34 * band_;
    const double sway = 0.05 * std::sin(1.1 * t);
    flowerPaint_.color = 0xFFF58BB5;
    for (int k = 0; k < 6; ++k) {
        drawUnit(canvas, unitPetal(), flowerPaint_, heart, k * M_PI / 3 + sway, 0.7 * v, v);
    }
    flowerPaint_.color = 0xFFFFD1E3;
    for (int k = 0; k < 6; ++k) {
        // The 0.5 turns the inner petals by nearly half of the 60° step (0.52), so they show
        // between the outer ones.
        drawUnit(canvas, unitPetal(), flowerPaint_, heart, k * M_PI / 3 + 0.5 + sway, 0.5 * v, 0.72 * v);
    }
    flowerPaint_.color = 0xFFFFD34D;
    canvas.drawCircle(heart, 0.2 * v, flowerPaint_);
}

}  // namespace zt::cosmetics

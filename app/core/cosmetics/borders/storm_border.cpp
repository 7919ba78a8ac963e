/*
 * Draws a ring of drifting storm clouds with rain, sheet light and lightning. Chance comes from
 * hash01 of a cycle, step or item number, so a given time t gives the same strikes, flickers and
 * drops again. build must run first, since it lays out the puffs and sets the sizes, gradients and
 * blurs that drawing reads. back lays the glow and flash, front the rain, clouds, lights and bolt;
 * both ask strikeAt for the strike, so at one t they agree on its place and strength. The member
 * paints, paths and lists are reused and changed as they draw.
 */
#include "core/cosmetics/borders/storm_border.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr double kCycle = 2.3;
constexpr double kStrikeLength = 0.36;

// These stops feed both the shaders set in build and the lookup tables, so clouds drawn as paths
// and clouds drawn in a batch take their colours from the same gradients.
constexpr std::array<Color, 4> kRimColours = {0xFFDCE4F2, 0xFF97A3BA, 0xFF343D50, 0xFF222936};
constexpr std::array<double, 4> kRimStops = {0, 0.42, 0.6, 1};
constexpr std::array<Color, 3> kBodyColours = {0xFF6E7B94, 0xFF3A4458, 0xFF222936};
constexpr std::array<double, 3> kBodyStops = {0, 0.45, 1};

// The lit tops and the bodies of the clouds, looked up by a vertex's height in the cloud span.
const GradientLut& rimLut() {
    static const GradientLut lut(kRimColours, kRimStops);
    return lut;
}

const GradientLut& bodyLut() {
    static const GradientLut lut(kBodyColours, kBodyStops);
    return lut;
}

std::shared_ptr<const Shader> spanGradient(double top, double bottom, std::span<const Color> colours,
                                           std::span<const double> stops) {
    return Shader::linear(QPointF(0, top), QPointF(0, bottom), {colours.begin(), colours.end()},
                          {stops.begin(), stops.end()});
}

}  // namespace

StormBorder::StormBorder()
    : rimPaint_(fillPaint()),
      bodyPaint_(fillPaint()),
      lightPaint_(fillPaint()),
      glowPaint_(strokePaint()),
      flashPaint_(fillPaint()),
      boltPaint_(roundStroke(true)),
      rainPaint_(roundStroke()),
      bedPaint_(strokePaint()) {}

std::optional<double> StormBorder::strikeStart(std::int64_t cycle) {
    // Cycle 0 is exempt from the chance of having no strike because stillTime dereferences its
    // start unchecked.
    if (cycle != 0 && hash01(cycle, 71) < 0.3) {
        return std::nullopt;
    }
    return 1.74 * hash01(cycle, 72);
}

StormBorder::Light StormBorder::strikeAt(double t) {
    const double fc = std::floor(t / kCycle);
    const auto a = std::int64_t(fc);
    const std::optional<double> start = strikeStart(a);
    if (!start) {
        return {};
    }
    const double c = t - kCycle * fc - *start;
    if (!(c >= 0 && c < kStrikeLength)) {
        return {};
    }
    // Brightness is picked anew 30 times per unit of t: a step whose hash passes 0.28 gives the
    // fading value, from 1 towards 0.4 (0.7 at c = 0.18), the others a dim 0.15. The bolt's
    // threshold of 0.2 in front lies between the two, so the bolt drops out in dim steps.
    const double intensity =
        hash01(std::int64_t(std::floor(30 * t)), a) > 0.28 ? 1 - 0.6 * c / kStrikeLength : 0.15;
    return {intensity, (0.1 + 0.8 * hash01(a, 73)) * M_PI};
}

StormBorder::Light StormBorder::flicker(double t) {
    // Time falls into slots 0.4 long, and a lit slot fades from 0.45 to 0 with some steps blanked.
    // At t = 1, slot 2 is half over, so if lit it shows 0.225 or nothing.
    const double fa = std::floor(2.5 * t);
    const auto a = std::int64_t(fa);
    if (hash01(a, 75) < 0.7) {
        return {};
    }
    const double intensity =
        hash01(std::int64_t(std::floor(24 * t)), a) > 0.4 ? 0.45 * (1 - (2.5 * t - fa)) : 0.0;
    return {intensity, kTwoPi * hash01(a, 76)};
}

double StormBorder::stillTime() const {
    // Looks for a bright step in cycle 0's strike with the same hash test as strikeAt, so that the
    // bolt shows at the time returned; the 30 and 0.28 must match there. It tries five times, from
    // 0.02 to about 0.153 after the start, and falls back to the first.
    static const double still = [] {
        const double s = *strikeStart(0);
        for (double b = 0.02; b < 0.18; b += 1.0 / 30) {
            if (hash01(std::int64_t(std::floor(30 * (s + b))), 0) > 0.28) {
                return s + b;
            }
        }
        return s + 0.02;
    }();
    return still;
}

std::vector<StormBorder::Puff> StormBorder::row(int count, int seed, double liftFrom, double liftTo,
                                                double sizeFrom, double sizeTo) {
    std::vector<Puff> puffs;
    puffs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // A puff strays at most 0.35 of a spacing from its even place, so neighbours keep their
        // order. A row uses four seeds, seed to seed + 3, hence the steps of four between the rows
        // in build.
        puffs.push_back({kTwoPi * (i + 0.7 * hash01(i, seed) - 0.35) / count,
                         liftFrom + (liftTo - liftFrom) * hash01(i, seed + 1),
                         sizeFrom + (sizeTo - sizeFrom) * hash01(i, seed + 2), kTwoPi * hash01(i, seed + 3)});
    }
    return puffs;
}

void StormBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, ring = m.ring();
    small_ = r < 30;
    layers_.clear();
    auto joined = [](std::vector<Puff> a, const std::vector<Puff>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Lifts and sizes are in units of w. Layers are painted in this order, later ones over
    // earlier, and a lift above 0.5 makes front treat the puff as outer.
    if (small_) {
        layers_.push_back(joined(row(9, 81, 0, 0.3, 1.2, 1.6), row(10, 85, -0.75, -0.5, 0.7, 0.95)));
        layers_.push_back(row(8, 89, 0.4, 0.7, 0.95, 1.4));
    } else {
        layers_.push_back(joined(row(16, 81, 0, 0.3, 1.05, 1.4), row(20, 85, -0.75, -0.5, 0.6, 0.85)));
        layers_.push_back(row(24, 89, 0.7, 1.05, 0.6, 1.05));
        layers_.push_back(row(30, 93, 1.05, 1.5, 0.28, 0.5));
    }

    // The span must hold the highest puffs: one of lift and size 1.05 at the top of a large ring
    // reaches about 1.75w + 1.56w = 3.3w beyond the ring.
    top_ = -(ring + 4 * w);
    bottom_ = ring + 2.5 * w;
    puffSoftness_ = small_ ? 0.45 : 0.12 * w + 0.2;
    rimPaint_.shader = spanGradient(top_, bottom_, kRimColours, kRimStops);
    rimPaint_.maskFilter = glow(puffSoftness_);
    bodyPaint_.shader = spanGradient(top_, bottom_, kBodyColours, kBodyStops);
    bodyPaint_.maskFilter = glow(puffSoftness_);
    bedPaint_.shader = bodyPaint_.shader;
    // The bed runs from r - 0.6 out to ring + 0.7w. front strokes it along the middle of those two
    // radii, so this width and that radius must change together.
    bedPaint_.strokeWidth = ring + 0.7 * w - (r - 0.6);
    bedLayer_.reset(ring + 0.7 * w + 1);
    // A disc of radius 1 that lightUp scales, so one shader serves both light sizes.
    static const std::shared_ptr<const Shader> light =
        Shader::radial(QPointF(0, 0), 1, {0xFFF4F9FF, 0xAAB8DCFF, 0x00B8DCFF}, {0, 0.4, 1});
    lightPaint_.shader = light;
    glowPaint_.strokeWidth = 2.6 * w;
    backSigma_ = 1.6 * w + 1.5;
    calmGlow_.reset(SoftRing::reachOf(ring + 0.4 * w, glowPaint_.strokeWidth, backSigma_));
    flashPaint_.maskFilter = glow(1.4 * w + 1.5);
    boltGlow_ = glow(0.42 * w + 0.5);
    rainPaint_.strokeWidth = std::max(0.5, 0.11 * w);
}

void StormBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width, ring = m().ring();
    const Light strike = strikeAt(t);
    // With intensity 0 this colour is fixed, which the cached image relies on: anything made to
    // vary between strikes would not show until the next reset.
    glowPaint_.color =
        Color::lerp(0xFF1C2B4A, 0xFFA6D8FF, strike.intensity).withOpacity(0.32 + 0.5 * strike.intensity);
    // Between strikes the glow is always the same: one image of it.
    if (strike.intensity > 0 || !calmGlow_.draw(canvas, centre, 1, [this, w, ring](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(), glowPaint_, ring + 0.4 * w, backSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, ring + 0.4 * w, backSigma_);
    }
    if (strike.intensity > 0) {
        flashPaint_.color = Color(0xFFAFE1FF).withOpacity(0.45 * strike.intensity);
        canvas.drawCircle(polar(centre, strike.angle, ring + 1.2 * w), 2.2 * w, flashPaint_);
    }
}

void StormBorder::rainFall(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width, ring = m().ring();
    const int count = dropCount();
    for (int i = 0; i < count; ++i) {
        const double p = frac(hash01(i, 91) + 2 * t);
        const double angle = M_PI * (0.2 + 0.6 * (i + 0.5) / count + 0.06 * hash01(i, 90) - 0.03);
        const QPointF top = polar(centre, angle, ring + 0.7 * w) + QPointF(-0.3 * w * p, 2.2 * w * p);
        // The squared sine is 0 at both ends of the fall, so a drop is invisible when p wraps from
        // 1 to 0 and it jumps back to the top.
        const double s = std::sin(M_PI * p);
        rainPaint_.color = Color(0xFF96B0D4).withOpacity(0.55 * s * s);
        canvas.drawLine(top, top + QPointF(-0.12 * w, 0.8 * w), rainPaint_);
    }
}

// Works about the origin, so the canvas must already be shifted to the ring's centre, and clipped
// if the light is to stay on the clouds.
void StormBorder::lightUp(canvas::Canvas& canvas, double angle, double intensity, double size) {
    const double w = m().width;
    lightPaint_.color = Color(0xFFFFFFFF).withOpacity(std::clamp(intensity, 0.0, 1.0));
    const QPointF at = polar(QPointF(0, 0), angle, m().ring() + 0.6 * w);
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.scale(size);
    canvas.drawCircle(QPointF(0, 0), 1, lightPaint_);
    canvas.restore();
}

void StormBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double r = m().radius, w = m().width, ring = m().ring();
    const Light strike = strikeAt(t);
    const Light sheet = flicker(t);
    const bool lit = strike.intensity > 0 || sheet.intensity > 0;
    const double drop = 0.3 * w;
    // The lights are clipped to the puffs, and only the puffs that reach a light's disc shape the
    // clip where it draws: the others stay out of the clip's path.
    const auto lightBounds = [&](const Light& light, double size) {
        if (!(light.intensity > 0)) {
            return QRectF();
        }
        // The lit path is shifted down by drop / 2 when it becomes the clip, while nearLight tests
        // puffs before that shift; moving the light up by as much keeps the two in step.
        const QPointF at = polar(QPointF(0, 0), light.angle, ring + 0.6 * w) - QPointF(0, drop / 2);
        return QRectF(at.x() - size - 1, at.y() - size - 1, 2 * size + 2, 2 * size + 2);
    };
    const QRectF strikeBounds = lightBounds(strike, 3.2 * w);
    const QRectF sheetBounds = lightBounds(sheet, 1.9 * w);
    const auto nearLight = [&](QPointF p, double q) {
        const QRectF box(p.x() - q, p.y() - q, 2 * q, 2 * q);
        return (!strikeBounds.isEmpty() && box.intersects(strikeBounds)) ||
               (!sheetBounds.isEmpty() && box.intersects(sheetBounds));
    };

    rainFall(canvas, centre, t);

    litPath_.reset();
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    const double bed = (ring + 0.7 * w + r - 0.6) / 2;
    if (!bedLayer_.draw(canvas, QPointF(), 1,
                        [this, bed](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), bed, bedPaint_); })) {
        canvas.drawCircle(QPointF(0, 0), bed, bedPaint_);
    }

    // The puffs' colours follow their height alone.
    const bool batched = discs_.begin(canvas, rimPaint_, 4, true);
    const double span = bottom_ - top_;
    const GradientLut& rims = rimLut();
    const GradientLut& bodies = bodyLut();
    const SoftDiscBatch::ColorAt rimAt = [&](double, double y) { return rims.at((y - top_) / span); };
    // Drawn as a path, a body is shifted by drop and its gradient with it; taking drop off the
    // height here gives the batch the same colours.
    const SoftDiscBatch::ColorAt bodyAt = [&](double, double y) {
        return bodies.at((y - drop - top_) / span);
    };
    for (const std::vector<Puff>& layer : layers_) {
        puffPath_.reset();
        scratch_.clear();
        for (const Puff& puff : layer) {
            // The ring of clouds turns once in 90 units of t, and each puff sways by up to 0.03
            // radians about its place.
            const double theta = puff.angle + kTwoPi * t / 90 + 0.03 * std::sin(0.4 * t + puff.phase);
            // o runs from 1 at the top of the ring to 0 at the bottom, and o2 stays 1 over the
            // whole upper half. Outer puffs therefore pile up above and draw in below: on a large
            // ring, lift 1 sits 1.7w out at the top, 1.09w at the sides and 0.45w at the bottom.
            const double o = 0.5 - 0.5 * std::sin(theta);
            const double o2 = std::min(2 * o, 1.0);
            const bool outer = puff.lift > 0.5;
            const double e = outer && !small_ ? o * o * o : 0;
            const double u = outer ? 0.45 + 0.55 * o2 : 1;
            const QPointF p =
                QPointF(std::cos(theta), std::sin(theta)) * (ring + (puff.lift * u + 0.7 * e) * w);
            const double q = w * puff.size * (1 + 0.35 * e) * (0.8 + 0.2 * u) * (0.74 + 0.26 * o2) *
                             (1 + 0.1 * std::sin(0.8 * t + puff.phase));
            if (!batched) {
                puffPath_.addCircle(p, q);
            }
            scratch_.emplace_back(p, q);
            if (lit && nearLight(p, q)) {
                litPath_.addCircle(p, q);
            }
        }
        // All rims of a layer go down before its bodies, which lie lower by drop, so a body also
        // hides the rims of its neighbours and the bright edge is left along the layer's upper
        // outline.
        if (batched) {
            for (const auto& [p, q] : scratch_) {
                discs_.add(p, q, puffSoftness_, 0, rimAt);
            }
            for (const auto& [p, q] : scratch_) {
                discs_.add(p + QPointF(0, drop), q, puffSoftness_, 0, bodyAt);
            }
        } else {
            canvas.drawPath(puffPath_, rimPaint_);
            canvas.save();
            canvas.translate(0, drop);
            canvas.drawPath(puffPath_, bodyPaint_);
            canvas.restore();
        }
    }
    // The batch must be laid before the clip is set and the lights are drawn, since the lights
    // belong on top of the clouds.
    if (batched) {
        discs_.flush();
    }

    if (lit) {
        // Half the drop puts the clip midway between the rims and the bodies.
        canvas.clipPath(litPath_.shifted(QPointF(0, drop / 2)));
        if (strike.intensity > 0) {
            lightUp(canvas, strike.angle, 0.95 * strike.intensity, 3.2 * w);
        }
        if (sheet.intensity > 0) {
            lightUp(canvas, sheet.angle, sheet.intensity, 1.9 * w);
        }
    }
    canvas.restore();

    if (strike.intensity > 0.2) {
        bolt(canvas, centre, strike.intensity, strike.angle, t);
    }
}

void StormBorder::bolt(canvas::Canvas& canvas, QPointF centre, double intensity, double angle, double t) {
    const double w = m().width, ring = m().ring();
    // The shape hangs on the cycle and not on t, so the bolt keeps its form through a strike. The
    // factors 13, 7 and 31 exceed the point counts below, so cycles do not share hash inputs
    // within a part.
    const auto a = std::int64_t(std::floor(t / kCycle));
    boltPath_.reset();
    QPointF p = polar(centre, angle, ring + 0.5 * w);
    boltPath_.moveTo(p);
    QPointF fork;
    for (int i = 1; i <= 7; ++i) {
        p += QPointF((hash01(13 * a + i, 47) - 0.5) * 0.9 * w + 0.18 * w * std::cos(angle), 0.5 * w);
        boltPath_.lineTo(p);
        if (i == 3) {
            fork = p;
        }
    }
    const double side = hash01(a, 48) > 0.5 ? 1 : -1;
    boltPath_.moveTo(fork);
    for (int j = 1; j <= 3; ++j) {
        // The sideways jitter is at most 0.25w against a step of 0.42w, so the branch keeps to its
        // side.
        fork += QPointF(side * 0.42 * w + (hash01(7 * a + j, 49) - 0.5) * 0.5 * w, 0.4 * w);
        boltPath_.lineTo(fork);
    }
    // A separate arc crawls along the ring, 0.4 radians to either side of the strike.
    for (int i = 0; i <= 8; ++i) {
        const QPointF c =
            polar(centre, angle - 0.4 + 0.1 * i, ring + (hash01(31 * a + i, 50) - 0.5) * 0.9 * w);
        i == 0 ? boltPath_.moveTo(c) : boltPath_.lineTo(c);
    }
    // The wide blurred pass goes first, so the thin core lies on top; the blur is taken off for
    // the core and set again at the next bolt.
    boltPaint_.strokeWidth = 0.6 * w;
    boltPaint_.maskFilter = boltGlow_;
    boltPaint_.color = Color(0xFF78BEFF).withOpacity(0.85 * intensity);
    canvas.drawPath(boltPath_, boltPaint_);
    boltPaint_.strokeWidth = std::max(0.5, 0.15 * w);
    boltPaint_.maskFilter.reset();
    boltPaint_.color = Color(0xFFF5FAFF).withOpacity(intensity);
    canvas.drawPath(boltPath_, boltPaint_);
}

}  // namespace zt::cosmetics

/*
 * Paints an animated fire ring in two passes, one for the glow behind the centre and one for the
 * coals, shimmers, line, tongues and sparks. build() derives the sizes, sites and paints that
 * depend on the radius and has to run before either pass. Each pass asks placeFor() for images
 * baked at the canvas's device position; with a place it works on device pixels, otherwise it
 * issues canvas calls. Both routes take their motion from eachTongue() and eachSpark(), but the
 * flicker, turning and opacity formulas are written out in each and have to stay equal. Paints,
 * the trail and the tongue cache are changed while drawing, so calls on one object must not
 * overlap.
 */
#include "core/cosmetics/borders/ember_border.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/pixel_lanes.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

template <size_t N>
std::vector<Color> listOf(const std::array<Color, N>& colours) {
    return {colours.begin(), colours.end()};
}

}  // namespace

// What the frame at one place bakes: the glow images drawn with their flicker as opacity, the line
// glow's pixels, the knock-out's kept fraction, and the fire image the frame is made in.
struct EmberBorder::Place {
    ringpx::DevicePlace at;
    // `origin` is the device pixel of the image's top left corner, while `used` is measured inside
    // the image.
    struct Glow {
        QImage image;
        QPoint origin;
        QRect used;
    };
    Glow back;
    Glow haze;
    Glow inner;
    struct LinePixel {
        int index = 0;   // into the fire image
        float line = 0;  // the line glow's sample at full colour
    };
    std::vector<LinePixel> line;
    // Device-pixel bounds of whatever the coals, shimmers and line can touch; each frame starts
    // its dirty area from them.
    QRect ringBounds;
    // The knock-out: per row of `knockRect`, the columns [first, end) it clears (device pixels), and
    // the pixels it keeps a part of, with that part (0..255).
    QRect knockRect;
    std::vector<std::pair<int, int>> knockCleared;
    struct KeptPixel {
        int x = 0, y = 0;  // device pixel, relative to the base
        uint keep = 0;
    };
    std::vector<KeptPixel> knockKept;
    ringpx::FramePixels fire;
};

// Defined here because Place is complete only in this file, and destroying the vector of
// unique_ptr<Place> needs the complete type.
EmberBorder::~EmberBorder() = default;

// Built on the first call and shared from then on, so the reference stays valid as the
// constructor's default argument. The coal and shimmer lists end on the colour they start with,
// which leaves no seam where a sweep closes.
const FirePalette& emberPalette() {
    static const FirePalette palette{
        .flame = {0x00500A02, 0xFF8E1604, 0xFFE23E0C, 0xFFFF8A1E, 0xFFFFCF66, 0xFFFFF4D8},
        .coals = {0xFF3B0A03, 0xFF7A1806, 0xFF2E0802, 0xFF8C2208, 0xFF45100A, 0xFF6A1405, 0xFF3B0A03},
        .shimmer = {0x00FF6A12, 0xE6FFA23A, 0x00FF5A10, 0xB3FF7A1E, 0x00FF6A12, 0xFFFFC05A, 0x33FF6A12,
                    0x00FF6A12},
        .backGlow = 0xFFFF500A,
        .lineGlow = 0xFFFF8228,
        .innerGlow = 0xFFFF963C,
        .wobble = 1.0,
    };
    return palette;
}

// The batches take the ramps as arguments, so the ramps have to stay declared before them in the
// class. The 7 given to the trail matches the size of points_ and the sample loop in eachSpark();
// change the three together.
EmberBorder::EmberBorder(const FirePalette& palette)
    : palette_(palette),
      backGlowPaint_(strokePaint()),
      coalsPaint_(strokePaint()),
      shimmerPaint_(plusBlend(strokePaint())),
      innerGlowPaint_(strokePaint()),
      hazePaint_(fillPaint()),
      linePaint_(plusBlend(strokePaint())),
      batchPaint_(lightPaint()),
      trailPaint_(lightPaint()),
      knockOutPaint_(fillPaint()),
      flameRamp_(listOf(palette.flame), 0.2),
      bodyRamp_(listOf(palette.flame), 0.42),
      bodyBatch_(bodyRamp_),
      flameBatch_(flameRamp_),
      trail_(7) {
    // With this mode the paint's alpha removes what is already drawn instead of adding colour, so
    // it must be used inside a layer or an image of its own.
    knockOutPaint_.blendMode = canvas::BlendMode::DstOut;
    imagePaint_.filterQuality = canvas::FilterQuality::None;
}

void EmberBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, g = m.gap;
    // Baked images hold the previous radius, width and paints, so none may outlive a rebuild.
    places_.clear();
    detailed_ = r >= 30;
    const int n = detailed_ ? 18 : 10;
    sites_.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        // Sites are spread evenly and then pushed forward by at most 0.6 of a step, taking hash01
        // as 0 to 1, so they keep their order round the ring.
        sites_[size_t(k)] = kTwoPi * (k + 0.6 * hash01(k, 60)) / n;
    }
    tongues_ = detailed_ ? 14 : 6;
    siteShares_.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        Site& site = siteShares_[size_t(k)];
        // y grows downwards, so the top is at -pi/2. There the cosine is 1 and the weight 1; at
        // the sides it is 0.25 + 0.75 * 0.5^1.3, about 0.55; at the bottom 0.25.
        site.weight = 0.25 + 0.75 * std::pow(0.5 + 0.5 * std::cos(sites_[size_t(k)] + M_PI / 2), 1.3);
        site.life = (0.6 + 0.28 * hash01(k, 90)) * (0.8 + 0.3 * site.weight);
        site.phase = hash01(k, 91);
    }
    // A fresh Life has NaN as its cycle, which equals no number, so each entry is worked out again
    // from the new sites at its first use.
    lives_.assign(size_t(n) * size_t(tongues_), Life{});
    // The second bound is what is left of fadeRadius_ beyond r + g + w. For r = 20, g = 2, w = 4
    // the bounds are 14.4 and 39 - 26 = 13, so 13 is taken.
    heightMax_ = std::min(0.62 * r + 2, 0.75 * r + 4 - g - w);
    fadeRadius_ = 1.75 * r + 4;
    // tongue() divides by this width, so the floor of 2 keeps the divisor away from zero on tiny
    // rings.
    fadeWidth_ = std::max(0.35 * heightMax_, 2.0);

    const double edge = r + g;
    // Fully erasing out to r - 2.5, then easing to nothing at r + g. For r = 40 and g = 2 the
    // middle stop is 37.5 / 42, about 0.89; the max keeps it from going negative below r = 2.5.
    // The gradient is centred on the origin, so callers translate to the centre before drawing.
    knockOutPaint_.shader = Shader::radial(QPointF(0, 0), edge, {0xFF000000, 0xFF000000, 0x00000000},
                                           {0, std::max(0.0, (r - 2.5) / edge), 1});
    backGlowPaint_.strokeWidth = 2.2 * w;
    backReach_ = 1.5 * w + 1.5;
    hazePaint_.maskFilter = glow(0.22 * r + 1.5);
    coalsPaint_.strokeWidth = w;
    coalsPaint_.shader = Shader::sweep(QPointF(0, 0), listOf(palette_.coals));
    coalsPaint_.color = 0xFFFFFFFF;
    shimmerPaint_.strokeWidth = 0.42 * w;
    shimmerPaint_.shader = Shader::sweep(QPointF(0, 0), listOf(palette_.shimmer));
    // The coals laid over the clear fire layer and the two shimmers added on them, each a turning stroke.
    const double ring = m.ring();
    // Splits a stroke into its shape and its colour: the shape is drawn in opaque white without
    // the shader, and the shader is handed over separately. Plus blending is dropped from the
    // shape and carried by `additive` instead. The drawing lambda captures by value, so it does
    // not lean on this function's locals.
    const auto turning = [ring](const Paint& stroke, bool adds) {
        Paint coverage = stroke;
        coverage.shader.reset();
        coverage.color = 0xFFFFFFFFu;
        coverage.blendMode = canvas::BlendMode::SrcOver;
        auto layer = SpunRingPixels::Layer::turningStroke(
            [coverage, ring](canvas::Canvas& c) { c.drawCircle(QPointF(0, 0), ring, coverage); },
            stroke.shader, ring, stroke);
        layer.additive = adds;
        return layer;
    };
    // Both resets read the paints, so stroke widths and shaders must be set before this point.
    coals_.reset(coalsPaint_, ring);
    rings_.setClearGround(true);  // the fire image is cleared for every frame
    // The layer order, coals then two shimmers, is the order of `turns` and `alphas` in
    // frontOnPixels().
    rings_.reset(ring + 0.5 * std::max(w, shimmerPaint_.strokeWidth) + 2,
                 {turning(coalsPaint_, false), turning(shimmerPaint_, true), turning(shimmerPaint_, true)});
    linePaint_.strokeWidth = 0.7 * w;
    lineReach_ = 0.35 * w + 0.4;
    innerGlowPaint_.strokeWidth = std::max(0.35 * w, 0.7);
    innerReach_ = 0.4 * w + 0.4;
}

// Both glows use one flicker value, so they pulse together. backOnPixels() repeats the noise seed,
// rates and opacities; a change here needs the same change there.
void EmberBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    if (Place* place = placeFor(canvas, centre)) {
        backOnPixels(canvas, *place, t);
        return;
    }
    const double ring = m().ring();
    const double flicker = 0.75 + 0.25 * noise1(1, 6 * t);
    backGlowPaint_.color = palette_.backGlow.withOpacity(0.7 * flicker);
    SoftRing::glowOf(canvas, centre, backGlowPaint_, ring, backReach_);
    hazePaint_.color = palette_.backGlow.withOpacity(0.26 * flicker);
    // Subtracting from y moves the haze up, 0.82 of the ring radius above the centre.
    canvas.drawCircle(centre - QPointF(0, 0.82 * ring), 0.38 * m().radius, hazePaint_);
}

void EmberBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    if (Place* place = placeFor(canvas, centre)) {
        // A false return comes before anything has been drawn, so falling through to the canvas
        // calls does not paint the frame twice.
        if (frontOnPixels(canvas, *place, centre, t)) {
            return;
        }
    }
    const double r = m().radius, w = m().width, ring = m().ring();
    innerGlowPaint_.color = palette_.innerGlow.withOpacity(0.45 + 0.2 * noise1(2, 5 * t));
    SoftRing::glowOf(canvas, centre, innerGlowPaint_, r - 0.2 * innerGlowPaint_.strokeWidth, innerReach_);

    const double half = 1.8 * r + 8;
    // The layer confines the knock-out: drawn straight on the canvas it would also erase whatever
    // lies beneath the border. Its half side, 1.8 r + 8, lies beyond fadeRadius_, 1.75 r + 4,
    // where tongues have faded out.
    canvas.saveLayer(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), layerPaint_);
    // The coals make one turn in 40 units of t; the shimmers turn once in 7 the other way and once
    // in 11, the latter starting 2 radians ahead.
    spunRing(canvas, centre, coalsPaint_, ring, kTwoPi * t / 40);
    shimmerPaint_.color = Color(0xFFFFFFFF).withOpacity(0.7 + 0.3 * noise1(4, 3 * t));
    spunRing(canvas, centre, shimmerPaint_, ring, -kTwoPi * t / 7);
    spunRing(canvas, centre, shimmerPaint_, ring, kTwoPi * t / 11 + 2);
    linePaint_.color = palette_.lineGlow.withOpacity(0.55 + 0.2 * noise1(5, 4 * t));
    SoftRing::glowOf(canvas, centre, linePaint_, ring - 0.1 * w, lineReach_);

    bodyBatch_.begin(canvas, batchPaint_);
    tongues(centre, t);
    // The tongues must be flushed before the knock-out, or they would land on top of the cleared
    // face.
    bodyBatch_.flush();

    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(QPointF(0, 0), r + m().gap, knockOutPaint_);
    canvas.restore();

    // Drawn after the knock-out, so sparks are not cut where they cross the face.
    sparks(canvas, centre, t);
    canvas.restore();
}

// Finds the tongue's place in its life from t alone, then evaluates its path there. The tongues of
// one site are staggered by 1 / tongues_ of a life: with t = 1, life 0.8, i = 3, phase 0.5 and 14
// tongues, 1.25 + 0.25 = 1.5 gives cycle 1 at half its life. It is const but writes the mutable
// lives_, and `k` and `i` must lie within the sizes set by build().
EmberBorder::Tongue EmberBorder::tongue(QPointF centre, int k, int i, double t) const {
    const double w = m().width, ring = m().ring();
    const int n = int(sites_.size());
    const Site& shares = siteShares_[size_t(k)];
    const double f = shares.weight;
    const double life = shares.life;
    double o = t / life + (i + shares.phase) / tongues_;
    const double cycle = std::floor(o);
    o -= cycle;
    Life& kept = lives_[size_t(k) * size_t(tongues_) + size_t(i)];
    // The test is for a different cycle, not a later one, so jumping back in time recomputes too.
    // The kept values come from hashes of the cycle, so the result does not depend on earlier
    // calls.
    if (kept.cycle != cycle) {
        // As `i` is at most 13, the step of 17 gives each tongue of a site a different seed in
        // each cycle.
        const std::int64_t h = 131 * std::int64_t(k) + 17 * std::int64_t(cycle) + i;
        kept.cycle = cycle;
        // With hash01 from 0 to 1 the tongue is born within 0.225 of a site step either way, which
        // is 4.5 degrees for 18 sites.
        kept.angle = sites_[size_t(k)] + (kTwoPi / n) * 0.45 * (hash01(h, 92) - 0.5);
        // Zero over the whole upper half and 1 at the very bottom, where `fall` brings the height
        // down to zero.
        kept.low = std::max(std::sin(kept.angle), 0.0);
        const double c = std::cos(kept.angle);
        // The sign makes lower tongues creep up their own side of the ring. Near the top and
        // bottom neither side is nearer, so a hash decides.
        kept.side = std::abs(c) <= 0.05 ? (hash01(h, 96) >= 0.5 ? 1 : -1) : (c > 0 ? 1 : -1);
        kept.lean = hash01(h, 95) - 0.5;
        kept.fall = std::pow(1 - kept.low, 1.6);
    }
    const double angle = kept.angle, low = kept.low, side = kept.side, lean = kept.lean;
    // t - o * life is the moment of birth, which is constant within a cycle, so a tongue keeps its
    // height while it rises.
    const double noise = 0.62 + 0.58 * noise1(93, 2.4 * (t - o * life) + 1.9 * k);
    // With noise at 1 a top site reaches 1.5 times heightMax_ and a site of weight 0.25 about 0.42
    // times, before `fall`. The fade further down limits the overshoot.
    const double height = heightMax_ * (1.15 * f * f + 0.35) * noise * kept.fall;
    const double drift = (0.55 + 0.7 * low) * w * (0.8 + 0.4 * noise);
    const double bend = 0.85 * low;
    // Position at life fraction `p`, which must stay in 0 to 1 for the fractional powers. At 0 the
    // sway, lift and bend all vanish, so the tongue is rooted just outside the ring's middle line.
    auto point = [&](double p) {
        const double e = std::pow(p, 1.3);
        const QPointF base =
            polar(centre, angle - side * bend * e, ring + 0.1 * w + drift * (1 - (1 - p) * (1 - p)));
        const double sway =
            ((noise1(k + 94, 2.3 * t - 2.2 * p + 1.7 * k) - 0.5) * 2 * w * 1.3 * palette_.wobble +
             0.5 * w * lean) *
            e;
        return base + QPointF(sway, -height * std::pow(p, 1.55));
    };
    Tongue tongue;
    tongue.head = point(o);
    // The heading is the direction to a point slightly later on the path. At the end of life both
    // points coincide and atan2 would give 0, pointing right, so a tiny step falls back to
    // straight up.
    const QPointF ahead = point(std::min(o + 0.04, 1.0)) - tongue.head;
    tongue.heading = std::hypot(ahead.x(), ahead.y()) < 1e-6 ? -M_PI / 2 : std::atan2(ahead.y(), ahead.x());
    // Starts at 0.6 of its width, is fully grown at o = 0.08 and shrinks to zero at death.
    tongue.size = (1.2 + 1.45 * f) * w * std::pow(1 - o, 1.05) * std::min(5 * o + 0.6, 1.0);
    tongue.height = height;
    const QPointF fromCentre = tongue.head - centre;
    // Measured near the glow's outer edge, not at its head. With fadeRadius_ 39 and fadeWidth_
    // 4.55 the fade starts at 34.45 and is complete at 39.
    const double fade = std::clamp(
        (std::hypot(fromCentre.x(), fromCentre.y()) + 0.7 * tongue.size - (fadeRadius_ - fadeWidth_)) /
            fadeWidth_,
        0.0, 1.0);
    const double birth = std::min(o / 0.06, 1.0);
    tongue.ramp = std::pow(1 - o, 0.95) * (0.8 + 0.2 * f);
    // The detailed ring has 252 tongues instead of 60, each at a lower alpha.
    tongue.alpha = (detailed_ ? 0.5 : 0.62) * birth * std::pow(1 - o, 0.35) * (1 - fade);
    tongue.stretch = 1.2 + 2.1 * o;
    tongue.progress = o;
    tongue.weight = f;
    return tongue;
}

// Walks site by site, so glows are added in the same order on both drawing routes.
template <typename Add>
void EmberBorder::eachTongue(QPointF centre, double t, Add&& add) const {
    const int n = int(sites_.size());
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < tongues_; ++i) {
            const Tongue g = tongue(centre, k, i, t);
            add(g.head, g.size, g.ramp, g.alpha, g.heading, g.stretch);
            const double o = g.progress;
            if (detailed_ && o < 0.45) {
                // A smaller, hottest core inside young tongues. At o = 0.15 and weight 1 its alpha
                // is 2/3 * 0.34, about 0.23, and it reaches zero at o = 0.45, so it leaves without
                // a jump.
                add(g.head, 0.6 * g.size, 1.0,
                    (1 - o / 0.45) * 0.34 * std::min(o / 0.06, 1.0) * (0.5 + 0.5 * g.weight), g.heading, 1.4);
            }
        }
    }
}

void EmberBorder::tongues(QPointF centre, double t) {
    eachTongue(centre, t,
               [this](QPointF head, double size, double ramp, double alpha, double heading, double stretch) {
                   bodyBatch_.add(head, size, ramp, alpha, heading, stretch);
               });
}

// Trails are drawn at once while the heads wait in the batch, so the flush puts the heads over the
// trails.
void EmberBorder::sparks(canvas::Canvas& canvas, QPointF centre, double t) {
    flameBatch_.begin(canvas, batchPaint_);
    eachSpark(
        centre, t,
        [&](Color colour) {
            trailPaint_.color = colour;
            canvas.drawPath(trail_.path(), trailPaint_);
        },
        [this](QPointF head, double size, double ramp, double alpha) {
            flameBatch_.add(head, size, ramp, alpha);
        });
    flameBatch_.flush();
}

// trail_ and points_ are reused by the next spark, so the `trail` callback has to draw the path
// before it returns.
template <typename Trail, typename Head>
void EmberBorder::eachSpark(QPointF centre, double t, Trail&& trail, Head&& head) {
    const double w = m().width;
    const double start = m().ring() + 0.5 * w;
    for (int i = 0; i < 6; ++i) {
        const double life = 1 + 0.5 * hash01(i, 68);
        // For i = 2, t = 3 and life 1.25, u is 3.74 / 1.25 = 2.992: cycle 2 at age 1.24. The cycle
        // enters the seeds below, so each rebirth picks a new starting angle.
        const double u = (t + 0.37 * i) / life;
        const double cycle = std::floor(u);
        const auto o = std::int64_t(cycle);
        const double age = (u - cycle) * life;
        const double phi = -M_PI / 2 + 1.9 * (hash01(97 * i + o, 69) - 0.5);
        const QPointF from = centre + QPointF(std::cos(phi), std::sin(phi)) * start;
        int count = 0;
        // The trail is the spark's own path sampled back in time, newest first. Samples from
        // before birth are left out, so a young trail is short; age is not negative, so points_[0]
        // is set for the head.
        for (int j = 0; j < 7; ++j) {
            const double v = age - 0.022 * j;
            if (v < 0) {
                break;
            }
            // The rise slows towards a ceiling of 3 w; at v = 0.5 it has reached about 1.9 w.
            points_[size_t(j)] = from + QPointF((noise1(o + 70, 2.5 * v + 3 * i) - 0.5) * 1.6 * w * v,
                                                -3 * w * (1 - std::exp(-v / 0.5)));
            count = j + 1;
        }
        const double q = age / life;
        const double alpha = std::min(age / 0.08, 1.0) * (1 - q);
        const double ramp = 1 - 0.7 * q;
        // When no streak can be built the trail is skipped, but the head below is still reported.
        if (trail_.build(points_, count, 0.36 * w, 0.5, 1.1)) {
            trail(rampAt(palette_.flame, ramp).withOpacity(alpha));
        }
        head(points_[0], 0.55 * w, ramp, 0.8 * alpha);
    }
}

// Returns the baked place for this canvas position, baking it when none is kept, or null when the
// caller must use canvas calls: pixel drawing switched off, nothing built yet, or no usable device
// place. The place is owned by places_, and a rebuild destroys it.
EmberBorder::Place* EmberBorder::placeFor(canvas::Canvas& canvas, QPointF centre) {
    if (!onPixels_ || builtRadius() < 0) {
        return nullptr;
    }
    const double r = m().radius, w = m().width, ring = m().ring();
    const std::optional<ringpx::DevicePlace> at = ringpx::placeWithin(canvas, centre, 1.8 * r + 8);
    if (!at) {
        return nullptr;
    }
    if (Place* kept = ringpx::keptPlace(places_, *at, centre, 2)) {
        return kept;
    }
    // The same half side as the layer in front(), so both routes cut the fire off at the same
    // distance.
    const QRect layerRect = at->around(1.8 * r + 8);
    auto place = std::make_unique<Place>();
    Place& p = *place;
    p.at = *at;
    const QPointF c = centre;
    // The glows drawn straight onto the canvas, at full colour; their images cropped to what they hold.
    const QRect wide = at->around(2.2 * r + 12);
    const auto glowOf = [&](Place::Glow& glow, const std::function<void(canvas::Canvas&)>& draw) {
        QImage image = ringpx::bake(*at, wide, draw);
        // The bounds must be read before the image is moved away on the next line.
        glow.used = ringpx::usedBounds(image);
        glow.image = std::move(image);
        glow.origin = wide.topLeft();
    };
    glowOf(p.back, [&](canvas::Canvas& k) {
        SoftRing::draw(k, c, palette_.backGlow.opaque(), ring, backGlowPaint_.strokeWidth, backReach_);
    });
    glowOf(p.haze, [&](canvas::Canvas& k) {
        // A copy, so that baking at full colour leaves the shared paint as it was.
        Paint haze = hazePaint_;
        haze.color = palette_.backGlow.opaque();
        k.drawCircle(c - QPointF(0, 0.82 * ring), 0.38 * r, haze);
    });
    glowOf(p.inner, [&](canvas::Canvas& k) {
        SoftRing::draw(k, c, palette_.innerGlow.opaque(), r - 0.2 * innerGlowPaint_.strokeWidth,
                       innerGlowPaint_.strokeWidth, innerReach_);
    });

    // The line glow in white, pixel by pixel. The coals and shimmers are stroked each frame: their
    // circles are flattened where they turn to, so their edges move by a fraction of a pixel as they turn.
    const QImage line = ringpx::bake(*at, layerRect, [&](canvas::Canvas& k) {
        SoftRing::draw(k, c, 0xFFFFFFFFu, ring - 0.1 * w, linePaint_.strokeWidth, lineReach_);
    });
    const int side = layerRect.width();
    for (int y = 0; y < layerRect.height(); ++y) {
        const auto* rl = reinterpret_cast<const QRgb*>(line.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (qAlpha(rl[x]) != 0) {
                // The index counts in rows of layerRect's width, so it fits the fire image only
                // because that is reset to the same rect below.
                p.line.push_back({y * side + x, float(qAlpha(rl[x]) / 255.0f)});
                p.ringBounds |= QRect(layerRect.left() + x, layerRect.top() + y, 1, 1);
            }
        }
    }
    p.ringBounds |=
        at->around(ring + 0.5 * std::max(w, shimmerPaint_.strokeWidth) + 2).intersected(layerRect);
    // The knock-out over a white layer leaves, in alpha, the fraction of the fire it keeps.
    const QRect knockRect = at->around(r + m().gap).intersected(layerRect);
    const QImage knockOut = ringpx::bake(
        *at, knockRect,
        [&](canvas::Canvas& k) {
            k.save();
            k.translate(c.x(), c.y());
            k.drawCircle(QPointF(0, 0), r + m().gap, knockOutPaint_);
            k.restore();
        },
        0xFFFFFFFFu);
    p.knockRect = knockRect;
    // {0, 0} is an empty run, so a row without one clears nothing.
    p.knockCleared.assign(size_t(std::max(0, knockRect.height())), {0, 0});
    for (int y = 0; y < knockRect.height(); ++y) {
        const auto* keep = reinterpret_cast<const QRgb*>(knockOut.constScanLine(y));
        int first = knockRect.width(), end = 0, cleared = 0;
        for (int x = 0; x < knockRect.width(); ++x) {
            if (qAlpha(keep[x]) == 0) {
                first = std::min(first, x);
                end = x + 1;
                ++cleared;
            }
        }
        // The face is a disc, so what it clears in a row is one run; any other pixel it leaves less
        // than whole is scaled one by one.
        const bool run = cleared > 0 && cleared == end - first;
        // Clear columns 5 to 9 give first 5, end 10 and 5 cleared, which equals 10 - 5, so they
        // form a run. With a gap the count falls short, and the clear pixels go to knockKept with
        // a keep of 0 instead.
        if (run) {
            p.knockCleared[size_t(y)] = {knockRect.left() + first, knockRect.left() + end};
        }
        for (int x = 0; x < knockRect.width(); ++x) {
            const uint k = qAlpha(keep[x]);
            if (k != 255 && !(run && k == 0)) {
                p.knockKept.push_back({knockRect.left() + x, knockRect.top() + y, k});
            }
        }
    }
    p.fire.reset(layerRect);
    places_.push_back(std::move(place));
    return places_.back().get();
}

// The images already hold the colour, so only the flickering opacity is passed, as the alpha of
// white.
void EmberBorder::backOnPixels(canvas::Canvas& canvas, Place& place, double t) {
    const double flicker = 0.75 + 0.25 * noise1(1, 6 * t);
    imagePaint_.color = Color(0xFFFFFFFFu).withAlpha(palette_.backGlow.withOpacity(0.7 * flicker).alpha());
    ringpx::drawOnPixels(canvas, place.at, place.back.image, place.back.origin, place.back.used, imagePaint_);
    imagePaint_.color = Color(0xFFFFFFFFu).withAlpha(palette_.backGlow.withOpacity(0.26 * flicker).alpha());
    ringpx::drawOnPixels(canvas, place.at, place.haze.image, place.haze.origin, place.haze.used, imagePaint_);
}

// Lays the inner glow straight on the canvas, then composes the rest in the place's fire image and
// draws that once. It returns false only before its first drawing call.
bool EmberBorder::frontOnPixels(canvas::Canvas& canvas, Place& place, QPointF centre, double t) {
    // Holding the shared pointers keeps the sprites alive while their pixels are read further
    // down.
    const std::shared_ptr<const ShaderImage> body = bodyRamp_.sprite();
    const std::shared_ptr<const ShaderImage> flame = flameRamp_.sprite();
    const auto usable = [](const std::shared_ptr<const ShaderImage>& s) {
        return s && s->image().format() == QImage::Format_ARGB32_Premultiplied && s->image().width() >= 2 &&
               s->image().height() >= 2;
    };
    if (!usable(body) || !usable(flame)) {
        return false;
    }
    const ringpx::DevicePlace& at = place.at;

    imagePaint_.color =
        Color(0xFFFFFFFFu).withAlpha(palette_.innerGlow.withOpacity(0.45 + 0.2 * noise1(2, 5 * t)).alpha());
    ringpx::drawOnPixels(canvas, at, place.inner.image, place.inner.origin, place.inner.used, imagePaint_);

    ringpx::FramePixels& fire = place.fire;
    // rings_ was told that its ground is clear, so the image has to be emptied before the rings
    // are laid.
    fire.clear();

    // Coals over the clear layer and the two shimmers added, then the line added.
    const double ring = m().ring();
    {
        // The braces end this canvas before the loops below write to the image's pixels directly.
        ringpx::PlaceCanvas k(at, fire.image, fire.rect);
        shimmerPaint_.color = Color(0xFFFFFFFF).withOpacity(0.7 + 0.3 * noise1(4, 3 * t));
        // These are whole turns where spunRing() takes radians, hence the offset of 2 / kTwoPi for
        // 2 radians.
        const double turns[] = {t / 40, -t / 7, t / 11 + 2 / kTwoPi};
        const float shimmer = float(shimmerPaint_.color.alpha()) / 255.0f;
        const float alphas[] = {1, shimmer, shimmer};
        // Falls back in steps: the three layers together, then the coals alone with stroked
        // shimmers, then three plain strokes.
        if (!rings_.draw(k.canvas(), centre, turns, alphas)) {
            if (!coals_.draw(k.canvas(), centre, kTwoPi * t / 40)) {
                spunRing(k.canvas(), centre, coalsPaint_, ring, kTwoPi * t / 40);
            }
            spunRing(k.canvas(), centre, shimmerPaint_, ring, -kTwoPi * t / 7);
            spunRing(k.canvas(), centre, shimmerPaint_, ring, kTwoPi * t / 11 + 2);
        }
    }
    const canvas::Lanes line = canvas::lanesOf(
        canvas::Premul::fromColor(palette_.lineGlow.withOpacity(0.55 + 0.2 * noise1(5, 4 * t))));
    auto* bits = reinterpret_cast<QRgb*>(fire.image.bits());
    const canvas::Lanes one{1, 1, 1, 1};
    for (const Place::LinePixel& px : place.line) {
        const canvas::Lanes sum = line * px.line + canvas::lanesOfPixel(bits[px.index]);
        // Adding light can pass full strength, for example 0.7 + 0.5, so the sum is capped at one
        // before it is packed into bytes.
        bits[px.index] = canvas::pixelOfLanes(one < sum ? one : sum);
    }
    // The loops above write without recording where, so the dirty area is set by hand. The
    // knock-out and the final draw look only inside it.
    fire.dirty = place.ringBounds;

    const QImage& bodySprite = body->image();
    eachTongue(centre, t,
               [&](QPointF head, double size, double ramp, double alpha, double heading, double stretch) {
                   if (alpha <= 0.004 || size <= 0.05) {
                       return;
                   }
                   const Color tint(quint32(bodyRamp_.vertexColor(ramp, alpha)));
                   // A clear tint (the ramp's clear end, an alpha that rounds to nothing) adds nothing.
                   if (tint.alpha() == 0) {
                       return;
                   }
                   ringpx::addGlow(fire, bodySprite, ringpx::glowCorners(at, head, size, heading, stretch),
                                   canvas::Premul::fromColor(tint));
               });

    // The knock-out over what the layer holds inside the face: the face's middle cleared, its rim
    // scaled by what the knock-out keeps there.
    const QRect knock = place.knockRect.intersected(fire.dirty);
    // QRect's bottom() and right() are inclusive, hence the <= here and the + 1 below. An empty
    // intersection runs no rows.
    for (int y = knock.top(); y <= knock.bottom(); ++y) {
        const auto [first, end] = place.knockCleared[size_t(y - place.knockRect.top())];
        const int from = std::max(first, knock.left()), to = std::min(end, knock.right() + 1);
        if (from < to) {
            std::memset(fire.row(y) + from, 0, size_t(to - from) * sizeof(QRgb));
        }
    }
    for (const Place::KeptPixel& px : place.knockKept) {
        if (knock.contains(px.x, px.y)) {
            QRgb& d = fire.row(px.y)[px.x];
            if (d != 0) {
                d = canvas::byteMul(d, px.keep);
            }
        }
    }

    // The trails through one canvas on the fire image, then the heads, in the order the batch adds them.
    struct Head {
        QPointF point;
        double size, ramp, alpha;
    };
    // Sized for the six sparks of eachSpark(); with more, the guard below would drop the extra
    // heads.
    std::array<Head, 6> heads{};
    int headCount = 0;
    {
        // Opened at the first trail only, and closed with this block before the heads are written
        // as raw pixels.
        std::optional<ringpx::PlaceCanvas> trails;
        eachSpark(
            centre, t,
            [&](Color colour) {
                trailPaint_.color = colour;
                const QRectF bounds = trail_.path().bounds();
                const QPointF a = at.device(bounds.topLeft());
                const QPointF b = at.device(bounds.bottomRight());
                // The path's bounds are rounded outwards and widened by 2 pixels for soft edges;
                // anything outside the dirty area would be left out of the final draw.
                fire.dirty |= QRect(QPoint(int(std::floor(a.x())) - 2, int(std::floor(a.y())) - 2),
                                    QPoint(int(std::ceil(b.x())) + 2, int(std::ceil(b.y())) + 2))
                                  .intersected(fire.rect);
                if (!trails) {
                    trails.emplace(at, fire.image, fire.rect);
                }
                trails->canvas().drawPath(trail_.path(), trailPaint_);
            },
            [&](QPointF head, double size, double ramp, double alpha) {
                if (headCount < int(heads.size())) {
                    heads[size_t(headCount++)] = {head, size, ramp, alpha};
                }
            });
    }
    const QImage& flameSprite = flame->image();
    for (int i = 0; i < headCount; ++i) {
        const Head& h = heads[size_t(i)];
        if (h.alpha <= 0.004 || h.size <= 0.05) {
            continue;
        }
        ringpx::addGlow(fire, flameSprite, ringpx::glowCorners(at, h.point, h.size, 0, 1),
                        canvas::Premul::fromColor(Color(quint32(flameRamp_.vertexColor(h.ramp, h.alpha)))));
    }

    // The paint still carries the inner glow's opacity, so it is put back to full before the fire
    // is laid on.
    imagePaint_.color = 0xFFFFFFFFu;
    const QRect used = fire.dirty.intersected(fire.rect);
    ringpx::drawOnPixels(canvas, at, fire.image, fire.rect.topLeft(), used.translated(-fire.rect.topLeft()),
                         imagePaint_);
    return true;
}

}  // namespace zt::cosmetics

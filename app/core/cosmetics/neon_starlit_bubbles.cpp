// The neon ("bubble.neon") and starlit ("bubble.starlit") bubbles.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

namespace {

// Paints the moving and still light around two kinds of message bubble: a flickering neon tube
// with a small heart, and a starry rim with a constellation and a shooting star. Each front pass
// prefers to compose its strokes or glows per pixel and otherwise draws them on the canvas with
// the same geometry and opacities. Dark bubbles add light with Plus, while light ones paint over
// with SrcOver. The member paints are reused between calls, so the passes set the fields they need
// and put the blend mode back afterwards. The star layout is rebuilt only when the shape's cache
// is stale.
constexpr double kTau = 6.283185307179586;

// Stays within 0 and m for a negative x as well, so a time before 0 still falls inside a cycle.
double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

// A sweep of evenly spread colours round the centre of `rect`, turned by `turn`.
std::shared_ptr<const canvas::Shader> turnedSweep(const QRectF& rect, std::vector<canvas::Color> colours,
                                                  double turn) {
    const QPointF c = rect.center();
    // A point is moved to the origin, turned and moved back, because QTransform applies the last
    // call first; the sweep therefore turns about the rect's centre.
    QTransform m;
    m.translate(c.x(), c.y());
    m.rotateRadians(turn);
    m.translate(-c.x(), -c.y());
    return canvas::Shader::sweep(c, std::move(colours), {}, canvas::TileMode::Clamp, 0, kTau,
                                 canvas::toMatrix4(m));
}

// The sparkle's four curves flattened once, finer than a rasterizer flattens them at the largest
// sparkle (3 px) at a device scale of four: drawn at every star of every frame.
const canvas::Path& flatSparkle() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const canvas::Path path = flattenedPath(unitSparkle(), 0.05 / (3 * 4));
    // The tolerance is about 0.0042 of a unit, which becomes 0.05 of a device pixel after scaling
    // by 3 and by 4.
    return path;
}

// The same as polygons.
const std::vector<std::vector<QPointF>>& flatSparkleOutline() {
    // Made from this thread's own path on first use; the reference stays valid until that thread
    // ends.
    thread_local const std::vector<std::vector<QPointF>> polygons = PassPixels::polygonsOf(flatSparkle());
    return polygons;
}

// A function-local static is initialised once even when threads race to it, so one ramp serves all
// of them, unlike the sparkle path.
const GlowRamp& starGlow() {
    static const GlowRamp ramp({0xFF7C4DFFu, 0xFFB3E5FCu, 0xFFFFFFFFu}, 0.22, 8);
    return ramp;
}

const GlowRamp& starGlowLight() {
    static const GlowRamp ramp({0xAA5E35B1u, 0xAA7E57C2u, 0xCCFFB300u}, 0.22, 8);
    return ramp;
}

// Pairs of stroke width and opacity, widest and faintest first, so the narrow bright strokes land
// on top. paintComposed() uses the index as the layer number.
constexpr std::array<std::pair<double, double>, 3> kNeonGlow = {{{6.0, 0.16}, {3.4, 0.36}, {1.8, 0.95}}};
constexpr double kNeonCore = 0.7;
constexpr double kHeartScale = 3.8;
// Widths are in bubble units, but the heart is drawn under a scale of 3.8, so users divide by it:
// 3.4 is passed as about 0.895.
constexpr std::array<std::pair<double, double>, 3> kHeartStrokes = {{{3.4, 0.3}, {1.4, 0.95}, {0.5, 0.85}}};

// The first and last colours are equal, so the sweep closes without a seam.
const std::array<canvas::Color, 5>& neonColours(bool dark) {
    static constexpr std::array<canvas::Color, 5> kDark = {0xFFFF4FD8u, 0xFF9D5CFFu, 0xFF3FE9FFu, 0xFF9D5CFFu,
                                                          0xFFFF4FD8u};
    static constexpr std::array<canvas::Color, 5> kLight = {0xFFE91E9Cu, 0xFF9D5CFFu, 0xFF00B8D4u, 0xFF9D5CFFu,
                                                           0xFFE91E9Cu};
    return dark ? kDark : kLight;
}

// The tube's colours over one turn at full opacity; built once, read by every thread.
const std::array<quint32, CoverageStack::kRamp>& neonRamp(bool dark) {
    // Slot 0 is the light ramp and slot 1 the dark one, matching the index in the return below.
    static const auto ramps = [] {
        std::array<std::array<quint32, CoverageStack::kRamp>, 2> out{};
        CoverageStack::ramp(neonColours(false), 1, out[0]);
        CoverageStack::ramp(neonColours(true), 1, out[1]);
        return out;
    }();
    return ramps[dark ? 1 : 0];
}

}  // namespace

// ---- NeonBubble ----

NeonBubble::NeonBubble() : tube_(strokePaint(1)) {
    tube_.strokeJoin = canvas::StrokeJoin::Round;
}

// Brightness is decided in steps of 1/7 s: at t = 1.5, k is 10 and holds until about 1.571. A step
// whose hash exceeds 0.952 drops to between 0.35 and 0.65, with seed + 1 giving a depth
// independent of the choice to drop. Other steps waver smoothly near full power.
double NeonBubble::power(int seed, double t) {
    const auto k = std::int64_t(std::floor(7 * t));
    if (hash01(k, seed) > 0.952) {
        return hash01(k, seed + 1) * 0.3 + 0.35;
    }
    return 0.92 + 0.08 * noise1(seed, 3 * t);
}

// The heart sits 5.6 outside the right edge as measured at its own height. That height is 32% of
// the bubble's, at most 13: h = 30 gives 9.6, and h = 50 gives 13.
QPointF NeonBubble::heartAt(const BubbleShape& shape) {
    const double y = std::min(0.32 * shape.h(), 13.0);
    return {shape.rightAt(y) + 5.6, y};
}

void NeonBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    innerGlow(canvas, shape, tube_, 0xFFFF4FD8u, shape.dark() ? 0.2 : 0.14);
}

// The shapes drawn in the callback do not depend on t; time enters only through the colours,
// opacities and shift in the sources. False is returned before anything is laid, so the caller can
// draw the strokes itself.
bool NeonBubble::paintComposed(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const canvas::RRect tube = shape.rrect().inflated(1.4);
    const QPointF heart = heartAt(shape);
    const QRectF bounds = QRectF(QPointF(0, 0), shape.size()).marginsAdded(kBubbleOverhang);
    using Kind = CoverageStack::Kind;
    // The order is a contract shared with the callback and the sources: layers 0 to 2 are the
    // tube's glow, 3 its core and 4 to 6 the heart's strokes. Changing one means changing all
    // three.
    static constexpr std::array<Kind, 7> kKinds = {Kind::Ramp,  Kind::Ramp,  Kind::Ramp, Kind::Solid,
                                                   Kind::Solid, Kind::Solid, Kind::Solid};
    const bool ready = stack_.prepare(
        canvas, bounds, shape.size(), shape.radius(), 0, kKinds,
        [&](canvas::Canvas& c, int layer, canvas::Color colour, canvas::BlendMode mode) {
            canvas::Paint white = tube_;
            white.shader.reset();
            white.style = canvas::PaintStyle::Stroke;
            white.blendMode = mode;
            white.color = colour;
            if (layer < 4) {
                white.strokeWidth = layer < 3 ? kNeonGlow[size_t(layer)].first : kNeonCore;
                c.drawRRect(tube, white);
                return;
            }
            white.strokeWidth = kHeartStrokes[size_t(layer - 4)].first / kHeartScale;
            c.save();
            c.translate(heart.x(), heart.y());
            c.scale(kHeartScale);
            c.drawPath(unitHeart(), white);
            c.restore();
        },
        [centre = shape.rect().center()](int, QPointF p) {
            // Turns a point into a fraction of a turn about the centre. atan2 is negative above
            // the centre, as y points down, so a turn is added: a point straight above gives 0.75.
            const double a = std::atan2(p.y() - centre.y(), p.x() - centre.x());
            return (a < 0 ? a + kTau : a) / kTau;
        });
    if (!ready) {
        return false;
    }
    const bool dark = shape.dark();
    const double power = NeonBubble::power(5, t);
    // Another seed and a time offset make the heart flicker independently of the tube.
    const double power2 = NeonBubble::power(9, t + 0.37);
    // The sign is negative because turning the colours forward makes a fixed point read an earlier
    // one. It stands for the 0.7 * t turn in paintFront(), one round in about 9 s.
    const double shift = -0.7 * t / kTau;
    std::array<CoverageStack::Source, 7> sources;
    for (size_t k = 0; k < kNeonGlow.size(); ++k) {
        // The scaled ramp is written into a member buffer and the source only points at it, so
        // glows_ must stay untouched until the stack is drawn.
        CoverageStack::scaled(neonRamp(dark), std::clamp(kNeonGlow[k].second * power, 0.0, 1.0), glows_[k]);
        sources[k].ramp = glows_[k].data();
        sources[k].shift = shift;
    }
    sources[3].solid = CoverageStack::solid(
        canvas::Color(0xFFFFFFFFu).withOpacity(std::clamp((dark ? 0.75 : 0.9) * power, 0.0, 1.0)));
    const canvas::Color c = dark ? 0xFF3FE9FFu : 0xFF00B8D4u;
    const std::array<canvas::Color, 3> heartColours = {c, c, 0xFFFFFFFFu};
    for (size_t k = 0; k < kHeartStrokes.size(); ++k) {
        sources[4 + k].solid = CoverageStack::solid(
            heartColours[k].withOpacity(std::clamp(kHeartStrokes[k].second * power2, 0.0, 1.0)));
    }
    for (CoverageStack::Source& source : sources) {
        source.plus = dark;
    }
    stack_.draw(canvas, sources, dark);
    return true;
}

void NeonBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    if (paintComposed(canvas, shape, t)) {
        return;
    }
    const bool dark = shape.dark();
    const canvas::RRect tube = shape.rrect().inflated(1.4);
    const double power = NeonBubble::power(5, t);
    tube_.style = canvas::PaintStyle::Stroke;
    tube_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    const std::array<canvas::Color, 5>& colours = neonColours(dark);
    // The angle changes with t, so the sweep is made anew on each call of this route.
    tube_.shader = turnedSweep(shape.rect(), std::vector<canvas::Color>(colours.begin(), colours.end()), 0.7 * t);
    for (const auto& [width, a] : kNeonGlow) {
        tube_.strokeWidth = width;
        tube_.color = canvas::Color(0xFFFFFFFFu).withOpacity(std::clamp(a * power, 0.0, 1.0));
        canvas.drawRRect(tube, tube_);
    }
    paintCoreAndHeart(canvas, shape, t);
}

// Sets style and blend mode itself rather than relying on the caller, and drops the sweep that
// paintFront() leaves in tube_, which would otherwise colour the white core and the heart.
void NeonBubble::paintCoreAndHeart(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const bool dark = shape.dark();
    const canvas::RRect tube = shape.rrect().inflated(1.4);
    const double power = NeonBubble::power(5, t);
    tube_.style = canvas::PaintStyle::Stroke;
    tube_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    tube_.shader.reset();
    tube_.strokeWidth = kNeonCore;
    tube_.color = canvas::Color(0xFFFFFFFFu).withOpacity(std::clamp((dark ? 0.75 : 0.9) * power, 0.0, 1.0));
    canvas.drawRRect(tube, tube_);

    const double power2 = NeonBubble::power(9, t + 0.37);
    const QPointF heart = heartAt(shape);
    const canvas::Color c = dark ? 0xFF3FE9FFu : 0xFF00B8D4u;
    const std::array<canvas::Color, 3> heartColours = {c, c, 0xFFFFFFFFu};
    for (size_t k = 0; k < kHeartStrokes.size(); ++k) {
        tube_.strokeWidth = kHeartStrokes[k].first / kHeartScale;
        tube_.color = heartColours[k].withOpacity(std::clamp(kHeartStrokes[k].second * power2, 0.0, 1.0));
        canvas.save();
        canvas.translate(heart.x(), heart.y());
        canvas.scale(kHeartScale);
        canvas.drawPath(unitHeart(), tube_);
        canvas.restore();
    }
    // Without this, the Plus mode of a dark bubble would stay in tube_ for its next user.
    tube_.blendMode = canvas::BlendMode::SrcOver;
}

// ---- StarlitBubble ----

StarlitBubble::StarlitBubble()
    : glowPaint_(lightPaint()), sparklePaint_(fillPaint()), linePaint_(strokePaint(1)), streak_(10) {}

// One star per 18 units of outline, held between 6 and 24: a length of 270 gives 15, 540 gives 24,
// and 0 still gives 6.
int StarlitBubble::starCount(double perimeterLength) {
    return int(std::lround(std::clamp(perimeterLength / 18, 6.0, 24.0)));
}

std::optional<double> StarlitBubble::flight(double t) {
    const double m = positiveMod(t, 8.5);
    // Written as a negated test so that a NaN time also counts as no flight. At t = 9 the star is
    // 0.5 s into its flight.
    if (!(m <= 0.9)) {
        return std::nullopt;
    }
    return m;
}

void StarlitBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void StarlitBubble::build(const BubbleShape& shape) {
    const Perimeter p(shape);
    const double length = p.length();
    const int n = starCount(length);
    stars_.clear();
    for (int i = 0; i < n; ++i) {
        // Each star has its own slot of length / n and moves at most 0.8 of it, so stars keep
        // their order and do not bunch up. The hashes depend only on the index, so a rebuild at
        // the same length gives the same scatter.
        const double a = (i + hash01(i, 61) * 0.8) * length / n;
        // Moving by -2.2 to 3.4 along the normal spreads the stars to both sides of the outline.
        stars_.push_back({p.at(a) + p.normal(a) * (hash01(i, 62) * 5.6 - 2.2), hash01(i, 63) * 1.7 + 1.3,
                          hash01(i, 64) * 1.8 + 1.6, hash01(i, 65), hash01(i, 66)});
    }
    const QPointF c = shape.cornerMid(false, true);
    constellation_.clear();
    for (QPointF d : {QPointF(-18.5, 0), QPointF(-8.5, -5.9), QPointF(0.5, -1.5), QPointF(8.5, 4.0),
                      QPointF(7.0, 11.5)}) {
        // Points not beyond the corner radius are left out, so a narrow bubble gets a shorter
        // constellation or none. With a radius of 18 and the corner's middle at x = 30, the first
        // point at 11.5 is dropped and the second at 21.5 stays.
        if (c.x() + d.x() > shape.radius()) {
            constellation_.push_back(c + d);
        }
    }
}

void StarlitBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    innerGlow(canvas, shape, linePaint_, 0xFF7C4DFFu, shape.dark() ? 0.16 : 0.12);
}

void StarlitBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    // The still pass needs the constellation too and may run before paintFront(), so it checks the
    // layout itself.
    ensure(shape);
    const bool dark = shape.dark();
    linePaint_.style = canvas::PaintStyle::Stroke;
    linePaint_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    linePaint_.shader.reset();
    linePaint_.strokeWidth = 3.4;
    linePaint_.color = dark ? 0x2E7C4DFFu : 0x1F5E35B1u;
    canvas.drawRRect(shape.rrect().inflated(0.8), linePaint_);

    // The rim keeps the halo's colour, so the gradient shows at that alpha.
    linePaint_.strokeWidth = 0.9;
    linePaint_.shader =
        turnedSweep(shape.rect(),
                    dark ? std::vector<canvas::Color>{0xCC7C4DFFu, 0xCC40C4FFu, 0xCCB388FFu, 0xCC7C4DFFu}
                         : std::vector<canvas::Color>{0xE65E35B1u, 0xE60288D1u, 0xE67E57C2u, 0xE65E35B1u},
                    0.6);
    canvas.drawRRect(shape.rrect(), linePaint_);

    linePaint_.shader.reset();
    linePaint_.strokeWidth = 0.5;
    linePaint_.color = dark ? 0x66C5CAE9u : 0x807E57C2u;
    // Starting at 1 joins each point to the one before; with one point or none no line is drawn.
    for (size_t i = 1; i < constellation_.size(); ++i) {
        canvas.drawLine(constellation_[i - 1], constellation_[i], linePaint_);
    }
    linePaint_.blendMode = canvas::BlendMode::SrcOver;
}

void StarlitBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    const canvas::BlendMode mode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    const GlowRamp& ramp = dark ? starGlow() : starGlowLight();
    glowPaint_.blendMode = mode;
    // The pass runs in a clear layer, so its glows and sparkles compose per pixel there (added ones
    // too) whenever the canvas takes the image.
    const bool composed = pixels_.begin(canvas, QRectF(QPointF(0, 0), shape.size()).marginsAdded(kBubbleOverhang));
    // The blend choice travels twice, as the dark flag for the pixel image and as glowPaint_'s
    // mode for the canvas, and the two must agree.
    auto glow = [&](QPointF centre, double radius, double at, double alpha) {
        if (composed) {
            pixels_.glow(ramp, centre, radius, at, alpha, 1, dark);
        } else {
            ramp.draw(canvas, glowPaint_, centre, radius, at, alpha);
        }
    };
    // Reads the colour from sparklePaint_ when called, so callers set it first. On the canvas
    // route the paint's blend mode counts and plus is ignored, so both have to be set alike.
    auto sparkle = [&](QPointF centre, double scale, bool plus) {
        if (composed) {
            // The polygons are scaled first and then moved, so the star's centre is not scaled.
            pixels_.fill(flatSparkleOutline(), QTransform::fromTranslate(centre.x(), centre.y()).scale(scale, scale),
                         sparklePaint_.color, plus);
        } else {
            drawUnit(canvas, flatSparkle(), sparklePaint_, centre, 0, scale);
        }
    };
    for (size_t i = 0; i < constellation_.size(); ++i) {
        // The opacity swings between 0.2 and 1, and 1.7 radians per point keep the points from
        // pulsing together.
        glow(constellation_[i], 3, 0.9, 0.6 + 0.4 * std::sin(1.7 * double(i) + 2.2 * t));
    }
    sparklePaint_.shader.reset();
    for (const Star& star : stars_) {
        // The twinkle runs between 0.25 and 1, so a star dims but does not go out.
        const double e = 0.25 + 0.75 * bump(frac(t / star.period + star.phase));
        glow(star.position, 1.8 * star.size, star.rampPos, 0.8 * e);
        // On a light bubble a violet sparkle goes under the amber one. It is larger by 0.15 of the
        // star's size at every brightness, which leaves a visible edge.
        if (!dark) {
            sparklePaint_.blendMode = canvas::BlendMode::SrcOver;
            sparklePaint_.color = canvas::Color(0xFF5E35B1u).withOpacity(0.55 * e);
            sparkle(star.position, (0.75 + 0.4 * e) * star.size, false);
        }
        sparklePaint_.blendMode = mode;
        sparklePaint_.color = canvas::Color(dark ? 0xFFFFFFFFu : 0xFFFFB300u).withOpacity(e);
        sparkle(star.position, (0.6 + 0.4 * e) * star.size, dark);
    }
    if (composed) {
        // The composed image must be laid before the shooting star, which is drawn straight onto
        // the canvas and belongs on top.
        pixels_.end(canvas);
    }
    sparklePaint_.blendMode = canvas::BlendMode::SrcOver;
    shootingStar(canvas, shape, ramp, mode, t);
    linePaint_.blendMode = canvas::BlendMode::SrcOver;
    glowPaint_.blendMode = canvas::BlendMode::Plus;
}

void StarlitBubble::shootingStar(canvas::Canvas& canvas, const BubbleShape& shape, const GlowRamp& ramp,
                                 canvas::BlendMode mode, double t) {
    const std::optional<double> at = flight(t);
    if (!at) {
        return;
    }
    const double m = *at, w = shape.w(), h = shape.h();
    for (int i = 0; i < 10; ++i) {
        // The trail holds ten positions 0.035 s apart, newest first. Clamping at 0 gathers the
        // late ones at the start point just after take-off. For w = 100 and m = 0.45 the head is
        // at x = 32.5 and the tail at 2.75.
        const double a = std::max(0.0, m - 0.035 * i) / 0.9;
        trail_[size_t(i)] = QPointF((0.75 * w + 10) * a - 10, h + 6 - 3.5 * a);
    }
    const double s = bump(m / 0.9);
    // When no streak can be built, the head's glow below is still drawn.
    if (streak_.build(trail_, 10, 2.2)) {
        sparklePaint_.blendMode = mode;
        sparklePaint_.color = shape.dark() ? canvas::Color(0xFFDCEBFFu).withOpacity(0.9 * s)
                                           : canvas::Color(0xFF7E57C2u).withOpacity(0.8 * s);
        canvas.drawPath(streak_.path(), sparklePaint_);
        sparklePaint_.blendMode = canvas::BlendMode::SrcOver;
    }
    // Uses the blend mode paintFront() put into glowPaint_, so this method has to run before that
    // is set back to Plus.
    ramp.draw(canvas, glowPaint_, trail_[0], 3, 1, s);
}

}  // namespace zt::cosmetics

// The aqua glass bubble ("bubble.aqua").

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

namespace {

// Opaque base colours. Each use sets the strength through bubble::alpha, or pairs kWhite with a
// shader that carries its own alpha.
constexpr canvas::Color kCyan = 0xFF5FD8FFu;
constexpr canvas::Color kTeal = 0xFF0E7490u;
constexpr canvas::Color kWhite = 0xFFFFFFFFu;
// The light sweep starts every 8.2 seconds and takes 65/17, about 3.82 seconds, to cross. For the
// remaining 4.38 seconds or so nothing of it is drawn.
constexpr double kSweepPeriod = 8.2;
constexpr double kSweepCrossing = 65.0 / 17.0;

const GlowRamp& shimmer() {
    static const GlowRamp ramp({0x00E0FBFFu, 0xFFBFF4FFu, 0xFFFFFFFFu}, 0.22, 6);
    return ramp;
}

// std::fmod keeps the sign of t, so a negative remainder is moved up by one period. With a period
// of 8.2, t = -1 gives 7.2, and a negative time still lands inside the cycle.
double positiveMod(double t, double period) {
    const double m = std::fmod(t, period);
    return m < 0 ? m + period : m;
}

}  // namespace

// The stroke width of 1 is only a starting value: both still methods set their own width before
// each stroke. Glass and rim paints are shared between the paint methods, so each method sets or
// resets colour and shader before relying on them.
AquaBubble::AquaBubble() : glassPaint_(fillPaint()), rimPaint_(strokePaint(1)), waterPaint_(fillPaint()) {
    rimPaint_.strokeCap = canvas::StrokeCap::Round;
    rimPaint_.strokeJoin = canvas::StrokeJoin::Round;
}

// One glint for about every 34 units of width, held between 2 and 6. A width of 100 gives 2.94 and
// so 3 glints; from 204 upwards it stays at 6.
int AquaBubble::glintCount(double width) {
    return int(std::lround(std::clamp(width / 34, 2.0, 6.0)));
}

// Builds a ribbon along the outline, widest at s and tapering to nothing at s - before and s +
// after. Samples lie at most 1.2 units apart, with at least 6 segments: a total length of 20 gives
// 17 segments and 18 points.
canvas::Path AquaBubble::sliver(const Perimeter& perimeter, double s, double before, double after,
                                double inset, double width) {
    const int n = std::max(int(std::ceil((before + after) / 1.2)), 6);
    std::vector<QPointF> points;
    std::vector<double> halfWidths;
    points.reserve(size_t(n) + 1);
    halfWidths.reserve(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double o = i * (before + after) / n - before;
        points.push_back(perimeter.off(s + o, -inset));
        // u is 0 at s and 1 at either end, each side measured against its own length, so the two
        // sides may differ. A side of length zero counts as an end, which avoids dividing by zero.
        // Halfway out, the half width is 0.5 to the power 0.8, about 57 percent of the full one.
        double u = o >= 0 ? (after > 0 ? o / after : 1.0) : (before > 0 ? -o / before : 1.0);
        u = std::clamp(u, 0.0, 1.0);
        halfWidths.push_back(width * std::pow(1 - u, 0.8));
    }
    return ribbon(points, [&](double t) {
        // Takes the nearest sample for the ribbon's parameter, so the widths must have as many
        // entries as there are points. The minimum keeps rounding from reading past the last one.
        const auto index = size_t(std::lround(t * double(halfWidths.size() - 1)));
        return halfWidths[std::min(index, halfWidths.size() - 1)];
    });
}

// Every entry point that uses the cached geometry calls this first, because clip_, the shaders and
// the slivers are valid only for the shape they were built from.
void AquaBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

// Computes everything that depends on the shape but not on time, so animated frames can reuse it.
void AquaBubble::build(const BubbleShape& shape) {
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    clip_ = shape.rrect();
    const QPointF topCentre(w / 2, 0), bottomCentre(w / 2, h);
    tint_ = canvas::Shader::linear(topCentre, bottomCentre,
                                   {bubble::alpha(kCyan, 0.03), bubble::alpha(kCyan, 0.15)});
    // The bright line sits 1.6 units below the top whatever the height. For h = 40 the stops are
    // 0, 0.04 and 0.375, as the fade is capped at 15 units. A height of zero puts all stops at 0
    // instead of dividing by it.
    const double bright = h > 0 ? 1.6 / h : 0;
    // On bubbles under 3.5 px the fade would end before the bright stop; keep the stops in order.
    const double fade = std::max(bright, h > 0 ? std::min(0.46 * h, 15.0) / h : 0);
    sheen_ = canvas::Shader::linear(topCentre, bottomCentre, {0x00FFFFFFu, kWhite, 0x00FFFFFFu},
                                    {0, bright, fade});
    // The rim gradients depend on the corner angles, so both go with the old shape.
    // paintFrontStill() makes the one it needs again.
    rimLight_.reset();
    rimDark_.reset();
    rx_ = std::min(0.42 * w, 70.0);
    ry_ = 5;
    const Perimeter p(shape);
    // This is half the length of a quarter circle of radius r, used to step from a corner's start
    // to the middle of its arc. The minimums below shorten the slivers on small bubbles: with r =
    // 16, w = 200 and h = 40, the highlight reaches 16.8 back instead of 23.4, and 26.4 forward.
    const double e = r * M_PI / 4;
    highlight_ = sliver(p, p.topLeft() + e, std::min(9 + 0.9 * r, 0.42 * std::min(w, h)),
                        std::min(0.9 * r + 12, 0.4 * w), 2.3, 1.2);
    backGlint_ = sliver(p, p.bottomRight() + e, std::min(5 + 0.7 * r, 0.3 * h),
                        std::min(0.7 * r + 8, 0.3 * w), 2, 0.6);
}

// Draws the moving layer, either through pixels_ or, when begin() declines, straight onto the
// canvas. Both routes use the same positions and strengths, so a change to one must be made in the
// other too.
void AquaBubble::paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    const double w = shape.w(), h = shape.h();
    // Glints and sweep are all source-over: composed per pixel and clipped there, they lay the same
    // over whatever lies under them.
    const bool composed = pixels_.begin(canvas, shape.rect());
    if (!composed) {
        // This save is matched by the restore at the end. The composed route needs none, as it
        // clips its own pixels just before end().
        canvas.save();
        canvas.clipRRect(clip_);
    }
    const int n = glintCount(w);
    waterPaint_.blendMode = canvas::BlendMode::SrcOver;
    for (int i = 0; i < n; ++i) {
        const double v = 4 + 3 * hash01(i, 21);
        const double direction = i % 2 == 0 ? 1.0 : -1.0;
        const double span = w + 30;
        // Even glints drift right and odd ones left, wrapping over a span 30 units wider than the
        // bubble. The shift of 15 places the jump from one side to the other outside the edges,
        // where it is clipped. Position follows from i and t alone, so no state is kept between
        // frames.
        const double x = frac(hash01(i, 22) + direction * v * t / span) * span - 15;
        const double y = h - 2.4 - 0.6 * std::sin(i + 1.3 * t);
        const double f = 0.35 + 0.65 * noise1(23, 3.1 * i + 0.9 * t);
        const double radius = 2.4 + hash01(i, 24);
        const double stretch = 2.6 + 1.6 * hash01(i, 25);
        if (composed) {
            pixels_.glow(shimmer(), QPointF(x, y), radius, 0.7 + 0.3 * f, f * (dark ? 0.35 : 0.6), stretch, false);
        } else {
            shimmer().draw(canvas, waterPaint_, QPointF(x, y), radius, 0.7 + 0.3 * f, f * (dark ? 0.35 : 0.6), 0,
                           stretch);
        }
    }
    waterPaint_.shader.reset();
    sweep(canvas, shape, t, composed);
    if (composed) {
        pixels_.clip(clip_);
        pixels_.end(canvas);
    } else {
        canvas.restore();
    }
}

// Draws a wide soft band with a thin bright one 13 units behind it. Returning early during the
// pause is fine, as paintBack() still ends the pass or restores the canvas.
void AquaBubble::sweep(canvas::Canvas& canvas, const BubbleShape& shape, double t, bool composed) {
    const double u = positiveMod(t, kSweepPeriod) / kSweepCrossing;
    if (u > 1) {
        return;
    }
    const double w = shape.w(), h = shape.h();
    const double k = shape.dark() ? 0.18 : 0.38;
    const double d = 0.5 * h;
    // The slanted band's foot trails its top by d, so the path must be longer than w. For w = 200
    // and h = 40, e runs from -30 to 250; at both ends the two bands lie wholly outside, so
    // neither pops in or out.
    const double e = u * (w + d + 60) - 30;
    struct Band {
        double behind, half, peak;
    };
    const Band bands[] = {{0, 9, 0.7 * k}, {13, 1.6, k}};
    glassPaint_.color = kWhite;
    for (const Band& band : bands) {
        const double x0 = e - band.behind, b = band.half;
        if (x0 + b <= 0 || x0 - b - d >= w) {
            continue;  // wholly beside the bubble, where the clip would hide it
        }
        const std::array<canvas::Color, 3> colours = {0x00FFFFFFu, bubble::alpha(kWhite, band.peak), 0x00FFFFFFu};
        const QPointF from(x0 - b - d / 2, 0), to(x0 + b - d / 2, 0);
        if (composed) {
            const std::array<QPointF, 4> quad = {QPointF(x0 - b, -1), QPointF(x0 + b, -1),
                                                 QPointF(x0 + b - d, h + 1), QPointF(x0 - b - d, h + 1)};
            pixels_.fillLinear(quad, PassPixels::gradientTable(colours), from, to);
            continue;
        }
        canvas::Path quad;
        quad.moveTo(x0 - b, -1);
        quad.lineTo(x0 + b, -1);
        quad.lineTo(x0 + b - d, h + 1);
        quad.lineTo(x0 - b - d, h + 1);
        quad.close();
        glassPaint_.shader = canvas::Shader::linear(from, to, {colours[0], colours[1], colours[2]});
        canvas.drawPath(quad, glassPaint_);
    }
    glassPaint_.shader.reset();
}

// Draws the still layer behind the content: the glow below the bubble first, then the clipped
// glass fills, then the inner rings.
void AquaBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    const double w = shape.w(), h = shape.h();
    // The fills below take their strength from their shaders alone.
    glassPaint_.color = kWhite;

    // A circle of radius 5 stretched sideways to rx_ makes the flat glow. It is drawn before the
    // clip is set because it spills out below: centred at h + 3, it reaches h + 8. At w = 200 its
    // half width is 70.
    canvas.save();
    canvas.translate(w / 2, h + 3);
    canvas.scale(rx_ / 5, 1);
    glassPaint_.shader =
        canvas::Shader::radial(QPointF(0, 0), 5,
                               {bubble::alpha(kCyan, dark ? 0.26 : 0.42),
                                bubble::alpha(kCyan, dark ? 0.1 : 0.15), bubble::alpha(kCyan, 0)},
                               {0, 0.45, 1});
    canvas.drawCircle(QPointF(0, 0), 5, glassPaint_);
    canvas.restore();

    canvas.save();
    canvas.clipRRect(clip_);
    glassPaint_.shader = tint_;
    canvas.drawRect(shape.rect(), glassPaint_);

    // A second stretched circle, for light gathered at the bottom edge. The floor of 8 keeps it
    // visible on very narrow bubbles, and the clip cuts off what falls below.
    canvas.save();
    canvas.translate(w / 2, h - 1.8);
    canvas.scale(std::max(0.46 * w, 8.0) / 6, 1);
    glassPaint_.shader = canvas::Shader::radial(QPointF(0, 0), 6,
                                                {bubble::alpha(0xFFE1FCFFu, dark ? 0.3 : 0.9),
                                                 bubble::alpha(0xFF96E8FFu, dark ? 0.12 : 0.34), 0x00BFF4FFu},
                                                {0, 0.5, 1});
    canvas.drawCircle(QPointF(0, 0), 6, glassPaint_);
    canvas.restore();

    glassPaint_.shader = sheen_;
    // Here the paint's alpha scales the cached white gradient, so one sheen_ serves both the dark
    // and the light look. It goes back to white afterwards.
    glassPaint_.color = bubble::alpha(kWhite, dark ? 0.16 : 0.42);
    canvas.drawRRect(shape.inset(1), glassPaint_);
    glassPaint_.color = kWhite;
    canvas.restore();

    rimPaint_.shader.reset();
    rimPaint_.strokeWidth = 1.3;
    // Pairs of inset and alpha. The rings are 1.1 apart and 1.3 wide, so they overlap slightly and
    // read as one shade fading inwards.
    static constexpr std::pair<double, double> kRings[] = {{1.3, 0.24}, {2.4, 0.11}, {3.5, 0.04}};
    for (const auto& [insetBy, a] : kRings) {
        rimPaint_.color = dark ? bubble::alpha(kCyan, 0.7 * a) : bubble::alpha(kTeal, a);
        canvas.drawRRect(shape.inset(insetBy), rimPaint_);
    }
    glassPaint_.shader.reset();
}

// Draws the still layer in front: outline, shaded rim, then the two slivers.
void AquaBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    rimPaint_.shader.reset();
    rimPaint_.strokeWidth = 0.7;
    rimPaint_.color = dark ? bubble::alpha(kCyan, 0.45) : bubble::alpha(kTeal, 0.5);
    // An inset of half the stroke width puts the line's outer edge exactly on the bubble's edge.
    // The shaded rim then covers 0.6 to 1.5 units in, overlapping this line by 0.1 so that no gap
    // shows.
    canvas.drawRRect(shape.inset(0.35), rimPaint_);

    auto& rimShader = dark ? rimDark_ : rimLight_;
    if (!rimShader) {
        rimShader = rim(shape, dark);
    }
    rimPaint_.shader = rimShader;
    rimPaint_.strokeWidth = 0.9;
    rimPaint_.color = kWhite;
    canvas.drawRRect(shape.inset(1.05), rimPaint_);
    rimPaint_.shader.reset();

    glassPaint_.shader.reset();
    // On a light background a white sliver has little contrast, so a teal copy, shifted down and
    // right, goes under it first.
    if (!dark) {
        glassPaint_.color = bubble::alpha(kTeal, 0.34);
        canvas.drawPath(highlight_.shifted(QPointF(0.75, 0.95)), glassPaint_);
    }
    glassPaint_.color = bubble::alpha(kWhite, dark ? 0.85 : 0.95);
    canvas.drawPath(highlight_, glassPaint_);
    glassPaint_.color = bubble::alpha(kWhite, dark ? 0.4 : 0.6);
    canvas.drawPath(backGlint_, glassPaint_);
}

// Builds the light around the rim as a sweep gradient, strongest at the top left corner. With y
// pointing down, angle 0 is right, a quarter turn is the bottom and three quarters the top.
std::shared_ptr<const canvas::Shader> AquaBubble::rim(const BubbleShape& shape, bool dark) const {
    const double w = shape.w(), h = shape.h();
    // The middle of a corner arc lies about 0.293 r in from both sides, so 0.3 r points the
    // gradient at the corners.
    const double a = 0.3 * shape.radius();
    const QPointF centre(w / 2, h / 2);
    auto angleOf = [&](double x, double y) {
        double angle = std::atan2(y - centre.y(), x - centre.x());
        if (angle < 0) {
            angle += 2 * M_PI;
        }
        return angle;
    };
    const double bottomRight = angleOf(w - a, h - a), bottomLeft = angleOf(a, h - a);
    const double topLeft = angleOf(a, a), topRight = angleOf(w - a, a);
    const double d = dark ? 0.9 : 1, e = dark ? 0.5 : 0.75, f = dark ? 0.2 : 0.4;
    // The first and last stops share the same strength, so no seam shows where the circle closes
    // on the right.
    std::vector<std::pair<double, double>> stops = {
        {0, f},       {bottomRight, 0.8 * d}, {M_PI / 2, 0.8 * f}, {bottomLeft, 0.7 * f}, {M_PI, f},
        {topLeft, d}, {3 * M_PI / 2, e},      {topRight, 0.9 * e}, {2 * M_PI, f},
    };
    // Gradient positions must ascend, while the corner angles move with the bubble's proportions.
    // For w = 200, h = 40 and r = 16 the bottom right corner is at about 9 degrees, position
    // 0.025. Equal angles keep their listed order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<canvas::Color> colours;
    std::vector<double> positions;
    for (const auto& [angle, alpha] : stops) {
        colours.push_back(bubble::alpha(kWhite, alpha));
        positions.push_back(angle / (2 * M_PI));
    }
    return canvas::Shader::sweep(centre, std::move(colours), std::move(positions));
}

}  // namespace zt::cosmetics

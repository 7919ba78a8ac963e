// The pixel ("bubble.pixel") and circuit ("bubble.circuit") bubbles.

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"

namespace zt::cosmetics {

namespace {

constexpr canvas::Color kNavy = 0xFF0B1638u;
constexpr canvas::Color kPaper = 0xFFF5F5F5u;
constexpr canvas::Color kShadow = 0x40000000u;
constexpr canvas::Color kMagenta = 0xFFFF3DDBu;

// Built on the first call and then shared by all circuit bubbles. `paintFront` draws it with Plus
// on dark shapes, so the pulse adds to what lies below.
const GlowRamp& pulseDark() {
    static const GlowRamp ramp({0xFF00B3FFu, 0xFF37F5FFu, 0xFFFFFFFFu}, 0.22, 8);
    return ramp;
}

// Drawn with SrcOver, where the first two stops let the ground through: alpha 0x66 is 40% and 0xCC
// is 80%.
const GlowRamp& pulseLight() {
    static const GlowRamp ramp({0x6600838Fu, 0xCC00ACC1u, 0xFF00E5FFu}, 0.22, 8);
    return ramp;
}

}  // namespace

// ---- PixelBubble ----

PixelBubble::PixelBubble() : fill_(fillPaint()) {
    // Keeps the edges of the boxes hard. `paintBackStill` borrows the same paint with smoothing on
    // and has to switch it off again.
    fill_.antiAlias = false;
}

// A pure function of `t` with two unrelated rhythms: shown for the first 72% of each 1/1.1 span,
// lowered by 2 in the second half of each 1/1.4 span. At t = 0.5 the fractions are 0.55 and 0.7,
// so it is shown and lowered; at t = 0.7 the first is 0.77 and it is hidden.
PixelBubble::Arrow PixelBubble::arrow(double t) {
    return {frac(1.1 * t) < 0.72, frac(1.4 * t) >= 0.5 ? 2.0 : 0.0};
}

// Takes the four edges, not a width and height.
void PixelBubble::box(canvas::Canvas& canvas, canvas::Color colour, double left, double top, double right,
                      double bottom) {
    fill_.color = colour;
    canvas.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)), fill_);
}

// Fills what the rounded shape leaves free in the corners of its rectangle, so the body looks
// square inside the straight frame. Only the path is cached; the colour is read at each paint.
void PixelBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        canvas::Path rect, rounded;
        rect.addRect(shape.rect());
        rounded.addRRect(shape.rrect());
        corners_ = canvas::Path::combine(canvas::PathOp::Difference, rect, rounded);
    }
    fill_.antiAlias = true;
    fill_.color = bubble::colourOf(shape.colour());
    canvas.drawPath(corners_, fill_);
    fill_.antiAlias = false;
}

// The paper ring lies 2 outside the body and the navy ring 2 outside that. The navy strips stop
// short of their shared corners, which leaves a 2 by 2 step at each. The two shadow strips meet
// without overlapping, since a translucent colour would show darker where it is laid twice.
void PixelBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    const double w = shape.w(), h = shape.h();
    const canvas::Color inner = kNavy.withOpacity(0.7);
    box(canvas, kShadow, 0, h + 4, w + 4, h + 6);
    box(canvas, kShadow, w + 4, 0, w + 6, h + 6);
    box(canvas, kNavy, -2, -4, w + 2, -2);
    box(canvas, kNavy, -2, h + 2, w + 2, h + 4);
    box(canvas, kNavy, -4, -2, -2, h + 2);
    box(canvas, kNavy, w + 2, -2, w + 4, h + 2);
    box(canvas, kPaper, -2, -2, w + 2, 0);
    box(canvas, kPaper, -2, h, w + 2, h + 2);
    box(canvas, kPaper, -2, 0, 0, h);
    box(canvas, kPaper, w, 0, w + 2, h);
    box(canvas, inner, 0, 0, w, 1);
    box(canvas, inner, 0, h - 1, w, h);
    box(canvas, inner, 0, 0, 1, h);
    box(canvas, inner, w - 1, 0, w, h);
}

void PixelBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const Arrow a = arrow(t);
    if (!a.shown) {
        return;
    }
    const double x0 = shape.w() - 20, y0 = shape.h() - 3 + a.drop;
    // The whole navy outline goes down before any paper row. Navy row i + 1 starts 1 above the end
    // of paper row i and is just as wide, so in a single loop it would cover that row's lower
    // half.
    for (int i = 0; i < 4; ++i) {
        box(canvas, kNavy, x0 + 2 * i - 2, y0 + 2 * i - 1, x0 + 16 - 2 * i, y0 + 2 * i + 4);
    }
    // Rows 14, 10, 6 and 2 wide, each 2 high, make the stepped point.
    for (int i = 0; i < 4; ++i) {
        box(canvas, kPaper, x0 + 2 * i, y0 + 2 * i, x0 + 14 - 2 * i, y0 + 2 * i + 2);
    }
}

// ---- CircuitBubble ----

CircuitBubble::Trace::Trace(std::vector<QPointF> corners) : points(std::move(corners)) {
    // `distances[i]` is the length along the trace up to corner i: corners (0,0), (3,4), (3,10)
    // give 0, 5, 11 and a `length` of 11.
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path.moveTo(points[i]);
        } else {
            const QPointF d = points[i] - points[i - 1];
            sum += std::hypot(d.x(), d.y());
            path.lineTo(points[i]);
        }
        distances.push_back(sum);
    }
    length = sum;
}

// The point at fraction `f` of the length, so equal steps of `f` cover equal distances whatever
// the segment lengths. On corners (0,0), (3,4), (3,10), f = 0.5 aims at 5.5, which is 0.5 into the
// second segment: (3, 4.5). NaN counts as 0.
QPointF CircuitBubble::Trace::at(double f) const {
    if (points.empty()) {
        return {};
    }
    if (points.size() == 1) {
        return points.front();
    }
    const double target = std::clamp(std::isnan(f) ? 0.0 : f, 0.0, 1.0) * length;
    for (size_t i = 1; i < points.size(); ++i) {
        if (distances[i] >= target) {
            const double span = distances[i] - distances[i - 1];
            // Two equal corners give a span of 0, which must not be divided by.
            const double k = span > 0 ? (target - distances[i - 1]) / span : 0.0;
            return bubble::lerp(points[i - 1], points[i], k);
        }
    }
    return points.back();
}

CircuitBubble::CircuitBubble() : light_(lightPaint()), fill_(fillPaint()), stroke_(strokePaint(1)) {
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    stroke_.strokeCap = canvas::StrokeCap::Round;
}

// Both front passes read `traces_` and `chip_`, so each calls this before drawing.
void CircuitBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void CircuitBubble::build(const BubbleShape& shape) {
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    traces_.clear();
    const double a = std::min(0.5 * w, 70.0);
    // A trace too short for its bends is left out: with r = 16, w = 100 gives a = 50 and keeps it,
    // w = 50 gives 25 and does not. Later indices into `traces_` then shift down by one.
    if (a > 12 + r) {
        traces_.emplace_back(std::vector<QPointF>{{r + 2, 0.5}, {r + 4.5, -2.6}, {a - 3, -2.6}, {a, -0.2}});
    }
    const double y1 = std::min(r + 2, 0.4 * h);
    traces_.emplace_back(
        std::vector<QPointF>{{w - 0.5, y1}, {w + 3.2, y1 + 3.7}, {w + 3.2, h - r - 2}, {w + 7, h - r + 1.8}});
    // The bottom trace reaches at most 90 in from the right edge, less on narrow shapes: w = 300
    // gives g = 210, w = 100 gives 45.
    const double g = std::max(0.45 * w, w - 90);
    if (w - r - 4 - g > 14) {
        traces_.emplace_back(std::vector<QPointF>{{w - r - 2, h + 0.5},
                                                  {w - r - 5, h + 3.4},
                                                  {g + 8, h + 3.4},
                                                  {g + 4, h + 7.4},
                                                  {g - 6, h + 7.4}});
    }
    const QPointF c = shape.cornerMid(true, true) + QPointF(7.8, 7.8);
    chip_ = QRectF(c.x() - 2.5, c.y() - 3.5, 5, 7);
}

void CircuitBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    const bool dark = shape.dark();
    innerGlow(canvas, shape, stroke_, dark ? 0xFF37F5FFu : 0xFF00838Fu, dark ? 0.16 : 0.1);
}

void CircuitBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    const canvas::Color c = dark ? 0xFF37F5FFu : 0xFF00838Fu;
    // `paintBackStill` hands the same paint to `innerGlow`, so everything this pass relies on is
    // set anew.
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.blendMode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    stroke_.strokeWidth = 0.9;
    stroke_.color = bubble::alpha(c, 0.6);
    canvas.drawRRect(shape.rrect(), stroke_);
    for (const Trace& trace : traces_) {
        // A wide faint stroke under a thin strong one reads as a glow. `points.back()` is valid
        // because `build` gives each trace at least four corners.
        stroke_.strokeWidth = 2.6;
        stroke_.color = bubble::alpha(c, dark ? 0.15 : 0.12);
        canvas.drawPath(trace.path, stroke_);
        stroke_.strokeWidth = 0.9;
        stroke_.color = bubble::alpha(c, 0.9);
        canvas.drawPath(trace.path, stroke_);
        canvas.drawCircle(trace.points.back(), 1.5, stroke_);
    }
    stroke_.strokeWidth = 0.8;
    stroke_.color = bubble::alpha(c, 0.9);
    canvas.drawRRect(canvas::RRect::fromRectAndRadius(chip_, 0.8), stroke_);
    for (int j = 0; j < 3; ++j) {
        const double x = chip_.left() + 1.6 + 1.9 * j;
        canvas.drawLine(QPointF(x, chip_.top() - 1.2), QPointF(x, chip_.top()), stroke_);
        canvas.drawLine(QPointF(x, chip_.bottom()), QPointF(x, chip_.bottom() + 1.2), stroke_);
    }
    stroke_.blendMode = canvas::BlendMode::SrcOver;
}

void CircuitBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    const GlowRamp& ramp = dark ? pulseDark() : pulseLight();
    const canvas::BlendMode mode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    light_.blendMode = mode;
    fill_.blendMode = mode;
    fill_.shader.reset();

    const double s = bump(frac(t / 1.3));
    fill_.color = kMagenta.withOpacity(std::clamp(0.55 + 0.45 * s, 0.0, 1.0));
    canvas.drawCircle(chip_.center(), 1.1, fill_);
    fill_.blendMode = canvas::BlendMode::SrcOver;

    // Runs against the pulses, as the position is taken at 1 - c. Its opacity falls to 0 at both
    // ends, which hides the jump back.
    const double c = frac(t / 2.9 + 0.5);
    const double packet = std::clamp(0.8 * std::sin(M_PI * c), 0.0, 1.0);
    for (size_t i = 0; i < traces_.size(); ++i) {
        // Each trace has its own period (1.6, 2.05, 2.5) and offset, so the pulses do not move in
        // step.
        const double f = frac(t / (1.6 + 0.45 * double(i)) + 0.3 * double(i));
        const double level = std::clamp(std::sin(M_PI * f), 0.0, 1.0);
        ramp.draw(canvas, light_, traces_[i].at(f), 3.4, 0.9, level);
        // The second trace that `build` kept: the right-hand one if the top trace fits, otherwise
        // the bottom one, if there is one.
        if (i == 1) {
            // The ramp was drawn with this paint; a shader left on it would take the place of the
            // plain colour.
            light_.shader.reset();
            light_.color = kMagenta.withOpacity(packet);
            canvas.drawCircle(traces_[i].at(1 - c), 1.3, light_);
        }
    }
    stroke_.blendMode = canvas::BlendMode::SrcOver;
    light_.shader.reset();
    light_.blendMode = canvas::BlendMode::Plus;
}

}  // namespace zt::cosmetics

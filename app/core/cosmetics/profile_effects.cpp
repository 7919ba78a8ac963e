/*
 * Paints moving card scenes as functions of time: positions, sizes and opacities are worked out
 * afresh from t and seeded values, so a frame needs nothing from the one before it. What the
 * scenes keep between frames is cached artwork, such as stroke outlines, gradients, blur filters
 * and vertex buffers, rebuilt when the scale or card it was made for changes. Several scenes have
 * a quicker path that lays pixels by hand, and go back to ordinary canvas calls when it is not
 * available. Both paths have to keep the same geometry and drawing order.
 */
#include "core/cosmetics/profile_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/soap_bubble_pixels.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

// Returns true only when the glow was handed to `pixels`, and then the caller still has to lay it.
// False means there is nothing left to do: the ramp was drawn on the canvas here, or the glow was
// too faint or too small to add.
bool addRampGlow(canvas::Canvas& canvas, GlowPixels* pixels, const GlowRamp& ramp, canvas::Paint& paint,
                 QPointF centre, double radius, double t, double alpha, double stretch, double maxReach) {
    // The wider half extent in device pixels, compared with maxReach; a stretch below 1 narrows
    // the glow, so the plain radius counts then. With radius 10, stretch 1.5 and a total scale of
    // 2 it is 30.
    const double reach = std::max(stretch, 1.0) * radius * canvas.getTransform().m11() * canvas.deviceScale();
    if (pixels == nullptr || !pixels->takes(stretch * radius, radius) || reach > maxReach) {
        ramp.draw(canvas, paint, centre, radius, t, alpha, 0, stretch);
        return false;
    }
    // Tested after the fallback, so this cut applies just to glows meant for `pixels`. It returns
    // false to keep the caller from laying a glow that was not added.
    if (alpha <= 0.004 || radius <= 0.05) {
        return false;
    }
    // The opacity as the paint carries it (a byte), so the engine's 256ths come out the same.
    const double opacity = Color(0xFFFFFFFFu).withOpacity(std::clamp(alpha, 0.0, 1.0)).opacity();
    pixels->add(ramp.shaderAt(t), opacity, centre, stretch * radius, radius);
    return true;
}

// ---- snow ----------------------------------------------------------------------------------------

SnowScene::SnowScene()
    : seeds_(seeds(56, 6, 101)),
      halo_(fillPaint()),
      core_(fillPaint()),
      crystal_(strokePaint()),
      crystalFill_(fillPaint()) {
    crystal_.strokeCap = canvas::StrokeCap::Round;
}

namespace {

// A crystal's arm length and line width at card scale k.
double crystalLength(const double* seed, double k) {
    // A seed of 0 gives 5.05 k and a seed of 1 gives 7 k. The cached outlines and the live strokes
    // both take their length from here, so they cannot drift apart.
    return (3 * (0.35 + 0.65 * seed[0]) + 4) * k;
}

// The floor of 0.8 is not scaled by k. It takes over for lengths under 5: a length of 7 gives
// 1.12, a length of 4 gives 0.8 instead of 0.64.
double crystalWidth(double length) {
    return std::max(0.16 * length, 0.8);
}

// `path` with each cubic replaced by the points the raster engine's fill flattens it into under a
// mapping of `scale` device pixels a unit: halved (at the same midpoints) until its control points lie
// within a quarter of a device pixel of its chord, by the engine's own measure, or ten times. Filled
// under such a mapping, turned any way, the polygons lay the pixels of the curves.
canvas::Path flattenedAsFilled(const QPainterPath& path, double scale) {
    struct Cubic {
        double x1, y1, x2, y2, x3, y3, x4, y4;
    };
    // A quarter of a device pixel in the path's own units: at scale 2 it is 0.125.
    const double threshold = 0.25 / scale;
    QPainterPath flat;
    flat.setFillRule(path.fillRule());
    // Ten slots are enough: the level starts at 9 and drops by one for each slot climbed, so the
    // topmost slot, 9, holds level 0 and is not split again.
    Cubic stack[10];
    int levels[10];
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flat.moveTo(e.x, e.y);
            continue;
        }
        if (e.isLineTo()) {
            flat.lineTo(e.x, e.y);
            continue;
        }
        // A cubic takes three elements in a QPainterPath: `e` is its first control point, and the
        // second control point and the end follow. The start is not stored with it, so it is read
        // from the flattened path, whose last point is the same.
        const QPointF from = flat.currentPosition();
        const QPainterPath::Element c2 = path.elementAt(i + 1);
        const QPainterPath::Element to = path.elementAt(i + 2);
        // Steps over the two elements just read; the loop's own increment passes the third.
        i += 2;
        stack[0] = {from.x(), from.y(), e.x, e.y, c2.x, c2.y, to.x, to.y};
        levels[0] = 9;
        int top = 0;
        while (top >= 0) {
            Cubic& b = stack[top];
            const double dy = b.y4 - b.y1;
            const double dx = b.x4 - b.x1;
            // The chord's length as |dx| + |dy|, which needs no square root. The cross products
            // below grow with the chord, so the test multiplies the threshold by this length
            // instead of dividing.
            double l = std::abs(dx) + std::abs(dy);
            double d;
            if (l > 1.0) {
                d = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) + std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
            } else {
                // On a chord this short, as when a curve ends near its start, the cross products
                // say little about how far the curve bulges. The control points' distances from
                // the start are summed instead, and a length of 1 makes the threshold absolute.
                d = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
                l = 1.0;
            }
            if (d < threshold * l || levels[top] == 0) {
                // Only the end is added, because the path already stands at this piece's start.
                // Pieces leave the stack from the start of the curve to its end, so the points
                // come out in order.
                flat.lineTo(b.x4, b.y4);
                --top;
                continue;
            }
            // The first half goes on top, the second stays below it.
            const Cubic whole = b;
            Cubic& first = stack[top + 1];
            // This is the slot the cubic was read from, so the writes below overwrite it; the
            // halves must be computed from the copy in `whole`.
            Cubic& second = stack[top];
            const double cx = (whole.x2 + whole.x3) * 0.5;
            const double cy = (whole.y2 + whole.y3) * 0.5;
            first.x1 = whole.x1;
            first.y1 = whole.y1;
            first.x2 = (whole.x1 + whole.x2) * 0.5;
            first.y2 = (whole.y1 + whole.y2) * 0.5;
            second.x4 = whole.x4;
            second.y4 = whole.y4;
            second.x3 = (whole.x3 + whole.x4) * 0.5;
            second.y3 = (whole.y3 + whole.y4) * 0.5;
            first.x3 = (first.x2 + cx) * 0.5;
            first.y3 = (first.y2 + cy) * 0.5;
            second.x2 = (second.x3 + cx) * 0.5;
            second.y2 = (second.y3 + cy) * 0.5;
            // Both halves get the very same split point, so rounding cannot open a gap between
            // them.
            first.x4 = second.x1 = (first.x3 + second.x2) * 0.5;
            first.y4 = second.y1 = (first.y3 + second.y2) * 0.5;
            // Both halves carry the lowered level: a piece at 9 leaves two at 8.
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
    return canvas::Path(flat);
}

}  // namespace

// Draws 56 flakes from rows of six seeds. Indices 0, 9, 18 and so on to 54 are crystals, seven in
// all, and the rest are soft discs with a bright core. The crystal outlines are prepared before
// the loop, since crystalAt indexes into them.
void SnowScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double k = scaleFor(size);
    const double w = size.width();
    const double h = size.height();
    // Recordings and logs keep the strokes.
    const bool outlines = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr &&
                          canvas.getTransform().type() <= QTransform::TxScale;
    const double deviceScale = std::abs(canvas.getTransform().m11()) * canvas.deviceScale();
    // Both scales are part of the key: k sets the crystals' lengths and widths, and the device
    // scale sets how finely their curves are flattened.
    if (outlines && (outlineScale_ != k || outlineDeviceScale_ != deviceScale)) {
        // The stroker's own outlines (its curves follow the caps the same whatever the mapping),
        // flattened as their fills would flatten them, so the fills lay the strokes' pixels.
        crystalOutlines_.clear();
        // The same step of nine as in the drawing loop, so crystal i / 9 finds its six outlines
        // from index 6 * (i / 9) on: three of the wide stroke, then three of the narrow one.
        for (int i = 0; i < 56; i += 9) {
            const double length = crystalLength(&seeds_[size_t(i) * 6], k);
            const double width = crystalWidth(length);
            for (double stroke : {2.4 * width, width}) {
                crystal_.strokeWidth = stroke;
                // These three lines must match the drawLine calls in spokes: the arm, and two
                // barbs that leave it at 0.55 of its length.
                for (const auto& [from, to] : {std::pair{QPointF(0, 0), QPointF(0, -length)},
                                               std::pair{QPointF(0, -0.55 * length), QPointF(-0.3 * length, -0.8 * length)},
                                               std::pair{QPointF(0, -0.55 * length), QPointF(0.3 * length, -0.8 * length)}}) {
                    canvas::Path line;
                    line.moveTo(from);
                    line.lineTo(to);
                    crystalOutlines_.push_back(flattenedAsFilled(strokeOutlineOf(line, crystal_).qpath(), deviceScale));
                }
            }
        }
        outlineScale_ = k;
        outlineDeviceScale_ = deviceScale;
    }
    const bool hand = faded.drawing && pass_.begin(canvas, canvas.localClipBounds(), faded.image);
    for (int i = 0; i < 56; ++i) {
        const double* s = &seeds_[size_t(i) * 6];
        // Nearness, from 0.35 to 1 for a seed from 0 to 1. Fall speed, sway, size and opacity all
        // grow with it, which gives the snowfall its depth.
        const double d = 0.35 + 0.65 * s[0];
        // The share of the fall done so far, wrapped to start over. With s[1] = 0 and d = 0.5 the
        // rate is 0.05 a second, so a fall takes 20 seconds.
        const double f = frac(s[2] + (0.05 + 0.07 * s[1]) * (d + 0.5) * t);
        const double x = s[3] * w + std::sin((s[4] + 0.6) * t + i) * 14 * k * d;
        // Runs from -0.08 h to 1.07 h, so the jump back to the top happens outside the visible
        // height.
        const double y = (1.15 * f - 0.08) * h;
        const double e = 0.3 + 0.6 * d;
        if (i % 9 == 0) {
            crystalAt(canvas, i / 9, {x, y}, crystalLength(s, k), i + 0.6 * t, e, outlines);
            continue;
        }
        const double r = (2.2 * d * s[5] + 0.9 + 0.6) * k;
        const Color halo = Color(0x466EB9).withOpacity(0.5 * e);
        core_.color = Color(0xFFFFFF).withOpacity(e);
        if (!hand) {
            SoftDisc::draw(canvas, halo_, {x, y}, halo, 1.9 * r, 1.2 * k);
            canvas.drawCircle({x, y}, r, core_);
            continue;
        }
        // What SoftDisc::draw lays: the level's ramp over the circle of its reach, clear at its rim
        // from the first level on (a sharp disc, or one of a few pixels, is drawn as it is).
        const int level = SoftDisc::levelOf(1.9 * r, 1.2 * k);
        // The reach grows with the blur level: level 0 keeps 1.9 r, level 10 makes it 2.5 times
        // that and level 20 four times. It has to agree with the gradient that shaderOf gives for
        // the same level.
        const double reach = 1.9 * r * (1 + 3 * level / 20.0);
        if (level == 0 || reach * deviceScale < 3) {
            SoftDisc::draw(canvas, halo_, {x, y}, halo, 1.9 * r, 1.2 * k);
        } else if (halo.alpha() > 0.004 * 255) {
            // The alpha must be over 1.02 of 255 to get here, so a halo with an alpha of 0 or 1 is
            // left out while its core is still filled below.
            pass_.radialRamp(GlowPixels::rampOf(SoftDisc::shaderOf(halo, level)).data(), halo.alpha(), {x, y},
                             reach, reach, false);
        }
        corePath_.reset();
        corePath_.addCircle({x, y}, r);
        pass_.fillPath(corePath_, QTransform(), core_.color, false);
    }
    // Ends the pass only if begin accepted it; the flakes filled by hand went to the pass and not
    // to the canvas.
    if (hand) {
        pass_.end(canvas);
    }
}

// Draws one crystal as a wide bluish stroke with a narrow pale one over it. `crystal` is the index
// among the crystals, not among the flakes, and is used only when `outlines` is set, which
// requires paint to have filled crystalOutlines_.
void SnowScene::crystalAt(canvas::Canvas& canvas, int crystal, QPointF centre, double length, double angle,
                          double alpha, bool outlines) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(angle);
    const double w = crystalWidth(length);
    const QTransform m = canvas.getTransform();
    // The canvas is already turned here, so m11 alone would shrink with the angle and reach 0 at a
    // quarter turn; the length of the first row gives the scale whatever the angle.
    const double deviceScale = std::hypot(m.m11(), m.m12()) * canvas.deviceScale();
    // The raster engine draws a stroke at most a device pixel wide as a hairline of its own.
    const canvas::Path* outline = outlines ? &crystalOutlines_[size_t(6 * crystal)] : nullptr;
    crystal_.strokeWidth = 2.4 * w;
    crystal_.color = Color(0x466EB9).withOpacity(0.45 * alpha);
    spokes(canvas, length, outline != nullptr && !strokesAsHairline(2.4 * w * deviceScale) ? outline : nullptr);
    crystal_.strokeWidth = w;
    crystal_.color = Color(0xF5FAFF).withOpacity(alpha);
    // Decided apart from the wide stroke: at 0.6 device pixels the narrow one is a hairline and is
    // stroked, while the wide one, at 1.44, is filled from its outline. The offset of 3 skips the
    // wide stroke's outlines.
    spokes(canvas, length, outline != nullptr && !strokesAsHairline(w * deviceScale) ? outline + 3 : nullptr);
    canvas.restore();
}

// Draws six arms of three lines each, from the outlines if given, else as strokes with crystal_ as
// the caller has set it. The sixth turn completes the circle, so a second call starts at the first
// one's angle without a save and restore.
void SnowScene::spokes(canvas::Canvas& canvas, double length, const canvas::Path* outline) {
    // The filled outlines stand in for the strokes, so they must take the stroke's colour of this
    // moment.
    crystalFill_.color = crystal_.color;
    for (int arm = 0; arm < 6; ++arm) {
        if (outline != nullptr) {
            for (int line = 0; line < 3; ++line) {
                canvas.drawPath(outline[line], crystalFill_);
            }
        } else {
            canvas.drawLine({0, 0}, {0, -length}, crystal_);
            canvas.drawLine({0, -0.55 * length}, {-0.3 * length, -0.8 * length}, crystal_);
            canvas.drawLine({0, -0.55 * length}, {0.3 * length, -0.8 * length}, crystal_);
        }
        canvas.rotate(kPi / 3);
    }
}

// ---- fireflies -----------------------------------------------------------------------------------

namespace {

// Shared by every firefly scene for the life of the process: the unit glow round the origin.
const std::shared_ptr<const canvas::Shader>& fireflyGlow() {
    // A function-local static, so the gradient is made once, at the first scene. A circle scaled
    // by the canvas stretches it to size, which spares a new gradient for each firefly and frame.
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::radial(
        {0, 0}, 1, {Color(0xE6F0FF9A), Color(0x80B5F23C), Color(0x0096D62A)}, {0, 0.35, 1});
    return shader;
}

}  // namespace

FirefliesScene::FirefliesScene()
    : seeds_(seeds(14, 8, 404)), glow_(fillPaint()), body_(fillPaint()), core_(fillPaint()) {
    glow_.shader = fireflyGlow();
}

// Cutting the sine off at zero keeps a firefly dark for half of its period, and squaring softens
// the rise: a sine of 0.5 gives 0.25. The result lies in 0 to 1, and paint uses it for size as
// well as opacity.
double FirefliesScene::brightnessAt(int i, double t) const {
    const double* s = &seeds_[size_t(i) * 8];
    const double b = std::max(std::sin((1.2 + 1.4 * s[6]) * t + 2 * kPi * s[7]), 0.0);
    return b * b;
}

void FirefliesScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double k = scaleFor(size);
    const double w = size.width();
    const double h = size.height();
    for (int i = 0; i < 14; ++i) {
        const double* s = &seeds_[size_t(i) * 8];
        const double v = brightnessAt(i, t);
        // A fixed home from the seeds plus a slow wide sway and a quick small one, in shares of
        // the card's width so that the paths follow its size. Adding i to the phases keeps the
        // fireflies from moving in step.
        const double x = (0.08 + 0.84 * s[0]) * w + 0.09 * w * std::sin((0.25 + 0.3 * s[1]) * t + i) +
                         0.025 * w * std::sin((0.9 + 0.5 * s[2]) * t + 2 * i);
        const double y = (0.12 + 0.8 * s[3]) * h + 0.06 * h * std::cos((0.22 + 0.3 * s[4]) * t + 1.3 * i) +
                         0.015 * h * std::sin((1.1 + 0.4 * s[5]) * t);
        // The floor of 0.15 leaves a dark firefly faintly visible instead of making it vanish
        // between flashes.
        glow_.color = Color(0xFFFFFF).withOpacity(0.15 + 0.85 * v);
        canvas.save();
        canvas.translate(x, y);
        // Brightness also swells the glow: with s[6] = 0 its radius goes from 7.8 k when dark to
        // 13 k at full light.
        canvas.scale((13 + 7 * s[6]) * k * (0.6 + 0.4 * v));
        canvas.drawCircle({0, 0}, 1, glow_);
        canvas.restore();
        // An olive disc 0.6 k wider than the core, drawn first, so that it shows as a dark rim
        // round it.
        body_.color = Color(0x465F14).withOpacity(0.35 + 0.3 * v);
        canvas.drawCircle({x, y}, (v + 2.2) * k, body_);
        core_.color = Color(0xF4FFA0).withOpacity(0.45 + 0.55 * v);
        canvas.drawCircle({x, y}, (v + 1.6) * k, core_);
    }
}

// ---- bubbles -------------------------------------------------------------------------------------

namespace {

// Almost clear in the middle and tinted towards the edge, so what lies behind a bubble shows
// through it.
const std::shared_ptr<const canvas::Shader>& bubbleBody() {
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::radial(
        {0, 0}, 1, {Color(0x00FFFFFF), Color(0x0FB3E5FC), Color(0x40C5B3FF)}, {0, 0.72, 1});
    return shader;
}

// The first and last colours are the same, so the sweep closes without a seam.
const std::shared_ptr<const canvas::Shader>& bubbleRim() {
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::sweep(
        {0, 0},
        {Color(0xF29BE7FF), Color(0xF2FFB3F0), Color(0xF2FFE680), Color(0xF2A6FFD9), Color(0xF29BE7FF)});
    return shader;
}

}  // namespace

BubblesScene::BubblesScene()
    : seeds_(seeds(16, 6, 202)),
      body_(fillPaint()),
      rim_(strokePaint()),
      outline_(strokePaint()),
      highlight_(fillPaint()) {
    body_.shader = bubbleBody();
    rim_.shader = bubbleRim();
    outline_.color = Color(0x3850648C);
}

// Draws sixteen bubbles, each in a space where its radius is 1. On a raster canvas a bubble whose
// two strokes are both wider than a hairline is offered to pixels_; otherwise, or if that
// declines, body, outline and rim are drawn one by one, filled or stroked as their widths allow.
void BubblesScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double k = scaleFor(size);
    const double w = size.width();
    const double h = size.height();
    // Recordings and logs keep the strokes.
    const bool raster = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr &&
                        canvas.getTransform().type() <= QTransform::TxScale;
    // Called just before the outlines are needed, so a canvas that takes strokes does not pay for
    // them. It changes the stroke widths of outline_ and rim_, so code that strokes with them must
    // set the width itself.
    const auto ensureRings = [&] {
        if (ringScale_ == k) {
            return;
        }
        // What the canvas's stroker makes of each bubble's two circles in their own space, flattened
        // to within a fortieth of a device pixel of the bubble stretched by its wobble on a screen of
        // three device pixels a point (about 0.6 MB for the sixteen at a card scale of 0.86).
        rings_.clear();
        edges_.clear();
        for (int i = 0; i < 16; ++i) {
            const double* s = &seeds_[size_t(i) * 6];
            const double r = (7 + 17 * s[0] * s[0]) * k;
            // In units of the bubble's radius: 1.05 is the widest wobble and 3 the device pixels a
            // point. For r = 10 it is 0.025 / 31.5, about 0.0008.
            const double tolerance = 0.025 / (1.05 * r * 3);
            canvas::Path circle;
            circle.addCircle({0, 0}, 1 + 0.9 / r);
            outline_.strokeWidth = 0.8 / r;
            // Outlines go to even places and rims to odd ones; the drawing below relies on 2 i and
            // 2 i + 1, in edges_ as in rings_.
            rings_.push_back(flatStrokeOutline(circle, outline_, tolerance));
            circle.reset();
            circle.addCircle({0, 0}, 1);
            rim_.strokeWidth = 1.4 / r + 0.05;
            rings_.push_back(flatStrokeOutline(circle, rim_, tolerance));
            edges_.push_back(RingEdges::of(rings_[rings_.size() - 2], 1 + 0.9 / r));
            edges_.push_back(RingEdges::of(rings_.back(), 1));
        }
        ringScale_ = k;
    };
    if (raster && !pixels_) {
        pixels_ = std::make_unique<SoapBubblePixels>(body_.shader, outline_.color, rim_.shader);
    }
    canvas::Paint ringPaint = fillPaint();
    const QTransform m = canvas.getTransform();
    const double deviceScale = std::max(std::abs(m.m11()), std::abs(m.m22())) * canvas.deviceScale();
    for (int i = 0; i < 16; ++i) {
        const double* s = &seeds_[size_t(i) * 6];
        const double r = (7 + 17 * s[0] * s[0]) * k;
        // The path goes from 2 r below the card to 2 r above it, so a bubble is wholly out of
        // sight when it wraps round.
        const double span = h + 4 * r;
        // The speed is divided by the span to give a share of the climb. The factor 1.2 - 0.5 s[0]
        // slows large bubbles: 1.2 for the smallest, 0.7 for the largest.
        const double p = s[2] + (26 + 40 * s[1]) * k * (1.2 - 0.5 * s[0]) * t / span;
        const double y = h + 2 * r - frac(p) * span;
        const double x = s[3] * w + 10 * k * std::sin((s[4] + 1.1) * t + i);
        // The wobble stretches one axis by q and the other by 1 / q, so the bubble's area stays
        // the same.
        const double q = 1 + 0.05 * std::sin(1.7 * i + 5 * t);
        canvas.save();
        canvas.translate(x, y);
        canvas.scale(r * q, r / q);
        // The raster engine draws a stroke at most a device pixel wide as a hairline of its own.
        const double stretch = std::max(q, 1 / q) * r * deviceScale;
        // The width in device pixels along the more stretched axis: if even that is a hairline,
        // the outline would not match what the engine strokes.
        const bool outlineFilled = raster && !strokesAsHairline(0.8 / r * stretch);
        const bool rimFilled = raster && !strokesAsHairline((1.4 / r + 0.05) * stretch);
        if (outlineFilled && rimFilled) {
            ensureRings();
        }
        // The order of these tests matters. pixels_ is reached only when both strokes are to be
        // filled, which implies a raster canvas, so it has been made, and the edges were built
        // just above.
        if (!outlineFilled || !rimFilled ||
            !pixels_->draw(canvas, edges_[size_t(2 * i)], edges_[size_t(2 * i + 1)], i + 0.8 * t)) {
            canvas.drawCircle({0, 0}, 1, body_);
            if (outlineFilled) {
                // Needed here as well, because one stroke may be filled while the other is a
                // hairline, and then nothing has built the outlines yet. When they are current the
                // call returns at once.
                ensureRings();
                ringPaint.shader = nullptr;
                ringPaint.color = outline_.color;
                canvas.drawPath(rings_[size_t(2 * i)], ringPaint);
            } else {
                outline_.strokeWidth = 0.8 / r;
                canvas.drawCircle({0, 0}, 1 + 0.9 / r, outline_);
            }
            // Turned only after the body and outline, which look the same at any angle. The turn
            // lies inside the stretch, so the colours run round the rim while the wobble's axes
            // stay level and upright.
            canvas.rotate(i + 0.8 * t);
            if (rimFilled) {
                ensureRings();
                ringPaint.shader = rim_.shader;
                ringPaint.color = rim_.color;
                canvas.drawPath(rings_[size_t(2 * i + 1)], ringPaint);
            } else {
                rim_.strokeWidth = 1.4 / r + 0.05;
                canvas.drawCircle({0, 0}, 1, rim_);
            }
        }
        canvas.restore();
        highlight_.color = Color(0xD9FFFFFF);
        // The canvas is restored, so the highlights are in card units and do not wobble. This oval
        // is centred at (-0.38 r, -0.42 r) from the bubble's centre, with half extents of 0.21 r
        // and 0.13 r.
        canvas.drawOval(QRectF(x - 0.38 * r - 0.21 * r, y - 0.42 * r - 0.13 * r, 0.42 * r, 0.26 * r),
                        highlight_);
        highlight_.color = Color(0x80FFFFFF);
        canvas.drawCircle({x + 0.4 * r, y + 0.38 * r}, 0.09 * r, highlight_);
    }
}

// ---- embers --------------------------------------------------------------------------------------

namespace {

const std::shared_ptr<const canvas::Shader>& emberSoft() {
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::radial(
        {0, 0}, 1, {Color(0x8CFF6A1A), Color(0x40FF5A14), Color(0x00FF5010)}, {0, 0.5, 1});
    return shader;
}

const std::shared_ptr<const canvas::Shader>& emberBokeh() {
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::radial(
        {0, 0}, 1, {Color(0xFFFFB45A), Color(0xB3FF9434), Color(0x33FF7A20), Color(0x00FF6A1A)},
        {0, 0.4, 0.75, 1});
    return shader;
}

// A unit circle of `paint` stretched to `across` × `high` round `centre` (the full extents).
void stretchedCircle(canvas::Canvas& canvas, const canvas::Paint& paint, QPointF centre, double across,
                     double high) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.scale(across / 2, high / 2);
    canvas.drawCircle({0, 0}, 1, paint);
    canvas.restore();
}

}  // namespace

EmbersScene::EmbersScene()
    : seeds_(seeds(35, 8, 505)),
      ramp_({Color(0xFF5E0C02), Color(0xFFB8240A), Color(0xFFFF5410), Color(0xFFFF962C), Color(0xFFFFD27A),
             Color(0xFFFFF7E2)},
            0.12),
      glow_(lightPaint()),
      line_(strokePaint()),
      haze_(lightPaint()),
      soft_(lightPaint()),
      bokeh_(lightPaint()),
      glows_(std::make_unique<GlowPixels>()) {
    line_.strokeCap = canvas::StrokeCap::Round;
    soft_.shader = emberSoft();
    bokeh_.shader = emberBokeh();
}

EmbersScene::~EmbersScene() = default;

// The wait before a cycle's burst, fixed by the cycle's number, so frames of the same cycle agree
// on it.
double EmbersScene::burstStart(std::int64_t cycle) {
    return 0.9 * hash01(cycle, 520);
}

// Lays the light from back to front: haze, pools at the lower edge, embers, the sparks of a burst,
// then large blurred discs. Bursts come in cycles of 3.9 seconds.
void EmbersScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double k = scaleFor(size);
    const QRectF card = cardArea(size);
    const double left = card.left();
    const double bottom = card.bottom();
    const double w = card.width();
    const double h = card.height();
    const QRectF lower(left, card.top() + h / 2, w, h / 2);
    // The gradient is tied to the card's position as well as its size, so it is rebuilt only when
    // the rectangle changes.
    if (card != hazeRect_) {
        hazeRect_ = card;
        haze_.shader =
            canvas::Shader::linear({lower.center().x(), lower.bottom()}, {lower.center().x(), lower.top()},
                                   {Color(0x59FF4E12), Color(0x1FFF6A1F), Color(0x00FF7A2D)}, {0, 0.4, 1});
        ++hazesBuilt_;
    }
    const double c = std::floor(t / 3.9);
    const auto cycle = std::int64_t(c);
    // Seconds since this cycle's burst, negative while it is still to come. At t = 5 the cycle is
    // 1; with a wait of 0.5 the age is 5 - 3.9 - 0.5 = 0.6.
    const double a = t - 3.9 * c - burstStart(cycle);
    const QPointF origin(left + (0.15 + 0.7 * hash01(cycle, 521)) * w, bottom + 2 * k);

    const canvas::RRect clip = canvas::RRect::fromRectAndRadius(card, cornerRadius);
    // The rounded clip is baked into the kept haze, so another corner radius makes those pixels
    // stale.
    if (cornerRadius != hazeRadius_) {
        hazeRadius_ = cornerRadius;
        hazeStill_.reset();
    }
    // The haze is the first draw, so laying its baked pixels keeps the order of the frame.
    hazeStill_.draw(canvas, lower, 0.72 + 0.28 * noise1(3, 1.7 * t), canvas::BlendMode::Plus,
                    [&](canvas::Canvas& c, double opacity) {
                        c.save();
                        c.clipRRect(clip, canvas::ClipOp::Intersect, true);
                        haze_.color = Color(0xFFFFFF).withOpacity(opacity);
                        c.drawRect(lower, haze_);
                        c.restore();
                    });
    canvas.save();
    canvas.clipRRect(clip, canvas::ClipOp::Intersect, true);
    for (int i = 0; i < 3; ++i) {
        soft_.color = Color(0xFFFFFF).withOpacity((0.55 + 0.45 * noise1(95 + i, 5 * i + 2.4 * t)) * 0.5);
        stretchedCircle(canvas, soft_, {left + (0.1 + 0.8 * noise1(91 + i, 0.13 * t)) * w, bottom + 0.02 * h},
                        (0.32 + 0.08 * i) * w, 0.16 * h);
    }
    // The flash at the burst's origin fades over 0.45 seconds by the square: halfway through, f is
    // 0.5 and the opacity 0.25.
    if (a >= 0 && a < 0.45) {
        const double f = 1 - a / 0.45;
        soft_.color = Color(0xFFFFFF).withOpacity(f * f);
        stretchedCircle(canvas, soft_, origin, 70 * k, 38 * k);
    }
    // The clip ends here, so embers, sparks and discs are not cut by the card's rounded shape.
    canvas.restore();

    // Kept in a member because drawEmber reads it to choose between the two ways of glowing.
    byHand_ = glows_->begin(canvas, size, canvas::BlendMode::Plus);
    for (int j = 0; j < 35; ++j) {
        const double* s = &seeds_[size_t(j) * 8];
        const double lambda = 2.8 + 2.4 * s[0];
        // Counts lives: the whole part numbers the ember's current life and the rest is how much
        // of it is spent. With s[1] = 0.5, a lifetime of 4 and t = 3 it is 1.25, so life 1 at the
        // age of 1 second.
        const double phase = (s[1] * lambda + t) / lambda;
        const double life = std::floor(phase);
        const double age = (phase - life) * lambda;
        const double f = age / lambda;
        const double heat = std::pow(1 - f, 1.1);
        const double in = std::min(age / 0.15, 1.0);
        // The divisor 0.32 is what remains after 0.68, so the fade starts at exactly 1 and does
        // not jump.
        const double out = f > 0.68 ? std::pow((1 - f) / 0.32, 1.5) : 1.0;
        const double flicker = 0.5 + 0.5 * noise1(900 + j, 5.1 * j + 7 * t);
        const double twinkle = j % 5 >= 2 ? 1.0 : 0.45 + 0.55 * std::abs(std::cos((2.2 + 3 * s[6]) * t + j));
        const double b = 0.45 + 0.55 * s[7];
        const double size_ = (0.9 + 1.5 * s[6]) * k * (0.55 + 0.45 * b) * (j % 7 == 0 ? 1.3 : 1.0);
        const QPointF head = ember(j, life, card, age, t, k);
        // Where the ember was 0.02 seconds ago, to give the streak its direction. The life number
        // is kept and the age held at 0 or more, so a newborn ember does not streak from where its
        // last life ended.
        const QPointF previous = ember(j, life, card, std::max(age - 0.02, 0.0), t - 0.02, k);
        drawEmber(canvas, head, previous, size_, (0.7 + 0.3 * s[5]) * heat,
                  in * out * flicker * twinkle * (0.5 + 0.5 * b));
    }

    if (a >= 0) {
        const double g = std::min(a / 0.04, 1.0);
        const double a2 = std::max(a - 0.035, 0.0);
        for (int j = 0; j < 8; ++j) {
            // Eight sparks a cycle with numbers 16 apart, so no two cycles share a number and each
            // burst differs.
            const std::int64_t n = 16 * cycle + j;
            const double life = 0.9 + 0.9 * hash01(n, 524);
            // Each spark has its own lifetime, so one that has burnt out is skipped while later
            // ones may still glow.
            if (a > life) {
                continue;
            }
            const double q = a / life;
            const double heat = std::pow(1 - q, 1.25);
            const double fade = q > 0.6 ? (1 - q) / 0.4 : 1.0;
            const double flicker = 0.6 + 0.4 * noise1(950 + j, 3.3 * j + 11 * t);
            drawEmber(canvas, spark(cycle, j, origin, a, h, k), spark(cycle, j, origin, a2, h, k),
                      (0.8 + 0.5 * hash01(j, 525)) * k, heat, fade * g * flicker);
        }
    }

    for (int j = 0; j < 4; ++j) {
        const double period = 6.5 + 2.5 * hash01(j, 530);
        const double x = (hash01(j, 531) * period + t) / period;
        const double pass = std::floor(x);
        const double o = x - pass;
        // Changes with every pass, so a disc comes back with another size and another column.
        const std::int64_t m = 7 * j + std::int64_t(pass);
        const double r = (9 + 9 * hash01(m, 532)) * k;
        const QPointF centre(
            left + (0.05 + 0.9 * hash01(m, 533)) * w + (noise1(534, 3 * o + j) - 0.5) * 40 * k,
            bottom + r - (2 * r + h) * o * 0.95);
        // Zero at both ends of a pass, so the jump to a new size and place falls where the disc
        // cannot be seen.
        const double sine = std::sin(kPi * o);
        bokeh_.color = Color(0xFFFFFF).withOpacity(sine * sine * (0.3 + 0.16 * noise1(535, 2 * j + 3 * t)) *
                                                   (j % 2 == 1 ? 0.8 : 1.0));
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.scale(r);
        canvas.drawCircle({0, 0}, 1, bokeh_);
        canvas.restore();
    }
}

// Depends on its arguments and the seeds alone, which is why paint can ask for an earlier moment
// to get the streak's tail. `life` picks the column, `age` drives the climb and `time` the wind.
QPointF EmbersScene::ember(int j, double life, const QRectF& card, double age, double time, double k) const {
    const double* s = &seeds_[size_t(j) * 8];
    const std::int64_t n = std::int64_t(life) + 53 * j;
    const double h = card.height();
    const double b = 0.45 + 0.55 * s[7];
    const double r0 = (0.09 + 0.07 * s[2]) * h;
    // Before the last factor, the speed starts at (0.42 + 0.3 s[2]) h and settles to r0 as the
    // exponential dies out: an ember shoots up and then drifts.
    const double rise =
        (r0 * age + ((0.42 + 0.3 * s[2]) * h - r0) * 0.6 * (1 - std::exp(-age / 0.6))) * (0.55 + 0.45 * b);
    const double w = age * (0.35 + 0.5 * s[3]);
    // The sway grows from nothing over the first second, so embers leave their starting column
    // smoothly.
    const double g = (7 + 15 * s[4]) * k * (0.5 + 0.5 * b) * std::min(age, 1.0);
    // The noise of `time` is common to all the embers and is multiplied by the climb, so they lean
    // together and the highest lean furthest.
    const double x = card.left() + (0.03 + 0.94 * hash01(n, 511)) * card.width() +
                     (noise1(n, 3.7 * j + w) - 0.5) * 2 * g +
                     (noise1(n + 7, 2.3 * w + 1.3) - 0.5) * 0.25 * g +
                     (noise1(77, 0.21 * time) - 0.5) * 2 * 0.28 * rise + (hash01(n, 512) - 0.5) * 0.3 * rise;
    return {x, card.bottom() + 4 * k - rise};
}

QPointF EmbersScene::spark(std::int64_t cycle, int j, QPointF origin, double age, double h, double k) {
    const std::int64_t n = 16 * cycle + j;
    // With y pointing down, -kPi / 2 is straight up; the sparks fan out to at most 0.625 radians
    // either side of it for a hash from 0 to 1.
    const double phi = (hash01(n, 522) - 0.5) * 1.25 - kPi / 2;
    const double rho = (0.7 + 0.8 * hash01(n, 523)) * h * 0.3 * (1 - std::exp(-age / 0.3));
    return origin + QPointF(std::cos(phi) * rho + (noise1(n + 300, 1.6 * age) - 0.5) * 18 * k * age,
                            std::sin(phi) * rho - 0.07 * h * age);
}

// Draws the glow first and then a streak in two strokes over it. Sizes are in card units; `heat`
// picks the colour along the ramp and `alpha` scales the opacity of all three.
void EmbersScene::drawEmber(canvas::Canvas& canvas, QPointF head, QPointF previous, double size, double heat,
                            double alpha) {
    if (alpha <= 0.01) {
        return;
    }
    if (addRampGlow(canvas, byHand_ ? glows_.get() : nullptr, ramp_, glow_, head, (3 + 2 * heat) * size, heat,
                    0.45 * alpha)) {
        // Laid at once rather than gathered for later, since this ember's streak has to come on
        // top of its glow.
        glows_->lay(canvas);
    }
    const QPointF d = head - previous;
    // For a movement under 0.2 units (0.04 is its square), the streak becomes a fixed stub below
    // the head; otherwise an ember that barely moves would have no clear direction or length.
    if (QPointF::dotProduct(d, d) < 0.04) {
        previous = head + QPointF(0, 0.2);
    }
    line_.strokeWidth = 1.4 * size;
    line_.color = ramp_.colorAt(0.85 * heat).withOpacity(0.95 * alpha);
    canvas.drawLine(previous, head, line_);
    line_.strokeWidth = 0.85 * size;
    // The inner stroke sits a little further along the ramp, but not past 0.8: heat 0.5 gives
    // 0.425 outside and 0.545 inside, while heat 0.8 gives 0.68 and 0.8.
    line_.color = ramp_.colorAt(std::min(0.85 * heat + 0.12, 0.8)).withOpacity(alpha);
    canvas.drawLine(previous, head, line_);
}

// ---- petal storm ---------------------------------------------------------------------------------

namespace {

struct PetalArt {
    canvas::Path flower;
    // [back][shade]
    std::array<std::array<std::shared_ptr<const canvas::Shader>, 4>, 2> shades;
};

const PetalArt& petalArt() {
    // One per thread: scenes draw ahead on workers too, and paths are not for several threads at once.
    thread_local const PetalArt art = [] {
        PetalArt a;
        for (int k = 0; k < 5; ++k) {
            const double angle = 2 * kPi * k / 5;
            // Turns the unit petal by 72 degrees a step while scaling it by 0.95 across and 0.9
            // along, so the five join at the origin into one path that a single gradient can fill.
            a.flower.addPath(unitPetal(), QTransform(0.95 * std::cos(angle), 0.95 * std::sin(angle),
                                                     -0.9 * std::sin(angle), 0.9 * std::cos(angle), 0, 0));
        }
        const quint32 sides[2][3] = {{0xFFFF7FAE, 0xFFFFB3CE, 0xFFFFE3EE},
                                     {0xFFF59ABB, 0xFFF8CADB, 0xFFFBEAF1}};
        for (size_t side = 0; side < 2; ++side) {
            for (size_t m = 0; m < 4; ++m) {
                std::vector<Color> colours;
                for (quint32 c : sides[side]) {
                    // Shade m mixes in 14% of the dark pink per step, from none at 0 to 42% at 3.
                    // Eight gradients made ahead stand in for computing the light on each petal.
                    colours.push_back(Color::lerp(Color(c), Color(0xFFB0506F), 0.14 * double(m)));
                }
                a.shades[side][m] = canvas::Shader::linear({0, 0}, {0, -1}, colours, {0, 0.45, 1});
            }
        }
        return a;
    }();
    return art;
}

}  // namespace

PetalStormScene::PetalStormScene() : seeds_(seeds(19, 9, 303)), petal_(fillPaint()), centre_(fillPaint()) {
    // A 4 × 4 matrix stored by columns. These two entries keep their value; paint rewrites only
    // places 0, 1, 4, 5, 12 and 13, the flat part and the shift.
    matrix_[10] = 1;
    matrix_[15] = 1;
}

// The rotation by phi about a seeded axis, cut down to what a flat petal needs: its upper left 2 ×
// 2 part, and nz, which tells how squarely the petal faces the viewer.
PetalStormScene::Tumble PetalStormScene::tumbleAt(int i, double t) const {
    const double* p = &seeds_[size_t(i) * 9];
    double ax = p[4] - 0.5;
    double ay = p[5] - 0.5;
    double az = (p[6] - 0.5) * 0.6;
    // The small addend avoids a division by zero when the three seeds are all 0.5 and the axis has
    // no length.
    const double length = std::sqrt(ax * ax + ay * ay + az * az) + 1e-9;
    ax /= length;
    ay /= length;
    az /= length;
    const double phi = (p[7] * 2.2 + 1.4) * t * (i >= 17 ? 0.6 : 1.0) + i;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    const double cc = 1 - cp;
    return {cp + ax * ax * cc, ax * ay * cc - az * sp, ax * ay * cc + az * sp, cp + ay * ay * cc,
            cp + az * az * cc};
}

void PetalStormScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const PetalArt& art = petalArt();
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double w = card.width();
    const double h = card.height();
    // One value for the whole frame, so a gust moves the petals together; the nearer ones, with a
    // larger c, are moved further.
    const double wind = noise1(3031, 0.22 * t);
    for (int i = 0; i < 19; ++i) {
        const double* p = &seeds_[size_t(i) * 9];
        const bool blossom = i >= 17;
        const double c = p[0] * 0.55 + 0.45;
        const double f = p[2] + (p[1] * 0.05 + 0.05) * (c + 0.6) * t;
        const double y = (frac(f) * 1.2 - 0.1) * h + card.top();
        // The sideways drift is taken from the same fraction as the fall, so a petal travels
        // slantwise, and its jump back comes when it is a tenth of the height below the card.
        const double g = p[3] + frac(f) * 0.55;
        const double x = (frac(g) * 1.4 - 0.2) * w + card.left() + (wind - 0.5) * 0.35 * w * c +
                         std::sin((p[8] + 1.6) * t + i) * 10 * s * c;
        const Tumble r = tumbleAt(i, t);
        // For a rotation this determinant equals nz, so petals seen almost edge on are skipped:
        // they would be slivers, under a matrix that is nearly flat.
        if (std::abs(r.r00 * r.r11 - r.r01 * r.r10) < 0.04) {
            continue;
        }
        const double side = blossom ? (c * 6 + 11) * s : (c * 8 + 7) * s;
        const double gamma = 1.7 * i + (i % 2 == 1 ? -0.3 : 0.3) * t;
        const double cg = std::cos(gamma);
        const double sg = std::sin(gamma);
        // The spin gamma in the card's plane is applied after the tumble, then the size. Columns
        // are filled in turn: 0 and 1 hold the x axis, 4 and 5 the y axis.
        matrix_[0] = side * (cg * r.r00 - sg * r.r10);
        matrix_[1] = side * (sg * r.r00 + cg * r.r10);
        matrix_[4] = side * (cg * r.r01 - sg * r.r11);
        matrix_[5] = side * (sg * r.r01 + cg * r.r11);
        matrix_[12] = x;
        matrix_[13] = y;
        // Petals darken as they turn away: nz = 1 gives shade 0, 0.5 gives 2 and 0.1 gives 3. The
        // clamp covers rounding that takes |nz| slightly past 1.
        const int shade = std::clamp(int(std::floor((1 - std::abs(r.nz)) * 4)), 0, 3);
        const double alpha = c * 0.4 + 0.6;
        petal_.shader = art.shades[r.nz >= 0 ? 0 : 1][size_t(shade)];
        petal_.color = Color(0xFFFFFF).withOpacity(alpha);
        canvas.save();
        // Path and gradient are both in unit space, so this one matrix tumbles and sizes them
        // together.
        canvas.transform(matrix_);
        if (blossom) {
            canvas.drawPath(art.flower, petal_);
            centre_.color = Color(0xD64876).withOpacity(alpha);
            canvas.drawCircle({0, 0}, 0.2, centre_);
            centre_.color = Color(0xFFD678).withOpacity(alpha);
            for (int j = 0; j < 5; ++j) {
                const double a = (j + 0.5) * 2 * kPi / 5;
                canvas.drawCircle({0.26 * std::cos(a), 0.26 * std::sin(a)}, 0.055, centre_);
            }
        } else {
            // A single petal turns about a point half a unit along it, not about its base; the
            // blossom keeps the origin, where its petals meet.
            canvas.translate(0, 0.5);
            canvas.drawPath(unitPetal(), petal_);
        }
        canvas.restore();
    }
}

// ---- aurora --------------------------------------------------------------------------------------

namespace {

// Each curtain from its lower edge upwards; the edge and the top are transparent.
constexpr Color kAuroraPalettes[3][6] = {
    {0x003DFFA0, 0xE6B9FFE0, 0xCC3DFFA0, 0x7322D6B0, 0x337A5CFF, 0x00845CFF},
    {0x0030E8D0, 0xB3C8FFF4, 0x9930E8D0, 0x5930A8FF, 0x269A6BFF, 0x009A6BFF},
    {0x00FF6AD5, 0x80FFD0F2, 0x66FF6AD5, 0x40A66BFF, 0x146B5CFF, 0x006B5CFF},
};
// Heights along a curtain as shares of its length, one for each palette colour; the two arrays are
// read with the same index.
constexpr double kAuroraStops[6] = {0.0, 0.05, 0.14, 0.4, 0.72, 1.0};

}  // namespace

AuroraScene::AuroraScene()
    : seeds_(seeds(26, 3, 808)), halo_(fillPaint()), star_(fillPaint()), curtain_(lightPaint()) {
    curtain_.color = 0xFFFFFFFF;
}

// The lower edge of curtain i at x from 0 to 1 across the card, as a share of the card's height
// from its top. paint depends on its upper limit to bound the layer, so larger waves here need a
// deeper layer there.
double AuroraScene::edge(int i, double x, double t) {
    return 0.2 + 0.1 * i + 0.06 * std::sin((4.2 - i) * x + (0.35 + 0.1 * i) * t + 2 * i) +
           0.1 * (noise1(811 + i, 3.1 * x + 0.22 * t + 7 * i) - 0.5);
}

// One column for each 2 s of width, plus the closing one: w = 300 with s = 1 gives 151. There are
// at least two, so paint can divide by the count less one; the upper limit matters because the
// vertex indices have 16 bits.
int AuroraScene::columnsFor(double w, double s) {
    const double c = std::ceil(w / (2 * s));
    return int(std::clamp(c, 1.0, double(kMaxColumns - 1))) + 1;
}

// Only ever grows the buffers. The indices of a column do not depend on the count, so a smaller
// card can use the front part of larger buffers as it stands; paint passes spans cut to the
// current count.
void AuroraScene::room(int count) {
    if (colours_.size() >= size_t(12 * count)) {
        return;
    }
    // A column has 12 vertices, two at each of six heights, so 24 coordinates and 12 colours; its
    // five bands of two triangles take 30 indices.
    positions_.assign(size_t(24 * count), 0.0f);
    colours_.assign(size_t(12 * count), 0);
    indices_.assign(size_t(30 * count), 0);
    for (int j = 0; j < count; ++j) {
        for (int b = 0; b < 5; ++b) {
            // The band's lower left vertex; q + 1 is the lower right, and q + 2 and q + 3 are the
            // upper pair. For column 1, band 0 the triangles are 12, 13, 14 and 13, 15, 14.
            const int q = 12 * j + 2 * b;
            quint16* at = &indices_[size_t(30 * j + 6 * b)];
            const int six[] = {q, q + 1, q + 2, q + 1, q + 3, q + 2};
            for (int n = 0; n < 6; ++n) {
                at[n] = quint16(six[n]);
            }
        }
    }
}

void AuroraScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    // Written as a negated test so that a size that is not a number also returns here, before any
    // division or conversion to a count.
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double left = card.left();
    const double top = card.top();
    const double w = card.width();
    const double h = card.height();
    // The blur depends on the scale alone, so the filter is made again only when that changes.
    if (s != blurKey_) {
        blurKey_ = s;
        layer_.imageFilter = canvas::ImageFilter::blur(1.8 * s, 0.8 * s);
        ++blursMade_;
    }

    // On a plain raster canvas each star's halo is blended by hand and laid before its core (its few
    // pixels): a halo's gradient is not made again for every new opacity. The halos reach 8.14 s
    // round stars in the card's upper 0.55, so the image ends below them.
    const QSizeF starry(size.width(), std::min(size.height(), top + 0.55 * h + 8.2 * s + 1));
    const bool byHandHalos = halos_.begin(canvas, starry, halo_.blendMode);
    for (int n = 0; n < 26; ++n) {
        const double* star = &seeds_[size_t(n) * 3];
        const QPointF c(left + star[0] * w, top + 0.55 * star[1] * h);
        const double b = 0.3 + 0.7 * bump(frac(t / (1.6 * star[2] + 1.6) + star[0]));
        const Color halo = Color(0x3C6EAA).withOpacity(0.35 * b);
        if (!byHandHalos || !halos_.add(c, halo, 2.2 * s, 2 * s)) {
            SoftDisc::draw(canvas, halo_, c, halo, 2.2 * s, 2 * s);
        } else {
            // Laid before the star's core is drawn, so that the core stays on top of its halo.
            halos_.lay(canvas);
        }
        star_.color = Color(0xFFFFFF).withOpacity(0.7 * b);
        canvas.drawCircle(c, (0.8 * star[2] + 0.6) * s, star_);
    }

    // The curtains' lower edges stay above 0.51 of the card's height (edge() < 0.2 + 0.1 · 2 + 0.06 +
    // 0.05) and they rise from there, so the layer ends below them by more than the vertical blur
    // reaches: the pixels are those of a layer over the whole card, at half its blur and composite.
    const double bottom = top + 0.51 * h + 6 * 0.8 * s + 4;
    const QRectF bounds(QPointF(left, top), QPointF(left + w, std::min(bottom, card.bottom())));
    // On a raster canvas the layer is made by hand (aurora_curtains.h): the same pixels within a few
    // 255ths for a fraction of the layer's, the batches' and the blur's work.
    const bool byHand = curtains_.begin(canvas, bounds, 1.8 * s, 0.8 * s);
    // Either the layer or the hand-made curtains are open from here on, never both; the closing
    // branch at the end has to mirror this one.
    if (!byHand) {
        canvas.saveLayer(bounds, layer_);
    }
    // Wider cards than 5,460 columns' worth keep the last column count: the strips stand further apart.
    const int count = columnsFor(w, s);
    const int c = count - 1;
    room(count);
    for (int i = 2; i >= 0; --i) {
        const Color* palette = kAuroraPalettes[i];
        for (int j = 0; j <= c; ++j) {
            const double d = double(j) / c;
            const double e = edge(i, d, t);
            // The edge's slope, measured over a hundredth of the width and capped at 1: a
            // difference of 0.004 gives 0.4. Steep folds of a curtain are lit more by it.
            const double g = std::min(100 * std::abs(edge(i, d + 0.01, t) - e), 1.0);
            const double r1 = noise1(820 + i, 14 * d + (0.9 + 0.3 * i) * t);
            const double r2 = noise1(825 + i, 61 * d - 1.7 * t);
            const double a = 0.14 + 0.36 * (0.6 * r1 + 0.4 * r2);
            // Dims the curtains towards the card's sides, though to no less than 0.35.
            const double m = std::clamp(bump(0.04 + 0.92 * d), 0.35, 1.0);
            // The curtains behind are fainter: the factor is 1 for curtain 0, 0.78 for 1 and 0.56
            // for 2. The clamp keeps the alphas below within a byte.
            const double intensity = std::clamp((a + 0.2 * g) * (1 - 0.22 * i) * m, 0.0, 1.0);
            const double r3 = noise1(830 + i, 5 * d + 0.3 * t + 3 * i);
            const double r4 = noise1(835 + i, 90 * d + 0.8 * t);
            const double z = h * (0.16 + 0.1 * r3) * (0.8 + 0.4 * r4);
            const double x = left + d * w;
            for (int k = 0; k < 6; ++k) {
                // Subtracting goes upwards, as y points down: k = 0 lies on the lower edge and k =
                // 5 a full z above it.
                const double y = top + e * h - kAuroraStops[k] * z;
                const int v = 12 * j + 2 * k;
                positions_[size_t(2 * v)] = float(x);
                positions_[size_t(2 * v + 1)] = float(y);
                // Strips are 3.2 s wide but stand at most 2 s apart below the column limit, so
                // neighbours overlap and the curtain shows no gaps.
                positions_[size_t(2 * v + 2)] = float(x + 3.2 * s);
                positions_[size_t(2 * v + 3)] = float(y);
                // Only the alpha is scaled: 230 at an intensity of 0.5 becomes 115. The
                // transparent ends stay at 0, which keeps the curtain's borders soft.
                const Color colour = palette[k].withAlpha(int(std::lround(palette[k].alpha() * intensity)));
                colours_[size_t(v)] = packed(colour);
                colours_[size_t(v + 1)] = packed(colour);
            }
        }
        const std::span<const float> positions(positions_.data(), size_t(24 * count));
        const std::span<const qint32> colours(colours_.data(), size_t(12 * count));
        if (byHand) {
            curtains_.add(positions, colours, count);
            continue;
        }
        const canvas::Vertices strips =
            canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours,
                                  std::span<const quint16>(indices_.data(), size_t(30 * count)));
        // Modulate multiplies the vertex colours by the paint's; curtain_ is opaque white, so they
        // pass unchanged.
        canvas.drawVertices(strips, canvas::BlendMode::Modulate, curtain_);
    }
    // The curtains have only been gathered until now, or drawn into the layer; this step puts them
    // on the card, above the stars.
    if (byHand) {
        curtains_.end(canvas);
    } else {
        canvas.restore();
    }
}

}  // namespace zt::cosmetics

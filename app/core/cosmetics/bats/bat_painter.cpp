/*
 * Draws a bat as stacked translucent layers: a glow, two wings, a body and eyes. The outlines are
 * built once per thread in units of the bat's size, with six stages of wing folding, and the phase
 * picks the stage and the wing angle. Drawing first tries to compose the whole bat by hand;
 * failing that it may lay the glow alone by hand, and whatever is left goes through the canvas.
 * These routes share the paints, which are rewritten during a draw, and shaders and rim outlines
 * that are kept between draws.
 */
#include "core/cosmetics/bats/bat_painter.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cat/cat_ink.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

static_assert(CoverageStack::kRamp == 1024, "the glow's ramp is kept in an array of that size");

const std::vector<Color>& wingColours() {
    static const std::vector<Color> colours = {0xFF120A19u, 0xFF2E1A45u, 0xFF4A2A6Eu};
    return colours;
}

const std::vector<double>& wingStops() {
    static const std::vector<double> stops = {0, 0.6, 1};
    return stops;
}

QPointF rotated(QPointF v, double a) {
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

// The same index in wings and bones is the same stage of folding, so the two must be picked with
// one frame number.
struct Rig {
    Path body;
    std::array<Path, 6> wings;
    std::array<Path, 6> bones;
};

// Appends one right-hand wing with its shoulder at the origin, y pointing down; f runs from 0
// (spread) to 1 (folded). Folding draws the wrist in by 12% and turns and shortens the fingers
// about it. The first fingertip thus goes from (0.92, -0.04) at f = 0 to about (0.57, 0.09) at f =
// 1.
void buildWing(double f, Path& wing, Path& bones) {
    const QPointF spreadWrist(0.34, -0.19);
    const QPointF W = spreadWrist * (1 - 0.12 * f);
    const auto tip = [&](QPointF spread, double ak, double bk) {
        return W + rotated(spread - spreadWrist, f * ak) * (1 - f * bk);
    };
    const QPointF P1 = tip({0.92, -0.04}, 0.5, 0.38);
    const QPointF P2 = tip({0.76, 0.24}, 0.35, 0.32);
    const QPointF P3 = tip({0.46, 0.3}, 0.2, 0.22);
    const double sag = 0.2 + 0.14 * f;
    // Control point for the membrane between two tips: the chord's middle, pulled towards the
    // wrist by a share of the chord's length. The share grows from 0.2 to 0.34 as the wing folds,
    // so the edge hangs deeper. A wrist lying on the middle gives no direction to pull in, and the
    // edge stays straight.
    const auto sagPoint = [&](QPointF a, QPointF b) {
        const QPointF m = (a + b) / 2;
        const QPointF d = W - m;
        const double len = std::hypot(d.x(), d.y());
        if (len <= 1e-6) {
            return m;
        }
        return m + d / len * sag * std::hypot(a.x() - b.x(), a.y() - b.y());
    };
    const QPointF hip(0, 0.2);
    wing.moveTo(0, 0);
    wing.quadraticBezierTo(0.16, -0.16, W.x(), W.y());
    const QPointF lead = (W + P1) / 2 - QPointF(0, 0.05);
    wing.quadraticBezierTo(lead.x(), lead.y(), P1.x(), P1.y());
    // The scalloped rear edge, from fingertip to fingertip and back to the hip; closing the figure
    // then returns to the shoulder.
    for (const auto& [a, b] : {std::pair{P1, P2}, std::pair{P2, P3}, std::pair{P3, hip}}) {
        const QPointF c = sagPoint(a, b);
        wing.quadraticBezierTo(c.x(), c.y(), b.x(), b.y());
    }
    wing.close();
    // A small spike on the wrist. As a second figure in the same path it gets the wing's fill and
    // rim without a draw of its own.
    wing.moveTo(W.x() - 0.02, W.y());
    wing.lineTo(W.x() - 0.035, W.y() - 0.08);
    wing.lineTo(W.x() + 0.03, W.y() - 0.02);
    wing.close();
    bones.moveTo(0, 0);
    bones.lineTo(W);
    for (const QPointF& p : {P1, P2, P3}) {
        bones.moveTo(W);
        bones.lineTo(p);
    }
}

// Built on a thread's first use. The references handed out from it last as long as that thread and
// must not be passed to another.
const Rig& rig() {
    thread_local const Rig made = [] {  // per thread, as its paths are (see canvas::Path)
        Rig r;
        r.body.addOval(QRectF(-0.1, 0.05 - 0.2, 0.2, 0.4));
        r.body.addOval(QRectF(-0.095, -0.16 - 0.085, 0.19, 0.17));
        for (const double s : {-1.0, 1.0}) {
            r.body.moveTo(0.03 * s, -0.22);
            r.body.quadraticBezierTo(0.07 * s, -0.3, 0.11 * s, -0.37);
            r.body.quadraticBezierTo(0.115 * s, -0.26, 0.09 * s, -0.17);
            r.body.close();
        }
        for (const double s : {-1.0, 1.0}) {
            r.body.moveTo(0.02 * s, 0.22);
            r.body.lineTo(0.06 * s, 0.3);
            r.body.lineTo(0.035 * s, 0.24);
            r.body.close();
        }
        // Dividing by 5 makes frame 0 fully spread and frame 5 fully folded.
        for (int i = 0; i < 6; ++i) {
            buildWing(i / 5.0, r.wings[i], r.bones[i]);
        }
        return r;
    }();
    return made;
}

}  // namespace

const Path& BatShape::body() {
    return rig().body;
}

const Path& BatShape::wing(int frame) {
    return rig().wings[std::clamp(frame, 0, 5)];
}

const Path& BatShape::bones(int frame) {
    return rig().bones[std::clamp(frame, 0, 5)];
}

// Gives the lift, -1 to 1, and the wing frame. While the lift rises the cosine is positive and the
// wings are folded; while it falls they stay at frame 0, spread. Phase 0 gives lift 0 and frame 5,
// and a quarter turn gives lift 1 and frame 0.
std::pair<double, int> BatShape::beat(double phase) {
    return {std::sin(phase), int(std::lround(5 * std::max(0.0, std::cos(phase))))};
}

BatPainter::~BatPainter() = default;
BatPainter::BatPainter(BatPainter&&) noexcept = default;
BatPainter& BatPainter::operator=(BatPainter&&) noexcept = default;

BatPainter::BatPainter()
    : wingPaint_(fillPaint()),
      bodyPaint_(fillPaint()),
      bonePaint_(strokePaint()),
      rimPaint_(strokePaint()),
      glowPaint_(fillPaint()),
      eyePaint_(fillPaint()),
      ramp_({0x008A4FD6u, 0xFF8A4FD6u}, 0.22, 2) {
    // The gradient runs along the wing's own x axis in bat units, so it mirrors, turns and scales
    // with the wing.
    wingPaint_.shader = canvas::Shader::linear(QPointF(0, 0), QPointF(1, 0), wingColours(), wingStops());
    bonePaint_.strokeCap = canvas::StrokeCap::Round;
    rimPaint_.strokeJoin = canvas::StrokeJoin::Round;
}

// Lays the wing's rim as a filled outline in place of a stroke. It reads the width and colour that
// `shapes` has just put in rimPaint_. False means that nothing was laid and the canvas is as
// before, so the caller must stroke the rim itself.
bool BatPainter::composeRim(canvas::Canvas& canvas, int frame) {
    const QTransform onCanvas = canvas.getTransform();
    const double ds = canvas.deviceScale();
    // The engine lays a rim of a device pixel or less with its hairline stroker: those stay strokes.
    if (strokedAsHairline(onCanvas, ds, rimPaint_.strokeWidth)) {
        return false;
    }
    // The canvas's own transform is cancelled here because onCanvas is handed to the pass
    // explicitly; leaving it in place would apply it twice.
    canvas.save();
    canvas.transform(onCanvas.inverted());
    if (!pass_) {
        pass_ = std::make_unique<PassPixels>();
    }
    const Path& wing = BatShape::wing(frame);
    const QRectF reach = wing.bounds().adjusted(-rimPaint_.strokeWidth, -rimPaint_.strokeWidth,
                                                rimPaint_.strokeWidth, rimPaint_.strokeWidth);
    if (!pass_->begin(canvas, onCanvas.mapRect(reach))) {
        canvas.restore();
        return false;
    }
    // Outlines are kept per exact stroke width, the least recently used first, so a full list of
    // twelve drops its front and a hit is rotated to the back. Bats larger than about 15.7 share
    // the width 0.035 and therefore one entry.
    auto kept = std::find_if(rims_.begin(), rims_.end(),
                             [&](const Rims& r) { return r.width == rimPaint_.strokeWidth; });
    if (kept == rims_.end()) {
        if (rims_.size() >= 12) {
            rims_.erase(rims_.begin());
        }
        rims_.emplace_back();
        rims_.back().width = rimPaint_.strokeWidth;
        kept = rims_.end() - 1;
    } else if (kept + 1 != rims_.end()) {
        std::rotate(kept, kept + 1, rims_.end());
        kept = rims_.end() - 1;
    }
    // The outline is in wing units, so it depends on width and frame but not on where the bat is
    // or how it is turned.
    std::unique_ptr<FlatShape>& outline = kept->frames[size_t(std::clamp(frame, 0, 5))];
    if (!outline) {
        outline = std::make_unique<FlatShape>(strokeOutlineOf(wing, rimPaint_));
    }
    const double scale =
        std::max(std::hypot(onCanvas.m11(), onCanvas.m12()), std::hypot(onCanvas.m21(), onCanvas.m22())) * ds;
    pass_->fill(outline->at(scale), onCanvas, rimPaint_.color, false);
    pass_->end(canvas);
    canvas.restore();
    return true;
}

// A box round everything one pose paints. Its transforms repeat those in `shapes` and its ellipse
// repeats the glow's, so a change to either must be made here too, or the composed bat could be
// cut off at the box.
QRectF BatPainter::poseBounds(QPointF centre, double size, double angle, double phase) {
    const auto [lift, frame] = BatShape::beat(phase);
    const double lw = std::max(0.035, 0.55 / size);  // as `shapes` strokes: the widest stroke, whole
    // The glow: the ellipse of radii 1.35 · 1.05 and 1.05 sizes, turned by the angle.
    const double a = 1.35 * 1.05 * size;
    const double b = 1.05 * size;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Half the width and height of the box round a turned ellipse. For size 10 the radii are
    // 14.175 and 10.5; at angle 0 gx is 14.175, and after a quarter turn it is 10.5.
    const double gx = std::hypot(a * c, b * s);
    const double gy = std::hypot(a * s, b * c);
    QRectF box(centre.x() - gx, centre.y() - gy, 2 * gx, 2 * gy);
    QTransform bat = QTransform::fromTranslate(centre.x(), centre.y());
    bat.rotateRadians(angle);
    bat.scale(size, size);
    // Grown before mapping, since the stroke width is in bat units and scales with the bat.
    const auto grown = [lw](const QRectF& r) { return r.adjusted(-lw, -lw, lw, lw); };
    for (const double side : {-1.0, 1.0}) {
        QTransform wing = bat;
        wing.translate(0.06 * side, -0.07 + 0.06 * lift);
        wing.scale(side, 1);
        wing.rotateRadians(-0.75 * lift);
        box |= wing.mapRect(grown(BatShape::wing(frame).bounds()));
        box |= wing.mapRect(grown(BatShape::bones(frame).bounds()));
    }
    QTransform body = bat;
    body.translate(0, 0.06 * lift);
    box |= body.mapRect(grown(BatShape::body().bounds()));  // the eyes lie on the head
    // Anti-aliased edges a device pixel beyond, as the widest reach allows.
    return box.adjusted(-2, -2, 2, 2);
}

// The clip is given in its own coordinates and lies at clipOffset on the canvas; the bat's
// position is not affected by that offset.
void BatPainter::draw(canvas::Canvas& canvas, QPointF centre, double size, double angle, double phase,
                      double alpha, double glow, double rim, const canvas::Path* clip, QPointF clipOffset) {
    // Besides sparing invisible work, this keeps size positive for the 0.55 / size divisions
    // further on.
    if (alpha <= 0.01 || size <= 0.3) {
        return;
    }
    // Set once the glow needs no more drawing, so that the fallback below does not lay it a second
    // time and brighten it.
    bool glowLaid = false;
    if (composed_) {
        // The glow reaches 1.42 sizes from the centre, the wings less; a hairline rim a pixel beyond.
        const double reach = 1.5 * size + 2;
        // The fitted box is tighter but depends on the pose; the plain square holds for any angle
        // and phase.
        const QRectF square = fitted_ ? poseBounds(centre, size, angle, phase)
                                      : QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
        // A bat the clip's edge runs across is drawn under the canvas's clip: a clip's coverage laid
        // by hand on each of its stacked translucent shapes strays from the engine's by their sum.
        const bool whole = clip == nullptr || clip->qpath().contains(square.translated(-clipOffset));
        if (whole && drawByHand(canvas, square, centre, size, angle, phase, alpha, glow, rim)) {
            return;
        }
        // The glow, lowest of all and alone, is laid by hand under the clip all the same.
        glowLaid = !whole && glowByHand(canvas, square, centre, size, angle, alpha * glow, clip, clipOffset);
    }
    // Moving there and back around the clip call places the clip at its offset while the drawing
    // coordinates stay as they were.
    if (clip != nullptr) {
        canvas.save();
        canvas.translate(clipOffset.x(), clipOffset.y());
        canvas.clipPath(*clip);
        canvas.translate(-clipOffset.x(), -clipOffset.y());
    }
    // Rims are composed only where the canvas as given only moves and scales.
    const bool composed = composedRims_ && handLaidDevice(canvas).has_value();
    if (!glowLaid) {
        ramp_.draw(canvas, glowPaint_, centre, 1.05 * size, 1, glow * alpha, angle, 1.35);
    }
    shapes(canvas, centre, size, angle, phase, alpha, rim, composed);
    if (clip != nullptr) {
        canvas.restore();
    }
}

// Composes glow and shapes together through the ink. The early returns come before any layer is
// drawn, so after false the caller can still draw the bat another way.
bool BatPainter::drawByHand(canvas::Canvas& canvas, const QRectF& square, QPointF centre, double size,
                            double angle, double phase, double alpha, double glow, double rim) {
    if (!clipHolds(canvas, square)) {
        return false;
    }
    if (!ink_) {
        ink_ = std::make_unique<cat::Ink>();
    }
    cat::Ink& ink = ink_->on(canvas);
    if (!ink.compose(square)) {
        return false;
    }
    // Made once and kept, from the same colours and stops as the canvas shader, so the wings match
    // on both routes.
    if (!inkWing_) {
        inkWing_ = ink.linear(QPointF(0, 0), QPointF(1, 0), wingColours(), wingStops());
    }
    // The glow as the ramp draws it: the unit circle under the same moves, its shader clear at the rim.
    const double radius = 1.05 * size;
    const double strength = glow * alpha;
    if (strength > 0.004 && radius > 0.05) {
        glowPaint_.shader = ramp_.shaderAt(1);
        glowPaint_.color = Color(0xFFFFFFFFu).withOpacity(std::clamp(strength, 0.0, 1.0));
        ink.save();
        ink.translate(centre.x(), centre.y());
        if (angle != 0) {
            ink.rotate(angle);
        }
        // Scaled after the turn, so the long axis of the ellipse follows the bat's angle.
        ink.scale(1.35 * radius, radius);
        ink.drawUnitGlow(glowPaint_);
        ink.restore();
    }
    // `shapes` reads its wing shader from wingPaint_, so the ink's shader is lent for the call. It
    // is swapped back even when the call throws; otherwise the next bat drawn through the canvas
    // would use the ink's shader.
    std::swap(wingPaint_.shader, inkWing_);
    try {
        shapes(ink, centre, size, angle, phase, alpha, rim, false);
    } catch (...) {
        std::swap(wingPaint_.shader, inkWing_);
        throw;
    }
    std::swap(wingPaint_.shader, inkWing_);
    ink.finish();
    return true;
}

// True means the glow is dealt with, either laid or too faint or small to show; false means the
// caller must still draw it. The limits match those in drawByHand.
bool BatPainter::glowByHand(canvas::Canvas& canvas, const QRectF& square, QPointF centre, double size,
                            double angle, double strength, const canvas::Path* clip, QPointF clipOffset) {
    const double radius = 1.05 * size;
    if (!(strength > 0.004) || !(radius > 0.05)) {
        return true;  // as the ramp, nothing to draw
    }
    if (!clipHolds(canvas, square)) {
        return false;
    }
    if (!pass_) {
        pass_ = std::make_unique<PassPixels>();
    }
    if (!pass_->begin(canvas, square)) {
        return false;
    }
    if (clip != nullptr) {
        pass_->clipFills(clip, QTransform::fromTranslate(clipOffset.x(), clipOffset.y()));
    }
    // The unit circle under the moves the ramp makes, its shader clear at the rim.
    const Color opacity = Color(0xFFFFFFFFu).withOpacity(std::clamp(strength, 0.0, 1.0));
    // The opacity goes into the ramp's entries, because radialGlow is given just a ramp and a
    // transform.
    CoverageStack::scaled(GlowPixels::rampOf(ramp_.shaderAt(1)), opacity.opacity(), glowRamp_);
    QTransform unit = QTransform::fromTranslate(centre.x(), centre.y());
    if (angle != 0) {
        unit.rotateRadians(angle);
    }
    unit.scale(1.35 * radius, radius);
    pass_->radialGlow(glowRamp_.data(), unit);
    pass_->end(canvas);
    return true;
}

// Draws all but the glow, from back to front, in a space where one unit is the bat's size. It
// serves both the canvas and the ink, and sets the paints' colours and widths anew, so nothing
// carries over from the previous bat.
void BatPainter::shapes(canvas::Canvas& canvas, QPointF centre, double size, double angle, double phase,
                        double alpha, double rim, bool composedRims) {
    const auto [lift, frame] = BatShape::beat(phase);
    // In bat units, with a floor of 0.55 after scaling: size 10 gives 0.055, or 0.55 once scaled,
    // and size 20 gives 0.035, or 0.7.
    const double lw = std::max(0.035, 0.55 / size);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(angle);
    canvas.scale(size, size);
    wingPaint_.color = Color(0xFFFFFFFFu).withOpacity(alpha);
    bonePaint_.strokeWidth = 0.8 * lw;
    bonePaint_.color = Color(0xFF060309u).withOpacity(alpha);
    rimPaint_.strokeWidth = lw;
    rimPaint_.color = Color(0xFFBA92FFu).withOpacity(rim * alpha);
    // Mirroring comes before the beat's rotation, so one angle raises both wings alike.
    for (const double s : {-1.0, 1.0}) {
        canvas.save();
        canvas.translate(0.06 * s, -0.07 + 0.06 * lift);
        canvas.scale(s, 1);
        canvas.rotate(-0.75 * lift);
        // The rim goes under the fill, which covers its inner half and leaves the outer half as an
        // outline.
        if (!composedRims || !composeRim(canvas, frame)) {
            canvas.drawPath(BatShape::wing(frame), rimPaint_);
        }
        canvas.drawPath(BatShape::wing(frame), wingPaint_);
        canvas.drawPath(BatShape::bones(frame), bonePaint_);
        canvas.restore();
    }
    // The body takes the same 0.06 shift as the wing roots, so they stay joined through the beat.
    // It is drawn after both wings and hides their shoulders.
    canvas.translate(0, 0.06 * lift);
    rimPaint_.strokeWidth = 0.9 * lw;
    canvas.drawPath(BatShape::body(), rimPaint_);
    bodyPaint_.color = Color(0xFF0E0814u).withOpacity(alpha);
    canvas.drawPath(BatShape::body(), bodyPaint_);
    // An eye's radius is 0.022 of the size, about 0.13 at size 6, too small to be seen below that.
    if (size > 6) {
        eyePaint_.color = Color(0xFFFF4664u).withOpacity(alpha);
        canvas.drawCircle(QPointF(-0.04, -0.165), 0.022, eyePaint_);
        canvas.drawCircle(QPointF(0.04, -0.165), 0.022, eyePaint_);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics

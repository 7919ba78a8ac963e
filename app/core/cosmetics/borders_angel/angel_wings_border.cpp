/*
 * Maps a picture of a left wing, and its mirror image, onto an avatar and paints it in a pass
 * behind and a pass in front. The clip, the shade and the radius come from build, which has to run
 * before anything is placed or drawn. Drawing goes through canvas transforms, while the same
 * mapping is also worked out point by point to measure extents. The left wing does not depend on
 * time, so its two passes can be kept as pictures; the right wing is drawn afresh on every call.
 */
#include "core/cosmetics/borders_angel/angel_wings_border.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/image_bands.h"

namespace zt::cosmetics {

using canvas::Shader;

namespace {

constexpr double kDeg = M_PI / 180;

double angleOf(QPointF v) {
    return std::atan2(v.y(), v.x());
}

double lengthOf(QPointF v) {
    return std::hypot(v.x(), v.y());
}

}  // namespace

// Angles grow clockwise on screen because y points down: 212 degrees is the upper left, and the
// arm at 147 degrees runs left and downward.
const Wing& Wing::leftWing() {
    static const Wing wing{true, 212 * kDeg, 0.96, 147 * kDeg, 1.6};
    return wing;
}

// The root mirrors the left one (212 = 180 + 32, here -32), but the arm and the reach have values
// of their own, so the pair is not symmetrical.
const Wing& Wing::rightWing() {
    static const Wing wing{false, -32 * kDeg, 0.96, 48 * kDeg, 1.5};
    return wing;
}

AngelWingsBorder::AngelWingsBorder() : imagePaint_(fillPaint()), shadePaint_(fillPaint()) {
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
    // SrcATop paints only where the destination already has coverage, so the shade tints the
    // shoulder and adds nothing around it.
    shadePaint_.blendMode = canvas::BlendMode::SrcATop;
    AngelWingFrames::load();
}

double AngelWingsBorder::lift(double t) {
    const Wings* card = AngelWingFrames::card();
    return card ? card->breath.at(t) : 0;
}

double AngelWingsBorder::armAngle(const Wing& wing, double t) {
    // Subtracting turns the arm upward, since y points down: a lift of 10 takes the right arm from
    // 48 to 38 degrees.
    return wing.left ? wing.arm : wing.arm - lift(t) * kDeg;
}

const Wings* AngelWingsBorder::wingsFor(double radius) {
    return radius >= 34 ? AngelWingFrames::card() : AngelWingFrames::chat();
}

void AngelWingsBorder::build(const RingMetrics& m) {
    const double r = m.radius;
    clip_.reset();
    clip_.addCircle(QPointF(0, 0), r + 0.75);
    shadeWidth_ = std::clamp(0.04 * r, 1.0, 2.5);
    // The colour holds from the centre to the avatar's edge and fades out across the shade width.
    // At r = 40 the width is 1.6 and the middle stop lies at 40 / 41.6, about 0.96.
    shadePaint_.shader = Shader::radial(QPointF(0, 0), r + shadeWidth_, {0x591F2A40, 0x591F2A40, 0x001F2A40},
                                        {0, r / (r + shadeWidth_), 1});
    // The left wing's extent grows with the radius, so the next paint has to fit its pictures
    // again even for the same page.
    leftFor_ = nullptr;
}

void AngelWingsBorder::fitLeft(const Wings& wings) {
    if (leftFor_ == &wings) {
        return;
    }
    leftFor_ = &wings;
    double reach = 0;
    for (const QRectF& target : {wings.wing.target, wings.shoulder.target}) {
        for (QPointF corner :
             {target.topLeft(), target.topRight(), target.bottomLeft(), target.bottomRight()}) {
            // Measured about a centre at the origin, where the kept pictures are painted. The time
            // 0 is arbitrary, as the left arm ignores it.
            const QPointF p = onCanvas(corner, QPointF(0, 0), wings, Wing::leftWing(), 0);
            reach = std::max({reach, std::abs(p.x()), std::abs(p.y())});
        }
    }
    leftBehind_.reset(reach + 2);
    leftInFront_.reset(reach + 2);
}

QPointF AngelWingsBorder::rootOf(QPointF centre, const Wing& wing) const {
    return polar(centre, wing.rootAngle, wing.rootRadius * m().radius);
}

// The calls act on a page point from last to first: root to the origin, scale, turn, then out to
// the root on the avatar. With a wrist straight left of the root, a is 180 degrees, so the left
// wing turns by 147 - 180 = -33.
void AngelWingsBorder::place(canvas::Canvas& canvas, QPointF centre, const Wings& wings, const Wing& wing,
                             double t) const {
    const double a = angleOf(wings.wrist - wings.root);
    const double s = wing.reach * m().radius / lengthOf(wings.tip - wings.root);
    const QPointF root = rootOf(centre, wing);
    canvas.translate(root.x(), root.y());
    // Mirroring turns an arm at angle a into one at pi - a, so that is what the right wing's turn
    // is measured from.
    canvas.rotate(wing.left ? armAngle(wing, t) - a : armAngle(wing, t) - (M_PI - a));
    canvas.scale(wing.left ? s : -s, s);
    canvas.translate(-wings.root.x(), -wings.root.y());
}

// Must stay in step with place(), step for step: fitLeft sizes the left wing's pictures by this
// result while the drawing uses the canvas transform.
QPointF AngelWingsBorder::onCanvas(QPointF point, QPointF centre, const Wings& wings, const Wing& wing,
                                   double t) const {
    const double a = angleOf(wings.wrist - wings.root);
    const double s = wing.reach * m().radius / lengthOf(wings.tip - wings.root);
    const double turn = wing.left ? armAngle(wing, t) - a : armAngle(wing, t) - (M_PI - a);
    QPointF p = point - wings.root;
    if (!wing.left) {
        p.setX(-p.x());
    }
    p *= s;
    const double c = std::cos(turn), sn = std::sin(turn);
    return rootOf(centre, wing) + QPointF(c * p.x() - sn * p.y(), sn * p.x() + c * p.y());
}

void AngelWingsBorder::drawLayer(canvas::Canvas& canvas, QPointF centre, const Wings& wings, const Wing& wing,
                                 const WingLayer& layer, double t) {
    canvas.save();
    place(canvas, centre, wings, wing, t);
    // A turned wing's edge pixels make a few spans a row, enough for the raster engine to hand even a
    // chat-size wing to its threads and wait for them: it is laid in bands of device rows instead.
    canvas::drawTurnedImageInBands(canvas, wings.page, layer.source, layer.target, imagePaint_);
    canvas.restore();
}

void AngelWingsBorder::drawShoulder(canvas::Canvas& canvas, QPointF centre, const Wings& wings,
                                    const Wing& wing, double t) {
    const QRectF& target = wings.shoulder.target;
    QRectF bounds;
    for (QPointF corner : {target.topLeft(), target.topRight(), target.bottomLeft(), target.bottomRight()}) {
        const QPointF p = onCanvas(corner, centre, wings, wing, t);
        bounds = bounds.isNull() ? QRectF(p, QSizeF(0, 0)) : bounds.united(QRectF(p, QSizeF(0, 0)));
    }
    canvas.saveLayer(bounds.adjusted(-1, -1, 1, 1), layerPaint_);
    drawLayer(canvas, centre, wings, wing, wings.shoulder, t);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    // Drawn after drawLayer has restored the canvas, so the circle is centred on the avatar and
    // does not turn or mirror with the wing.
    canvas.drawCircle(QPointF(0, 0), m().radius + shadeWidth_, shadePaint_);
    canvas.restore();
    canvas.restore();
}

void AngelWingsBorder::back(canvas::Canvas& canvas, QPointF centre, double t) {
    const Wings* wings = wingsFor(m().radius);
    if (wings == nullptr) {
        return;
    }
    fitLeft(*wings);
    const Wing& left = Wing::leftWing();
    // Takes its centre as an argument because it paints either into the kept picture, about the
    // origin, or straight onto the canvas. The captured t does not make a kept picture stale,
    // since the left arm ignores it.
    const auto behind = [&](canvas::Canvas& c, QPointF at) {
        drawShoulder(c, at, *wings, left, t);
        drawLayer(c, at, *wings, left, wings->wing, t);
    };
    // A false result means the picture was not used, and the wing is then drawn directly.
    if (!leftBehind_.draw(canvas, centre, 1, [&](canvas::Canvas& c) { behind(c, QPointF(0, 0)); })) {
        behind(canvas, centre);
    }
    const Wing& right = Wing::rightWing();
    drawShoulder(canvas, centre, *wings, right, t);
    drawLayer(canvas, centre, *wings, right, wings->wing, t);
}

void AngelWingsBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const Wings* wings = wingsFor(m().radius);
    if (wings == nullptr) {
        return;
    }
    fitLeft(*wings);
    const Wing& left = Wing::leftWing();
    const Wing& right = Wing::rightWing();
    if (leftInFront_.draw(canvas, centre, 1, [&](canvas::Canvas& c) {
            c.save();
            // Inside the kept picture the avatar's centre is the origin, so the clip applies
            // unshifted; on the real canvas it has to be moved to the centre.
            c.clipPath(clip_);
            drawLayer(c, QPointF(0, 0), *wings, left, wings->wing, t);
            c.restore();
        })) {
        canvas.save();
        canvas.clipPath(clip_.shifted(centre));
        drawLayer(canvas, centre, *wings, right, wings->wing, t);
        canvas.restore();
        return;
    }
    // Without the kept picture, one clip serves both wings, drawn in the same order as above:
    // left, then right.
    canvas.save();
    canvas.clipPath(clip_.shifted(centre));
    for (const Wing* wing : {&left, &right}) {
        drawLayer(canvas, centre, *wings, *wing, wings->wing, t);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics

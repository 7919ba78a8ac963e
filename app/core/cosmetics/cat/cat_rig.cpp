// The drawing of the solved cat rig: skins, the outline and fill passes, head and face, the ginger
// stripes, the shadow and the holographic paint. Every call goes through the effect's ink.

#include "core/cosmetics/cat/cat_rig.h"

#include <cmath>

#include "core/cosmetics/cat/cat_ink.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics::cat {

namespace {

using canvas::Color;
using ShaderRef = std::shared_ptr<const canvas::Shader>;

QRectF ovalAt(QPointF centre, double width, double height) {
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

// The triangle is in head-frame units and is built on a thread's first call; face() fills it after
// enterHead() has set up that frame.
const canvas::Path& nose() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0.64, 0.02);
        p.lineTo(0.73, 0.02);
        p.lineTo(0.7, 0.09);
        p.close();
        return p;
    }();
    return path;
}

// A disc of radius 1 about the origin, fading to zero alpha at its edge. It carries no size of its
// own: the caller's scale turns it into an ellipse, so one shared shader serves shadows of
// different widths.
ShaderRef softDisc(Color inner, Color middle, Color outer) {
    return canvas::Shader::radial(QPointF(0, 0), 1, {inner, middle, outer}, {0, 0.55, 1});
}

const ShaderRef& shadowShader() {
    static const ShaderRef s = softDisc(0x59000000, 0x26000000, 0x00000000);
    return s;
}

const ShaderRef& glowShader() {
    static const ShaderRef s = softDisc(0x6649D8FF, 0x2249D8FF, 0x0049D8FF);
    return s;
}

// Fills only the required colours and the outline width. The optional colours stay absent, which
// the drawing code reads as no glow, no chest patch, no tail rings, no muzzle patch and no
// gradient.
Skin plainSkin(Color body, Color farSide, Color outline, Color innerEar, Color eye, Color nose, Color mouth,
               Color whisker, double outlineWidth) {
    Skin s;
    s.body = body;
    s.farSide = farSide;
    s.outline = outline;
    s.innerEar = innerEar;
    s.eye = eye;
    s.nose = nose;
    s.mouth = mouth;
    s.whisker = whisker;
    s.outlineWidth = outlineWidth;
    return s;
}

// A zero-length vector gives the x axis instead of a division by zero, so stripes() still gets a
// usable direction if hip and shoulder coincide.
QPointF unit(QPointF d) {
    const double l = std::hypot(d.x(), d.y());
    return l > 0 ? d / l : QPointF(1, 0);
}

}  // namespace

const Skin& Skin::midnight() {
    static const Skin s = [] {
        Skin k = plainSkin(0xFF24222F, 0xFF16151D, 0xFF8A85AE, 0xFF4A2F3C, 0xFFFFC53D, 0xFF3A2A33, 0xFF3A2A33,
                           0x99C9C4D8, 0.04);
        k.eyeGlow = 0x66FFB300;
        k.shadeTop = 0xFF3A3650;
        k.shadeBottom = 0xFF15141C;
        return k;
    }();
    return s;
}

const Skin& Skin::ginger() {
    static const Skin s = [] {
        Skin k = plainSkin(0xFFE08030, 0xFFB9611E, 0xFF6B3410, 0xFFF2A0A0, 0xFF8BD450, 0xFFD9707A, 0xFF7A3A18,
                           0xCCFFF3E0, 0.03);
        k.chest = 0xFFF6D3A8;
        k.stripe = 0xFFB0501A;
        k.tailRing = 0xFFB9581C;
        k.shadeTop = 0xFFEFA052;
        k.shadeBottom = 0xFFBF6420;
        k.muzzle = 0xFFF6D3A8;
        return k;
    }();
    return s;
}

// Drawn with the outline pass only, so what shows comes from the outline colour and its width.
const Skin& Skin::holoGhost() {
    static const Skin s = plainSkin(0xFFFF3DCB, 0xFFFF3DCB, 0xFFFF3DCB, 0, 0, 0, 0, 0, 0.03);
    return s;
}

// Wider than holoBody's outline, which is laid over it. The difference stays visible: (0.07 -
// 0.03) / 2 = 0.02 on each side of limbs and torso, and 0.04 around the head, which grows by the
// full width on each side.
const Skin& Skin::holoRim() {
    static const Skin s = plainSkin(0, 0, 0xFF2E9CC7, 0, 0, 0, 0, 0, 0.07);
    return s;
}

const Skin& Skin::holoBody() {
    static const Skin s = plainSkin(0xFFFFFFFF, 0xCCFFFFFF, 0xFFE6FFFF, 0xFFFFB3E6, 0xFFE6FFFF, 0xFFFF9BE1,
                                    0xFFBFF6FF, 0xB3E6FFFF, 0.03);
    return s;
}

// Passed to face() alone, which reads the eye, glow, nose, mouth and whisker colours; the zeros
// stand for parts that face() does not draw.
const Skin& Skin::holoFace() {
    static const Skin s = [] {
        Skin k = plainSkin(0, 0, 0, 0, 0xFFBFFFF6, 0xFFFF9BE1, 0xCCBFF6FF, 0x99BFF6FF, 0);
        k.eyeGlow = 0x6649D8FF;
        return k;
    }();
    return s;
}

void CatRig::shadow(Ink& ink, bool glow) {
    const double x0 = std::min(footing[2].x(), footing[3].x()) - 0.06;
    const double x1 = std::max(footing[0].x(), footing[1].x()) + 0.08;
    shadowFill_.shader = glow ? glowShader() : shadowShader();
    ink.save();
    // The move comes before the scale so that it is measured in cat units; after it the unit disc
    // becomes an ellipse of half-height 0.07.
    ink.translate((x0 + x1) / 2, 0.02);
    ink.scale((x1 - x0) / 2 + 0.08, 0.07);
    ink.drawUnitGlow(shadowFill_);
    ink.restore();
}

// The whole cat is first laid slightly enlarged in the outline colour and then covered by the fill
// pass, so only a contour around the joint silhouette stays visible and no lines appear where
// parts overlap. The face has no outline pass and goes on top.
void CatRig::paint(Ink& ink, const Skin& skin) {
    shapes(ink, skin, true);
    shapes(ink, skin, false);
    face(ink, skin);
}

// Paints from back to front: far legs, tail, torso, neck, near legs, head. Both passes run the
// same steps with the same geometry and differ by `g`, which is added to widths and diameters; a
// limb therefore shows g / 2 of outline on each side.
void CatRig::shapes(Ink& ink, const Skin& skin, bool outlinePass) {
    const double g = outlinePass ? skin.outlineWidth : 0;
    // The outline pass is flat. In the fill pass a sheen, set only while paintHolo() fills the
    // body, takes the place of the skin's own gradient.
    const ShaderRef body = outlinePass ? nullptr : (sheen_ ? sheen_ : bodyShade(ink, skin));
    // For parts with a colour of their own, such as rings, chest and inner ear: the gradient would
    // hide that colour, so they get only the sheen, if there is one.
    const ShaderRef plain = outlinePass ? nullptr : sheen_;
    auto pick = [&](Color own) { return outlinePass ? skin.outline : own; };
    // Far legs start 0.04 behind and 0.012 above the near ones, which sets them apart in depth.
    const QPointF farRoot(-0.04, -0.012);

    fill_.shader = plain;
    stroke_.shader = plain;
    leg(ink, pose.shoulder + farRoot, farElbow, footing[1], pick(skin.farSide), 0.085 + g, 0.062 + g, g);
    hindLeg(ink, pose.hip + farRoot, farKnee, farHock, footing[3], g, pick(skin.farSide), false);

    // Thirteen points give twelve segments, so i + 1 never passes the end of `tail`. Rings fall on
    // segments 3, 5, 7, 9 and 11. The width tapers from 0.085 at the root to about 0.053 on the
    // last segment, where f = 11 / 12.
    for (int i = 0; i < 12; ++i) {
        const double f = i / 12.0;
        Color colour = skin.outline;
        if (!outlinePass) {
            colour = skin.tailRing && i >= 3 && i % 2 == 1 ? *skin.tailRing : skin.body;
        }
        stroke_.color = colour;
        // Segments in the body colour share the torso's gradient, while a ring stays flat so that
        // its colour shows.
        stroke_.shader = colour == skin.body ? body : plain;
        stroke_.strokeWidth = 0.085 * (1 - f) + 0.05 * f + g;
        ink.drawLine(tail[size_t(i)], tail[size_t(i + 1)], stroke_);
    }

    fill_.shader = body;
    stroke_.shader = body;
    const QPointF p = pose.hip + QPointF(0.015, -0.04);
    const QPointF q = pose.shoulder + QPointF(0.01, 0.04);
    fill_.color = pick(skin.body);
    // The hull bridges the gap between the rump and chest ovals drawn next. Both radii grow by g /
    // 2, so their difference, and with it the slope of the sides, is the same in both passes.
    hull(bodyOutline_, p, q, 0.12 + g / 2, 0.17 + g / 2, pose.bellyTuck);
    ink.drawPath(bodyOutline_, fill_);
    ink.drawOval(ovalAt(p, 0.25 + g, 0.24 + g), fill_);
    ink.drawOval(ovalAt(q, 0.33 + g, 0.37 + g), fill_);
    if (!outlinePass && skin.chest) {
        fill_.color = *skin.chest;
        fill_.shader = plain;
        ink.drawOval(ovalAt(pose.shoulder + QPointF(0.07, 0.06), 0.2, 0.2), fill_);
        // The near legs fill with this paint and set only its colour, so the body shader has to be
        // back before them.
        fill_.shader = body;
    }
    // The neck runs right to the head's centre; its end disappears under the head, which is drawn
    // last.
    stroke_.color = pick(skin.body);
    stroke_.strokeWidth = 0.19 + g;
    ink.drawLine(pose.shoulder + QPointF(0.04, -0.04), pose.head, stroke_);

    hindLeg(ink, pose.hip, nearKnee, nearHock, footing[2], g, pick(skin.body), true);
    leg(ink, pose.shoulder, nearElbow, footing[0], pick(skin.body), 0.095 + g, 0.068 + g, g);
    head(ink, skin, plain, outlinePass);

    // face() and stripes() use these two paints with flat colours and do not touch the shader, so
    // one left here would tint eyes, nose and stripes.
    fill_.shader = nullptr;
    stroke_.shader = nullptr;
}

void CatRig::leg(Ink& ink, QPointF root, QPointF joint, QPointF foot, Color colour, double upper,
                 double lower, double g) {
    stroke_.color = colour;
    stroke_.strokeWidth = upper;
    ink.drawLine(root, joint, stroke_);
    stroke_.strokeWidth = lower;
    // The shin ends 0.03 above the foot point, at the height of the paw oval's centre.
    ink.drawLine(joint, foot - QPointF(0, 0.03), stroke_);
    // paw() fills with fill_ as it stands, so the colour has to be set before the call.
    fill_.color = colour;
    paw(ink, foot, g);
}

void CatRig::hindLeg(Ink& ink, QPointF root, QPointF knee, QPointF hock, QPointF foot, double g, Color colour,
                     bool near) {
    const double ra = (near ? 0.0675 : 0.0525) + g / 2;
    const double rb = 0.0425 + g / 2;
    fill_.color = colour;
    // The hull lies flush against the circles at hip and knee, which round off its ends. If the
    // joints are so close that one circle holds the other, the hull is empty and the circles alone
    // form the thigh.
    hull(thighOutline_, root, knee, ra, rb, 0);
    ink.drawPath(thighOutline_, fill_);
    ink.drawCircle(root, ra, fill_);
    ink.drawCircle(knee, rb, fill_);
    stroke_.color = colour;
    stroke_.strokeWidth = 0.06 + g;
    ink.drawLine(knee, hock, stroke_);
    stroke_.strokeWidth = 0.052 + g;
    ink.drawLine(hock, foot - QPointF(0, 0.03), stroke_);
    paw(ink, foot, g);
}

void CatRig::paw(Ink& ink, QPointF foot, double g) {
    // Centred 0.03 above the foot point with a half-height of 0.0325, so the sole reaches 0.0025
    // below it.
    ink.drawOval(ovalAt(foot + QPointF(0.02, -0.03), 0.1 + g, 0.065 + g), fill_);
}

// Outlines the belt around two circles from their outer tangents. The tangent normals `e` and `f`
// have a component s = (ra - rb) / l along the axis: radii 0.12 and 0.17 at distance 0.5 give s =
// -0.1 and c = 0.995. With `a` behind `b`, `f` points down, so the belly is the curved side. Its
// control point is pulled in by `tuck`, which lifts the middle of the curve by half that amount.
void CatRig::hull(canvas::Path& path, QPointF a, QPointF b, double ra, double rb, double tuck) {
    path.reset();
    const QPointF d = b - a;
    const double l = std::hypot(d.x(), d.y());
    // One circle inside the other has no outer tangent, so the path stays empty. The test also
    // catches coinciding centres before the division and keeps |s| below 1 for the square root;
    // its negated form turns NaN away too.
    if (!(l > std::abs(ra - rb))) {
        return;
    }
    const QPointF u = d / l;
    const double s = (ra - rb) / l;
    const double c = std::sqrt(1 - s * s);
    const QPointF p(-u.y(), u.x());
    const QPointF e = s * u - c * p;
    const QPointF f = s * u + c * p;
    const QPointF af = a + f * ra;
    const QPointF bf = b + f * rb;
    const QPointF control = (af + bf) / 2 - f * tuck;
    path.moveTo(a + e * ra);
    path.lineTo(b + e * rb);
    path.lineTo(bf);
    path.quadraticBezierTo(control.x(), control.y(), af.x(), af.y());
    path.close();
}

// Changes the ink's transform without saving it, so callers wrap it in save() and restore().
// Widths set afterwards are scaled by 0.27 as well.
void CatRig::enterHead(Ink& ink) const {
    ink.translate(pose.head.x(), pose.head.y());
    ink.rotate(pose.headTilt);
    ink.scale(0.27, 0.27);
}

void CatRig::head(Ink& ink, const Skin& skin, const ShaderRef& plain, bool outlinePass) {
    // Undoes the head frame's scale: an outline of 0.04 becomes 0.148 head units, which is drawn
    // as 0.04 again.
    const double gh = outlinePass ? skin.outlineWidth / 0.27 : 0;
    shade(ink, skin);
    const ShaderRef headShader = outlinePass ? nullptr : (sheen_ ? sheen_ : headShade_);
    auto pick = [&](Color own) { return outlinePass ? skin.outline : own; };
    // Ears are free paths that cannot simply be given a larger size like the ovals, so their
    // outline is a stroke of 2 * gh, half of which lies outside the edge.
    auto rim = [&] {
        if (outlinePass) {
            rimStroke_.color = skin.outline;
            rimStroke_.strokeWidth = 2 * gh;
            ink.drawPath(earOutline_, rimStroke_);
        }
    };
    ink.save();
    enterHead(ink);

    // The far ear goes first so that the skull covers its base.
    fill_.shader = plain;
    earPath({-0.26, -0.33}, {0.06, -0.42}, {-0.14, -1.0});
    fill_.color = pick(skin.farSide);
    rim();
    ink.drawPath(earOutline_, fill_);

    fill_.color = pick(skin.body);
    fill_.shader = headShader;
    ink.drawOval(ovalAt({0, -0.06}, 1.1 + 2 * gh, 0.95 + 2 * gh), fill_);
    ink.drawOval(ovalAt({0.06, 0.17}, 1.0 + 2 * gh, 0.64 + 2 * gh), fill_);
    const bool ownMuzzle = !outlinePass && skin.muzzle && *skin.muzzle != skin.body;
    for (const QRectF& oval : {ovalAt({0.46, 0.13}, 0.52 + 2 * gh, 0.4 + 2 * gh),
                               ovalAt({0.35, 0.3}, 0.32 + 2 * gh, 0.2 + 2 * gh)}) {
        if (ownMuzzle) {
            fill_.color = *skin.muzzle;
            fill_.shader = plain;
        }
        ink.drawOval(oval, fill_);
        // The near ear sets only a colour before filling, so it relies on the head shader being
        // put back here.
        if (ownMuzzle) {
            fill_.color = skin.body;
            fill_.shader = headShader;
        }
    }

    ink.save();
    // Turns the near ear about (0.14, -0.4), a point at its base. A full twitch is 0.55 radians,
    // about 32 degrees, and swings the tip backwards; the inner ear is drawn in the same frame and
    // follows.
    ink.translate(0.14, -0.4);
    ink.rotate(-0.55 * earTwitch);
    ink.translate(-0.14, 0.4);
    earPath({-0.06, -0.36}, {0.34, -0.3}, {0.16, -1.02});
    fill_.color = pick(skin.body);
    rim();
    ink.drawPath(earOutline_, fill_);
    if (!outlinePass) {
        innerEarOutline_.reset();
        innerEarOutline_.moveTo(0.03, -0.4);
        innerEarOutline_.lineTo(0.26, -0.36);
        innerEarOutline_.quadraticBezierTo(0.22, -0.66, 0.15, -0.86);
        innerEarOutline_.quadraticBezierTo(0.06, -0.62, 0.03, -0.4);
        innerEarOutline_.close();
        fill_.color = skin.innerEar;
        fill_.shader = plain;
        ink.drawPath(innerEarOutline_, fill_);
    }
    ink.restore();
    ink.restore();
}

// Refills the one shared ear path, so each ear must be stroked and filled before the next call.
// The middle curve rounds the tip, and the last one bows the base down into the skull.
void CatRig::earPath(QPointF base1, QPointF base2, QPointF tip) {
    canvas::Path& p = earOutline_;
    const QPointF m = (base1 + base2) / 2;
    p.reset();
    p.moveTo(base1);
    p.quadraticBezierTo(base1.x() - 0.04, (base1.y() + tip.y()) / 2, tip.x() - 0.02, tip.y() + 0.05);
    p.quadraticBezierTo(tip.x(), tip.y() - 0.02, tip.x() + 0.04, tip.y() + 0.06);
    p.quadraticBezierTo(base2.x() + 0.02, (tip.y() + base2.y()) / 2 + 0.1, base2.x(), base2.y());
    p.quadraticBezierTo(m.x(), m.y() + 0.08, base1.x(), base1.y());
    p.close();
}

void CatRig::face(Ink& ink, const Skin& skin) {
    ink.save();
    enterHead(ink);
    const QPointF e(0.3, -0.08);
    const double b = blink;
    if (skin.eyeGlow) {
        fill_.color = *skin.eyeGlow;
        ink.drawOval(ovalAt(e, 0.5, 0.36 * b + 0.06), fill_);
    }
    fill_.color = skin.eye;
    ink.drawOval(ovalAt(e, 0.26, 0.2 * b), fill_);
    // The highlight has a fixed size: its top is 0.065 above the eye's centre, while at a blink of
    // 0.05 the eye reaches only 0.005. Pupil and highlight are therefore left out of a nearly shut
    // eye.
    if (b > 0.3) {
        fill_.color = 0xFF0B0A0E;
        ink.drawOval(ovalAt(e + QPointF(0.035, 0), 0.07, 0.17 * b), fill_);
        fill_.color = 0xE6FFFFFF;
        ink.drawCircle(e + QPointF(0, -0.04), 0.025, fill_);
    }
    fill_.color = skin.nose;
    ink.drawPath(nose(), fill_);
    stroke_.color = skin.mouth;
    stroke_.strokeWidth = 0.035;
    ink.drawLine({0.69, 0.09}, {0.62, 0.2}, stroke_);
    // Whiskers are 0.022 * 0.27, about 0.006 cat units, thick, the finest lines of the cat, and
    // are dropped at small sizes.
    if (!small) {
        stroke_.color = skin.whisker;
        stroke_.strokeWidth = 0.022;
        ink.drawLine({0.55, 0.12}, {1.12, 0}, stroke_);
        ink.drawLine({0.55, 0.16}, {1.12, 0.16}, stroke_);
        ink.drawLine({0.55, 0.2}, {1.12, 0.33}, stroke_);
    }
    ink.restore();
}

// Makes the body and head gradients once and keeps them while skin and ink stay the same objects.
// The comparison is by address, which works because the skins are shared and immutable.
void CatRig::shade(Ink& ink, const Skin& skin) {
    // The ink that made the shaders knows them; another one is given its own.
    if (&skin == shadedSkin_ && &ink == shadedInk_) {
        return;
    }
    shadedSkin_ = &skin;
    shadedInk_ = &ink;
    // Both ends are needed for a gradient; otherwise both shaders are cleared and the parts are
    // filled flat. The skin's own body colour sits at 0.45 of the body's height, y = -0.62 + 0.45
    // * 0.57 = -0.36.
    if (skin.shadeTop && skin.shadeBottom) {
        const std::vector<Color> colours = {*skin.shadeTop, skin.body, *skin.shadeBottom};
        bodyShade_ = ink.linear({0, -0.62}, {0, -0.05}, colours, {0, 0.45, 1});
        headShade_ = ink.linear({0, -0.7}, {0, 0.45}, colours, {0, 0.5, 1});
    } else {
        bodyShade_.reset();
        headShade_.reset();
    }
}

ShaderRef CatRig::bodyShade(Ink& ink, const Skin& skin) {
    shade(ink, skin);
    return bodyShade_;
}

void CatRig::stripes(Ink& ink) {
    stroke_.color = 0xFFB0501A;
    // SrcATop paints only where the layer already has cat pixels and keeps their alpha. Stripes
    // that run past the back are cut off at the silhouette, which is why a layer of the cat's own
    // is needed.
    stroke_.blendMode = canvas::BlendMode::SrcATop;
    stroke_.strokeWidth = 0.045;
    const QPointF hip = pose.hip;
    const QPointF span = pose.shoulder - hip;
    const QPointF u = unit(span);
    const QPointF n(u.y(), -u.x());
    for (int i = 0; i < 5; ++i) {
        // Stripes cross the back at 0.1, 0.3, 0.5, 0.7 and 0.9 of the way from hip to shoulder,
        // each slanting forwards by 0.05 on its way down.
        const QPointF p = hip + span * (0.1 + 0.2 * i);
        ink.drawLine(p + 0.23 * n - 0.02 * u, p + 0.05 * n + 0.03 * u, stroke_);
    }
    for (double k : {0.35, 0.7}) {
        const QPointF p = hip + (nearKnee - hip) * k;
        ink.drawLine(p + QPointF(-0.07, -0.02), p + QPointF(0.06, 0.02), stroke_);
    }
    ink.save();
    enterHead(ink);
    stroke_.strokeWidth = 0.07;
    for (double x : {-0.12, 0.02, 0.16}) {
        ink.drawLine({x, -0.48}, {x + 0.03, -0.26}, stroke_);
    }
    ink.restore();
    // The stroke paint is shared with the next frame's limbs, so the blend mode must not stay
    // behind.
    stroke_.blendMode = canvas::BlendMode::SrcOver;
}

void CatRig::paintHolo(Ink& ink, double t) {
    const double a = frac(t / 5.3);
    // With a period of 5.3 s the glitch lasts from about 4.88 to 5.06 s of each round.
    const bool glitch = a > 0.92 && a < 0.955;
    const double o = 0.8 + 0.12 * noise1(71, 7 * t) - (glitch ? 0.2 : 0);
    holoLayerPaint_.color = Color(0xFFFFFFFF).withOpacity(o);
    // The opacity is applied once to the finished layer, so overlapping limbs do not show through
    // one another.
    ink.saveLayer(layerBounds(), holoLayerPaint_);
    if (glitch) {
        ink.save();
        ink.translate(0.06, 0);
        // The ghost lies 0.06 ahead and beneath all that follows, so only its shifted edge shows.
        shapes(ink, Skin::holoGhost(), true);
        ink.restore();
    }
    if (!small) {
        shapes(ink, Skin::holoRim(), true);
    }
    shapes(ink, Skin::holoBody(), true);
    const double p = 2 * frac(t / 6);
    static const std::vector<Color> sheenColours = {0xFF5CF2FF, 0xFF7AB8FF, 0xFFB388FF,
                                                    0xFFFF7AD9, 0xFFFFE08A, 0xFF5CF2FF};
    static const std::vector<double> sheenStops = {0, 0.2, 0.4, 0.6, 0.8, 1};
    // Over six seconds `p` runs from 0 to 2 and carries the gradient forwards along the cat;
    // mirrored tiling continues the colours past both ends without a hard edge.
    sheen_ = ink.linear({p - 1, -1.2}, {p - 0.2, -0.2}, sheenColours, sheenStops, canvas::TileMode::Mirror);
    shapes(ink, Skin::holoBody(), false);
    // Any later fill pass would take a sheen left here over its own gradient, whatever the skin.
    sheen_.reset();
    if (!small) {
        // The lines move by exactly one pitch of 0.07 in 1.6 s, so with repeated tiling the
        // picture is the same when frac() wraps.
        const double y0 = 0.07 * frac(t / 1.6);
        static const std::vector<Color> scanColours = {0x00FFFFFF, 0x00FFFFFF, 0x66FFFFFF, 0x00FFFFFF};
        static const std::vector<double> scanStops = {0, 0.55, 0.75, 1};
        scanPaint_.shader =
            ink.linear({0, y0}, {0, y0 + 0.07}, scanColours, scanStops, canvas::TileMode::Repeat);
        ink.drawRect(layerBounds(), scanPaint_);
    }
    face(ink, Skin::holoFace());
    ink.restore();
}

}  // namespace zt::cosmetics::cat

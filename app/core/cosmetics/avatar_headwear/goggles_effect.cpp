/*
 * Builds and paints a pair of goggles with straps, lens glints and a small gear that steps round.
 * Rig's constructor does the work that depends only on the radius: it lays out clips, outlines and
 * shaders and records two pictures, the straps for paintBack() and the body for paintFront().
 * paintFront() then enters the goggles' own tilted frame and adds the glints and the gear, which
 * are worked out from the time alone. Baked and live parts line up only while both use the same
 * centre, kTurn and lens proportions.
 */
#include "core/cosmetics/avatar_headwear/goggles_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;
using headwear::Tube;

namespace {

// About 4 degrees. toAvatar(), the recorded body and paintFront() all turn by it, so the outlines,
// lenses, glints and gear stay together.
constexpr double kTurn = 0.07;

headwear::RigCache<GogglesEffect::Rig>& cache() {
    // Per thread: rigs hold paths, and a path is drawn by one thread at a time (see canvas::Path).
    thread_local headwear::RigCache<GogglesEffect::Rig> rigs;
    return rigs;
}

// The axis-aligned oval centred on c with half-width hw and half-height 0.8 hw.
QRectF oval(QPointF c, double hw) {
    return QRectF(c.x() - hw, c.y() - 0.8 * hw, 2 * hw, 1.6 * hw);
}

// Runs from 0.56 to 1.42 radians off the top, on the side given by sigma's sign, while moving in
// from 1.1 to 0.86 of the radius. It crosses the avatar's circle at b of about 0.56, so the
// avatar, painted over the back pass, covers the lower part.
Tube strap(double r, double sigma) {
    std::vector<QPointF> points;
    std::vector<double> widths;
    for (int i = 0; i <= 20; ++i) {
        const double b = i / 20.0;
        const double angle = -M_PI / 2 + sigma * (0.56 + 0.86 * b);
        const double distance = (1.1 - 0.24 * std::pow(b, 1.5)) * r;
        points.push_back(polar(QPointF(), angle, distance));
        widths.push_back((0.062 - 0.016 * b) * r);
    }
    return Tube::along(std::move(points), std::move(widths));
}

// Lays a light band on the lit side and a dark one on the other, both clipped to the strap. The
// outline waits until the clip is gone, so that its outer half survives.
void paintStrap(canvas::Canvas& canvas, const Tube& tube, bool first, double r, bool small) {
    const double lit = tube.litSide();
    const double beta = std::max(0.4, 0.012 * r);
    const Path path = headwear::polygon(tube.outlinePoints());
    Paint fill = fillPaint();
    fill.color = first ? 0xFF6E4427 : 0xFF5A361E;
    canvas.drawPath(path, fill);
    canvas.save();
    canvas.clipPath(path);
    fill.maskFilter = glow(beta);
    fill.color = first ? 0x80B07A4A : 0x669A6A40;
    canvas.drawPath(tube.band(0.25 * lit, 1.2 * lit), fill);
    fill.color = 0x8C24130A;
    canvas.drawPath(tube.band(-0.35 * lit, -1.3 * lit), fill);
    if (!small) {
        Paint stitch = strokePaint(std::max(0.45, 0.011 * r));
        stitch.color = 0x59E2C48E;
        stitch.strokeCap = canvas::StrokeCap::Round;
        for (double position : {0.68, -0.68}) {
            // Stepping by two leaves a gap after each stitch, and the bound keeps j + 1 within the
            // samples.
            for (int j = 1; j < tube.count() - 1; j += 2) {
                canvas.drawLine(tube.side(j, position), tube.side(j + 1, position), stitch);
            }
        }
    }
    canvas.restore();
    Paint outline = strokePaint(std::max(0.45, 0.012 * r));
    outline.strokeJoin = canvas::StrokeJoin::Round;
    outline.color = 0x99201008;
    canvas.drawPath(path, outline);
}

// Uses avatar coordinates, unlike the bridge and lenses, so it runs before the body's translate
// and sends the lens centres through toAvatar() itself. The clip keeps the shadow on the avatar's
// disc.
void paintShadow(canvas::Canvas& canvas, const GogglesEffect::Rig& rig) {
    const double r = rig.radius;
    canvas.save();
    Path disc;
    disc.addCircle(QPointF(), r);
    canvas.clipPath(disc);
    Paint fill = fillPaint();
    fill.color = 0x52000000;
    fill.maskFilter = glow(0.045 * r + 0.4);
    for (double x : {-0.36, 0.36}) {
        const QPointF c = rig.toAvatar(QPointF(x * r, 0.135 * r));
        canvas.drawOval(QRectF(c.x() - 0.27 * r, c.y() - 0.216 * r, 0.54 * r, 0.432 * r), fill);
    }
    canvas.restore();
}

// A wide dark stroke under a narrower brass one leaves an even edge: at radius 100 the widths are
// 7.5 and 5.5, so 1 on each side. The ends at 0.144 r fall under the lens rings, which start at
// 0.09 r and are painted afterwards.
void paintBridge(canvas::Canvas& canvas, double r) {
    Path bridge;
    bridge.moveTo(-0.144 * r, -0.03 * r);
    bridge.quadraticBezierTo(0, -0.1 * r, 0.144 * r, -0.03 * r);
    Paint line = strokePaint(std::max(0.9, 0.02 * r) + 0.055 * r);
    line.strokeCap = canvas::StrokeCap::Round;
    line.color = 0xFF4A3210;
    canvas.drawPath(bridge, line);
    line.strokeWidth = 0.055 * r;
    line.shader = Shader::linear(QPointF(0, -0.1275 * r), QPointF(0, -0.0025 * r),
                                 {0xFFF3DFA2, 0xFFC9A45C, 0xFF7A5A24}, {0, 0.5, 1});
    canvas.drawPath(bridge, line);
}

// Paints one lens from back to front. d and t are the half-widths of the ring and the glass, H the
// lip's width and c the cup's depth: 27, 19, 3 and 8.5 at radius 100. Rig repeats the proportions
// of ring, glass and cup in its clips and outlines, so they must change together.
void paintLens(canvas::Canvas& canvas, QPointF o, double r, bool small) {
    const double d = 0.27 * r, t = 0.19 * r, H = 0.03 * r, c = 0.085 * r;
    Paint outline = strokePaint(std::max(0.5, 0.012 * r));
    outline.color = 0xE63E2A0C;
    Paint fill = fillPaint();

    Path cupOval, cupRect;
    cupOval.addOval(oval(o + QPointF(0, c), 0.97 * d));
    cupRect.addRect(QRectF(QPointF(o.x() - 0.97 * d, o.y()), QPointF(o.x() + 0.97 * d, o.y() + c)));
    // The rectangle fills the gap at the sides between the ring's middle and the lowered oval,
    // giving the cup straight walls.
    const Path cup = Path::combine(canvas::PathOp::Union, cupOval, cupRect);
    fill.shader = Shader::linear(o - QPointF(d, 0), o + QPointF(d, 0), {0xFFB08A44, 0xFF8A6526, 0xFF4E360F},
                                 {0, 0.4, 1});
    canvas.drawPath(cup, fill);
    canvas.save();
    canvas.clipPath(cup);
    Paint inner = strokePaint(0.05 * r);
    inner.color = 0xFF2E1A0E;
    canvas.drawOval(oval(o + QPointF(0, c + 0.06 * d), 0.97 * d), inner);
    canvas.restore();
    canvas.drawPath(cup, outline);

    const auto ring = [&](double outer, double hole) {
        Path p;
        p.setFillType(canvas::FillType::EvenOdd);
        p.addOval(oval(o, outer));
        p.addOval(oval(o, hole));
        return p;
    };
    fill.shader =
        Shader::linear(o + QPointF(-d, -0.8 * d), o + QPointF(d, 0.8 * d),
                       {0xFFFFF3C4, 0xFFE8C778, 0xFFC9A45C, 0xFF8E6A2C, 0xFF5E4216}, {0, 0.2, 0.45, 0.75, 1});
    canvas.drawPath(ring(d, t), fill);
    // Dark to light, the reverse of the face's gradient, so the lip reads as sloping inward.
    fill.shader = Shader::linear(o + QPointF(-t, -0.8 * t), o + QPointF(t, 0.8 * t),
                                 {0xFF6E4E1C, 0xFFB08A44, 0xFFF0D898}, {0, 0.5, 1});
    canvas.drawPath(ring(t + H, t), fill);
    fill.shader = Shader::linear(o + QPointF(0, -0.8 * t), o + QPointF(0, 0.8 * t),
                                 {0xFFA8DCCF, 0xFF55988E, 0xFF1F4C48, 0xFF0F2828}, {0, 0.3, 0.68, 1});
    canvas.drawOval(oval(o, t), fill);
    fill.shader.reset();

    canvas.save();
    Path glass;
    glass.addOval(oval(o, t));
    canvas.clipPath(glass);
    Paint shade = strokePaint(0.05 * r);
    shade.color = 0x99081A1A;
    shade.maskFilter = glow(0.02 * r + 0.3);
    canvas.drawOval(oval(o + QPointF(0, -0.08 * t), t), shade);
    fill.color = 0x8CFFFFFF;
    fill.maskFilter = glow(0.012 * r + 0.2);
    const QPointF shine = o + QPointF(-0.36 * t, -0.336 * t);
    canvas.drawOval(QRectF(shine.x() - 0.31 * t, shine.y() - 0.15 * t, 0.62 * t, 0.3 * t), fill);
    fill.maskFilter.reset();
    fill.color = 0x66FFFFFF;
    canvas.drawCircle(o + QPointF(0.42 * t, 0.32 * t), 0.07 * t, fill);
    canvas.restore();
    canvas.drawOval(oval(o, t), outline);
    canvas.drawOval(oval(o, d), outline);

    Paint glint = strokePaint(std::max(0.6, 0.024 * r));
    glint.strokeCap = canvas::StrokeCap::Round;
    glint.color = 0xD9FFFBEA;
    glint.maskFilter = glow(0.006 * r + 0.15);
    canvas.drawArc(oval(o, (d + t) / 2 + 0.012 * r), 1.08 * M_PI, 0.32 * M_PI, false, glint);

    if (!small) {
        const double k = 0.016 * r, rho = (d + t + H) / 2;
        for (int j = 0; j < 6; ++j) {
            const double psi = M_PI / 6 + j * M_PI / 3;
            const QPointF at = o + QPointF(rho * std::cos(psi), 0.8 * rho * std::sin(psi));
            fill.color = 0x803E2A0C;
            canvas.drawCircle(at + QPointF(0.3 * k, 0.4 * k), k, fill);
            fill.color = 0xFFFFFFFF;
            fill.shader = Shader::radial(at - QPointF(0.35 * k, 0.35 * k), 1.2 * k,
                                         {0xFFFFF6D8, 0xFFC9A45C, 0xFF6E4E1C}, {0, 0.45, 1});
            canvas.drawCircle(at, k, fill);
            // Cleared so that the next rivet's shadow is painted in its plain colour instead of
            // this gradient.
            fill.shader.reset();
        }
    }
}

}  // namespace

// centre is set before the body runs, because toAvatar() needs it for the lens and gear outlines.
// Clips and the gear's position stay in the goggles' own frame, while outlines are stored in
// avatar coordinates.
GogglesEffect::Rig::Rig(double r) : radius(r), small(r < 30), centre(0.02 * r, -0.985 * r) {
    for (double x : {-0.36, 0.36}) {
        Path clip;
        clip.addOval(QRectF(x * r - 0.19 * r, -0.152 * r, 0.38 * r, 0.304 * r));
        lensClips.push_back(clip);
        HeadRoom::Polygon lens;
        for (int j = 0; j < 40; ++j) {
            const double phi = 2 * M_PI * j / 40;
            const double s = std::sin(phi);
            // The lower half is pushed down by the cup's depth: at radius 100 the outline reaches
            // 21.6 above the lens centre and 30.1 below it.
            lens.push_back(
                toAvatar(QPointF(x * r + 0.27 * r * std::cos(phi), 0.216 * r * s + (s > 0 ? 0.085 * r : 0))));
        }
        outlines.push_back(std::move(lens));
    }
    gearR = (small ? 0.105 : 0.08) * r;
    // Just outside the right lens's rim on its outer side, slightly above the middle: about (62.7,
    // -7.1) at radius 100.
    gearAt = QPointF(0.36 * r, 0) + QPointF(std::cos(-0.32), 0.8 * std::sin(-0.32)) * (1.04 * 0.27 * r);
    HeadRoom::Polygon gear;
    for (int k = 0; k < 16; ++k) {
        // Follows the circle the tooth tips run on, so the head room does not depend on the gear's
        // angle.
        gear.push_back(
            toAvatar(gearAt + QPointF(std::cos(2 * M_PI * k / 16), std::sin(2 * M_PI * k / 16)) * gearR));
    }
    outlines.push_back(std::move(gear));
    gearShader = Shader::linear(gearAt - QPointF(gearR, gearR), gearAt + QPointF(gearR, gearR),
                                {0xFFFFF0C0, 0xFFD2AE62, 0xFF8A6526, 0xFF5E4216}, {0, 0.35, 0.7, 1});
    boltShader = Shader::radial(gearAt - QPointF(0.1 * gearR, 0.1 * gearR), 0.3 * gearR,
                                {0xFFFFF4D2, 0xFFB08A44, 0xFF5E4216}, {0, 0.5, 1});
    for (double sigma : {-1.0, 1.0}) {
        straps.push_back(strap(r, sigma));
        outlines.push_back(straps.back().outlinePoints());
    }
    strapsPicture = frames_b::record([&](canvas::Canvas& c) {
        paintStrap(c, straps[0], true, r, small);
        paintStrap(c, straps[1], false, r, small);
    });
    body = frames_b::record([&](canvas::Canvas& c) {
        paintShadow(c, *this);
        c.save();
        c.translate(centre.x(), centre.y());
        c.rotate(kTurn);
        paintBridge(c, r);
        paintLens(c, QPointF(-0.36 * r, 0), r, small);
        paintLens(c, QPointF(0.36 * r, 0), r, small);
        c.restore();
    });
}

// Gives the same result as translating the canvas by centre and then rotating it by kTurn. At
// radius 100 the right lens centre (36, 0) becomes about (37.9, -96.0).
QPointF GogglesEffect::Rig::toAvatar(QPointF p) const {
    const QPointF u(std::cos(kTurn), std::sin(kTurn)), v(-std::sin(kTurn), std::cos(kTurn));
    return centre + u * p.x() + v * p.y();
}

PictureImages& GogglesEffect::Rig::strapsImage() const {
    if (!strapsImage_) {
        strapsImage_ = std::make_unique<PictureImages>(strapsPicture, 1.75 * radius + 6);
    }
    return *strapsImage_;
}

PictureImages& GogglesEffect::Rig::bodyImage() const {
    if (!bodyImage_) {
        bodyImage_ = std::make_unique<PictureImages>(body, 1.75 * radius + 6);
    }
    return *bodyImage_;
}

GogglesEffect::GogglesEffect()
    : glintPaint_(fillPaint()),
      gearPaint_(fillPaint()),
      gearEdgePaint_(strokePaint()),
      gearShadePaint_(fillPaint()) {
    gearEdgePaint_.strokeJoin = canvas::StrokeJoin::Round;
}

std::shared_ptr<const GogglesEffect::Rig> GogglesEffect::gogglesFor(double radius) {
    return cache().of(radius, [&] { return std::make_shared<const Rig>(radius); });
}

int GogglesEffect::cachedRigs() {
    return cache().size();
}

std::shared_ptr<HeadRoom> GogglesEffect::headRoom(double radius) {
    return headwear::roomFor(
        QStringLiteral("goggles"), [&] { return gogglesFor(radius)->outlines; }, radius);
}

// k counts finished steps and u runs through the first 0.32 s of the current one; after that e is
// exactly 1 and the gear rests. The damped cosine overshoots before settling: with 8 teeth at t =
// 2.4, k is 2, u is 0.3125 and e about 1.145, so the angle is about 141.5 degrees before it rests
// at 135. teeth must not be zero.
double GogglesEffect::gearTurn(int teeth, double t) {
    const double k = std::floor(t / 1.15);
    const double u = std::clamp((t - 1.15 * k) / 0.32, 0.0, 1.0);
    const double e = u >= 1 ? 1 : 1 - std::exp(-6 * u) * std::cos(9 * u);
    return (k + e) * 2 * M_PI / teeth;
}

// Each sweep lasts 0.6 s, and lens 1 starts 0.14 s after lens 0. At the still time, 6.62, lens 0
// is at about 0.37 and lens 1 at 0.13, so a still picture shows both.
std::optional<double> GogglesEffect::glintAt(int lens, double t) {
    const double m = std::floor(t / 6.4);
    const double p = (t - 6.4 * m - 0.14 * lens) / 0.6;
    if (!(p > 0 && p < 1)) {
        return std::nullopt;
    }
    return p;
}

void GogglesEffect::paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double) {
    const auto rig = gogglesFor(radius);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    rig->strapsImage().draw(canvas);
    canvas.restore();
}

// The baked image is in avatar coordinates and goes first; the translate and turn after it repeat
// those of the recorded body. The gear follows the glints so that it stays on top.
void GogglesEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    const auto rig = gogglesFor(radius);
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    rig->bodyImage().draw(canvas);
    canvas.translate(rig->centre.x(), rig->centre.y());
    canvas.rotate(kTurn);
    glints(canvas, *rig, t);
    drawGear(canvas, *rig, t);
    canvas.restore();
}

void GogglesEffect::glints(canvas::Canvas& canvas, const Rig& rig, double t) {
    const double r = rig.radius;
    const double u = 1.7 * 0.19 * r;
    for (int i = 0; i < 2; ++i) {
        const std::optional<double> p = glintAt(i, t);
        if (!p) {
            continue;
        }
        const double x = i == 0 ? -0.36 : 0.36;
        canvas.save();
        canvas.clipPath(rig.lensClips[size_t(i)]);
        // Smoothstep carries the streaks from -u to u around the lens centre, 32.3 each way at
        // radius 100 against a glass half-width of 19. The clip is set before this move, so it
        // stays on the glass.
        canvas.translate(x * r + *p * *p * (3 - 2 * *p) * 2 * u - u, 0);
        canvas.rotate(0.62);
        const double s = std::sin(M_PI * *p);
        // Zero at both ends of the sweep, so the streaks fade in and out.
        const double A = std::clamp(s * s, 0.0, 1.0);
        const struct { double c, h, a; } streaks[] = {{0, 0.075 * r, 0.7}, {1.25 * 0.075 * r, 0.03 * r, 0.5}};
        for (const auto& streak : streaks) {
            glintPaint_.shader = Shader::linear(
                QPointF(streak.c - streak.h, 0), QPointF(streak.c + streak.h, 0),
                {0x00FFFFFF, Color(0xFFFFFFFF).withOpacity(streak.a * A), 0x00FFFFFF}, {0, 0.5, 1});
            canvas.drawRect(QRectF(QPointF(streak.c - streak.h, -u), QPointF(streak.c + streak.h, u)),
                            glintPaint_);
        }
        canvas.restore();
    }
}

// The turn goes into the path's points rather than the canvas, so the gradients and the drop
// shadow keep their direction while the gear moves.
void GogglesEffect::drawGear(canvas::Canvas& canvas, const Rig& rig, double t) {
    const double R = rig.gearR, r = rig.radius;
    const int n = rig.small ? 6 : 8;
    const double turn = gearTurn(n, t);
    const double pitch = 2 * M_PI / n;
    gearPath_.reset();
    // Each pair is a fraction of the pitch and of R: foot, tip, tip, foot. With 8 teeth the pitch
    // is 45 degrees, so the tip spans 4.5 to 18 degrees and the gap starts at 22.5.
    static constexpr double kTooth[4][2] = {{0, 0.74}, {0.1, 1}, {0.4, 1}, {0.5, 0.74}};
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) {
            const QPointF p = polar(rig.gearAt, pitch * i + turn + kTooth[k][0] * pitch, kTooth[k][1] * R);
            if (i == 0 && k == 0) {
                gearPath_.moveTo(p);
            } else {
                gearPath_.lineTo(p);
            }
        }
    }
    gearPath_.close();
    canvas.save();
    canvas.translate(0.1 * R, 0.16 * R);
    // boltShader is still set from the previous call, and the shadow needs the plain colour.
    gearShadePaint_.shader.reset();
    gearShadePaint_.color = 0x59000000;
    canvas.drawPath(gearPath_, gearShadePaint_);
    canvas.restore();
    gearEdgePaint_.strokeWidth = std::max(0.45, 0.009 * r);
    gearEdgePaint_.color = 0xD9402A0A;
    canvas.drawPath(gearPath_, gearEdgePaint_);
    gearPaint_.color = 0xFFFFFFFF;
    gearPaint_.shader = rig.gearShader;
    canvas.drawPath(gearPath_, gearPaint_);
    if (!rig.small) {
        gearEdgePaint_.strokeWidth = 0.1 * R;
        gearEdgePaint_.color = 0x734A3210;
        canvas.drawCircle(rig.gearAt, 0.6 * R, gearEdgePaint_);
        gearShadePaint_.color = 0xCC3A2608;
        for (int k = 0; k < 4; ++k) {
            // Adding turn makes the holes move with the teeth; they span 0.32 to 0.6 R, clear of
            // the bolt's 0.27 R.
            canvas.drawCircle(polar(rig.gearAt, k * M_PI / 2 + turn + M_PI / 4, 0.46 * R), 0.14 * R,
                              gearShadePaint_);
        }
    }
    gearShadePaint_.color = 0xFFFFFFFF;
    gearShadePaint_.shader = rig.boltShader;
    canvas.drawCircle(rig.gearAt, 0.27 * R, gearShadePaint_);
}

}  // namespace zt::cosmetics

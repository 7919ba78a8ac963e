/*
 * Moves six butterflies across the card and turns each one's attitude into tilted wings and a
 * body. For each butterfly, `paint` derives position, attitude and wing angles from time and fixed
 * seeds, so no motion is carried between frames. `setFrame` or `paintOne` must fill `frame_`
 * before `butterfly` runs, because `side`, `wing` and `drawBody` all read their axes from it.
 * Drawing goes from back to front. While `pixels_` is open, wings and body ovals are composed
 * there, and `lay` is called before anything that must go over them is drawn through the canvas.
 */
#include "core/cosmetics/butterflies/butterflies_scene.h"

#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

using butterflies::Species;

namespace {

// Row i belongs to one butterfly and column j to one trait, ten columns to a row: butterfly 2's
// size is at index 29. The index is unchecked, so i must stay in 0..5 and j in 0..9.
double seed(const std::vector<double>& seeds, int i, int j) {
    return seeds[size_t(10 * i + j)];
}

}  // namespace

ButterfliesScene::ButterfliesScene() : seeds_(seeds(6, 10, 606)) {
    sheenPaint_ = fillPaint();
    bodyPaint_ = fillPaint();
    linePaint_ = strokePaint();
    linePaint_.strokeCap = canvas::StrokeCap::Round;
    // Only the six entries that place a wing are rewritten later; the two ones set here stay for
    // the life of the scene.
    matrix_.fill(0);
    matrix_[10] = 1;
    matrix_[15] = 1;
}

std::pair<double, double> ButterfliesScene::flap(double phase, double glide) {
    // Taking the fraction lets phase grow without limit or go negative: 3.42 and 0.42 give the
    // same pose.
    const double f = phase - std::floor(phase);
    // The fall takes 42% of the cycle and the rise 58%, each half a cosine, so the two meet
    // without a jump at lift 0 and again at lift 1.
    const double lift =
        f < 0.42 ? 0.5 + 0.5 * std::cos(M_PI * f / 0.42) : 0.5 - 0.5 * std::cos(M_PI * (f - 0.42) / 0.58);
    // Lift 1 gives 1.36 rad and lift 0 gives -0.4. Glide then blends the angle towards 0.26 but
    // leaves the returned lift as it was, so callers fade out the bobbing themselves.
    const double a = 1.76 * lift - 0.4;
    return {a + (0.26 - a) * glide, lift};
}

double ButterfliesScene::dir(int i) {
    // Directions alternate, and the i / 4 term shifts the alternation from butterfly 4 on, giving
    // +, -, +, -, -, +. Butterflies 0 and 4 share a species yet fly opposite ways.
    return (i + i / 4) % 2 == 0 ? 1 : -1;
}

int ButterfliesScene::laneOf(int i) {
    // Each lane appears once, so no two butterflies share one; i must be 0 to 5.
    static constexpr int lanes[] = {0, 3, 1, 4, 2, 5};
    return lanes[i];
}

QPointF ButterfliesScene::course(int i, double t) const {
    // Counts crossings: the whole part is dropped below and the fraction is the progress through
    // the current one. The 0.382 step spreads the starting points.
    const double c = 0.382 * i + 0.1 * seed(seeds_, i, 1) + (0.06 + 0.04 * seed(seeds_, i, 0)) * t;
    const double n1 = noise1(i + 700, (0.9 + 0.4 * seed(seeds_, i, 2)) * t + 5.3 * i);
    const double n2 = noise1(i + 720, (1.1 + 0.5 * seed(seeds_, i, 5)) * t + 3.7 * i);
    // Progress covers one and a half card widths, so the wrap from end to start happens about a
    // quarter card outside the edges. With c = 2.6, e is 0.9 and x is 0.65 flying right or 0.35
    // flying left, before the noise.
    const double e = 1.5 * (c - std::floor(c));
    double x = dir(i) > 0 ? e - 0.25 : 1.25 - e;
    x += 0.06 * (n1 - 0.5);
    const double y = 0.1 + 0.8 * (laneOf(i) + 0.5) / 6 +
                     0.05 * std::sin((0.45 + 0.35 * seed(seeds_, i, 4)) * t + 1.7 * i) + 0.09 * (n2 - 0.5);
    return {x, y};
}

ButterfliesScene::Attitude ButterfliesScene::attitudeOf(int i, double t, double w, double h) const {
    // The slope comes from two samples 0.4 s apart, so pitch follows the same course that places
    // the butterfly, sway and noise included.
    const QPointF before = course(i, t - 0.2);
    const QPointF after = course(i, t + 0.2);
    Attitude a;
    // Fractions are scaled by w and h to give the slope in pixels. The absolute horizontal step
    // keeps pitch independent of direction, which `setFrame` adds through `facing`.
    a.pitch = std::clamp(
        0.6 * std::atan2((after.y() - before.y()) * h, std::abs((after.x() - before.x()) * w)), -0.5, 0.5);
    a.bank = 0.62 + 0.3 * seed(seeds_, i, 8) + 0.1 * std::sin(2.3 * i + 0.37 * t);
    // Noise below 0.68 means plain flapping and above 0.78 a full glide, with a smoothstep
    // between: 0.73 gives g = 0.5 and a glide of 0.5.
    const double g = std::clamp((noise1(i + 660, 3.1 * i + 0.22 * t) - 0.68) / 0.1, 0.0, 1.0);
    a.glide = g * g * (3 - 2 * g);
    return a;
}

double ButterfliesScene::sheenStrength(double iridescence, bool top, double k) {
    const double ir = top ? iridescence : 0;
    // The lower power gives a broader highlight as well as a stronger one: at k = 0.9 an
    // iridescence of 1 yields about 0.35, the plain sheen about 0.10.
    return ir > 0 ? 0.6 * ir * std::pow(k, 5) : 0.3 * std::pow(k, 10);
}

double ButterfliesScene::sizeOf(int i, double scale) const {
    // Must pick the species by the same i % 4 as `paint`, or the size would belong to another
    // butterfly's wings.
    return (23 + 10 * seed(seeds_, i, 9)) * scale * Species::flattened()[size_t(i % 4)].size;
}

void ButterfliesScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const QRectF area = cardArea(size);
    const double scale = scaleFor(size);
    const double w = area.width();
    const double h = area.height();
    // The result is not needed here, since `wing` and `drawBody` ask `pixels_.open()` themselves
    // and draw through the canvas when it is closed.
    pixels_.begin(canvas, QRectF(QPointF(0, 0), size));
    for (int i = 0; i < 6; ++i) {
        const Species& species = Species::flattened()[size_t(i % 4)];
        const QPointF p = course(i, t);
        const Attitude a = attitudeOf(i, t, w, h);
        setFrame(dir(i), a.pitch, a.bank);
        const double phase = species.beatRate * (0.9 + 0.2 * seed(seeds_, i, 6)) * t + seed(seeds_, i, 7);
        const auto [fore, lift] = flap(phase, a.glide);
        // The hind wings trail the fore wings by a twentieth of a beat.
        const double hind = flap(phase - 0.05, a.glide).first;
        const double px = sizeOf(i, scale);
        // Screen y grows downwards, so the body sinks by up to a tenth of its size when the wings
        // are up and rises as they beat down. A full glide removes the bobbing.
        const QPointF centre(area.left() + p.x() * w,
                             area.top() + p.y() * h + 0.2 * px * (lift - 0.5) * (1 - a.glide));
        butterfly(canvas, species, centre, fore, hind, px);
    }
    pixels_.end(canvas);
}

// Builds three perpendicular unit axes: h along the flight, d out of the back, l across the body.
// Positive z points at the viewer, so at bank 0 the back faces the viewer squarely.
void ButterfliesScene::setFrame(double facing, double pitch, double bank) {
    Frame& f = frame_;
    f.hx = facing * std::cos(pitch);
    f.hy = std::sin(pitch);
    double ux = 0;
    double uy = 0;
    double sigma = 1;
    // Of the two screen directions perpendicular to h, this picks the one pointing up the screen,
    // so banking rolls the back upwards whichever way the butterfly flies. `sigma` flips with that
    // choice to keep l perpendicular to d.
    if (f.hx < 0) {
        ux = -f.hy;
        uy = f.hx;
        sigma = -1;
    } else {
        ux = f.hy;
        uy = -f.hx;
    }
    f.dx = ux * std::sin(bank);
    f.dy = uy * std::sin(bank);
    f.dz = std::cos(bank);
    f.lx = f.hy * std::cos(bank);
    f.ly = -f.hx * std::cos(bank);
    f.lz = -sigma * std::sin(bank);
}

void ButterfliesScene::paintOne(canvas::Canvas& canvas, QPointF centre, double facing, double size,
                                double foreAngle, double heading, double hindAngle, double bank) {
    paintOne(canvas, Species::all()[0], centre, facing, size, foreAngle, heading, hindAngle, bank);
}

void ButterfliesScene::paintOne(canvas::Canvas& canvas, const butterflies::Species& species, QPointF centre,
                                double facing, double size, double foreAngle, double heading,
                                double hindAngle, double bank) {
    // Fills the same axes as `setFrame`, but from a screen heading, with `facing` alone choosing
    // the side the back rolls towards.
    Frame& f = frame_;
    f.hx = std::cos(heading);
    f.hy = std::sin(heading);
    f.dx = facing * f.hy * std::sin(bank);
    f.dy = -facing * f.hx * std::sin(bank);
    f.dz = std::cos(bank);
    f.lx = f.hy * std::cos(bank);
    f.ly = -f.hx * std::cos(bank);
    f.lz = -facing * std::sin(bank);
    // A flattened species' wings are composed by hand, as the scene's are: one butterfly's twenty-odd
    // fills a wing under a new tilt every frame cost the raster engine far more than their pixels.
    // Nothing of a wing lies farther from the centre than its outline's farthest corner, |u| + |v|
    // wing units times the size (the wing's transform has columns of at most `size` long).
    if (!species.shapes[0].empty() && !pixels_.open()) {
        double reach = 0;
        for (const canvas::Path* outline : {&species.forePath, &species.hindPath}) {
            const QRectF b = outline->bounds();
            reach = std::max(
                {reach, std::abs(b.left()) + std::abs(b.top()), std::abs(b.right()) + std::abs(b.top()),
                 std::abs(b.left()) + std::abs(b.bottom()), std::abs(b.right()) + std::abs(b.bottom())});
        }
        const double half = reach * size + 1;
        // If composing cannot begin, control falls through to the plain call at the end, which
        // draws the same butterfly through the canvas.
        if (pixels_.begin(canvas, QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half))) {
            butterfly(canvas, species, centre, foreAngle, hindAngle, size);
            pixels_.end(canvas);
            return;
        }
    }
    butterfly(canvas, species, centre, foreAngle, hindAngle, size);
}

void ButterfliesScene::butterfly(canvas::Canvas& canvas, const Species& species, QPointF centre,
                                 double foreAngle, double hindAngle, double size) {
    const double c = std::cos(foreAngle);
    const double s = std::sin(foreAngle);
    // The far side is the one whose lateral direction points away from the viewer; at a tie it is
    // -1. This makes zNear at least zFar, which the three body cases below depend on.
    const double far = c * frame_.lz >= 0 ? -1 : 1;
    const double near = -far;
    const double zFar = far * c * frame_.lz + s * frame_.dz;
    const double zNear = near * c * frame_.lz + s * frame_.dz;
    // Wings composed by hand are laid before the body goes over them.
    const auto body = [&] {
        pixels_.lay(canvas);
        drawBody(canvas, species, centre, size);
    };
    // Exactly one of the three cases draws the body: under both wings when even the far one rises
    // towards the viewer, between them when they straddle it, and over both when even the near one
    // falls away. At bank 0 and a fore angle of 0.26, zFar is about 0.26, so the body goes first.
    if (zFar > 0) {
        body();
    }
    side(canvas, species, centre, size, far, foreAngle, hindAngle);
    if (!(zFar > 0) && !(zNear < 0)) {
        body();
    }
    side(canvas, species, centre, size, near, foreAngle, hindAngle);
    if (zNear < 0) {
        body();
    }
}

void ButterfliesScene::side(canvas::Canvas& canvas, const Species& species, QPointF centre, double size,
                            double side, double foreAngle, double hindAngle) {
    // This is the z of the fore wing's upper normal. Seen from above, the fore wing covers the
    // hind one; seen from below, the order reverses. The fore angle decides for both wings.
    const double nz = -side * std::sin(foreAngle) * frame_.lz + std::cos(foreAngle) * frame_.dz;
    if (nz >= 0) {
        wing(canvas, species, centre, true, size, side, hindAngle);
        wing(canvas, species, centre, false, size, side, foreAngle);
    } else {
        wing(canvas, species, centre, false, size, side, foreAngle);
        wing(canvas, species, centre, true, size, side, hindAngle);
    }
}

void ButterfliesScene::wing(canvas::Canvas& canvas, const Species& species, QPointF centre, bool hind,
                            double size, double side, double angle) {
    const Frame& f = frame_;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double sx = side * c * f.lx + s * f.dx;
    const double sy = side * c * f.ly + s * f.dy;
    double nx = -side * s * f.lx + c * f.dx;
    double ny = -side * s * f.ly + c * f.dy;
    double nz = -side * s * f.lz + c * f.dz;
    // The area of the projected wing square. The axes are perpendicular units, so area / size²
    // equals |nz|, and the cutoff drops wings within about 0.7° of edge-on.
    const double area = std::abs((size * sx) * (-size * f.hy) - (size * sy) * (-size * f.hx));
    if (area < 0.012 * size * size) {
        ++skipped_;
        return;
    }
    ++drawn_;
    const bool top = nz >= 0;
    // Lighting uses the side that is seen, so the normal is turned to face the viewer; `top` has
    // already recorded which side that is.
    if (!top) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    // The weights are the unit vector halfway between the viewer and the light direction used for
    // `e` below, so k peaks when the wing mirrors the light to the viewer. A wing flat to the
    // screen gets 0.92.
    const double k = std::max(0.0, -0.218 * nx - 0.327 * ny + 0.92 * nz);
    // The first column carries wing u out along the span and the second carries v backwards,
    // against the heading. Depth is simply dropped, so there is no perspective.
    matrix_[0] = size * sx;
    matrix_[1] = size * sy;
    matrix_[4] = -size * f.hx;
    matrix_[5] = -size * f.hy;
    matrix_[12] = centre.x();
    matrix_[13] = centre.y();
    const double e = std::clamp(-0.4 * nx - 0.6 * ny + 0.69 * nz, 0.0, 1.0);
    // Shade deepens as the wing turns from the light, up to 0.3; a wing flat to the screen has e =
    // 0.69 and gets about 0.09.
    const double a = 0.3 * (1 - e);
    const double strength = sheenStrength(species.iridescence, top, k);
    if (pixels_.open()) {
        const QTransform local = canvas::toQTransform(matrix_);
        if (!pixels_.reachesRightSide(species, hind, local)) {
            const butterflies::ShaderRef& sheen = top ? species.sheen : Species::plainSheen();
            pixels_.wing(species, hind, top, local,
                         a > 0.01 ? species.shade.withOpacity(a) : canvas::Color(0),
                         strength > 0.01 ? butterflies::gradientSpecOf(sheen.get()) : nullptr,
                         canvas::Color(0xFFFFFFFF).withOpacity(std::clamp(strength, 0.0, 1.0)).opacity());
            return;
        }
        // This wing goes through the canvas, so those already composed must be laid first or they
        // would end up over it.
        pixels_.lay(canvas);
    }
    canvas.save();
    canvas.transform(matrix_);
    const canvas::Picture& picture =
        hind ? (top ? species.hindTop : species.hindUnder) : (top ? species.foreTop : species.foreUnder);
    canvas.drawPicture(picture);
    const canvas::Path& outline = hind ? species.hindPath : species.forePath;
    if (a > 0.01) {
        // The paint is shared with the sheen, so the gradient left by an earlier wing has to be
        // cleared before a flat fill.
        sheenPaint_.shader = nullptr;
        sheenPaint_.color = species.shade.withOpacity(a);
        canvas.drawPath(outline, sheenPaint_);
    }
    if (strength > 0.01) {
        sheenPaint_.shader = top ? species.sheen : Species::plainSheen();
        sheenPaint_.color = canvas::Color(0xFFFFFFFF).withOpacity(std::clamp(strength, 0.0, 1.0));
        canvas.drawPath(outline, sheenPaint_);
    }
    canvas.restore();
}

void ButterfliesScene::drawBody(canvas::Canvas& canvas, const Species& species, QPointF centre, double size) {
    const Frame& f = frame_;
    const double s = size;
    linePaint_.color = species.body;
    linePaint_.strokeWidth = std::max(0.028 * s, 0.5);
    // Set afresh for each body, because the previous one left the fur colour here.
    bodyPaint_.color = species.body;
    const QPointF h(f.hx, f.hy);
    for (double w : {0.28, -0.28}) {
        const QPointF o = centre + 0.2 * s * h;
        const QPointF a =
            0.58 * s * QPointF(0.8 * f.hx + 0.55 * f.dx + w * f.lx, 0.8 * f.hy + 0.55 * f.dy + w * f.ly);
        // The control point is pushed towards the back, so both antennae bow the same way.
        const QPointF control = o + 0.45 * a + 0.08 * s * QPointF(f.dx, f.dy);
        antennaPath_.reset();
        antennaPath_.moveTo(o);
        antennaPath_.quadraticBezierTo(control.x(), control.y(), o.x() + a.x(), o.y() + a.y());
        canvas.drawPath(antennaPath_, linePaint_);
        // The last knob has only the body's ovals over it: it is composed with them where it can be.
        if (w < 0 && pixels_.open()) {
            // The knob's centre is already in canvas coordinates, hence the identity transform,
            // unlike the body ovals, which are given in the body's own axes.
            bodyPath_.reset();
            bodyPath_.addCircle(o + a, 0.034 * s);
            if (pixels_.solid(bodyPath_, QTransform(), bodyPaint_.color)) {
                continue;
            }
        }
        canvas.drawCircle(o + a, 0.034 * s, bodyPaint_);
    }
    // The body's ovals are composed with the wings by hand where the canvas takes it (the antennae,
    // strokes under them, and the first knob go through the canvas); one that cannot be lays what was
    // composed and it and the rest are drawn through the canvas, so that they stay in order.
    const double turn = std::atan2(f.hy, f.hx);
    // Must match the translate and rotate applied to the canvas below, since each oval may take
    // either route.
    const QTransform local = QTransform::fromTranslate(centre.x(), centre.y()).rotateRadians(turn);
    bool composed = pixels_.open();
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(turn);
    // An oval over `rect`, or with a `radius` a circle round its top-left corner.
    const auto oval = [&](const QRectF& rect, double radius) {
        bodyPath_.reset();
        if (radius > 0) {
            bodyPath_.addCircle(rect.topLeft(), radius);
        } else {
            bodyPath_.addOval(rect);
        }
        if (composed && pixels_.solid(bodyPath_, local, bodyPaint_.color)) {
            return;
        }
        if (composed) {
            pixels_.lay(canvas);
            composed = false;
        }
        canvas.drawPath(bodyPath_, bodyPaint_);
    };
    oval(QRectF(QPointF(-0.64 * s, -0.052 * s), QPointF(-0.04 * s, 0.052 * s)), 0);
    oval(QRectF(QPointF(-0.15 * s, -0.078 * s), QPointF(0.14 * s, 0.078 * s)), 0);
    oval(QRectF(QPointF(0.19 * s, 0), QSizeF()), 0.058 * s);  // the head
    // Projects the back's direction onto the body's rotated y axis, so the fur sits on the back's
    // side. Flying level to the right with a positive bank gives -1, up the screen; to the left it
    // gives 1, which is also up because the axis has turned over.
    const double q = -f.dx * f.hy + f.dy * f.hx >= 0 ? 1 : -1;
    bodyPaint_.color = species.fur;
    oval(QRectF(QPointF(-0.1 * s, q * 0.055 * s - 0.022 * s), QPointF(0.1 * s, q * 0.055 * s + 0.012 * s)),
         0);
    canvas.restore();
}

}  // namespace zt::cosmetics

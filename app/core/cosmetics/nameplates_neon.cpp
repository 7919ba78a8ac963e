/*
 * Draws an animated plate of neon signs above a wet street, all of it placed from the plate's
 * size. A layout step stores the tubes and sign positions once per size, and the still picture,
 * the lit tubes and their reflection read that stored layout, so it must run before them. The
 * still pass paints sky, walls, ironwork and street; the moving pass adds tube light, a rippling
 * mirror image, rings on the ground and rain. Motion is computed from the time passed in and from
 * hashed indices, so a frame needs no record of the one before.
 */
#include "core/cosmetics/nameplates_neon.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

constexpr Color kMagenta = 0xFFFF3D9Eu;
constexpr Color kCyan = 0xFF00E5FFu;
constexpr Color kViolet = 0xFFB45CFFu;
constexpr Color kAmber = 0xFFFFB13Du;

// Cubic ease that is flat at both ends: 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 gives 0.5. It
// does not clamp, and an input of 2 would give -4, so the caller must pass a value from 0 to 1.
double s01(double v) {
    return v * v * (3 - 2 * v);
}

// The gradient runs over the height of r itself, so the same rectangle has to be passed here and
// to the draw call for the colours to begin and end at its edges.
Paint downOver(const QRectF& r, std::vector<Color> colours) {
    return gradientPaint(
        linear(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()), std::move(colours)));
}

}  // namespace

// Sets only what stays the same from frame to frame. Colours, stroke widths and the rain's shader
// are written by paintMoving just before each use.
NeonAlleyPlate::NeonAlleyPlate() : TablePlate("nameplate.neonalley"), rain_(lightPaint()) {
    glow_.blendMode = BlendMode::Plus;
    glow_.filterQuality = canvas::FilterQuality::Medium;
    rain_.style = canvas::PaintStyle::Stroke;
    rain_.strokeCap = canvas::StrokeCap::Round;
    ripple_.style = canvas::PaintStyle::Stroke;
    ripple_.blendMode = BlendMode::Plus;
}

// Where walls end and street begins: y = 72 on a plate 100 high. The door, the alley and the
// board's clear zone repeat 0.72 as a literal, so a change here has to be made there too.
double NeonAlleyPlate::ground(const PlateShape& shape) {
    return 0.72 * shape.height();
}

// Right-hand reference from which door, walls and ironwork are measured leftwards. It stays at
// least half the plate's height away from the right edge, even when the buttons need less room.
double NeonAlleyPlate::x0(const PlateShape& shape) {
    return shape.width() - std::max(buttonsRoom(shape, 96), 0.5 * shape.height());
}

// Horizontal unit for the buildings. The smallest of three limits wins, but never less than 0.3 *
// h. With h = 100, unit 60, x0 = 400 and artTo = 300 the third limit is 160 / 2.4 = 66.7, so the
// result is 60; with x0 = 280 it drops to 16.7 and the floor of 30 applies. The floor also covers
// a negative third limit.
double NeonAlleyPlate::k(const PlateShape& shape) {
    const double h = shape.height();
    return std::max(0.3 * h, std::min({shape.unit(), 0.8 * h, (x0(shape) - 0.8 * artTo(shape)) / 2.4}));
}

// Right limit for the disc, kept apart from x0 because the room asked for depends on the height: a
// plate of exactly 84 still uses 88, a taller one uses 100.
double NeonAlleyPlate::signsRight(const PlateShape& shape) {
    const double h = shape.height();
    return shape.width() - std::max(buttonsRoom(shape, h > 84 ? 100 : 88), 0.5 * h);
}

QRectF NeonAlleyPlate::door(const PlateShape& shape) {
    const double h = shape.height();
    const double left = x0(shape) - 3.2 * k(shape);
    return QRectF(QPointF(left, 0.46 * h), QPointF(left + 0.16 * h, 0.72 * h));
}

// Strength of light at x, from 0.2 on the left to 1 on the right. With artTo = 200 the rise lies
// between 184 and 224. fadeMask dims the lit layers over the same band and down to the same 0.2,
// so the two must be changed together or halos and tubes stop matching.
double NeonAlleyPlate::bright(const PlateShape& shape, double x) {
    const double to = artTo(shape);
    return 0.2 + 0.8 * smoothstep(0.92 * to, 1.12 * to, x);
}

// Strength of the buzzing tubes: a burst of flicker in the first 0.9 of each 10.7 of t, steady
// otherwise. The result is exactly 1 or 0.3, and paintMoving relies on that when it compares with
// 1.
double NeonAlleyPlate::buzz(double t) {
    double p = std::fmod(t, 10.7);
    // fmod keeps the sign of t, so a negative time is moved up into the range 0 to 10.7.
    if (p < 0) {
        p += 10.7;
    }
    if (p > 0.9) {
        return 1;
    }
    // The step number comes from t and not from p, so each burst draws on new hash inputs instead
    // of replaying the first one. Each step lasts 1/16.
    return hash01(996, std::int64_t(std::floor(16 * t))) > 0.45 ? 1 : 0.3;
}

// Fills the layout that the const drawing methods read. Those cannot call it themselves, so a new
// entry point has to call it first; a repeat with the same size returns at once.
void NeonAlleyPlate::build(const PlateShape& shape) {
    if (size_ && *size_ == shape.size) {
        return;
    }
    size_ = shape.size;
    ++layouts_;
    const double w = shape.width();
    const double h = shape.height();
    const double kk = k(shape);
    const double b = 0.15 * h;
    // The disc's right edge stays left of signsRight and at least 4 inside the plate. For h = 100
    // its radius is 15 and it spans y 18 to 48. Alley and board are then placed from its left
    // edge, so moving the disc moves them too.
    const QPointF c(std::min(signsRight(shape) - b, w - b - 4), 0.33 * h);
    discCentre_ = c;
    discRadius_ = b;
    std::vector<Neon> tubes;

    Path ring;
    ring.addCircle(c, b);
    tubes.push_back({ring, kMagenta, false, 1});

    Path notes;
    for (const QPointF at : {c + QPointF(-0.3 * b, 0.4 * b), c + QPointF(0.32 * b, 0.26 * b)}) {
        Path head;
        // Each head is built around the origin and the transform turns it before moving it, so it
        // tilts about its own centre rather than swinging around the plate's corner.
        head.addOval(QRectF(-0.18 * b, -0.12 * b, 0.36 * b, 0.24 * b));
        QTransform turn;
        turn.translate(at.x(), at.y());
        turn.rotateRadians(-0.4);
        notes.addPath(head, turn);
    }
    // One open line: up the left stem, across the beam and down the right stem. moveTo starts a
    // new subpath, so nothing joins it to the heads.
    notes.moveTo(c + QPointF(-0.13 * b, 0.36 * b));
    notes.lineTo(c + QPointF(-0.13 * b, -0.5 * b));
    notes.lineTo(c + QPointF(0.49 * b, -0.64 * b));
    notes.lineTo(c + QPointF(0.49 * b, 0.22 * b));
    tubes.push_back({notes, kCyan, false, 0.8});

    // Alley and board keep fixed gaps from the disc. With h = 100 and the disc's left edge at 300,
    // the alley spans 287 to 297 and the board 264 to 284.
    alley_ = QRectF(QPointF(c.x() - b - 0.13 * h, 0), QPointF(c.x() - b - 0.03 * h, 0.72 * h));
    const double L = c.x() - b - 0.36 * h;
    board_ = QRectF(QPointF(L, 0.1 * h), QPointF(L + 0.2 * h, 0.56 * h));
    const double bw = board_.width();
    Path frame;
    frame.addRRect(canvas::RRect::fromRectAndRadius(board_, 0.3 * bw));
    tubes.push_back({frame, kViolet, false, 1});

    Path star;
    // The board is 0.46 * h high and starts at 0.1 * h; the star's centre sits 36% down it and the
    // bar 72% down.
    const QPointF sc(board_.center().x(), 0.1 * h + 0.36 * 0.46 * h);
    // Ten corners 36 degrees apart, starting straight up, alternate between outer and inner radius
    // to give five points. For a board 20 wide the radii are 9.9 and 4.2, so the star nearly fills
    // the width.
    for (int i = 0; i < 10; ++i) {
        const double a = i * kPi / 5 - kPi / 2;
        const double r = (i % 2 == 0 ? 0.33 : 0.14) * 1.5 * bw;
        const QPointF p = sc + QPointF(std::cos(a), std::sin(a)) * r;
        if (i == 0) {
            star.moveTo(p);
        } else {
            star.lineTo(p);
        }
    }
    star.close();
    tubes.push_back({star, kAmber, true, 0.8});

    Path bar;
    const double yb = 0.1 * h + 0.72 * 0.46 * h;
    bar.moveTo(L + 0.25 * bw, yb);
    bar.lineTo(L + 0.75 * bw, yb);
    tubes.push_back({bar, kAmber, true, 0.8});

    // Zones around the disc and the board, with a margin for their ironwork. facade drops any
    // window that touches one, so no lit window shows behind a sign.
    keepClear_ = {QRectF(QPointF(c.x() - b - 0.06 * h, c.y() - b - 0.16 * h),
                         QPointF(c.x() + b + 0.14 * h, c.y() + 1.35 * b)),
                  QRectF(QPointF(L - 0.12 * h, 0.04 * h), QPointF(L + 0.32 * h, 0.72 * h))};
    // Clears the arrow of an earlier size. It is set again only if the door lies far enough right
    // of the art's faded edge; otherwise it stays empty and mounts draws no clips for it.
    arrow_.reset();
    const QRectF d = door(shape);
    if (d.left() - 0.06 * h > 1.1 * artTo(shape)) {
        const Arrow a{QPointF(d.center().x() + 0.42 * kk, 0.2 * h), QPointF(d.center().x(), 0.2 * h),
                      QPointF(d.center().x(), d.top() - 0.05 * h)};
        arrow_ = a;
        Path arrow;
        arrow.moveTo(a.start);
        // The line stops 0.03 * h short of the corner so the curve can round it. k is at least 0.3
        // * h, which makes the run at least 0.126 * h long, so this point is always left of the
        // start.
        arrow.lineTo(a.corner.x() + 0.03 * h, 0.2 * h);
        arrow.quadraticBezierTo(a.corner.x(), a.corner.y(), a.corner.x(), 0.23 * h);
        arrow.lineTo(a.tip);
        arrow.moveTo(a.tip.x() - 0.06 * h, a.tip.y() - 0.06 * h);
        arrow.lineTo(a.tip);
        arrow.lineTo(a.tip.x() + 0.06 * h, a.tip.y() - 0.06 * h);
        // The arrow must stay the last tube: mounts takes its colour from tubes_.back() whenever
        // arrow_ is set.
        tubes.push_back({arrow, kCyan, false, 1});
    }
    tubes_ = std::move(tubes);
}

// Lays the background towers from the right edge leftwards until one lies a full unit left of
// artFrom, with 60 as the upper limit. They are 0.75 units wide at a spacing of 0.8, which leaves
// narrow gaps of sky: for w = 600 and a unit of 50 the second one covers 527.5 to 565. A larger v
// lowers the top, and paintStill uses it to lighten the colour.
std::vector<NeonAlleyPlate::Tower> NeonAlleyPlate::towers(const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double kk = k(shape);
    const double from = artFrom(shape);
    const double right = x0(shape);
    std::vector<Tower> out;
    for (int i = 0; i < 60; ++i) {
        const double d = w - (0.8 * i + 0.2) * kk;
        if (d <= from - kk) {
            break;
        }
        const double v = smoothstep(right - 4 * kk, from, d);
        out.push_back({QRectF(QPointF(d - 0.45 * kk, h * (0.16 * hash01(990, i) + 0.22 * v)),
                              QPointF(d + 0.3 * kk, ground(shape))),
                       v});
    }
    return out;
}

// Paints one wall and tries to place windows on it. lit counts attempts, not windows, since a
// rejected place is not tried again. The seed makes the pattern repeat on every repaint. Needs
// build to have filled keepClear_.
void NeonAlleyPlate::facade(canvas::Canvas& canvas, const PlateShape& shape, Color colour, int seed,
                            double left, double right, double top, int lit) const {
    const double h = shape.height();
    const double s = shape.scale();
    const double G = ground(shape);
    // The wall runs 1 past the ground line so no seam shows; paintStill paints the opaque street
    // afterwards and covers the overrun.
    const QRectF body(QPointF(left, top), QPointF(right, G + 1));
    canvas.drawRect(body, downOver(body, {colour, Color::lerp(colour, 0xFF05040Au, 0.45)}));
    canvas.drawRect(QRectF(QPointF(left, top), QPointF(right, top + 1.2 * s)), paintOf(0x40B496FFu));
    for (int i = 0; i < lit; ++i) {
        // The window's own width is taken off the range, so it cannot stick out past the wall's
        // right side.
        const double x = left + hash01(seed, i) * (right - left - 0.11 * h);
        const double y = top + 0.06 * h + hash01(seed + 1, i) * (G - top - 0.3 * h);
        const QRectF win(x, y, 0.11 * h, 0.12 * h);
        if (nearButtons(shape, win) || win.bottom() > G - 0.1 * h ||
            std::any_of(keepClear_.begin(), keepClear_.end(),
                        [&](const QRectF& r) { return r.intersects(win); })) {
            continue;
        }
        const Color c = hash01(seed + 2, i) > 0.4 ? 0xFFE79A52u : 0xFF5FD3C8u;
        canvas.drawRect(win, downOver(win, {c.withOpacity(0.55), c.withOpacity(0.3)}));
        const Paint slat = Paint::stroke(0.45 * s, 0x8C140E1Eu);
        // Slats are counted from the top edge and stop 0.5 before the bottom. For h = 100 the
        // window is 12 high and gets slats at 2.4, 4.8, 7.2 and 9.6; the fifth would fall on the
        // frame.
        for (int n = 1;; ++n) {
            const double ys = win.top() + 0.024 * h * n;
            if (!(ys < win.bottom() - 0.5)) {
                break;
            }
            canvas.drawLine(QPointF(win.left(), ys), QPointF(win.right(), ys), slat);
        }
        canvas.drawRect(win, Paint::stroke(0.6 * s, 0xFF0B0812u));
    }
}

// Draws the ironwork that holds the signs, each part with a thin edge in the colour of the tube
// beside it. That edge is scaled by bright, so it dims towards the left as the tubes do. Reads the
// stored layout, so build has to come first.
void NeonAlleyPlate::mounts(canvas::Canvas& canvas, const PlateShape& shape) const {
    const double h = shape.height();
    const double s = shape.scale();
    const double G = ground(shape);
    Paint line = strokeOf(1, kIron, canvas::StrokeCap::Round);
    const Paint iron = paintOf(kIron);
    // The helpers share one Paint, so each sets colour and width again before drawing.
    const auto bar = [&](QPointF from, QPointF to, double width, Color colour, double strength) {
        line.color = kIron;
        line.strokeWidth = width;
        canvas.drawLine(from, to, line);
        const QPointF d = to - from;
        const double len = std::hypot(d.x(), d.y());
        // A bar of no length has no direction, and the division below would fail, so it gets no
        // coloured edge.
        if (len >= 0.000001) {
            // The highlight is shifted at right angles to the bar, so the order of the end points
            // picks its side: drawn right to left it lies above, left to right below, and
            // downwards on the left.
            const QPointF off = QPointF(-d.y(), d.x()) / len * (0.35 * width);
            line.color = colour.withOpacity(strength);
            line.strokeWidth = std::max(0.35 * width, 0.35);
            canvas.drawLine(from + off, to + off, line);
        }
    };
    const auto cable = [&](QPointF from, QPointF to, double sag, Color colour, double strength) {
        Path p;
        p.moveTo(from);
        // The control point lies sag below the lower end, but a quadratic curve goes only halfway
        // to it: with both ends at 50 and a sag of 5 the lowest point is 52.5.
        p.quadraticBezierTo((from.x() + to.x()) / 2, std::max(from.y(), to.y()) + sag, to.x(), to.y());
        line.color = kIron;
        line.strokeWidth = 0.9 * s;
        canvas.drawPath(p, line);
        line.color = colour.withOpacity(0.8 * strength);
        line.strokeWidth = 0.35 * s;
        canvas.drawPath(p.shifted(QPointF(0, -0.35 * s)), line);
    };
    const auto box = [&](QPointF centre, double size, Color colour, double strength) {
        const QRectF r(centre.x() - size / 2, centre.y() - 0.6 * size, size, 1.2 * size);
        canvas.drawRRect(canvas::RRect::fromRectAndRadius(r, 0.15 * size), iron);
        canvas.drawRect(QRectF(r.left(), r.top(), r.width(), 0.4 * s),
                        paintOf(colour.withOpacity(0.7 * strength)));
    };

    const QPointF C = discCentre_;
    const double r = discRadius_;
    const double q = 0.55 * bright(shape, C.x());
    const double ya = C.y() - r - 0.07 * h;
    const double xa = C.x() + r + 0.07 * h;
    canvas.drawRRect(
        canvas::RRect::fromRectAndRadius(
            QRectF(QPointF(xa - 0.018 * h, ya - 0.05 * h), QPointF(xa + 0.018 * h, ya + 0.11 * h)), 0.6 * s),
        iron);
    bar(QPointF(xa, ya), QPointF(C.x() - 0.75 * r, ya), 1.3 * s, kMagenta, q);
    canvas.drawCircle(QPointF(C.x() - 0.75 * r, ya), 0.9 * s, iron);
    bar(QPointF(xa, ya + 0.1 * h), QPointF(C.x() + 0.35 * r, ya), 0.9 * s, kMagenta, 0.7 * q);
    // The hangers end on the ring itself: half a radius to the side, the circle is sqrt(0.75) =
    // 0.866 radii above its centre. A change to the offsets needs no other edit.
    for (const double v : {-0.5, 0.5}) {
        bar(QPointF(C.x() + v * r, ya), QPointF(C.x() + v * r, C.y() - std::sqrt(1 - v * v) * r), 0.7 * s,
            kMagenta, q);
    }
    cable(C + QPointF(0.71 * r, 0.71 * r), QPointF(xa, C.y() + 0.95 * r), 0.05 * h, kMagenta, q);
    box(QPointF(xa, C.y() + 0.95 * r), 0.055 * h, kMagenta, q);

    const QRectF B = board_;
    const double p = 0.6 * bright(shape, B.center().x());
    // The board's shadow is drawn before its rails so that they lie on top of it.
    blurred(
        canvas, B.adjusted(-0.03 * h, -0.03 * h, 0.03 * h, 0.03 * h),
        [&] {
            canvas.drawRRect(
                canvas::RRect::fromRectAndRadius(B.translated(1.2 * s, 1.8 * s), 0.3 * B.width()),
                Paint::stroke(2.4 * s, 0x99000000u));
        },
        1.2 * s);
    for (const double y : {B.top() + 0.06 * h, B.bottom() - 0.06 * h}) {
        // The rails keep an edge strength of at least 0.35, so they can still be made out where
        // bright is low; the post and box under the board use the plain p.
        bar(QPointF(B.left() - 0.05 * h, y), QPointF(B.right() + 0.05 * h, y), 1.4 * s, kViolet,
            std::max(p, 0.35));
        canvas.drawCircle(QPointF(B.left() - 0.05 * h, y), 1.1 * s, iron);
        canvas.drawCircle(QPointF(B.right() + 0.05 * h, y), 1.1 * s, iron);
    }
    const double bx = B.center().x();
    bar(QPointF(bx, B.bottom() + 0.02 * h), QPointF(bx, B.bottom() + 0.085 * h), 0.9 * s, kViolet, p);
    box(QPointF(bx, B.bottom() + 0.085 * h), 0.05 * h, kViolet, p);
    bar(QPointF(bx, B.bottom() + 0.085 * h), QPointF(bx, G), 1.1 * s, kViolet, 0.5 * p);

    if (arrow_) {
        const Arrow& a = *arrow_;
        const Color colour = tubes_.back().colour;
        const double e = 0.5 * bright(shape, a.start.x());
        // Two clips sit on the level run, at 15% and 75% of it, and one halfway down the drop.
        const QPointF clips[] = {a.start + 0.15 * (a.corner - a.start), a.start + 0.75 * (a.corner - a.start),
                                 a.corner + 0.5 * (a.tip - a.corner)};
        for (const QPointF c : clips) {
            // The clip on the drop shares the corner's x, which is how it is recognised. Its plate
            // is then laid flat, so that every clip crosses the tube instead of running along it.
            const bool vertical = std::abs(c.x() - a.corner.x()) < 0.5;
            const QSizeF size = vertical ? QSizeF(0.06 * h, 1.6 * s) : QSizeF(1.6 * s, 0.06 * h);
            const QRectF rect(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(),
                              size.height());
            canvas.drawRect(rect, iron);
            canvas.drawRect(rect, Paint::stroke(0.4 * s, colour.withOpacity(0.8 * e)));
        }
        cable(a.start + QPointF(0.02 * h, 0), a.start + QPointF(0.1 * h, 0.06 * h), 0.03 * h, colour, e);
        box(a.start + QPointF(0.1 * h, 0.06 * h), 0.05 * h, colour, e);
    }
}

// Paints the unlit scene from back to front. Tubes appear here only as soft halos on walls and
// street; their light is added by paintMoving.
void NeonAlleyPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    build(shape);
    const double w = shape.width();
    const double h = shape.height();
    const double s = shape.scale();
    const double kk = k(shape);
    const double right = x0(shape);
    const double G = ground(shape);
    const QRectF plate = shape.rect();
    fillDown(canvas, plate, {0xFF08061Au, 0xFF181238u, 0xFF3A1E52u}, {0, 0.5, 1});
    // The sky is already on the canvas, so the layer holds only the scenery. It is still open when
    // fadeInLayer is called at the end, and anything that should fade with the scenery has to be
    // drawn between the two.
    canvas.saveLayer(plate, Paint());
    for (const Tower& tower : towers(shape)) {
        canvas.drawRect(tower.rect, paintOf(Color::lerp(0xFF1C1636u, 0xFF241B42u, tower.v)));
    }
    canvas.drawRect(alley_, gradientPaint(linear(QPointF(alley_.center().x(), alley_.top()),
                                                 QPointF(alley_.center().x(), alley_.bottom()),
                                                 {0xFF120C24u, 0xFF2E2050u, 0xFF6A3C86u}, {0, 0.6, 1})));
    ellipseGlow(canvas, QPointF(alley_.center().x(), G - 0.02 * h), 0x99FFB0E0u, 0.9 * alley_.width(),
                0.18 * h);
    // The first two walls leave the alley open between them, and the third continues leftwards
    // from the second. The first runs 2 past the plate so its right side shows no edge.
    facade(canvas, shape, 0xFF1C1530u, 993, alley_.right(), w + 2, 0.12 * h);
    facade(canvas, shape, 0xFF181229u, 994, right - 2.7 * kk, alley_.left(), 0.04 * h, 3);
    facade(canvas, shape, 0xFF1A1428u, 995, right - 4.1 * kk, right - 2.7 * kk, 0.2 * h);
    for (const Neon& tube : tubes_) {
        const QRectF b = tube.path.bounds();
        const QPointF c = b.center();
        ellipseGlow(canvas, c, tube.colour.withOpacity(tube.weight * 0.27 * bright(shape, c.x())),
                    b.width() / 2 + 0.22 * h, b.height() / 2 + 0.2 * h);
    }
    const QRectF d = door(shape);
    canvas.drawRect(d, paintOf(0xFF0A0710u));
    const double inset = 0.12 * d.width();
    const QRectF glass = d.adjusted(inset, inset, -inset, -inset);
    canvas.drawRect(glass, downOver(glass, {0x403A2A50u, 0x806A4A40u}));

    // Two platforms, each with a rail 0.08 * h above it and five uprights a quarter of the width
    // apart, joined by a ladder.
    const double xf = right - 2.45 * kk;
    const double a = 0.5 * kk;
    const Color dark = 0xFF06050Bu;
    for (const double y : {0.3 * h, 0.56 * h}) {
        canvas.drawLine(QPointF(xf, y), QPointF(xf + a, y), Paint::stroke(1.2 * s, dark));
        canvas.drawLine(QPointF(xf, y - 0.6 * s), QPointF(xf + a, y - 0.6 * s),
                        Paint::stroke(0.5 * s, 0x80D07CFFu));
        canvas.drawLine(QPointF(xf, y - 0.08 * h), QPointF(xf + a, y - 0.08 * h),
                        Paint::stroke(0.6 * s, dark));
        for (int j = 0; j <= 4; ++j) {
            const double x = xf + j * a / 4;
            canvas.drawLine(QPointF(x, y), QPointF(x, y - 0.08 * h), Paint::stroke(0.5 * s, dark));
        }
    }
    const Paint ladder = Paint::stroke(0.6 * s, dark);
    const double xl = xf + 0.78 * a;
    canvas.drawLine(QPointF(xl, 0.3 * h), QPointF(xl, 0.62 * h), ladder);
    canvas.drawLine(QPointF(xl + 0.16 * a, 0.3 * h), QPointF(xl + 0.16 * a, 0.62 * h), ladder);
    // Rungs start at 0.34 * h and stop before the ladder's foot at 0.62 * h: seven of them, the
    // last at 0.61 * h.
    for (int m = 0;; ++m) {
        const double y = 0.34 * h + 0.045 * h * m;
        if (!(y < 0.62 * h)) {
            break;
        }
        canvas.drawLine(QPointF(xl, y), QPointF(xl + 0.16 * a, y), ladder);
    }
    const Paint wire = Paint::stroke(0.6 * s, 0xFF07050Cu);
    const struct {
        double x1;
        double x2;
        double y;
    } cables[] = {{right - 3.9 * kk, w + 2, 0.08 * h}, {right - 2.6 * kk, right - 0.7 * kk, 0.03 * h}};
    for (const auto& c : cables) {
        Path p;
        p.moveTo(c.x1, c.y);
        // The control point is at three times the cable's height, so the middle hangs at twice
        // that height: for h = 100 the first cable starts at 8 and dips to 16.
        p.quadraticBezierTo((c.x1 + c.x2) / 2, c.y + 2 * c.y, c.x2, c.y);
        canvas.drawPath(p, wire);
    }
    mounts(canvas, shape);
    // Must follow the walls and the ironwork, because it hides whatever reaches below the ground
    // line. The glow on the street comes after it for the same reason.
    fillDown(canvas, QRectF(QPointF(0, G), QPointF(w, h)), {0xFF16112Au, 0xFF0A0814u});
    for (const Neon& tube : tubes_) {
        const QRectF b = tube.path.bounds();
        const QPointF c = b.center();
        ellipseGlow(canvas, QPointF(c.x(), G + 0.04 * h),
                    tube.colour.withOpacity(tube.weight * 0.18 * bright(shape, c.x())),
                    0.6 * b.width() + 0.15 * h, 0.07 * h);
    }
    // A band of haze across the ground line, strongest at 65 for h = 100. The ends use the same
    // colour at zero alpha, so only the strength changes along the gradient.
    fillDown(canvas, QRectF(QPointF(0, G - 0.2 * h), QPointF(w, G + 0.06 * h)),
             {0x00A070FFu, 0x26A070FFu, 0x00A070FFu}, {0, 0.5, 1});
    fadeInLayer(canvas, shape, artFrom(shape), artTo(shape));
}

// DstIn multiplies what is already on the canvas by the mask's alpha, from 0x33 (51 / 255 = 0.2)
// up to full. It affects everything drawn so far, so it may be used only on an image or layer that
// holds nothing else.
void NeonAlleyPlate::fadeMask(canvas::Canvas& canvas, const PlateShape& shape) {
    const double to = artTo(shape);
    Paint mask =
        gradientPaint(linear(QPointF(0.92 * to, 0), QPointF(1.12 * to, 0), {0x33000000u, 0xFF000000u}));
    mask.blendMode = BlendMode::DstIn;
    canvas.drawRect(shape.rect(), mask);
}

// Draws each tube of one kind as three strokes, widest first: a wide blurred halo, a tighter glow
// and a thin core mixed 70% towards white. Weight narrows the strokes but not the blur. The two
// kinds are kept apart so that one can flicker without redrawing the other.
void NeonAlleyPlate::drawLit(canvas::Canvas& canvas, const PlateShape& shape, bool buzzing) const {
    const double scale = shape.scale();
    for (const Neon& tube : tubes_) {
        if (tube.buzzing != buzzing) {
            continue;
        }
        const auto stroke = [&](double width, Color colour, double blur) {
            Paint p = Paint::stroke(width * scale * tube.weight, colour);
            p.strokeCap = canvas::StrokeCap::Round;
            p.strokeJoin = canvas::StrokeJoin::Round;
            if (blur > 0) {
                p.maskFilter = glow(blur * scale);
            }
            canvas.drawPath(tube.path, p);
        };
        stroke(7, tube.colour.withOpacity(0.3), 4);
        stroke(2.6, tube.colour.withOpacity(0.9), 1.1);
        stroke(1, Color::lerp(tube.colour, 0xFFFFFFFFu, 0.7), 0);
    }
    fadeMask(canvas, shape);
}

// The two kinds need different names, or one raster would stand for both. The callback holds shape
// by reference and is valid only during this call.
QImage NeonAlleyPlate::lit(const PlateShape& shape, bool buzzing) {
    build(shape);
    return texture(shape, buzzing ? QStringLiteral("buzz") : QStringLiteral("steady"), shape.size,
                   [this, &shape, buzzing](canvas::Canvas& canvas) { drawLit(canvas, shape, buzzing); });
}

void NeonAlleyPlate::drawReflection(canvas::Canvas& canvas, const PlateShape& shape, bool buzzing) const {
    const double scale = shape.scale();
    const double h = shape.height();
    const double g = ground(shape);
    blurred(
        canvas, shape.rect(),
        [&] {
            // Flips the tubes about the ground line at half height: y becomes g - 0.5 * (y - g).
            // With h = 100 and g = 72 a point at 32 lands at 92, and one above 16 falls below the
            // plate.
            canvas.save();
            canvas.translate(0, g);
            canvas.scale(1, -0.5);
            canvas.translate(0, -g);
            for (const Neon& tube : tubes_) {
                if (tube.buzzing != buzzing) {
                    continue;
                }
                Paint p = Paint::stroke(3.4 * scale * tube.weight, tube.colour.withOpacity(0.8));
                p.strokeCap = canvas::StrokeCap::Round;
                canvas.drawPath(tube.path, p);
            }
            canvas.restore();
            // The alley's light belongs to the steady pass alone, so it is added once and does not
            // flicker.
            if (!buzzing) {
                ellipseGlow(canvas, QPointF(alley_.center().x(), g), 0x99C27CFFu, 0.22 * k(shape), 0.1 * h);
            }
        },
        scale, 4.5 * scale);
    // The reflection weakens with depth, from full at the ground line to 0x66, or 40%, at the
    // bottom edge.
    Paint fade = gradientPaint(linear(QPointF(0, g), QPointF(0, h), {0xFF000000u, 0x66000000u}));
    fade.blendMode = BlendMode::DstIn;
    canvas.drawRect(shape.rect(), fade);
    fadeMask(canvas, shape);
}

std::shared_ptr<const ShaderImage> NeonAlleyPlate::reflection(const PlateShape& shape, bool buzzing) {
    build(shape);
    return shaderTexture(
        shape, buzzing ? QStringLiteral("refl-buzz") : QStringLiteral("refl"), shape.size,
        [this, &shape, buzzing](canvas::Canvas& canvas) { drawReflection(canvas, shape, buzzing); });
}

QImage NeonAlleyPlate::litTogether(const PlateShape& shape) {
    // The two layers are looked up only to make it: a frame looks up one raster.
    return texture(shape, QStringLiteral("lit"), shape.size, [this, &shape](canvas::Canvas& canvas) {
        Paint plus;
        plus.blendMode = BlendMode::Plus;
        // Both layers go in at full strength, so this image is right only while buzz returns 1;
        // paintMoving checks that before asking for it.
        drawImageOver(canvas, lit(shape, false), shape.rect(), &plus);
        drawImageOver(canvas, lit(shape, true), shape.rect(), &plus);
    });
}

std::shared_ptr<const ShaderImage> NeonAlleyPlate::reflectionTogether(const PlateShape& shape) {
    build(shape);
    // Each pass drawn into a layer of its own (as its sprite is drawn on a clear image) and added: a
    // sprite asked for with the others, so a frame drawn ahead finds all three after the first paint.
    return shaderTexture(shape, QStringLiteral("refl-all"), shape.size,
                         [this, &shape](canvas::Canvas& canvas) {
                             Paint plus;
                             plus.blendMode = BlendMode::Plus;
                             for (const bool buzzing : {false, true}) {
                                 // drawReflection ends with DstIn masks. Without a layer of its
                                 // own the second pass would fade the first one again.
                                 canvas.saveLayer(shape.rect(), plus);
                                 drawReflection(canvas, shape, buzzing);
                                 canvas.restore();
                             }
                         });
}

// Builds a strip of 41 rows with a left and a right point each, and slides every row sideways by a
// wave. Both points move by the same dx, so a row shifts without stretching. Sway grows with
// depth, from a factor of 0.4 at the ground line to 2.4 at the bottom. Only positions move:
// texture points stay put, in image pixels, hence the pixel ratio.
void NeonAlleyPlate::reflectionPoints(const PlateShape& shape, double t, std::vector<QPointF>& positions,
                                      std::vector<QPointF>& texture) {
    const double w = shape.width();
    const double h = shape.height();
    const double g = ground(shape);
    const double scale = shape.scale();
    const double ratio = shape.pixelRatio;
    positions.clear();
    texture.clear();
    for (int i = 0; i <= 40; ++i) {
        const double y = g + (h - g) * i / 40;
        const double dx =
            (2.0 * i / 40 + 0.4) * scale *
            (0.6 * std::sin(y / (0.02 * h) - 2.1 * t) + 0.4 * std::sin(y / (0.009 * h) + 3.3 * t)) *
            (0.55 * noise1(997, 0.9 * i + 0.7 * t) + 0.45);
        positions.emplace_back(dx, y);
        positions.emplace_back(w + dx, y);
        texture.emplace_back(0, y * ratio);
        texture.emplace_back(w * ratio, y * ratio);
    }
}

// Two triangles for each of the 40 bands between rows; band 1 uses 2, 3, 4 and 3, 5, 4. The list
// does not depend on shape, so it is built once. The 40 must match reflectionPoints, where the
// highest index is 81.
const std::vector<quint16>& NeonAlleyPlate::reflectionIndices() {
    static const std::vector<quint16> indices = [] {
        std::vector<quint16> list;
        for (int i = 0; i < 40; ++i) {
            const auto a = quint16(2 * i);
            list.insert(list.end(),
                        {a, quint16(a + 1), quint16(a + 2), quint16(a + 1), quint16(a + 3), quint16(a + 2)});
        }
        return list;
    }();
    return indices;
}

canvas::Vertices NeonAlleyPlate::reflectionMesh(const PlateShape& shape, double t) {
    std::vector<QPointF> positions;
    std::vector<QPointF> tex;
    reflectionPoints(shape, t, positions, tex);
    return canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions), std::move(tex), {},
                                  reflectionIndices());
}

void NeonAlleyPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    build(shape);
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double scale = shape.scale();
    const double g = ground(shape);
    const double from = artFrom(shape);
    const double to = artTo(shape);
    const double b = buzz(t);
    const QRectF plate = shape.rect();

    // On a raster canvas, while both passes show at full strength, each layer is laid as one (within
    // a rounding step of laying the two in turn): half the pixels to blend.
    const bool together = b == 1 && plainDevice(canvas).has_value();
    // Reset on every frame, since the branch for separate layers leaves the buzz strength in this
    // shared paint.
    glow_.color = 0xFFFFFFFFu;
    if (together) {
        litParts_[2].draw(canvas, litTogether(shape), plate, &glow_);
    } else {
        litParts_[0].draw(canvas, lit(shape, false), plate, &glow_);
        glow_.color = Color(0xFFFFFFFFu).withOpacity(b);
        litParts_[1].draw(canvas, lit(shape, true), plate, &glow_);
    }

    // On a raster canvas that only scales and moves each pass is laid by hand and drawn as one image
    // through the street's rectangle, as its layer is; elsewhere each is a layer of the mesh.
    const QRectF street(QPointF(0, g), QPointF(w, h));
    const bool byHand = reflectionPixels_.begin(canvas, street);
    if (byHand) {
        reflectionPoints(shape, t, positions_, texture_);
    }
    bool laid = false;
    if (byHand && together) {
        const std::shared_ptr<const ShaderImage> both = reflectionTogether(shape);
        if (both && reflectionPixels_.add(both->image(), positions_, texture_, reflectionIndices())) {
            Paint layer;
            layer.blendMode = BlendMode::Plus;
            // Only the alpha counts for a layer, so full strength is opaque black.
            layer.color = 0xFF000000u;
            canvas.save();
            canvas.clipRect(street);
            reflectionPixels_.lay(canvas, layer);
            canvas.restore();
            // Set only once the combined image is on the canvas. If it is missing or add refuses
            // it, the loop below draws the two passes one by one.
            laid = true;
        }
    }
    std::optional<canvas::Vertices> mesh;
    for (int pass = 0; pass < 2 && !laid; ++pass) {
        const std::shared_ptr<const ShaderImage> image = reflection(shape, pass == 1);
        if (!image) {
            continue;
        }
        Paint layer;
        layer.blendMode = BlendMode::Plus;
        layer.color = Color(0xFF000000u).withOpacity(pass == 0 ? 1 : b);
        // If add refuses this image, the pass goes on to the mesh below instead of being lost.
        if (byHand && reflectionPixels_.add(image->image(), positions_, texture_, reflectionIndices())) {
            canvas.save();
            canvas.clipRect(street);
            reflectionPixels_.lay(canvas, layer);
            canvas.restore();
            continue;
        }
        // The shader is replaced only when the image changes. bound_ also keeps the image alive,
        // so a new one cannot turn up at the same address and be taken for the old one.
        if (image != bound_[pass]) {
            bound_[pass] = image;
            reflectionPaints_[pass].shader = image->shader();
        }
        // Built only if a pass needs it, then shared by both, since the wave depends on t and not
        // on the pass.
        if (!mesh) {
            mesh = reflectionMesh(shape, t);
        }
        canvas.saveLayer(street, layer);
        canvas.drawVertices(*mesh, BlendMode::SrcOver, reflectionPaints_[pass]);
        canvas.restore();
    }

    // On a narrow plate the buttons can leave no room; the clamp then puts every ring at the left
    // limit instead of scattering them backwards.
    const double span = std::max(w - buttonsRoom(shape, 92) - 0.85 * to, 0.0);
    ripple_.strokeWidth = 0.5 * scale;
    for (int i = 0; i < 4; ++i) {
        // Four rings, a quarter of a cycle apart, each lasting 1.2. The whole part of q picks a
        // new place per cycle and the fraction is the ring's age: t = 3 and i = 1 give q = 2.75,
        // so age 0.75 and hash index 1 + 4 * 2 = 9. The jump to the next place is unseen, as the
        // opacity is zero at both ends of a cycle.
        const double q = i / 4.0 + t / 1.2;
        const double p = frac(q);
        const auto cycle = std::int64_t(std::floor(q));
        const double x = 0.85 * to + span * hash01(998, i + 4 * cycle);
        const double y = g + (h - g) * (0.6 * hash01(999, i + 4 * cycle) + 0.3);
        // Rings nearer the bottom edge are larger, as if closer to the viewer.
        const double B = (4.5 * p + 1) * scale * (0.6 * (y - g) / (h - g) + 0.6);
        ripple_.color = Color(0xFFD2BEFFu).withOpacity((1 - p) * 0.32 * std::min(8 * p, 1.0));
        canvas.drawOval(QRectF(x - B, y - 0.25 * B, 2 * B, 0.5 * B), ripple_);
    }

    rain_.strokeWidth = 0.5 * scale;
    for (int i = 0; i < 24; ++i) {
        const double p = frac(hash01(1001, i) + (0.5 * hash01(1000, i) + 1.3) * t);
        const double x = hash01(1002, i) * (w - from + u) + from - 0.25 * u * p;
        // A drop starts at -0.15 * h and ends at 1.15 * h. Streaks are at most 0.14 * h long, so
        // the whole streak is off the plate when p wraps and the drop jumps back to the top.
        const double y = (1.3 * p - 0.15) * h;
        const double fade = s01(std::clamp((x - from) / (to - from), 0.0, 1.0));
        // Drops too faint to notice are skipped before a gradient is made for them.
        if (fade <= 0.03) {
            continue;
        }
        const double D = (0.05 * hash01(1003, i) + 0.09) * h;
        // The upper end leans right because drops drift left as they fall, so the streak trails
        // behind its drop and fades out towards the top.
        const QPointF top(x + 0.2 * D, y - D);
        rain_.shader = linear(QPointF(x, y), top, {Color(0xFFCDD2FFu).withOpacity(0.3 * fade), 0x00C8D2FFu});
        canvas.drawLine(QPointF(x, y), top, rain_);
    }
}

std::unique_ptr<NameplateArt> makeNeonAlleyPlate() {
    return std::make_unique<NeonAlleyPlate>();
}

}  // namespace zt::cosmetics

/*
 * Paints two nameplates in two layers each, a still picture and a moving one over it. The blossom
 * plate works out its branch from the shape whenever it needs it, scatters clusters along it and
 * lets sprites of one petal drift across. The velvet plate first has build() turn the size into
 * gold paths held as members, which its still and moving painting, the cord and the glint then
 * read, so build() must run before them. Its sweeping glint is added pixel by pixel from cached
 * coverages where the canvas allows, and drawn as ordinary paths otherwise. Scatter comes from
 * hash01 with fixed seeds and indices, so changing a seed or the order of a list changes the
 * picture.
 */
#include "core/cosmetics/nameplates_ornate.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/path_measure.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

#include <QPainter>

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

// The point of a list at round((n − 1)·x).
QPointF at(const std::vector<QPointF>& list, double x) {
    // The list must hold at least one point, as size() is unsigned and 0 − 1 would wrap to a huge
    // index, and x must lie in 0 to 1. With 13 points, 0.4 gives 4.8 and so picks index 5.
    return list[size_t(std::lround((list.size() - 1) * x))];
}

// Each channel of a + b, held at 255: a Plus draw at full coverage.
quint32 plusPixel(quint32 a, quint32 b) {
    // Works a byte at a time, so the order of the channels does not matter. The hold at 255 also
    // keeps a carry out of the next channel: 0xF0 + 0x20 is 0x110, which becomes 0xFF.
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= std::min(((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu), 255u) << shift;
    }
    return out;
}

// DstIn multiplies what is already drawn by the alpha of the gradient, so its black never shows:
// content is wiped at from and kept whole at to. Call it inside a saveLayer, or it cuts into
// everything painted beneath as well.
void fadeIn(canvas::Canvas& canvas, const PlateShape& shape, double from, double to) {
    Paint fade = gradientPaint(linear(QPointF(from, 0), QPointF(to, 0), {0x00000000u, 0xFF000000u}));
    fade.blendMode = BlendMode::DstIn;
    canvas.drawRect(shape.rect(), fade);
}

}  // namespace

// ---- The branch ----

std::vector<QPointF> crookedLine(const std::vector<QPointF>& points, int seed, double step, double jitter) {
    // Cuts each segment into steps of about the given length and pushes each step's end sideways
    // by up to jitter either way. The first and last points stay exact, while corners in between
    // are moved too. step must be above 0. An empty list gives an empty one and a single point
    // comes back alone.
    if (points.empty()) {
        return {};
    }
    std::vector<QPointF> out{points.front()};
    const int n = int(points.size());
    for (int j = 0; j + 1 < n; ++j) {
        const QPointF delta = points[j + 1] - points[j];
        const double d = length(delta);
        // Two equal points have no direction, so the normal becomes zero instead of a division by
        // zero, and the step count below is still at least 1.
        const QPointF nrm = d > 0 ? QPointF(-delta.y(), delta.x()) / d : QPointF();
        // A segment of length 1 with step 0.34 gives 2.94, so 3 equal steps.
        const int c = std::max(1, int(std::lround(d / step)));
        for (int k = 1; k <= c; ++k) {
            QPointF p = points[j] + (double(k) / c) * delta;
            if (!(j == n - 2 && k == c)) {
                p += nrm * (hash01(seed, 31 * j + k) - 0.5) * 2 * jitter;
            }
            out.push_back(p);
        }
    }
    // Two extra points go on each straight piece, at its thirds. The jittered points therefore sit
    // at indices 0, 3, 6 and so on, and clusters() counts on that when it walks the list in
    // threes.
    std::vector<QPointF> dense{out.front()};
    for (size_t i = 1; i < out.size(); ++i) {
        const QPointF a = out[i - 1];
        const QPointF b = out[i];
        dense.push_back(a + (b - a) / 3);
        dense.push_back(a + 2 * (b - a) / 3);
        dense.push_back(b);
    }
    return dense;
}

// Takes the direction from the neighbours on both sides, or from one side at the ends, and turns
// it by a quarter. The result is flipped so that it never points down the canvas, which lets
// paintLimb treat positive offsets as the upper side whichever way the line runs. Neighbours that
// coincide give straight up.
QPointF limbNormal(const std::vector<QPointF>& points, int i) {
    const int n = int(points.size());
    const QPointF d = points[std::min(i + 1, n - 1)] - points[std::max(i - 1, 0)];
    const double len = length(d);
    if (len < 1e-6) {
        return {0, -1};
    }
    QPointF nrm(-d.y() / len, d.x() / len);
    return nrm.y() > 0 ? -nrm : nrm;
}

// Draws a tapering limb: the width falls evenly from width at the first point to width · tipRatio
// at the last. With width 10 and ratio 0.2 it is 10, 6 halfway and 2 at the tip. Fewer than two
// points draw nothing, which also keeps n − 1 from being a zero divisor.
void paintLimb(canvas::Canvas& canvas, const std::vector<QPointF>& points, double width, double tipRatio,
               bool knots) {
    const int n = int(points.size());
    if (n < 2) {
        return;
    }
    const auto wAt = [&](int i) { return width * (1 - (1 - tipRatio) * double(i) / (n - 1)); };
    // Outlines a strip along the limb: forwards at offset a, then back at offset b, both as
    // fractions of the local width. From 0.5 to −0.5 is the whole limb, −0.15 to −0.5 the shade on
    // its lower side and 0.5 to 0.36 a thin light on its upper edge.
    const auto side = [&](double a, double b) {
        Path path;
        for (int j = 0; j < n; ++j) {
            const QPointF p = points[j] + limbNormal(points, j) * wAt(j) * a;
            j == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        for (int i = n - 1; i >= 0; --i) {
            path.lineTo(points[i] + limbNormal(points, i) * wAt(i) * b);
        }
        path.close();
        return path;
    };
    canvas.drawPath(side(0.5, -0.5), paintOf(0xFF4A2A31u));
    canvas.drawPath(side(-0.15, -0.5), paintOf(0x662A0E16u));
    canvas.drawPath(side(0.5, 0.36), paintOf(0x59A97A84u));
    // The strips end square, so a circle of the local width rounds off each end.
    canvas.drawCircle(points.front(), wAt(0) / 2, paintOf(0xFF4A2A31u));
    canvas.drawCircle(points.back(), wAt(n - 1) / 2, paintOf(0xFF4A2A31u));
    // Short lines go without knots. With 40 points they sit at indices 10 and 24, a little below
    // the middle line because the normal points up.
    if (knots && n >= 8) {
        for (const int m : {n / 4, 3 * n / 5}) {
            const QPointF c = points[m] - limbNormal(points, m) * 0.08 * wAt(m);
            const double ow = 0.7 * wAt(m);
            const double oh = 0.4 * wAt(m);
            canvas.drawOval(QRectF(c.x() - ow / 2, c.y() - oh / 2, ow, oh), paintOf(0x8C2A0E16u));
        }
    }
}

// ---- Sakura breeze ----

namespace {

struct Branch {
    std::vector<QPointF> main;
    std::vector<QPointF> twigs[3];
};

// Places the branch from the right edge: it starts beyond the corner, at −0.16 of the height, and
// runs left. The seeds are fixed, so paintStill() and clusters() can each call this and get the
// same line for the same shape.
Branch branchOf(const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    Branch b;
    b.main = crookedLine({{w + 0.35 * u, -0.16 * h},
                          {w - 0.8 * u, 0.4 * h},
                          {w - 1.7 * u, 0.58 * h},
                          {w - 2.5 * u, 0.46 * h},
                          {w - 3.05 * u, 0.3 * h}},
                         742, 0.34 * u, 0.05 * h);
    // The twigs start from points of the finished main line, not of its outline above, so their
    // roots stay on the wood after the jitter.
    const QPointF A = at(b.main, 0.4);
    const QPointF B = at(b.main, 0.62);
    const QPointF C = at(b.main, 0.86);
    b.twigs[0] = crookedLine({A, A + QPointF(0.22 * u, 0.22 * h), A + QPointF(0.05 * u, 0.42 * h)}, 743,
                             0.22 * u, 0.04 * h);
    b.twigs[1] = crookedLine({B, B + QPointF(-0.2 * u, -0.22 * h), B + QPointF(-0.12 * u, -0.4 * h)}, 744,
                             0.22 * u, 0.04 * h);
    b.twigs[2] = crookedLine({C, C + QPointF(0.12 * u, 0.2 * h), C + QPointF(0.22 * u, 0.34 * h)}, 745,
                             0.18 * u, 0.03 * h);
    return b;
}

// The squash is set after the turn, so the flower is flattened along its own turned axis and looks
// tilted. q picks the hashes for petals and stamens, so two blossoms with the same q would have
// the same irregularities.
void blossom(canvas::Canvas& canvas, QPointF centre, int q, double z, double angle, double squash,
             double scale) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(angle);
    canvas.scale(1, squash);
    const Path petal = SakuraBreezePlate::petalPath(1.05 * z, z);
    const int count = hash01(700, q) > 0.2 ? 5 : 4;
    const Paint rim = strokeOf(0.35 * scale, 0x73D9668Fu);
    for (int i = 0; i < count; ++i) {
        canvas.save();
        // Petals stand a fifth of a turn apart even when there are only four, which leaves a gap
        // as if one had fallen. The hash turns each by up to 0.1 radians either way.
        canvas.rotate(2 * kPi * i / 5 + (hash01(701, 5 * q + i) - 0.5) * 0.2);
        // Moves the petal's base, at (0.525 z, z) in its own box, to (0, −0.02 z), just off the
        // flower's centre, so that the rotation swings the petal about that centre.
        canvas.translate(-0.525 * z, -1.02 * z);
        canvas.drawPath(petal, gradientPaint(radial(QPointF(0, 0), {0xFFFFFFFFu, 0xFFFFE6EEu, 0xFFF7A8C4u},
                                                    1.05 * z, {0, 0.45, 1})));
        canvas.drawPath(petal, rim);
        canvas.restore();
    }
    canvas.drawCircle(QPointF(0, 0), 0.2 * z,
                      gradientPaint(radial(QPointF(0, 0), {0xFFE2457Au, 0xFFA0124Au}, 0.22 * z)));
    // Thin lines are held to a least width: at scale 1 the 0.3 applies for z below about 8.6, and
    // above that the width grows with the flower.
    const Paint stamen = strokeOf(std::max(0.3 * scale, 0.035 * z), 0xCCC2185Bu);
    const Paint anther = paintOf(0xFFFFD25Au);
    for (int i = 0; i < 9; ++i) {
        const double a = i * 2 * kPi / 9 + q;
        const QPointF end = z * (0.38 + 0.1 * hash01(702, 9 * q + i)) * QPointF(std::cos(a), std::sin(a));
        canvas.drawLine(QPointF(0, 0), end, stamen);
        canvas.drawCircle(end, 0.055 * z, anther);
    }
    canvas.restore();
}

void bud(canvas::Canvas& canvas, QPointF at, double a, double angle) {
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(angle);
    Path drop;
    drop.moveTo(0, -a);
    drop.quadraticBezierTo(0.7 * a, -0.2 * a, 0, 0.4 * a);
    drop.quadraticBezierTo(-0.7 * a, -0.2 * a, 0, -a);
    drop.close();
    canvas.drawPath(drop,
                    gradientPaint(linear(QPointF(0, -a), QPointF(0, 0.4 * a), {0xFFFF9EBEu, 0xFFD63E73u})));
    // The cup is painted after the drop to cover its lower end: the drop stops at 0.4 a, and in
    // the middle the cup reaches from 0.325 a to 0.475 a.
    Path calyx;
    calyx.moveTo(-0.35 * a, 0.2 * a);
    calyx.quadraticBezierTo(0, 0.75 * a, 0.35 * a, 0.2 * a);
    calyx.quadraticBezierTo(0, 0.45 * a, -0.35 * a, 0.2 * a);
    calyx.close();
    canvas.drawPath(calyx, paintOf(0xFF6E3A34u));
    canvas.restore();
}

}  // namespace

SakuraBreezePlate::SakuraBreezePlate() : TablePlate("nameplate.sakura") {
    // Set once, as paintMoving() changes only the colour of this paint.
    petalPaint_.filterQuality = canvas::FilterQuality::Medium;
}

// Outlines a petal in a box a wide and b high, with its base at the bottom middle and a notched
// tip at the top. The two curves mirror each other about x = a / 2, so a change to one needs the
// same change in the other. blossom() and the drifting sprite both use it.
Path SakuraBreezePlate::petalPath(double a, double b) {
    Path p;
    p.moveTo(a / 2, b);
    p.cubicTo(a / 2 - 0.55 * a, 0.75 * b, 0, 0.12 * b, a / 2 - 0.12 * a, 0);
    p.lineTo(a / 2, 0.12 * b);
    p.lineTo(a / 2 + 0.12 * a, 0);
    p.cubicTo(a, 0.12 * b, a / 2 + 0.55 * a, 0.75 * b, a / 2, b);
    p.close();
    return p;
}

// Lists where blossoms grow: along the main line and the first two twigs, then at the four tips.
// paintStill() seeds each cluster by its place in the returned list, so adding, dropping or
// reordering an entry changes the look of those after it. With all set, the places under the
// controls are kept too.
std::vector<SakuraBreezePlate::Cluster> SakuraBreezePlate::clusters(const PlateShape& shape, bool all) {
    const Branch b = branchOf(shape);
    std::vector<Cluster> found;
    const int n = int(b.main.size());
    // Starts at 3 and goes in threes to land on the jittered points of crookedLine(), where the
    // wood bends. The last point is left out here because the tips get their own larger clusters
    // below.
    for (int i = 3; i < n - 1; i += 3) {
        if (hash01(746, i) > 0.5) {
            found.push_back({b.main[i], 0.8, 1 + int(std::floor(2 * hash01(747, i)))});
        }
    }
    for (const auto* twig : {&b.twigs[0], &b.twigs[1]}) {
        const int m = int(twig->size());
        for (int i = 3; i < m - 1; i += 3) {
            found.push_back({(*twig)[i], 0.85, 1 + int(std::floor(2 * hash01(748, i + m)))});
        }
    }
    found.push_back({b.main.back(), 0.95, 3});
    found.push_back({b.twigs[0].back(), 0.95, 3});
    found.push_back({b.twigs[1].back(), 0.9, 3});
    found.push_back({b.twigs[2].back(), 0.7, 2});
    if (all) {
        return found;
    }
    const QRectF k = shape.controls();
    const double h = shape.height();
    std::vector<Cluster> kept;
    for (const Cluster& c : found) {
        const QPointF p = c.point;
        // Drops a cluster whose point lies in the columns of the controls and in the middle band
        // of the height, from 19.2 up to 44.8 on a plate 64 high. The row is taken from the
        // plate's height, not from the controls' rectangle.
        if (!(p.x() >= k.left() && p.x() < k.right() && p.y() >= 0.3 * h && p.y() < 0.7 * h)) {
            kept.push_back(c);
        }
    }
    return kept;
}

// Gives a petal's place and opacity from t alone, so no state runs from frame to frame. On a plate
// 300 wide, x goes from 318 at p = 0 to 33 at p = 1. At p = 0.8 it is 90 and the fade is (90 − 60)
// / 60 = 0.5. The fade reaches 0 at 60, so the jump back to the right happens unseen.
std::pair<QPointF, double> SakuraBreezePlate::petal(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double p = frac(hash01(721, i) + (0.03 + 0.03 * hash01(720, i)) * t);
    const double x = (1.06 - 0.95 * p) * w;
    const double fade = std::clamp((x - 0.2 * w) / (0.2 * w), 0.0, 1.0);
    // A base height between 0.1 and 0.9 of the plate, a sway of 6 scaled units either way, and a
    // slow sinking by a quarter of the height over one crossing.
    const double y = (0.1 + 0.8 * hash01(722, i)) * h +
                     6 * shape.scale() * std::sin((0.9 + hash01(723, i)) * t + i) + 0.25 * h * p;
    return {QPointF(x, y), fade};
}

// Paints from back to front. The twigs come before the main line so that it covers their roots,
// and the blossoms come last, over the wood.
void SakuraBreezePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    fillAcross(canvas, shape.rect(), {0xFFFFF8FAu, 0xFFFDE9F0u, 0xFFF6CADBu}, {0, 0.5, 1});
    softGlow(canvas, QPointF(w - 1.2 * u, -0.2 * h), 0xE6FFFFFFu, 1.8 * h);
    blurred(
        canvas, shape.rect(),
        [&] {
            const Color colours[] = {0x66FFB6CCu, 0x80FFFFFFu, 0x55F48FB1u};
            for (int i = 0; i < 18; ++i) {
                // The power below 1 moves the spots somewhat away from the right edge: a hash of
                // 0.5 becomes 0.57.
                const double e = std::pow(hash01(703, i), 0.8);
                canvas.drawCircle(QPointF(w - (0.1 + 6.4 * e) * u, hash01(704, i) * h),
                                  (4 + 9 * hash01(705, i)) * s, paintOf(colours[i % 3]));
            }
        },
        2.6 * s);
    const Branch b = branchOf(shape);
    paintLimb(canvas, b.twigs[0], 0.065 * h, 0.2);
    paintLimb(canvas, b.twigs[1], 0.06 * h, 0.2);
    paintLimb(canvas, b.twigs[2], 0.035 * h, 0.4, false);
    paintLimb(canvas, b.main, 0.13 * h, 0.14);
    const std::vector<Cluster> list = clusters(shape);
    for (int c = 0; c < int(list.size()); ++c) {
        const Cluster& cluster = list[c];
        // The cluster's scale follows the plate's height: size 0.95 on a plate 64 high gives about
        // 7.9. The first blossom takes 0.85 to 1.15 of that and stays near the point, while the
        // others take 0.5 to 0.85 and scatter up to 1.2 z sideways.
        const double S = cluster.size * 0.13 * h;
        const double f0 = 0.85 + 0.3 * hash01(714, c);
        const bool budded = hash01(708, c) > 0.5;
        const double budAngle = hash01(709, c) - 0.5;
        for (int j = 0; j < cluster.count; ++j) {
            // A cluster has at most three blossoms, so 3 c + j is a different number for each. A
            // larger count in clusters() would need a larger factor here.
            const int q = 3 * c + j;
            const double z = j == 0 ? f0 * S : (0.5 + 0.35 * hash01(713, q)) * S;
            const double k1 = j == 0 ? 0.8 : 2.4;
            const double k2 = j == 0 ? 0.8 : 2.0;
            const QPointF centre(cluster.point.x() + (hash01(706, q) - 0.5) * z * k1,
                                 cluster.point.y() + (hash01(707, q) - 0.55) * z * k2);
            // Only the first blossom can have a bud, drawn before it so that the petals lie on
            // top.
            if (j == 0 && budded) {
                bud(canvas, centre + QPointF(1.05 * z, -0.45 * z), 0.4 * z, budAngle);
            }
            blossom(canvas, centre, q, z, 2 * kPi * hash01(710, q), 0.45 + 0.55 * hash01(711, q), s);
        }
    }
}

void SakuraBreezePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double s = shape.scale();
    // The petal is made as a sprite of 14 by 16, and the loop only moves, turns and scales it, in
    // place of shading a gradient path for each petal.
    const QImage sprite = texture(shape, QStringLiteral("petal"), QSizeF(14, 16), [](canvas::Canvas& c) {
        c.drawPath(
            petalPath(14, 16),
            gradientPaint(radial(QPointF(7, 16), {0xFFFFFFFFu, 0xFFFFDCE7u, 0xFFF59ABBu}, 16, {0, 0.5, 1})));
    });
    for (int i = 0; i < 11; ++i) {
        const auto [p, fade] = petal(shape, i, t);
        if (fade <= 0) {
            continue;
        }
        petalPaint_.color = Color(0xFFFFFFFFu).withOpacity(0.95 * fade);
        const double z = (0.32 + 0.14 * hash01(726, i)) * s;
        canvas.save();
        canvas.translate(p.x(), p.y());
        canvas.rotate((1.2 + 1.4 * hash01(724, i)) * t + i);
        // The width swings between 0.2 and 1 of its full size with the cosine, so the petal seems
        // to tumble but never vanishes edge on. The scaling follows the rotation, so it acts
        // across the petal's own width.
        canvas.scale((0.2 + 0.8 * std::abs(std::cos((1.3 + hash01(725, i)) * t + 2 * i))) * z, z);
        drawImageOver(canvas, sprite, QRectF(-7, -8, 14, 16), &petalPaint_);
        canvas.restore();
    }
}

// ---- Royal velvet ----

RoyalVelvetPlate::RoyalVelvetPlate()
    : TablePlate("nameplate.velvet"), glintPaint_(lightPaint()), twinklePaint_(lightPaint()) {}

// Where the gold starts to show: 102 on a plate 300 wide, and held at 125 from about 368 on, so
// wide plates gain gold and not a wider bare part. goldTo() is held in the same way, at 340.
double RoyalVelvetPlate::goldFrom(const PlateShape& shape) {
    return std::min(0.34 * shape.width(), 125.0);
}

double RoyalVelvetPlate::goldTo(const PlateShape& shape) {
    return std::min(0.66 * shape.width(), 340.0);
}

double RoyalVelvetPlate::cordInset(const PlateShape& shape) {
    return 3.4 * shape.scale();
}

// The shape is centred near the origin and runs from −0.5 to 0.3 in height, so build() can place
// it with one scale and one move. The side petals are made by the same numbers with v = 1 and v =
// −1.
const Path& RoyalVelvetPlate::fleur() {
    // One per thread: a path fills caches on first use, which plates drawing ahead on workers and
    // the UI thread must not share.
    thread_local const Path made = [] {
        Path p;
        p.moveTo(0, -0.5);
        p.cubicTo(0.13, -0.35, 0.13, -0.15, 0.05, 0.03);
        p.lineTo(-0.05, 0.03);
        p.cubicTo(-0.13, -0.15, -0.13, -0.35, 0, -0.5);
        p.close();
        for (const double v : {1.0, -1.0}) {
            p.moveTo(0.04 * v, 0.02);
            p.cubicTo(0.16 * v, -0.1, 0.35 * v, -0.12, 0.37 * v, -0.27);
            p.cubicTo(0.38 * v, -0.38, 0.26 * v, -0.4, 0.23 * v, -0.3);
            p.cubicTo(0.3 * v, -0.31, 0.31 * v, -0.22, 0.26 * v, -0.17);
            p.cubicTo(0.2 * v, -0.1, 0.1 * v, -0.03, 0.07 * v, 0.06);
            p.close();
        }
        p.addRRect(canvas::RRect::fromRectAndRadius(QRectF(QPointF(-0.18, 0.03), QPointF(0.18, 0.1)), 0.02));
        p.addPolygon(std::vector<QPointF>{{-0.07, 0.1}, {0.07, 0.1}, {0, 0.3}}, true);
        return p;
    }();
    return made;
}

// Lays out the trellis, ornaments and cord, and returns at once while the size is the one last
// built. On a plate 300 by 64 at scale 1 the band runs from 5.6 to 58.4, so a cell is 26.4 high
// and 30.36 wide.
void RoyalVelvetPlate::build(const PlateShape& shape) {
    if (builtSize_ && *builtSize_ == shape.size) {
        return;
    }
    builtSize_ = shape.size;
    const double w = shape.width();
    const double h = shape.height();
    const double e = cordInset(shape);
    const double s = shape.scale();
    const double gf = goldFrom(shape);
    const double yT = e + 2.2 * s;
    const double yB = h - e - 2.2 * s;
    const double b = (yB - yT) / 2;
    const double c = 1.15 * b;
    goldWork_ = Path();
    lattice_ = Path();
    latticeLines_.clear();
    ornamented_.clear();
    latticeBand_ = QRectF(QPointF(0, yT), QPointF(w, yB));
    latticeClip_ = Path();
    // With the even-odd rule each circle added inside the band becomes a hole, which keeps the
    // trellis lines off the ornaments. The circles must not overlap, or the shared part would
    // count as inside again: their radius is 0.36 b and their centres are at least b apart.
    latticeClip_.setFillType(canvas::FillType::EvenOdd);
    latticeClip_.addRect(latticeBand_);
    int k = 0;
    // Begins one cell before the gold and ends past the right edge so that no cut-off cell shows.
    // The test on c is what ends the loop on a plate too low for the band, where c is 0 or less
    // and x would never reach the end.
    for (double x = gf - c; x < w + c && c > 0; x += c, ++k) {
        for (int r = 0; r < 2; ++r) {
            const double y = yT + r * b;
            lattice_.moveTo(x, y);
            lattice_.lineTo(x + c, y + b);
            lattice_.moveTo(x + c, y);
            lattice_.lineTo(x, y + b);
            // The same diagonals are also kept one by one, as layGlint() needs the coverage of
            // each line by itself.
            latticeLines_.emplace_back(QPointF(x, y), QPointF(x + c, y + b));
            latticeLines_.emplace_back(QPointF(x + c, y), QPointF(x, y + b));
        }
        bool any = false;
        for (int r = 0; r < 2; ++r) {
            const double yc = yT + (r + 0.5) * b;
            latticeClip_.addCircle(QPointF(x, yc), 0.36 * b);
            if (x < gf - 0.2 * c || x > w - e - 0.3 * c) {
                continue;
            }
            any = true;
            // Row plus column decides the ornament, so the two kinds alternate like a chessboard:
            // four small circles round a fifth on odd sums, the fleur on even ones.
            if ((r + k) % 2 == 1) {
                for (const QPointF d : {QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)}) {
                    goldWork_.addCircle(QPointF(x, yc) + 0.1 * b * d, 0.075 * b);
                }
                goldWork_.addCircle(QPointF(x, yc), 0.05 * b);
            } else {
                const double g = 0.6 * b;
                QTransform m;
                // Qt applies the later call first, so the unit shape is scaled about its origin
                // and then moved into place.
                m.translate(x, yc + 0.05 * g);
                m.scale(g, g);
                goldWork_.addPath(fleur(), m);
            }
        }
        if (any) {
            ornamented_.push_back(x);
        }
        for (const QPointF dot :
             {QPointF(x + c / 2, yT + 0.5 * b), QPointF(x + c / 2, yT + 1.5 * b), QPointF(x, yT + b)}) {
            goldWork_.addCircle(dot, 0.055 * b);
        }
    }
    // The corner is tightened because the cord runs inside the plate's edge: radius 14 with inset
    // 3.4 gives 11.96, and never below 2. The path stays open on the left, where paintStill()
    // fades it out.
    const double q = std::max(shape.radius - 0.6 * e, 2.0);
    cordPath_ = Path();
    cordPath_.moveTo(gf, e);
    cordPath_.lineTo(w - e - q, e);
    cordPath_.arcTo(QRectF(w - e - 2 * q, e, 2 * q, 2 * q), -kPi / 2, kPi / 2);
    cordPath_.lineTo(w - e, h - e - q);
    cordPath_.arcTo(QRectF(w - e - 2 * q, h - e - 2 * q, 2 * q, 2 * q), 0, kPi / 2);
    cordPath_.lineTo(gf, h - e);
}

// Builds the cord from a shadow, a dark stroke and a narrower gold one that leaves a rim of 0.4 s
// on each side, then adds slanted strokes for the twist. Reads cordPath_, so build() comes first.
void RoyalVelvetPlate::paintCord(canvas::Canvas& canvas, const PlateShape& shape) {
    const double s = shape.scale();
    canvas.drawPath(cordPath_.shifted(QPointF(0, 0.8 * s)), strokeOf(2.6 * s, 0x59000000u));
    canvas.drawPath(cordPath_, strokeOf(2.6 * s, 0xFF7A4E10u));
    canvas.drawPath(cordPath_, strokeOf(1.8 * s, 0xFFD2A04Au));
    const Paint light = strokeOf(0.9 * s, 0xFFFFF0B8u, canvas::StrokeCap::Round);
    const Paint dark = strokeOf(0.6 * s, 0xCC5E3A0Cu, canvas::StrokeCap::Round);
    const canvas::PathMeasure measure(cordPath_);
    for (const canvas::PathMetric& contour : measure.contours()) {
        // Steps by distance along the path, so the twist keeps its spacing round the corners. Each
        // dark stroke lies 1.08 s further on, a little less than halfway to the next light one.
        for (double d = 0; d < contour.length(); d += 2.4 * s) {
            const auto tangent = contour.tangentForOffset(d);
            if (!tangent) {
                continue;
            }
            const QPointF P = tangent->position;
            const QPointF V = tangent->vector;
            const QPointF N(-V.y(), V.x());
            // D has a part of 1.2 s across the cord and leans forward by 0.55 of that, so the
            // strokes stay within the cord's half width of 1.3 s.
            const QPointF D = 1.2 * s * (0.55 * V + N);
            canvas.drawLine(P - D, P + 0.6 * D, light);
            canvas.drawLine(P + 1.08 * s * V - 0.9 * D, P + 1.08 * s * V + 0.9 * D, dark);
        }
    }
}

void RoyalVelvetPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    build(shape);
    const double w = shape.width();
    const double h = shape.height();
    const double s = shape.scale();
    const QRectF all = shape.rect();
    fillAcross(canvas, all, {0xFF14030Au, 0xFF2E0716u, 0xFF5A1030u}, {0, 0.45, 1});
    blurred(
        canvas, all,
        [&] {
            // The number of streaks follows the width, 33 on a plate 300 wide, and the specks
            // below follow the area, 1371 at 300 by 64, so the cloth looks equally dense at other
            // sizes.
            const int n = int(std::lround(w / 9));
            for (int i = 0; i < n; ++i) {
                canvas.save();
                canvas.translate((0.15 + 0.9 * hash01(760, i)) * w, (0.05 + 0.9 * hash01(761, i)) * h);
                canvas.rotate((hash01(762, i) - 0.5) * 0.18 - 0.42);
                const double ow = (0.4 + 0.9 * hash01(763, i)) * h;
                const double oh = (0.025 + 0.04 * hash01(764, i)) * h;
                canvas.drawOval(QRectF(-ow / 2, -oh / 2, ow, oh),
                                paintOf(hash01(765, i) > 0.5 ? 0x2EFF8AB4u : 0x40000000u));
                canvas.restore();
            }
        },
        0.03 * h);
    Paint speck = paintOf(0xFF000000u);
    const int specks = int(std::lround(w * h / 14));
    for (int i = 0; i < specks; ++i) {
        const double a = 0.02 + 0.04 * hash01(730, i);
        speck.color = hash01(731, i) > 0.5 ? rgbo(255, 150, 190, a) : Color(0xFF000000u).withOpacity(2 * a);
        canvas.drawCircle(QPointF(hash01(732, i) * w, hash01(733, i) * h), 0.35 * s, speck);
    }
    fillDown(canvas, all, {0x40000000u, 0x00000000u, 0x59000000u}, {0, 0.45, 1});
    // The gold gets a layer of its own so that fadeIn() wipes only the gold and not the velvet
    // under it. The cord has a second layer because it fades in over a shorter way, 0.7 of the
    // height.
    canvas.saveLayer(all, Paint());
    canvas.drawPath(goldWork_.shifted(QPointF(0.5 * s, 0.7 * s)), paintOf(0x8C000000u));
    canvas.drawPath(goldWork_, gradientPaint(linear(
                                   QPointF(0, 0), QPointF(0, h),
                                   {Color(0xFFFFF3C2u).withOpacity(0.6), Color(0xFFF0C25Au).withOpacity(0.6),
                                    Color(0xFFB9811Fu).withOpacity(0.6), Color(0xFF7A4E10u).withOpacity(0.6)},
                                   {0, 0.35, 0.7, 1})));
    canvas.save();
    canvas.clipPath(latticeClip_);
    canvas.drawPath(lattice_, strokeOf(0.55 * s, 0x66C9963Cu));
    // The clip must be gone before the fade, which would otherwise act only inside the trellis and
    // leave the ornaments at full strength.
    canvas.restore();
    fadeIn(canvas, shape, goldFrom(shape), goldTo(shape));
    canvas.restore();
    canvas.saveLayer(all, Paint());
    paintCord(canvas, shape);
    fadeIn(canvas, shape, goldFrom(shape), goldFrom(shape) + 0.7 * h);
    canvas.restore();
}

// The sweep takes the first 3.2 of every 6.5 seconds, and the rest of the time there is none. On a
// plate 300 by 64, t = 8.1 is 1.6 into its cycle, so p = 0.5 and the centre is 102 + 326 · 0.5 −
// 64 = 201. At t = 4, p is 1.25 and nothing is returned.
std::optional<double> RoyalVelvetPlate::glintCentre(const PlateShape& shape, double t) {
    const double p = (t - 6.5 * std::floor(t / 6.5)) / 3.2;
    if (p > 1) {
        return std::nullopt;
    }
    const double gf = goldFrom(shape);
    const double h = shape.height();
    return gf + (shape.width() - gf + 2 * h) * p - h;
}

// Gives a mote's place and strength from t alone. It rises from just below the plate to just above
// it and then starts again. Within 4 of the controls its strength is 0, though the place is still
// returned.
std::pair<QPointF, double> RoyalVelvetPlate::mote(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double gf = goldFrom(shape);
    const double o = frac(t / (7 + 4 * hash01(770, i)) + hash01(771, i));
    const QPointF p(gf + hash01(772, i) * (w - gf) + 4 * shape.scale() * std::sin(i + 0.7 * t),
                    (1.05 - 1.1 * o) * h);
    const QRectF k = shape.controls();
    if (p.x() >= k.left() - 4 && p.x() < k.right() + 4 && p.y() >= k.top() - 4 && p.y() < k.bottom() + 4) {
        return {p, 0};
    }
    const double f = std::clamp((p.x() - gf) / (goldTo(shape) - gf), 0.0, 1.0);
    // The smooth step follows the fade of the gold: at 300 wide and x = 126, f is 24 / 96 = 0.25
    // and the factor 0.156, so motes stay faint where the gold is.
    return {p, f * f * (3 - 2 * f) * bump(o) * (0.55 + 0.45 * noise1(773, 3 * i + 2.3 * t))};
}

// Records the pixels a draw touches and how far it covers each, as lists of offsets from rect.
// Only the draw's own bounds are rasterised, with 2 pixels to spare for soft edges, so a thin line
// does not cost a whole plate. A draw outside rect gives empty lists.
RoyalVelvetPlate::GlintDraw RoyalVelvetPlate::glintDraw(const QTransform& device, const QRect& rect,
                                                        const std::function<void(canvas::Canvas&)>& draw,
                                                        const QRectF& bounds) {
    GlintDraw out;
    const QRect area = device.mapRect(bounds).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect);
    if (area.isEmpty()) {
        return out;
    }
    QImage white(area.size(), QImage::Format_ARGB32_Premultiplied);
    white.fill(0);
    {
        // The scope ends the canvas before its pixels are read. The shift comes after the device
        // transform, so each edge falls at the same part of a pixel as on the real canvas.
        canvas::RasterCanvas on(white);
        on.transform(device * QTransform::fromTranslate(-area.left(), -area.top()));
        draw(on);
    }
    out.left = area.right();
    out.right = area.left() - 1;
    for (int y = 0; y < area.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            if (const int a = qAlpha(row[x]); a != 0) {
                out.x.push_back(qint16(area.left() + x - rect.left()));
                out.y.push_back(qint16(area.top() + y - rect.top()));
                out.cover.push_back(quint8(a));
                out.left = std::min(out.left, area.left() + x - rect.left());
                out.right = std::max(out.right, area.left() + x - rect.left());
            }
        }
    }
    return out;
}

// Lays the glint by hand and returns true when nothing is left to do, including when the band
// misses the gold. False tells paintMoving() to draw it as paths. Needs the paths of build().
bool RoyalVelvetPlate::layGlint(canvas::Canvas& canvas, const PlateShape& shape, double cx) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (!device) {
        return false;
    }
    const double h = shape.height();
    const double s = shape.scale();
    // The gradient runs from a to b and is clear beyond both ends, so only the band between the
    // lines through a and b square to it lights anything: at height y it spans from
    // a.x − (y − a.y)·d.y / d.x to that plus |d|² / d.x.
    const QPointF a(cx - 0.9 * h, 0);
    const QPointF b(cx + 0.9 * h, 0.6 * h);
    const QPointF d = b - a;
    // With d = (1.8 h, 0.6 h) the reach is 2 h and the lean a third of h: 128 and about 21.3 on a
    // plate 64 high.
    const double reach = QPointF::dotProduct(d, d) / d.x();
    const double lean = h * d.y() / d.x();
    GlintMasks& g = glint_;
    // The coverages depend on the transform and the size but not on cx, so a sweep makes them once
    // and each frame only moves the gradient over them.
    if (g.draws.empty() || g.device != *device || g.size != shape.size) {
        g.device = *device;
        g.size = shape.size;
        const QRectF gold = goldWork_.bounds().united(lattice_.bounds()).united(cordPath_.bounds());
        g.rect = device->mapRect(gold.adjusted(-2.2 * s, -2.2 * s, 2.2 * s, 2.2 * s)).toAlignedRect();
        // The offsets are stored in 16 signed bits, which this limit keeps them well within.
        // Clearing the draws makes the next call come here again, as the device and size are
        // already marked as current.
        if (g.rect.isEmpty() || g.rect.width() > 16384 || g.rect.height() > 16384) {
            g.draws.clear();
            return false;
        }
        // Each draw as the canvas rasterises it: the same outline filled or stroked in opaque white
        // through the same clip, whose alpha is then the coverage. The engine lays each line of the
        // trellis on its own, so where lines meet their draws add (one draw for them all would not).
        Paint paint = glintPaint_;
        paint.shader.reset();
        paint.color = 0xFFFFFFFFu;
        paint.blendMode = BlendMode::SrcOver;
        g.draws.clear();
        paint.style = canvas::PaintStyle::Fill;
        g.draws.push_back(glintDraw(*device, g.rect, [&](canvas::Canvas& on) { on.drawPath(goldWork_, paint); },
                                    goldWork_.bounds()));
        paint.style = canvas::PaintStyle::Stroke;
        paint.strokeWidth = 0.55 * s;
        for (const auto& [from, to] : latticeLines_) {
            Path line;
            line.moveTo(from);
            line.lineTo(to);
            g.draws.push_back(glintDraw(
                *device, g.rect,
                [&](canvas::Canvas& on) {
                    on.clipPath(latticeClip_);
                    on.drawPath(line, paint);
                },
                line.bounds().adjusted(-s, -s, s, s)));
        }
        paint.strokeWidth = 2.2 * s;
        g.draws.push_back(glintDraw(*device, g.rect, [&](canvas::Canvas& on) { on.drawPath(cordPath_, paint); },
                                    cordPath_.bounds().adjusted(-2.2 * s, -2.2 * s, 2.2 * s, 2.2 * s)));
        // Only as wide as the lit band at its widest, plus a margin for rounding: 303 pixels for a
        // height of 64 at a device scale of 2, or the whole rectangle if that is narrower.
        const int band = std::min(g.rect.width(), int(std::ceil(device->m11() * (reach + lean))) + 4);
        g.ramp = QImage(band, g.rect.height(), QImage::Format_ARGB32_Premultiplied);
        g.lit = QImage(band, g.rect.height(), QImage::Format_ARGB32_Premultiplied);
    }
    if (g.rect.isEmpty() || g.ramp.isNull() || g.lit.isNull()) {
        return true;
    }
    // The device columns the band crosses over the plate's height, within the kept coverages.
    const double x0 = std::min(a.x(), a.x() - lean);
    const double left = std::floor(device->m11() * x0 + device->dx()) - 1;
    const int from = std::clamp(int(left), g.rect.left(), g.rect.right() + 1);
    // Counted from the unclamped left, so a band that starts before the rectangle loses the
    // columns that lie outside it. This also keeps the width within that of the images.
    const int to = std::min({int(left) + g.ramp.width(), g.rect.right() + 1});
    if (to <= from) {
        return true;
    }
    const int width = to - from;
    const int rows = g.rect.height();
    // The gradient itself, as the canvas's engine shades it, in bands of 64 rows (a taller fill is
    // handed to the engine's threads).
    glintPaint_.shader = linear(a, b, {0x00FFFFFFu, 0x73FFF2C8u, 0x00FFFFFFu});
    {
        QPainter p(&g.ramp);
        // The image still holds the last frame's gradient, so its pixels must be replaced, not
        // blended over.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QTransform toRamp = *device * QTransform::fromTranslate(-from, -g.rect.top());
        p.setTransform(toRamp);
        const QTransform back = toRamp.inverted();
        for (int y = 0; y < rows; y += 64) {
            p.fillRect(back.mapRect(QRectF(-1, y, width + 2, std::min(64, rows - y))), *glintPaint_.shader->brush());
        }
    }
    // The draws in turn, as the engine lays a Plus draw of coverage c on the clear layer: the sum,
    // held at 255, mixed with what was there by c.
    for (int y = 0; y < rows; ++y) {
        std::fill_n(reinterpret_cast<quint32*>(g.lit.scanLine(y)), width, 0u);
    }
    const uchar* rampBits = g.ramp.constBits();
    const qsizetype rampStride = g.ramp.bytesPerLine();
    uchar* litBits = g.lit.bits();
    const qsizetype litStride = g.lit.bytesPerLine();
    // The recorded columns count from the rectangle's left, while column 0 of the images is the
    // device column from. With the rectangle at 200 and from at 243, a recorded 50 becomes column
    // 7.
    const int first = from - g.rect.left();
    for (const GlintDraw& draw : g.draws) {
        // Skips a whole draw that lies beside the band. The test on each pixel below does the
        // exact cut.
        if (draw.right < first || draw.left >= first + width) {
            continue;
        }
        for (size_t i = 0; i < draw.cover.size(); ++i) {
            const int x = draw.x[i] - first;
            if (x < 0 || x >= width) {
                continue;
            }
            const quint32 src = reinterpret_cast<const quint32*>(rampBits + rampStride * draw.y[i])[x];
            if (src == 0) {
                continue;
            }
            quint32& out = reinterpret_cast<quint32*>(litBits + litStride * draw.y[i])[x];
            const quint32 c = draw.cover[i];
            const quint32 sum = plusPixel(out, src);
            // For a channel at 100 with 200 added at coverage 128, the sum is held at 255 and the
            // result is (255 · 128 + 100 · 127) / 255, about 178.
            out = c == 255 ? sum : canvas::interpolate255(sum, c, out, 255 - c);
        }
    }
    Paint plus;
    plus.blendMode = BlendMode::Plus;
    const QTransform back = device->inverted();
    // The target is given in device pixels taken back through the inverse transform, so the
    // canvas's own transform puts each pixel of the image on exactly one pixel of the device.
    canvas.drawImageRect(g.lit, QRectF(0, 0, width, rows), back.mapRect(QRectF(from, g.rect.top(), width, rows)),
                         plus);
    return true;
}

void RoyalVelvetPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    build(shape);
    const double h = shape.height();
    const double s = shape.scale();
    // Runs only when there is a sweep and layGlint() declined it. The gradient, the clip and the
    // widths 0.55 s and 2.2 s are the same as there, and must change together or the glint would
    // look different from canvas to canvas.
    if (const std::optional<double> cx = glintCentre(shape, t); cx && !layGlint(canvas, shape, *cx)) {
        glintPaint_.shader = linear(QPointF(*cx - 0.9 * h, 0), QPointF(*cx + 0.9 * h, 0.6 * h),
                                    {0x00FFFFFFu, 0x73FFF2C8u, 0x00FFFFFFu});
        glintPaint_.style = canvas::PaintStyle::Fill;
        canvas.drawPath(goldWork_, glintPaint_);
        glintPaint_.style = canvas::PaintStyle::Stroke;
        glintPaint_.strokeWidth = 0.55 * s;
        canvas.save();
        canvas.clipPath(latticeClip_);
        canvas.drawPath(lattice_, glintPaint_);
        canvas.restore();
        glintPaint_.strokeWidth = 2.2 * s;
        canvas.drawPath(cordPath_, glintPaint_);
        glintPaint_.style = canvas::PaintStyle::Fill;
    }
    // Every part of the layer is added, so on pixels the motes' glows are blended by hand and laid
    // before their cores (the order only shows where sums pass 255).
    const bool byHand = moteGlows_.begin(canvas, shape.size, BlendMode::Plus);
    if (byHand) {
        for (int i = 0; i < 9; ++i) {
            // The threshold must match the one in the loop below, or a mote could get a glow
            // without a core or the reverse. mote() gives the same answer in both loops because it
            // depends only on its arguments.
            if (const auto [p, a] = mote(shape, i, t); a > 0.03) {
                moteGlows_.addSoft(p, rgbo(255, 214, 130, 0.55 * a), 2.6 * s, 2.6 * s);
            }
        }
        moteGlows_.lay(canvas);
    }
    for (int i = 0; i < 9; ++i) {
        const auto [p, a] = mote(shape, i, t);
        if (a <= 0.03) {
            continue;
        }
        twinklePaint_.color = twinklePaint_.color.opaque();
        if (!byHand) {
            softGlow(canvas, p, rgbo(255, 214, 130, 0.55 * a), 2.6 * s, &twinklePaint_);
        }
        // softGlow() works through this same paint, so its gradient is dropped before the core is
        // drawn in a plain colour. Afterwards the colour is made opaque again so that this mote's
        // strength does not carry over to the next use.
        twinklePaint_.shader.reset();
        twinklePaint_.color = rgbo(255, 246, 214, a);
        canvas.drawCircle(p, 0.5 * s, twinklePaint_);
        twinklePaint_.color = twinklePaint_.color.opaque();
    }
}

std::unique_ptr<NameplateArt> makeSakuraBreezePlate() {
    return std::make_unique<SakuraBreezePlate>();
}
std::unique_ptr<NameplateArt> makeRoyalVelvetPlate() {
    return std::make_unique<RoyalVelvetPlate>();
}

}  // namespace zt::cosmetics

/*
 * Paints two decorated plates: a snowy mountain shore with drifting flakes, and a moonlit
 * graveyard with lanterns, fog and bats. For each, paintStill lays the fixed scene from back to
 * front and paintMoving adds what depends on the clock value t. Both layers take their geometry
 * from the same functions of the shape (shore, hill, lanterns), so the moving light falls on the
 * still drawing. Placement comes from hashes and noise with fixed seeds, which makes a scene a
 * function of shape and t rather than of earlier calls. The moving layers do write to member
 * paints and kept pixels, so one plate object must not paint on two threads at once.
 */
#include "core/cosmetics/nameplates_earth.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

// With move false the first point is joined by a line to the path's current point, which lets a
// second run of points continue an outline already begun. An empty list adds nothing.
void addPoints(Path& path, const std::vector<QPointF>& points, bool move) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0 && move) {
            path.moveTo(points[i]);
        } else {
            path.lineTo(points[i]);
        }
    }
}

// A band along `points` left to right and back, each returning point lowered by depth(point).
Path snowBand(const std::vector<QPointF>& points, const std::function<double(QPointF)>& depth) {
    Path path;
    addPoints(path, points, true);
    // The way back runs right to left so that the outline does not cross itself. Where depth is 0
    // the two edges coincide and the band has no area, which is how snow ends without a special
    // case.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        path.lineTo(it->x(), it->y() + depth(*it));
    }
    path.close();
    return path;
}

// Unit vector for an angle in radians. With y pointing down, -kPi / 2 is straight up and growing
// angles turn clockwise on screen.
QPointF onAngle(double a) {
    return {std::cos(a), std::sin(a)};
}

}  // namespace

// ---- Glacier ----

GlacierPlate::GlacierPlate()
    : TablePlate("nameplate.glacier"), flakePaint_(paintOf(0xFFFFFFFFu)), sheenPaint_(paintOf(0xFFFFFFFFu)) {}

// The height of the shore line. far, near and peaks write the same 0.73 out themselves, so moving
// the shore means changing all four together.
double GlacierPlate::shore(const PlateShape& shape) {
    return 0.73 * shape.height();
}

// Height of the far ridge as a y, where smaller is higher. The lift above the shore is scaled by
// 0.35 at the left, growing to 1 at three quarters of the width. With ridged at 0.5 on the right,
// the lift is (0.08 + 0.23) * h and the ridge stands at 0.42 * h.
double GlacierPlate::far(const PlateShape& shape, double x) {
    const double h = shape.height();
    return 0.73 * h - h * (0.08 + 0.46 * ridged(409, x / (1.7 * shape.unit()))) *
                          (0.35 + 0.65 * smoothstep(0.05, 0.75, x / shape.width()));
}

// Height of the near ridge, shaped by d, the distance from the right edge in units. The reversed
// smoothstep gives 0 from 6.2 units outwards and 1 within 2.4; the last factor halves the lift
// close to the right edge. Where the lift is 0 the ridge lies at 0.79 * h, below the water's top
// at 0.765 * h, so the water painted later covers it.
double GlacierPlate::near(const PlateShape& shape, double x) {
    const double h = shape.height();
    const double d = (shape.width() - x) / shape.unit();
    return (0.73 + 0.06) * h - h * (0.1 + 0.72 * ridged(401, x / (1.25 * shape.unit()))) *
                                   smoothstep(6.2, 2.4, d) * (0.5 + 0.5 * smoothstep(0.4, 2, d));
}

// Finds the summits of the near ridge, left to right, an order the face loop in paintStill depends
// on. A summit rises more than 0.18 * h above the shore (y below 55 when h is 100) and has no
// higher sample among the nine on either side. Fewer than 19 samples give an empty list.
std::vector<QPointF> GlacierPlate::peaks(const PlateShape& shape) {
    const double h = shape.height();
    const auto n = curve([&](double x) { return near(shape, x); }, 0, shape.width(), 1);
    std::vector<QPointF> out;
    for (int i = 9; i + 9 < int(n.size()); ++i) {
        bool top = 0.73 * h - n[i].y() > 0.18 * h;
        for (int j = i - 9; top && j <= i + 9; ++j) {
            // The comparison admits ties, so a flat top can yield several neighbouring summits.
            top = n[i].y() <= n[j].y();
        }
        if (top) {
            out.push_back(n[i]);
        }
    }
    return out;
}

// The x where the pines stop on their way left: 5.8 units in from the right edge, but never left
// of the smaller of 0.62 * w and 340. At w = 300 that floor is 186; at w = 600 it is 340, since
// 372 is larger.
double GlacierPlate::pineLimit(const PlateShape& shape) {
    const double w = shape.width();
    return std::max(w - 5.8 * shape.unit(), std::min(0.62 * w, 340.0));
}

// Centre of the light band on the water. It runs from -0.4 * w to 1.4 * w in about 22.2 units of t
// and then starts again; at t = 10 it is at (1.8 * 0.45 - 0.4) * w = 0.41 * w.
double GlacierPlate::sheenX(const PlateShape& shape, double t) {
    return (1.8 * frac(0.045 * t) - 0.4) * shape.width();
}

// Position and opacity of flake i, computed from t alone so that any clock value can be painted
// without the ones before it. l is the fall, from -0.08 * h to 1.07 * h, and r the leftward drift,
// from 1.03 * w to 0.18 * w. Apart from the small sine sway, r wraps where the flake has faded out
// and brings it back beyond the right edge.
std::pair<QPointF, double> GlacierPlate::flake(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double s = shape.scale();
    const double l = frac(hash01(481, i) + (0.07 + 0.06 * hash01(480, i)) * t);
    const double r = frac(hash01(482, i) + 0.018 * t);
    const double x = (1.03 - 0.85 * r) * w + 4 * s * std::sin((0.9 + hash01(483, i)) * t + i);
    const double y = (1.15 * l - 0.08) * h;
    // Clears the left part of the plate: 0 up to 0.2 * w, 1 from 0.4 * w. At w = 300 a flake at x
    // = 90 gets (90 - 60) / 60 = 0.5.
    const double fade = std::clamp((x - 0.2 * w) / (0.2 * w), 0.0, 1.0);
    return {QPointF(x, y), fade * bump(l) * (0.6 + 0.4 * hash01(484, i))};
}

void GlacierPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double y0 = shore(shape);
    // Top of the water, a little under the shore. paintMoving derives the same value for its
    // sheen, so the two must change together.
    const double yw = y0 + 0.035 * h;
    // One bank line serves the snow edge, the waterline and the feet of the pines, which keeps the
    // trees standing on the snow.
    const auto bank = [&](double x) { return y0 + 0.015 * h * (fbm(460, x / (0.5 * u)) - 0.5); };

    fillDown(canvas, QRectF(QPointF(0, 0), QPointF(w, y0 + 2)), {0xFF6FA6DAu, 0xFF9FC8ECu, 0xFFDDEEFBu},
             {0, 0.5, 1});
    softGlow(canvas, QPointF(w - 0.9 * u, -0.15 * h), 0xCCFFFFFFu, 1.7 * h);
    blurred(
        canvas, shape.rect(),
        [&] {
            Paint p = paintOf(0xFFFFFFFFu);
            for (int i = 0; i < 9; ++i) {
                p.color = Color(0xFFFFFFFFu).withOpacity(0.35 + 0.35 * hash01(422, i));
                // Clouds are measured in units from the right edge, at most 6.8 in, so a wider
                // plate gains clear sky on the left instead of clouds spread further apart.
                const QPointF c(w - (0.3 + 6.5 * hash01(420, i)) * u, (0.06 + 0.26 * hash01(421, i)) * h);
                const double rx = (0.9 + 1.6 * hash01(423, i)) * u / 2;
                const double ry = (0.05 + 0.05 * hash01(424, i)) * h / 2;
                canvas.drawOval(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry), p);
            }
        },
        2.4 * s);

    // The samples overrun the plate by 2 on both sides, so the upright ends of the closed outline
    // fall outside it.
    const auto farPoints = curve([&](double x) { return far(shape, x); }, -2, w + 2, 1.5);
    const Path F = silhouette(farPoints, y0 + 3);
    canvas.drawPath(F, verticalPaint(y0 - 0.55 * h, y0, {0xFFA2BEDAu, 0xFF86A5C6u}));
    canvas.save();
    canvas.clipPath(F);
    canvas.drawPath(snowBand(farPoints,
                             [&](QPointF p) {
                                 // o is the height above the shore as a share of h. Snow starts at
                                 // 0.34 and reaches its full weight at 0.52; at o = 0.4 the
                                 // smoothstep gives about 0.26, so the depth is roughly 0.016 * h
                                 // before the noise factor.
                                 const double o = (y0 - p.y()) / h;
                                 return smoothstep(0.34, 0.52, o) * h * (0.02 + 0.1 * o) *
                                        (0.55 + 0.6 * fbm(415, p.x() / (0.7 * u), 3));
                             }),
                    paintOf(0xE6F2F6FBu));
    canvas.restore();
    // Haze over the foot of the far range. It has to come before the near ridge, which would
    // otherwise be veiled too.
    fillDown(canvas, QRectF(QPointF(0, y0 - 0.32 * h), QPointF(w, y0 + 2)), {0x00F4F9FFu, 0xC7F2F8FEu});

    const auto N = curve([&](double x) { return near(shape, x); }, -2, w + 2, 1);
    const Path P = silhouette(N, h);
    canvas.drawPath(P, verticalPaint(y0 - 0.7 * h, y0, {0xFF7D9CBBu, 0xFF5F7F9Fu}));
    // L gathers the lighter faces, one closed piece per summit, each on the summit's left. S is
    // the sample where the search for the current face begins, and moves to the summit once that
    // face is done.
    Path L;
    int S = 0;
    for (const QPointF& summit : peaks(shape)) {
        int e = S;
        // peaks samples from 0 and N from -2, so their indices differ; the summit is found again
        // by its x. The bound on e keeps it at the last sample at most.
        while (e + 1 < int(N.size()) && N[e].x() < summit.x()) {
            ++e;
        }
        int a = S;
        for (int i = S; i <= e; ++i) {
            // Picks the lowest sample between the previous summit and this one, remembering that a
            // larger y is lower. On a tie the later one wins, so the face starts at the foot
            // nearest its summit.
            if (N[i].y() >= N[a].y()) {
                a = i;
            }
        }
        const QPointF top = N[e];
        const QPointF valley = N[a];
        L.moveTo(N[a]);
        for (int i = a + 1; i <= e; ++i) {
            L.lineTo(N[i]);
        }
        // The edge between light and shade runs from the summit to 4 below the plate, moving 0.55
        // right for each unit down. With the top at 20 and h = 64 it drops 48 in ten steps of 4.8
        // and ends about 26 to the right. The hash roughens it, keyed by sample and rounded y so
        // that repaints agree.
        for (int g = 1; g <= 10; ++g) {
            const double y = top.y() + g * (h + 4 - top.y()) / 10;
            L.lineTo(top.x() + 0.55 * (y - top.y()) + (hash01(e + 430, std::lround(y)) - 0.5) * 0.05 * u, y);
        }
        // Returns from the bottom up to the valley along a steeper line, g counting down so the
        // outline keeps its direction before close joins it to the starting point.
        for (int g = 10; g >= 1; --g) {
            const double y = valley.y() + g * (h + 4 - valley.y()) / 10;
            L.lineTo(valley.x() + 0.3 * (y - valley.y()) + (hash01(a + 431, std::lround(y)) - 0.5) * 0.05 * u,
                     y);
        }
        L.close();
        S = e;
    }
    // The slanted faces can run past the ridge line and do run below the plate, so they are held
    // inside the ridge's outline.
    canvas.save();
    canvas.clipPath(P);
    canvas.drawPath(L, verticalPaint(y0 - 0.7 * h, y0, {0xFFA9C4DDu, 0xFF7896B6u}));
    const Path snow = snowBand(N, [&](QPointF p) {
        const double D = (y0 - p.y()) / h;
        // Makes narrow tongues of snow: the base is 1 where the noise is 0.5 and falls off on both
        // sides, and the fifth power sharpens it. Noise of 0.4 gives 0.8 to the fifth, about 0.33.
        const double tongue = std::pow(1 - std::abs(2 * noise1(418, p.x() / (0.13 * u)) - 1), 5);
        // Snow begins 0.18 * h above the shore, the same height that peaks asks of a summit, so a
        // summit found there lies above the lower snow limit.
        return smoothstep(0.18, 0.40, D) * h *
               ((0.04 + 0.16 * D) * (0.6 + 0.8 * fbm(417, p.x() / (0.32 * u))) + (0.03 + 0.1 * D) * tongue);
    });
    // The same snow is laid twice, first in its shaded colour over the whole ridge, then in near
    // white inside L. Reversing the two would lose the lit side.
    canvas.drawPath(snow, paintOf(0xFFB2C8DFu));
    canvas.save();
    canvas.clipPath(L);
    canvas.drawPath(snow, paintOf(0xFFFAFDFFu));
    canvas.restore();
    canvas.restore();

    const QRectF W(QPointF(0, yw), QPointF(w, h));
    fillDown(canvas, W, {0xFFB4D3ECu, 0xFFDDEEF9u});
    canvas.save();
    canvas.clipRect(W);
    blurred(
        canvas, W,
        [&] {
            // Mirrors the ridges about the waterline: y becomes 2 * yw - y, so a point 10 above yw
            // lands 10 below it. The clip to W keeps the reflection and its blur off the land.
            canvas.save();
            canvas.translate(0, 2 * yw);
            canvas.scale(1, -1);
            canvas.drawPath(P, paintOf(0x667B9DBEu));
            canvas.drawPath(F, paintOf(0x40A4BFDAu));
            canvas.restore();
        },
        1.2 * s, 2 * s);
    blurred(
        canvas, W,
        [&] {
            for (int i = 0; i < 9; ++i) {
                ellipseGlow(
                    canvas,
                    QPointF((0.3 + 0.7 * hash01(451, i)) * w, yw + (0.15 + 0.75 * hash01(450, i)) * (h - yw)),
                    Color(0xFFFFFFFFu).withOpacity(0.35 + 0.3 * hash01(454, i)),
                    (0.4 + 0.8 * hash01(452, i)) * u, (0.8 + 0.8 * hash01(453, i)) * s);
            }
        },
        1.6 * s);
    const Paint ripple = strokeOf(0.4 * s, 0x4D7FA6C6u);
    for (int k = 0; k < 4; ++k) {
        Path line;
        QPointF p(w - (0.6 + 4.5 * hash01(455, k)) * u, yw + (0.3 + 0.6 * hash01(456, k)) * (h - yw));
        line.moveTo(p);
        for (int l = 0; l < 4; ++l) {
            // Seven indices are set aside per ripple and four used, so no two segments share a
            // hash: ripple 1 takes 7 to 10.
            p += QPointF((0.12 + 0.12 * hash01(457, 7 * k + l)) * u,
                         (hash01(458, 7 * k + l) - 0.5) * 0.06 * h);
            line.lineTo(p);
        }
        canvas.drawPath(line, ripple);
    }
    canvas.restore();

    // For noise from 0 to 1 the bank strays at most 0.0075 * h from the shore, so this band covers
    // at least y0 - 0.0045 * h to y0 + 0.0375 * h. That hides the joint with the water, whose top
    // is at y0 + 0.035 * h; thinning the band could uncover it.
    const auto upper = curve([&](double x) { return bank(x) - 0.012 * h; }, -2, w + 2, 2);
    const auto lower = curve([&](double x) { return bank(x) + 0.045 * h; }, -2, w + 2, 2);
    Path band;
    addPoints(band, upper, true);
    // The lower edge is added in reverse and without a move, continuing from the right end of the
    // upper edge so that both form one closed band.
    addPoints(band, std::vector<QPointF>(lower.rbegin(), lower.rend()), false);
    band.close();
    canvas.drawPath(band, verticalPaint(y0 - 0.01 * h, y0 + 0.05 * h, {0xFFFFFFFFu, 0xFFD6E6F4u}));
    Path waterline;
    addPoints(waterline, lower, true);
    canvas.drawPath(waterline, strokeOf(0.7 * s, 0x997EA2C2u));

    const Paint tree = paintOf(0xFF1C3647u);
    const Paint snowPaint = paintOf(0xD9EEF5FBu);
    const double lim = pineLimit(shape);
    int H = 0;
    // Clumps are set from right to left, with H numbering them for the hashes. Each step is at
    // least 0.75 units, which brings x to the limit.
    for (double x = w - u; x > lim; ++H) {
        const int m = int(std::floor(3 * hash01(472, H))) + 2;
        for (int k = 0; k < m; ++k) {
            // Five indices per clump for at most four trees, so trees of neighbouring clumps do
            // not repeat each other's hashes. Larger clumps would need a wider stride.
            const int j = 5 * H + k;
            const double tx = x - k * u * (0.1 + 0.06 * hash01(473, j));
            // Distance from the middle of the clump, which makes the middle trees tallest. With m
            // = 3 the term 1 - J / m is 1 for the middle tree and 2/3 for the outer two.
            const double J = std::abs(k - (m - 1) / 2.0);
            const double height =
                ((1 - J / m) * 0.16 + 0.1 + 0.06 * hash01(470, j)) * h * (0.75 + 0.5 * hash01(474, j));
            // The foot is sunk 0.025 * h below the bank line, still inside the snow band, which
            // reaches 0.045 * h below it.
            pine(canvas, QPointF(tx, bank(tx) + 0.025 * h), height, tree, j, &snowPaint);
        }
        x -= (0.75 + 0.7 * hash01(471, H)) * u;
    }
}

void GlacierPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double yw = shore(shape) + 0.035 * h;
    const double X = sheenX(shape, t);
    const QRectF water(QPointF(0, yw), QPointF(w, h));
    sheenPaint_.shader =
        linear(QPointF(X - 0.8 * u, yw), QPointF(X + 0.8 * u, h), {0x00FFFFFFu, 0x55FFFFFFu, 0x00FFFFFFu});
    // The sheen's ramp is clear at both ends: on pixels only the slanted band between them (and a
    // unit round it) changes one, so only that part of the water is filled there.
    const double dx = 1.6 * u;
    const double dy = h - yw;
    // The ramp's edges are perpendicular to its direction (dx, dy), so over the water's depth they
    // lean sideways by dy * dy / dx. With dx = 40 and dy = 20 the band needs 10 more on either
    // side than the ramp's own ends.
    const double slant = dy * dy / dx;
    // A canvas that is not a raster canvas, such as a recorder, gets the whole water rectangle;
    // the narrowing applies to pixels alone.
    const QRectF band = dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr
                            ? water
                            : water.intersected(QRectF(QPointF(X - 0.8 * u - slant - 1, yw),
                                                       QPointF(X + 0.8 * u + slant + 1, h)));
    // At the ends of its run the band can miss the plate altogether, and then there is nothing to
    // fill.
    if (!band.isEmpty()) {
        canvas.save();
        canvas.clipRect(water);
        canvas.drawRect(band, sheenPaint_);
        canvas.restore();
    }
    for (int i = 0; i < 22; ++i) {
        const auto [p, a] = flake(shape, i, t);
        if (a <= 0.02) {
            continue;
        }
        const double R = (0.4 + 0.55 * hash01(485, i)) * s;
        // A wide faint disc first, then the core over it. At a = 0.8 the disc has opacity 0.2 and
        // the centre ends up at 1 - 0.8 * 0.2 = 0.84.
        flakePaint_.color = Color(0xFFFFFFFFu).withOpacity(0.25 * a);
        canvas.drawCircle(p, 1.6 * R, flakePaint_);
        flakePaint_.color = Color(0xFFFFFFFFu).withOpacity(a);
        canvas.drawCircle(p, R, flakePaint_);
    }
}

// ---- Haunted hollow ----

namespace {

// The ground, fence, stones and tree share this colour, so parts that overlap merge into one
// silhouette.
constexpr Color kDark = 0xFF07040Cu;

// Draws a branch and its offshoots by recursion: from p at angle a, with length L and width W, n
// further levels, and d as the hash index. Children take 3 * d + 1 to 3 * d + 3, which gives
// siblings different shapes. It holds the canvas by reference, so it must not outlive the call
// that made it.
struct Bough {
    canvas::Canvas& canvas;
    Paint paint;
    double s;

    void operator()(QPointF p, double a, double L, double W, int n, int d) {
        const QPointF e = p + L * onAngle(a);
        // Control point of a quadratic curve, moved sideways from the middle of the branch by at
        // most 0.1125 * L, so branches bend slightly to one side or the other.
        const QPointF c = (p + e) / 2 + L * onAngle(a + kPi / 2) * (hash01(520, d) - 0.5) * 0.9 * 0.25;
        const auto q = [&](double r) { return (1 - r) * (1 - r) * p + 2 * (1 - r) * r * c + r * r * e; };
        for (int i = 0; i < 4; ++i) {
            // The taper comes from four straight strokes of falling width: W = 4 gives 4, 3.28,
            // 2.56 and 1.84. The floor of 0.35 * s keeps thin twigs visible.
            paint.strokeWidth = std::max(0.35 * s, (1 - 0.72 * i / 4) * W);
            canvas.drawLine(q(i / 4.0), q((i + 1) / 4.0), paint);
        }
        if (n == 0) {
            return;
        }
        const double r = 0.38 + 0.3 * hash01(521, d);
        (*this)(e, a - r, (0.62 + 0.12 * hash01(522, d)) * L, 0.5 * W, n - 1, 3 * d + 1);
        (*this)(e, a + 0.8 * r, (0.55 + 0.12 * hash01(523, d)) * L, 0.45 * W, n - 1, 3 * d + 2);
        // This side shoot goes down two levels at once. Without the n >= 2 test n could become
        // negative, pass the n == 0 stop and recurse without end.
        if (n >= 2 && hash01(524, d) > 0.4) {
            (*this)(p + 0.6 * (e - p), a - 1.1, 0.4 * L, 0.4 * W, n - 2, 3 * d + 3);
        }
    }
};

void tree(canvas::Canvas& canvas, const PlateShape& shape, QPointF B, const Paint& paint, double s) {
    const double h = shape.height();
    Bough bough{canvas, strokeOf(1, paint.color, canvas::StrokeCap::Round), s};
    const QPointF T = B + QPointF(-0.06 * h, -0.55 * h);
    const QPointF d = T - B;
    // The trunk covers 0.7 of the way from B to T with no offshoots, so it ends exactly at C,
    // where the three main boughs start. Changing one 0.7 without the other would detach them.
    bough(B, std::atan2(d.y(), d.x()), 0.7 * std::hypot(d.x(), d.y()), 0.075 * h, 0, 1);
    const QPointF C = B + 0.7 * d;
    bough(C, -0.62 * kPi, 0.26 * h, 0.05 * h, 4, 5);
    bough(C, -0.85 * kPi, 0.3 * h, 0.045 * h, 4, 7);
    bough(C, -0.42 * kPi, 0.2 * h, 0.035 * h, 3, 11);
    for (const double side : {-1.0, 1.0}) {
        Path root;
        root.moveTo(B.x() - 0.03 * h, B.y() - 0.02 * h);
        root.quadraticBezierTo(B.x() + 0.06 * side * h, B.y() - 0.01 * h, B.x() + 0.12 * side * h,
                               B.y() + 0.02 * h);
        root.lineTo(B.x() + 0.03 * h, B.y());
        root.close();
        canvas.drawPath(root, paint);
    }
}

// Draws a lantern centred on P, its measures being multiples of S. Order matters: the lobes cover
// the stem's foot, the middle lobe overlaps the side ones, and the carved face goes on last.
void pumpkin(canvas::Canvas& canvas, QPointF P, double S) {
    canvas.drawRect(QRectF(P.x() + 0.05 * S - 0.11 * S, P.y() - 0.92 * S - 0.225 * S, 0.22 * S, 0.45 * S),
                    paintOf(0xFF3F4A1Au));
    const std::vector<Color> side = {0xFFF09A38u, 0xFFD25E18u, 0xFF7E300Au};
    const std::vector<Color> middle = {0xFFFFB04Au, 0xFFE8701Eu, 0xFF9A3E0Cu};
    const struct {
        double x;
        double half;
        const std::vector<Color>* colours;
    } lobes[] = {
        {P.x() - 0.48 * S, 0.62 * S, &side}, {P.x() + 0.48 * S, 0.62 * S, &side}, {P.x(), 0.6 * S, &middle}};
    for (const auto& lobe : lobes) {
        canvas.drawOval(QRectF(lobe.x - lobe.half, P.y() - 0.81 * S, 2 * lobe.half, 1.62 * S),
                        gradientPaint(radial(QPointF(lobe.x - 0.2 * S, P.y() - 0.35 * S), *lobe.colours,
                                             1.1 * S, {0, 0.55, 1})));
    }
    const std::vector<std::vector<QPointF>> face = {{{-0.55, -0.12}, {-0.2, -0.12}, {-0.37, -0.48}},
                                                    {{0.55, -0.12}, {0.2, -0.12}, {0.37, -0.48}},
                                                    {{-0.6, 0.18},
                                                     {-0.36, 0.3},
                                                     {-0.22, 0.18},
                                                     {-0.07, 0.34},
                                                     {0.07, 0.2},
                                                     {0.22, 0.34},
                                                     {0.36, 0.2},
                                                     {0.6, 0.18},
                                                     {0.36, 0.58},
                                                     {-0.36, 0.58}}};
    Path carved;
    for (const auto& polygon : face) {
        std::vector<QPointF> points;
        for (const QPointF& o : polygon) {
            points.push_back(P + o * S);
        }
        carved.addPolygon(points, true);
    }
    // Eyes and mouth are one path, so a single glow centred just below P runs across them instead
    // of starting anew in each.
    canvas.drawPath(carved, gradientPaint(radial(P + QPointF(0, 0.1 * S),
                                                 {0xFFFFF6B0u, 0xFFFFC23Eu, 0xFFE07A16u}, 0.8 * S)));
}

}  // namespace

HauntedHollowPlate::HauntedHollowPlate()
    : TablePlate("nameplate.hollow"), fogPaint_(paintOf(0xFFFFFFFFu)), flickerPaint_(paintOf(0xFFFFFFFFu)) {
    fogPaint_.filterQuality = canvas::FilterQuality::Medium;
    // Drawing the bats shape by shape was most of a frame: on pixels each bat the clip leaves whole is
    // composed by hand in one pass, and the others fill their wing rims from kept outlines.
    bat_.setComposedRims(true);
    bat_.setComposed(true);
    bat_.setFitted(true);  // the upper bat flies beside the plate's top edge
}

QPointF HauntedHollowPlate::moon(const PlateShape& shape) {
    return {shape.width() - 2.55 * shape.unit(), 0.4 * shape.height()};
}

// The ground line, from 0.9 * h at the left to 0.82 * h at the right, less up to 0.05 * h of
// noise. Fence, stones, tree and lanterns stand on it, so a change here moves them along.
double HauntedHollowPlate::hill(const PlateShape& shape, double x) {
    return shape.height() *
           (0.9 - 0.08 * smoothstep(0.2, 0.9, x / shape.width()) - 0.05 * fbm(501, x / (1.3 * shape.unit())));
}

// Centre and size of the two lanterns, used by the still layer for the bodies and by the moving
// layer for their flicker. A body reaches 0.81 of its size below its centre, so the first sinks
// 0.81 * 0.105 - 0.075, about 0.01 of h, below the ground line.
std::vector<std::pair<QPointF, double>> HauntedHollowPlate::lanterns(const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double x1 = w - 1.55 * u;
    const double x2 = w - 1.08 * u;
    return {{QPointF(x1, hill(shape, x1) - 0.075 * h), 0.105 * h},
            {QPointF(x2, hill(shape, x2) - 0.05 * h), 0.075 * h}};
}

// Place and opacity of bat j at t. A crossing from right to left takes 9 units of t, and the three
// bats are a third of it apart. The height does not join up where phi wraps; the fade hides that
// as long as half a unit is no more than 0.1 * w.
std::pair<QPointF, double> HauntedHollowPlate::batAt(const PlateShape& shape, int j, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double phi = frac(j / 3.0 + t / 9);
    const double x = w + 0.5 * shape.unit() - 0.9 * w * phi;
    const double fade = std::clamp((x - 0.2 * w) / (0.2 * w), 0.0, 1.0);
    const double theta = 2 * kPi * 2.5 * phi + 2 * j;
    const double y = (0.16 + 0.12 * j) * h + 0.07 * h * std::sin(theta) + 0.02 * h * std::sin(3.1 * t + j);
    return {QPointF(x, y), fade};
}

double HauntedHollowPlate::stoneTilt(double x, int kind) {
    return (hash01(515, kind + std::lround(x)) - 0.5) * 0.12;
}

void HauntedHollowPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF M = moon(shape);
    const double b = 0.27 * h;
    const Paint D = paintOf(kDark);

    fillDown(canvas, shape.rect(), {0xFF0B0716u, 0xFF1E0F34u, 0xFF3F1A47u}, {0, 0.55, 1});
    softGlow(canvas, M, 0x40FF9A4Au, 2.3 * h);
    // The weight handed to the starfield is 0 at the moon's centre and grows to 1 at 2.4 moon
    // radii, so the stars give way to the moon. A plate 300 wide asks for 66 of them.
    starfield(canvas, QRectF(0, 0, w, 0.7 * h), shape.controls(), int(std::lround(0.22 * w)), 503, s, 0.015,
              [&](QPointF p) {
                  return std::clamp(std::hypot(p.x() - M.x(), p.y() - M.y()) / (2.4 * b), 0.0, 1.0);
              });
    blurred(
        canvas, shape.rect(), [&] { canvas.drawCircle(M, 1.25 * b, paintOf(0x80FFC978u)); }, 5 * s);
    const QRectF disc(M.x() - b, M.y() - b, 2 * b, 2 * b);
    canvas.drawOval(
        disc, gradientPaint(radial(M + QPointF(-0.35 * b, -0.35 * b), {0xFFFFF7DCu, 0xFFF8D88Fu, 0xFFE09A4Cu},
                                   1.5 * b, {0, 0.55, 1})));
    canvas.save();
    // The craters are blurred, so they are clipped to the disc to keep their soft edges off the
    // sky.
    Path clip;
    clip.addOval(disc);
    canvas.clipPath(clip);
    blurred(
        canvas, disc,
        [&] {
            // Each row is a crater's centre offset followed by its full width and height, in moon
            // radii.
            const double craters[][4] = {
                {-0.28, -0.18, 0.62, 0.42}, {0.22, 0.1, 0.5, 0.36}, {-0.05, 0.38, 0.4, 0.22}};
            for (const auto& c : craters) {
                const QPointF o = M + QPointF(c[0] * b, c[1] * b);
                canvas.drawOval(QRectF(o.x() - c[2] * b / 2, o.y() - c[3] * b / 2, c[2] * b, c[3] * b),
                                paintOf(0x2EB07A44u));
            }
        },
        2.2 * s);
    canvas.restore();
    canvas.drawPath(
        silhouette(curve(
                       [&](double x) {
                           return h * (0.8 - 0.12 * smoothstep(0.3, 1, x / w) * fbm(512, x / (0.9 * u)));
                       },
                       -2, w + 2, 2),
                   h),
        paintOf(0xFF1B0F2Au));
    canvas.drawPath(silhouette(curve([&](double x) { return hill(shape, x); }, -2, w + 2, 2), h), D);

    const double xa = w - 5.2 * u;
    const double xb = w - 3.55 * u;
    const double post = 0.17 * h;
    Paint line = strokeOf(0.9 * s, kDark);
    // The span is 1.65 units and the step 0.16, which gives 11 pickets whatever the unit is.
    for (double x = xa; x < xb; x += 0.16 * u) {
        const double g = hill(shape, x) + 1;
        canvas.drawLine(QPointF(x, g), QPointF(x, g - post), line);
        Path picket;
        picket.addPolygon(
            std::vector<QPointF>{
                {x, g - post - 0.035 * h}, {x + 0.012 * h, g - post}, {x - 0.012 * h, g - post}},
            true);
        canvas.drawPath(picket, D);
    }
    line.strokeWidth = 0.8 * s;
    for (const double k : {0.35, 0.82}) {
        Path rail;
        // The rails are sampled along the hill at a fixed share of the post height, so they follow
        // the slope as the pickets do.
        addPoints(rail, curve([&](double x) { return hill(shape, x) + 1 - k * post; }, xa, xb, 3), true);
        canvas.drawPath(rail, line);
    }

    // Draws one gravestone of height H: kind 0 has a rounded top, kind 1 is a cross and other
    // kinds are pointed. Its base lies 2 below the ground line and has the ground's colour, so a
    // tilt does not open a gap at the foot.
    const auto stone = [&](double x, double H, int kind) {
        const double g = hill(shape, x) + 2;
        const double d = 0.32 * H;
        Path path;
        if (kind == 0) {
            path.addRRect(canvas::RRect::fromRectAndCorners(QRectF(QPointF(x - d, g - H), QPointF(x + d, g)),
                                                            QPointF(d, d), QPointF(d, d), QPointF(0, 0),
                                                            QPointF(0, 0)));
        } else if (kind == 1) {
            path.addRect(QRectF(QPointF(x - 0.3 * d, g - H), QPointF(x + 0.3 * d, g)));
            path.addRect(QRectF(QPointF(x - d, g - 0.75 * H), QPointF(x + d, g - 0.58 * H)));
        } else {
            path.addPolygon(std::vector<QPointF>{{x - 0.7 * d, g},
                                                 {x - 0.45 * d, g - 0.8 * H},
                                                 {x, g - H},
                                                 {x + 0.45 * d, g - 0.8 * H},
                                                 {x + 0.7 * d, g}},
                            true);
        }
        canvas.save();
        // Moves the foot to the origin, turns, and moves back, so the stone leans about its base
        // rather than about the plate's corner.
        canvas.translate(x, g);
        canvas.rotate(stoneTilt(x, kind));
        canvas.translate(-x, -g);
        canvas.drawPath(path, D);
        canvas.restore();
    };
    stone(w - 2.45 * u, 0.2 * h, 0);
    stone(w - 2.2 * u, 0.26 * h, 1);
    stone(w - 1.97 * u, 0.17 * h, 0);
    stone(w - 1.8 * u, 0.22 * h, 2);

    const double xt = w - 0.62 * u;
    tree(canvas, shape, QPointF(xt, hill(shape, xt) + 2), D, s);
    for (const auto& [P, S] : lanterns(shape)) {
        softGlow(canvas, P + QPointF(0, 0.6 * S), 0x40FF8A2Au, 4 * S);
        pumpkin(canvas, P, S);
    }
}

void HauntedHollowPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    // The flickering lantern glows shade a fresh ramp each frame on the canvas; on pixels they are
    // looked up from kept ramps and laid in one draw.
    const bool byHand = flicker_.begin(canvas, shape.size, BlendMode::SrcOver);
    for (const auto& [P, S] : lanterns(shape)) {
        // For noise from 0 to 1 the opacity stays between 0.16 and 0.40. Adding the lantern's x to
        // the slow term puts the two lanterns out of step; the quick term is common to both.
        const double alpha = 0.16 + 0.16 * noise1(530, P.x() + 7 * t) + 0.08 * noise1(531, 19 * t);
        if (byHand && flicker_.takes(3.2 * S, 3.2 * S)) {
            flicker_.addSoft(P, rgbo(255, 170, 70, alpha), 3.2 * S, 3.2 * S, flickerPaint_.color.opacity());
        } else {
            softGlow(canvas, P, rgbo(255, 170, 70, alpha), 3.2 * S, &flickerPaint_);
        }
    }
    // Glows gathered by hand reach the canvas here, and this has to stay ahead of the fog for the
    // fog to drift over them.
    if (byHand) {
        flicker_.lay(canvas);
    }
    // The fog is half a plate wider than the plate because x0 swings between -0.5 * w and 0. At
    // one end it covers -0.5 * w to w, at the other 0 to 1.5 * w, so its side edges never come
    // inside.
    const QSizeF fogSize(1.5 * w, 0.6 * h);
    // The drawing function captures its sizes by value, so it holds no reference to the locals of
    // this call.
    const QImage fog = texture(shape, QStringLiteral("fog"), fogSize, [w, h, u](canvas::Canvas& c) {
        blurred(
            c, QRectF(0, 0, 1.5 * w, 0.6 * h),
            [&] {
                Paint p = paintOf(0xFFFFFFFFu);
                for (int i = 0; i < 34; ++i) {
                    p.color = rgbo(176, 164, 214, 0.18 + 0.26 * hash01(534, i));
                    const QPointF centre(1.5 * w * hash01(532, i), (0.16 + 0.16 * hash01(533, i)) * h);
                    const double rx = (1.2 + 1.8 * hash01(535, i)) * u / 2;
                    const double ry = (0.06 + 0.08 * hash01(536, i)) * h / 2;
                    c.drawOval(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry), p);
                }
            },
            0.07 * h);
    });
    // The opposite signs of omega make the two layers slide against each other, with periods of
    // about 90 and 126 units of t.
    const struct {
        double omega;
        double alpha;
        double top;
    } passes[] = {{0.07, 0.45, 0.5}, {-0.05, 0.28, 0.55}};
    // Each pass only slides, fading never: its filtered pixels are kept for halves of a pixel
    // across and laid at the pass's opacity, not filtered anew at every frame.
    for (size_t i = 0; i < std::size(passes); ++i) {
        const auto& pass = passes[i];
        const double x0 = 0.25 * w * std::sin(pass.omega * t) - 0.25 * w;
        fogPaint_.color = Color(0xFFFFFFFFu).withOpacity(pass.alpha);
        const QPointF corner(x0, pass.top * h);
        const QSizeF half = fogSize / 2;
        // Each pass has its own kept pixels, indexed by i, so another pass needs another entry in
        // fogPasses_. The image is drawn around the origin and placed by its centre, with a margin
        // of 1 on each half size. When lay declines, the fog is drawn directly with the opacity
        // set on fogPaint_ above.
        const bool laid = fogPasses_[i].lay(
            canvas, corner + QPointF(half.width(), half.height()), half + QSizeF(1, 1), shape.rect(),
            pass.alpha, BlendMode::SrcOver, 2, [&](canvas::Canvas& on) {
                drawImageOver(on, fog, QRectF(QPointF(-half.width(), -half.height()), fogSize));
            });
        if (!laid) {
            drawImageOver(canvas, fog, QRectF(corner, fogSize), &fogPaint_);
        }
    }
    for (int j = 0; j < 3; ++j) {
        const auto [p, fade] = batAt(shape, j, t);
        if (fade <= 0) {
            continue;
        }
        // phi and theta repeat the formulas in batAt and must change with them, otherwise the tilt
        // no longer matches the flight path.
        const double phi = frac(j / 3.0 + t / 9);
        const double theta = 2 * kPi * 2.5 * phi + 2 * j;
        const double z = (0.12 - 0.015 * j) * h;
        // The cosine is the slope of the sine that batAt uses for height, so the bat tilts most
        // where it rises or sinks fastest and is level at the top and bottom of its swing.
        const double angle = -0.25 * std::cos(theta);
        const double beat = (12 + j) * t + 1.7 * j;
        // A bat still beyond the right edge, outside the clip, would draw nothing that shows.
        if (!canvas.localClipBounds().intersects(BatPainter::poseBounds(p, z, angle, beat))) {
            continue;
        }
        // A fading bat goes through a layer so that its overlapping parts fade as one shape. The
        // restore below runs under the same condition, which keeps saves and restores paired; a
        // bat at full opacity skips the layer.
        if (fade < 1) {
            canvas.saveLayer(QRectF(p.x() - 2.5 * z, p.y() - 2.5 * z, 5 * z, 5 * z),
                             Paint::fill(Color(0xFF000000u).withOpacity(fade)));
        }
        bat_.draw(canvas, p, z, angle, beat, 1, 0.15, 0.3);
        if (fade < 1) {
            canvas.restore();
        }
    }
}

std::unique_ptr<NameplateArt> makeGlacierPlate() {
    return std::make_unique<GlacierPlate>();
}
std::unique_ptr<NameplateArt> makeHauntedHollowPlate() {
    return std::make_unique<HauntedHollowPlate>();
}

}  // namespace zt::cosmetics

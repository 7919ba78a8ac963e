// The cherry-blossom card frame ("card.sakura").

#include "core/cosmetics/cherry_blossom_frame.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using frames_b::inClear;
using frames_b::Rim;

// Grows two vines along the card's rim from the top-left and bottom-right corners and lets petals
// fall down its sides. build measures how far each arm may go, vine turns the arms into ribbons,
// twigs, clusters and petal sources, and two layers bake the result, one behind the card's content
// and one in front. Each paint call runs ensure first and then draws through a pixel cache,
// falling back to the layer when the cache does not draw. Petals keep no state between frames:
// petalAt works out place, size and spin from the time and the sources of the last build.
constexpr double kTau = 6.283185307179586;

// Made on first use and then shared by all frames. paintPetal indexes the four shades by how far
// the petal has turned from facing the viewer.
const std::array<std::shared_ptr<const canvas::Shader>, 4>& frontShades() {
    static const auto shades = bubble::shades({0xFFFF7FAEu, 0xFFFFB3CEu, 0xFFFFE6EFu});
    return shades;
}

const std::array<std::shared_ptr<const canvas::Shader>, 4>& backShades() {
    static const auto shades = bubble::shades({0xFFF59ABBu, 0xFFF8CADBu, 0xFFFBEDF3u});
    return shades;
}

// The blossom petals' face: deep pink at the base, almost white at the tip.
const std::shared_ptr<const canvas::Shader>& face() {
    // Runs in the unit petal's own coordinates, base at the origin and tip at y = -1, so the
    // scaling in blossom stretches it with the petal.
    static const auto shader = canvas::Shader::linear(QPointF(0, 0), QPointF(0, -1),
                                                      {0xFFF06C9Cu, 0xFFFFB7CFu, 0xFFFFEDF3u}, {0, 0.42, 1});
    return shader;
}

// Offsets and sizes are in units of s; cluster multiplies them. The list is also the drawing
// order, so the blossom at offset 0 comes last and covers the point where the stalks meet.
const std::vector<CherryBlossomFrame::Blossom>& topLeftBlossoms() {
    static const std::vector<CherryBlossomFrame::Blossom> blossoms = {
        {{-6, -7}, 10.5, 0.2, 0, 0}, {{9, -4}, 9.5, 1.3, 0.75, 0.9}, {{-7, 8}, 10, 2.4, 0.3, 2.1},
        {{8, 9}, 8, 0.7, 1, 0.4},    {{0, 0}, 7.5, 1.8, 0.95, 1.4},
    };
    return blossoms;
}

const std::vector<CherryBlossomFrame::Blossom>& bottomRightBlossoms() {
    static const std::vector<CherryBlossomFrame::Blossom> blossoms = {
        {{5, 5}, 9, 0.9, 0.2, 0.6},
        {{-7, 3}, 8, 2.2, 0.8, 1.7},
        {{2, -6}, 7.5, 0.4, 0.5, 2.6},
    };
    return blossoms;
}

double lengthOf(QPointF v) {
    return std::hypot(v.x(), v.y());
}

// The ribbon whose half-width at point i of a list is widths[i], looked up by the ribbon's fraction.
canvas::Path ribbonOf(const std::vector<QPointF>& points, const std::vector<double>& widths,
                      double factor = 1) {
    const double last = double(points.size()) - 1;
    return ribbon(points, [&](double f) { return factor * widths[size_t(std::lround(f * last))]; });
}

// The part of a 3D rotation matrix needed for a flat drawing: the upper-left 2 x 2 block places
// the petal on the card, and r22 tells which face is turned to the viewer.
struct Rotation {
    double r00, r01, r10, r11, r22;
};

// Builds a rotation by theta about a unit axis (Rodrigues' formula). The axis comes from the
// petal's index alone, so a petal tumbles about the same axis for good. The z part is damped to
// 0.6, which leans the axis towards the card's plane and lets both faces show. The tiny addition
// to the length rules out a division by zero.
Rotation tumble(int i, double theta) {
    double ax = hash01(977 * std::int64_t(i), 307) - 0.5;
    double ay = hash01(977 * std::int64_t(i), 308) - 0.5;
    double az = 0.6 * (hash01(977 * std::int64_t(i), 309) - 0.5);
    const double length = std::sqrt(ax * ax + ay * ay + az * az) + 0.000000001;
    ax /= length;
    ay /= length;
    az /= length;
    const double c = std::cos(theta), sn = std::sin(theta), q = 1 - c;
    return {c + ax * ax * q, ax * ay * q - az * sn, ax * ay * q + az * sn, c + ay * ay * q, c + az * az * q};
}

}  // namespace

CherryBlossomFrame::CherryBlossomFrame() : fill_(fillPaint()), stroke_(strokePaint()) {
    // The matrix is column-major. paintPetal overwrites just the 2 x 2 block and the translation,
    // so these two diagonal ones are set once.
    petalMatrix_[10] = 1;
    petalMatrix_[15] = 1;
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
}

void CherryBlossomFrame::ensure(const CardShape& shape) {
    if (stale(shape)) {
        build(shape);
    }
}

// Walks from the corner in steps of 2s and tests for kept areas with a margin of 22s, at a depth
// of 6s. The result is the last step that passed: with s = 1 and the first hit at 40 the arm is 38
// long. A hit right at the corner gives 0, no hit gives maxLength.
double CherryBlossomFrame::armReach(const CardShape& shape, const Rim& rim, int dir, double start,
                                    double maxLength) {
    const double s = shape.scale();
    for (int i = 0;; ++i) {
        const double e = 2 * s * i;
        if (!(e <= maxLength)) {
            break;
        }
        if (inClear(shape, rim.inward(start + dir * e, 6 * s), 22 * s)) {
            return std::max(0.0, e - 2 * s);
        }
    }
    return maxLength;
}

void CherryBlossomFrame::build(const CardShape& shape) {
    // vine only appends to these lists, so a rebuild has to empty them, and the old layers and
    // pixels go with them.
    backLayer_.reset();
    frontLayer_.reset();
    backPixels_.reset();
    frontPixels_.reset();
    petalSources_.clear();
    backRuns_.clear();
    frontRuns_.clear();
    twigs_.clear();
    clusters_.clear();
    tipBuds_.clear();

    const double s = shape.scale(), w = shape.w(), h = shape.h(), r = shape.radius();
    s_ = s;
    dark_ = shape.isDark();
    clip_ = frames_b::clearArea(shape, 3 * s);

    const Rim rim(shape.rrect());
    const double b = 0.2928932188134524 * r;
    const double start1 = rim.nearest(QPointF(b, b), 0.5);
    const double start2 = rim.nearest(QPointF(w - b, h - b), 0.5);
    // In order: along the top, down the left side, along the bottom, up the right side. Each arm
    // is limited by a share of its side and by a fixed multiple of s; at s = 1 and w = 300 the top
    // arm may reach min(186, 230) = 186.
    reaches_ = {armReach(shape, rim, +1, start1, std::min(0.62 * w, 230 * s)),
                armReach(shape, rim, -1, start1, std::min(0.6 * h, 260 * s)),
                armReach(shape, rim, +1, start2, std::min(0.6 * w, 220 * s)),
                armReach(shape, rim, -1, start2, std::min(0.5 * h, 230 * s))};
    vine(shape, rim, start1, reaches_[0], reaches_[1], 3);
    vine(shape, rim, start2, reaches_[2], reaches_[3], 11);
    c1_ = rim.inward(start1, 13.5 * s);
    c2_ = rim.inward(start2, 12 * s);
    // petalAt needs the rim after this function ends, so it is kept here. The feet are the bottom
    // corners, where petals on the left and right sides finish their fall.
    track_.emplace(rim);
    leftFoot_ = rim.nearest(QPointF(b, h - b), 0.5);
    rightFoot_ = start2;
    // A corner too close to a kept area gets no cluster, and the top-left one then sends out no
    // petals either. The source lies 4s down the left side, hence direction -1. The bottom-right
    // corner gives none, being already at the foot of its side.
    if (!inClear(shape, c1_, 14 * s)) {
        petalSources_.push_back({start1 - 4 * s, -1});
        clusters_.push_back({c1_, topLeftBlossoms(), QPointF(15, 13)});
    }
    if (!inClear(shape, c2_, 14 * s)) {
        clusters_.push_back({c2_, bottomRightBlossoms(), QPointF(-12, -10)});
    }

    // The baked image has a 12 px margin; a pass reaches only 10 px beyond the card.
    const QRectF pass = shape.rect().adjusted(-10, -10, 10, 10);
    const double ratio = frames_b::bakeRatio();
    backLayer_.emplace(
        shape,
        [&](canvas::Canvas& c) {
            c.clipRect(pass, canvas::ClipOp::Intersect, true);
            paintBackWood(c);
        },
        ratio);
    // Wood goes first so that the blossoms cover the ends of twigs and stalks.
    frontLayer_.emplace(
        shape,
        [&](canvas::Canvas& c) {
            c.clipRect(pass, canvas::ClipOp::Intersect, true);
            paintFrontWood(c, shape);
            paintFlowers(c);
        },
        ratio);
}

double CherryBlossomFrame::halfWidth(double at, double a, double f, double k, double s) {
    const double arm = at >= a ? f : k;
    // On the corner point of an arm of reach 0 the fraction is 0 / 0: take the thin end's width.
    const double q = arm > 0 ? std::clamp(std::abs(at - a) / arm, 0.0, 1.0) : 1.0;
    return (3.2 * s + (0.6 * s - 3.2 * s) * std::pow(q, 0.75)) / 2;
}

// Lays one vine from rim position a - k to a + f. If both arms together are shorter than 24s
// nothing is added, though build may still place the corner's cluster. The seed shifts the waves
// and the random draws, so the two vines differ.
void CherryBlossomFrame::vine(const CardShape& shape, const Rim& rim, double a, double f, double k,
                              int seed) {
    const double s = shape.scale();
    const double L = f + k;
    if (L < 24 * s) {
        return;
    }
    const int n = int(std::ceil(L / (1.3 * s)));
    std::vector<QPointF> points;
    std::vector<double> widths;
    std::vector<bool> behind;
    points.reserve(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double along = i * L / n;
        const double at = a - k + along;
        // The two sines sum to at most 1.3 in size, so the depth stays between -1.9s and 4.1s.
        // Where the wave is positive the vine swings out over the edge and counts as behind, which
        // makes it seem to wind round the rim.
        const double wave =
            std::sin(kTau * along / (36 * s) + seed) + 0.3 * std::sin(kTau * along / (13 * s) + 2 * seed);
        points.push_back(rim.inward(at, 1.1 * s - 3 * s * wave / 1.3));
        behind.push_back(wave >= 0);
        widths.push_back(halfWidth(at, a, f, k, s));
    }

    // Runs of one side, each sharing a point with its neighbours.
    for (int i = 1, j = 0; i <= n + 1; ++i) {
        if (i != n + 1 && behind[size_t(i)] == behind[size_t(j)]) {
            continue;
        }
        const int from = std::max(j - 1, 0), to = std::min(i, n);
        std::vector<QPointF> runPoints(points.begin() + from, points.begin() + to + 1);
        std::vector<double> runWidths(widths.begin() + from, widths.begin() + to + 1);
        canvas::Path path = ribbonOf(runPoints, runWidths);
        if (behind[size_t(j)]) {
            backRuns_.push_back(std::move(path));
        } else {
            // The front runs keep their points and widths because wood shades them; the back ones
            // are filled flat and need just the path.
            frontRuns_.push_back({std::move(path), std::move(runPoints), std::move(runWidths)});
        }
        j = i;
    }

    for (int o = 0;; ++o) {
        const double e = 34 * s * o;
        if (!(e < L)) {
            break;
        }
        // Twigs stand about 34s apart, moved by up to 6s either way. Those within 38s of the
        // corner would run into its cluster, and those in the last tenth of an arm would sit on
        // the thin tip, so both are dropped.
        const double at = a - k + e + (12 * hash01(o, seed + 11) - 6) * s;
        if (std::abs(at - a) < 38 * s) {
            continue;
        }
        const double q = std::clamp(std::abs(at - a) / (at >= a ? f : k), 0.0, 1.0);
        if (q > 0.9) {
            continue;
        }
        // Finds the vine sample nearest to the twig's foot, so the twig starts on the waving vine
        // and not on the straight rim.
        const int j = std::clamp(int(std::lround((at - (a - k)) / L * n)), 1, n - 1);
        const QPointF t0 = rim.tangent(at);
        const double D = at >= a ? 1 : -1;
        const QPointF toward = D * t0;
        const QPointF N(-t0.y(), t0.x());
        const double at2 = at + 3 * s * D;
        const QPointF c = rim.inward(at2, 7.5 * s);
        if (inClear(shape, c, 10 * s)) {
            continue;
        }
        Twig twig{{}, 1.2 * s, 0.5 * s};
        for (int m = 0; m <= 6; ++m) {
            // The sine is 0 at both ends, so the twig begins on the vine and ends in the cluster's
            // centre, bowed by up to 1.6s towards the arm's tip.
            twig.points.push_back(bubble::lerp(points[size_t(j)], c, m / 6.0) +
                                  toward * std::sin(M_PI * m / 6) * 1.6 * s);
        }
        twigs_.push_back(std::move(twig));
        Cluster cluster{c, {}, std::nullopt};
        // These offsets carry no s, because cluster scales them; the twig's points above are
        // already in card units.
        cluster.blossoms.push_back({-2.4 * toward + 0.6 * N, 5.4, kTau * hash01(o + 1, seed + 15),
                                    0.8 * hash01(o + 1, seed + 16), kTau * hash01(o + 1, seed + 17)});
        if (hash01(o + 1, seed + 13) > 0.35) {
            cluster.blossoms.push_back({3.4 * toward - 0.3 * N, 4.6, kTau * hash01(o + 1, seed + 18),
                                        0.3 + 0.7 * hash01(o + 1, seed + 19),
                                        kTau * hash01(o + 1, seed + 20)});
        } else {
            cluster.bud = 3.6 * toward + 1.2 * N;
        }
        clusters_.push_back(std::move(cluster));
        // Petals start only where the rim runs nearly upright, on the left and right sides. The
        // sign picks the direction in which y grows, so they travel down the card whichever way
        // the rim runs.
        if (std::abs(t0.y()) > 0.8) {
            petalSources_.push_back({at2, t0.y() > 0 ? 1 : -1});
        }
    }

    for (const auto& [point, at] : {std::pair{points.front(), a - k}, std::pair{points.back(), a + f}}) {
        const QPointF T = rim.tangent(at);
        const double u = at >= a ? 1 : -1;
        // bud draws itself pointing up, and this angle turns up into the arm's outward direction u
        // * T: for (1, 0) it is atan2(1, 0), a quarter turn to the right.
        tipBuds_.push_back({point + T * u * 1.2 * s, std::atan2(u * T.x(), -u * T.y())});
    }
}

void CherryBlossomFrame::paintBackWood(canvas::Canvas& canvas) const {
    canvas::Paint paint = fill_;
    paint.shader = nullptr;
    paint.color = dark_ ? 0xFF4A2E25u : 0xFF2E1A16u;
    for (const canvas::Path& run : backRuns_) {
        canvas.drawPath(run, paint);
    }
}

void CherryBlossomFrame::paintFrontWood(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_;
    canvas::Paint rimLine = strokePaint(1.6 * s);
    rimLine.shader =
        canvas::Shader::linear(QPointF(0, 0), QPointF(shape.w(), shape.h()),
                               dark_ ? std::vector<canvas::Color>{0xF2FFA6C8u, 0xBFF48FB1u, 0xF2FFA6C8u}
                                     : std::vector<canvas::Color>{0xF2E8739Eu, 0xCCF06292u, 0xF2E8739Eu});
    // The 1.6s line sits 0.8s inside, so its outer side coincides with the card's edge.
    canvas.drawRRect(frames_a::inset(shape, 0.8 * s), rimLine);
    if (dark_) {
        for (const auto& [centre, radius] : {std::pair{c1_, 26 * s}, std::pair{c2_, 22 * s}}) {
            canvas::Paint glowPaint = fillPaint();
            glowPaint.shader = canvas::Shader::radial(centre, radius, {0x2EFF8FB8u, 0x00FF8FB8u});
            canvas.drawCircle(centre, radius, glowPaint);
        }
    }
    for (const FrontRun& run : frontRuns_) {
        wood(canvas, run);
    }
    fill_.shader = nullptr;
    fill_.color = dark_ ? 0xFF6B4334u : 0xFF4E2E26u;
    for (const Twig& twig : twigs_) {
        canvas.drawPath(
            ribbon(twig.points,
                   [&](double f) { return (twig.startWidth + (twig.endWidth - twig.startWidth) * f) / 2; }),
            fill_);
    }
}

// Paints one front run from bottom to top: two offset shadows on light cards, the bark, a lit
// streak, then short marks across the grain. Runs of two points or fewer stop after the bark.
void CherryBlossomFrame::wood(canvas::Canvas& canvas, const FrontRun& run) const {
    const double s = s_;
    const auto& P = run.points;
    const auto& W = run.widths;
    const int count = int(P.size());
    if (!dark_) {
        const canvas::Paint shadow = canvas::Paint::fill(0x16000000u);
        canvas.drawPath(run.path.shifted(QPointF(0.5 * s, 0.9 * s)), shadow);
        canvas.drawPath(run.path.shifted(QPointF(0.9 * s, 1.6 * s)), shadow);
    }
    canvas::Paint bark = fill_;
    bark.shader = nullptr;
    bark.color = dark_ ? 0xFF6B4334u : 0xFF4E2E26u;
    canvas.drawPath(run.path, bark);
    if (count <= 2) {
        return;
    }
    std::vector<QPointF> lit;
    lit.reserve(P.size());
    for (int i = 0; i < count; ++i) {
        // The direction comes from the neighbours on both sides, or from one at an end. The lower
        // bound on the length covers points that coincide.
        const QPointF d = P[size_t(std::min(i + 1, count - 1))] - P[size_t(std::max(i - 1, 0))];
        const double len = std::max(lengthOf(d), 0.000001);
        // The streak is centred 0.42 of the half-width off the middle and reaches 0.3 to either
        // side, so it covers 0.12 to 0.72 and stays within the bark.
        lit.push_back(P[size_t(i)] + QPointF(d.y(), -d.x()) / len * 0.42 * W[size_t(i)]);
    }
    canvas.drawPath(ribbonOf(lit, W, 0.3),
                    canvas::Paint::fill(canvas::Color(0xFF9E6A56u).withOpacity(dark_ ? 0.9 : 0.75)));

    canvas::Paint marks = strokePaint(0.45 * s);
    marks.strokeCap = canvas::StrokeCap::Round;
    marks.color = canvas::Color(0xFFC29C8Au).withOpacity(0.5);
    // Derived from the run itself, so the marks return unchanged when the same layout is rebuilt.
    // The sum is done unsigned because signed overflow is undefined.
    const std::int32_t z =
        std::int32_t(std::uint32_t(count) * 31u + std::uint32_t(std::lround(7 * P[0].x())));
    // j starts at 2 and stops short of the end, so both neighbours exist. c advances even when no
    // mark is drawn, giving every step fresh random values. A mark's centre lies up to 0.3 and its
    // half-length up to 0.6 of the half-width, together 0.9, so it does not stick out of the wood.
    for (int c = 0, j = 2; j < count - 2; ++c) {
        if (W[size_t(j)] > 0.7 * s && hash01(c, z) > 0.5) {
            const QPointF d = P[size_t(j) + 1] - P[size_t(j) - 1];
            const double len = std::max(lengthOf(d), 0.000001);
            const QPointF N = QPointF(-d.y(), d.x()) / len;
            const QPointF centre = P[size_t(j)] + N * W[size_t(j)] * (0.6 * hash01(c, z + 2) - 0.3);
            const double half = W[size_t(j)] * (0.3 + 0.3 * hash01(c, z + 1));
            canvas.drawLine(centre - N * half, centre + N * half, marks);
        }
        j += 3 + int(std::floor(5 * hash01(c, z + 3)));
    }
}

void CherryBlossomFrame::paintFlowers(canvas::Canvas& canvas) {
    for (const TipBud& tip : tipBuds_) {
        bud(canvas, tip.at, tip.angle, 0.85 * s_);
    }
    for (const Cluster& c : clusters_) {
        cluster(canvas, c);
    }
}

// Draws the stalks first, then the bud, then the blossoms, so flowers hide the stalk ends. Stalks
// sag because their control point is pushed 1.5s down.
void CherryBlossomFrame::cluster(canvas::Canvas& canvas, const Cluster& c) {
    const double s = s_;
    canvas::Paint stalk = strokePaint(0.7 * s);
    stalk.strokeCap = canvas::StrokeCap::Round;
    stalk.color = 0xFF7B4B3Au;
    auto stalkTo = [&](QPointF offset) {
        const QPointF end = c.centre + offset * s;
        const QPointF control = (c.centre + end) / 2 + QPointF(0, 1.5 * s);
        canvas::Path path;
        path.moveTo(c.centre);
        path.quadraticBezierTo(control.x(), control.y(), end.x(), end.y());
        canvas.drawPath(path, stalk);
    };
    for (const Blossom& b : c.blossoms) {
        stalkTo(b.offset);
    }
    if (c.bud) {
        stalkTo(*c.bud);
        bud(canvas, c.centre + *c.bud * s, std::atan2(c.bud->x(), -c.bud->y()), 0.8 * s);
    }
    for (const Blossom& b : c.blossoms) {
        blossom(canvas, c.centre + b.offset * s, b.tilt, b.axis, b.size * s, b.turn);
    }
}

void CherryBlossomFrame::blossom(canvas::Canvas& canvas, QPointF p, double tilt, double axis, double R,
                                 double turn) {
    canvas.save();
    canvas.translate(p.x(), p.y());
    canvas.rotate(axis);
    // Squashing across the axis by cos(tilt) makes the flat flower look tipped. Turning back by
    // the axis afterwards leaves turn as the net rotation, so at tilt 0 the axis has no effect.
    canvas.scale(1, std::cos(tilt));
    canvas.rotate(turn - axis);
    // A width in unit-petal coordinates: the scale inside the loop enlarges it with the petal.
    stroke_.strokeWidth = 0.07;
    stroke_.shader = nullptr;
    stroke_.color = canvas::Color(0xFFD5537Fu).withOpacity(dark_ ? 0.45 : 0.75);
    fill_.shader = face();
    fill_.color = 0xFFFFFFFFu;
    for (int k = 0; k < 5; ++k) {
        canvas.save();
        canvas.rotate(kTau * k / 5);
        canvas.scale(0.78 * R, R);
        canvas.drawPath(unitPetal(), fill_);
        canvas.drawPath(unitPetal(), stroke_);
        canvas.restore();
    }
    fill_.shader = nullptr;
    fill_.color = 0xFFB3124Eu;
    canvas.drawCircle(QPointF(0, 0), 0.19 * R, fill_);
    canvas::Paint stamen = strokePaint(0.045 * R);
    stamen.strokeCap = canvas::StrokeCap::Round;
    stamen.color = 0xFFF7C9D8u;
    fill_.color = 0xFFFFD45Au;
    // Eleven stamens evenly spaced round the circle. They are drawn outside the petals' scale, so
    // their sizes carry R, but still inside the tilt, so they lean with the flower.
    for (int k = 0; k <= 10; ++k) {
        const double g = kTau * k / 11 + 0.2;
        const double length = (0.36 + 0.08 * hash01(k, 7)) * R;
        const QPointF tip(std::cos(g) * length, std::sin(g) * length);
        canvas.drawLine(QPointF(0, 0), tip, stamen);
        canvas.drawCircle(tip, 0.055 * R, fill_);
    }
    canvas.restore();
}

// The origin is the bud's base and the bud points up before the turn; callers pass the point where
// it is attached.
void CherryBlossomFrame::bud(canvas::Canvas& canvas, QPointF p, double angle, double z) {
    canvas.save();
    canvas.translate(p.x(), p.y());
    canvas.rotate(angle);
    fill_.shader = nullptr;
    fill_.color = 0xFF8C4A3Au;
    drawUnit(canvas, unitLeaf(), fill_, QPointF(0, 0), 0, 2.6 * z, 2.2 * z);
    fill_.color = 0xFFE85A8Cu;
    canvas.drawOval(QRectF(-2.3 * z, -3.2 * z - 1.7 * z, 4.6 * z, 3.4 * z), fill_);
    fill_.color = 0x66FFFFFFu;
    canvas.drawOval(QRectF(-0.6 * z - 0.9 * z, -3.9 * z - 0.5 * z, 1.8 * z, z), fill_);
    canvas.restore();
}

void CherryBlossomFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    // Holds just what does not depend on time, so its pixels can be reused. The clip is undone
    // before the layer is drawn, because the wood may reach past the card's edge while the glows
    // must not.
    auto still = [&](canvas::Canvas& c) {
        const double s = s_, w = shape.w(), h = shape.h();
        const canvas::Color inner = dark_ ? 0x22FF8FB8u : 0x18F06292u;
        for (const auto& [centre, radius] :
             {std::pair{QPointF(18 * s, 22 * s), 120 * s}, std::pair{QPointF(w - 18 * s, h - 22 * s), 100 * s}}) {
            c.save();
            c.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
            canvas::Paint paint = fillPaint();
            paint.shader = canvas::Shader::radial(centre, radius, {inner, 0x00FF8FB8u});
            c.drawCircle(centre, radius, paint);
            c.restore();
        }
        if (backLayer_) {
            backLayer_->draw(c, imagePaint_);
        }
    };
    if (!backPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, still)) {
        still(canvas);
    }
}

// The still part goes through the pixel cache with the kept areas already cut out. Petals are
// drawn directly on top, and paying for a clip is avoided unless a petal comes near a kept area.
void CherryBlossomFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    const bool kept = !shape.keepClear().empty();
    const bool placed = frontPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas& c) {
        c.save();
        if (kept) {
            c.clipPath(clip_, canvas::ClipOp::Intersect, true);
        }
        if (frontLayer_) {
            frontLayer_->draw(c, imagePaint_);
        }
        c.restore();
    });
    // A petal reaches about its size round its centre (the unit petal lies within a unit circle);
    // the clip's ovals lie in their rects grown by 3, soft by a pixel.
    bool clip = kept;
    // petalAt gives the same answer here as in the drawing loop for one t, so this test sees the
    // petals that will be drawn. If the cache did not draw, the clip stays on, since the front
    // layer then needs it as well.
    if (placed && kept) {
        clip = false;
        for (int i = 0; i < 6 && !clip; ++i) {
            const Petal petal = petalAt(shape, i, t);
            if (petal.size > 0) {
                const double reach = 1.6 * petal.size + 1;
                const QRectF bounds(petal.at.x() - reach, petal.at.y() - reach, 2 * reach, 2 * reach);
                for (const QRectF& r : shape.keepClear()) {
                    clip = clip || bounds.intersects(r.adjusted(-4.5, -4.5, 4.5, 4.5));
                }
            }
        }
    }
    canvas.save();
    if (clip) {
        canvas.clipPath(clip_, canvas::ClipOp::Intersect, true);
    }
    if (!placed && frontLayer_) {
        frontLayer_->draw(canvas, imagePaint_);
    }
    for (int i = 0; i < 6; ++i) {
        paintPetal(canvas, shape, i, t);
    }
    canvas.restore();
}

// Places petal i at time t, or returns an empty Petal, which callers recognise by its size, while
// it is out of sight. A petal repeats every 15 s, and the six are staggered by about 2.5 s. k
// changes with each cycle, so every fall draws a new source, speed and size. With i = 2, no jitter
// and t = 11, u is 16: cycle 1, one second in.
CherryBlossomFrame::Petal CherryBlossomFrame::petalAt(const CardShape& shape, int i, double t) const {
    if (petalSources_.empty() || !track_) {
        return {};
    }
    const double s = shape.scale();
    const double ring = track_->length;
    const double u = t + (i + 0.25 * hash01(i, 300)) * 15 / 6;
    const double d = std::floor(u / 15);
    const double x = u - 15 * d;
    const std::int64_t k = std::int64_t(d) + 977 * std::int64_t(i);
    const int count = int(petalSources_.size());
    const int pick = int(std::floor(hash01(k, 301) * count)) % count;
    const PetalSource& source = petalSources_[size_t(pick)];
    double fall = source.dir == -1 ? source.at - leftFoot_ : rightFoot_ - source.at;
    // Wraps the distance to the foot into one lap. On a rim of 1000, a source at 50 falling
    // backwards to a foot at 900 gives -850, which becomes 150.
    fall = fall - std::floor(fall / ring) * ring;
    const double e = fall + 10 * s;
    // The lower limit e / 14.2 keeps the fall D at 14.2 s or less, so it fits into the cycle. The
    // petal waits 15 - D seconds and then falls: at e = 284 and v = 25, D is 11.36 and the wait
    // 3.64 s.
    const double v = std::max((24 + 8 * hash01(k, 302)) * s, e / 14.2);
    const double D = e / v;
    const double x2 = x - (15 - D);
    if (x2 < 0) {
        return {};
    }
    const double kk = double(k);
    // The sway makes the speed uneven, and its outer sine is 0 at start and end, so the petal
    // still leaves from the source and arrives on time.
    const double f = v * x2 + 4 * s * std::sin(2.2 * x2 + kk) * std::sin(M_PI * x2 / D);
    // Grows in over the first 0.4 s and shrinks over the last 26s of the way, so petals neither
    // pop up nor vanish suddenly.
    const double size = (7 + 1.1999999999999993 * hash01(k, 304)) * s * bubble::smoothstep(x2 / 0.4) *
                        bubble::smoothstep((e - f) / (26 * s));
    if (!(size > 0.05 * s)) {
        return {};
    }
    const QPointF at =
        track_->inward(source.at + source.dir * f, 6.5 * s + 2.5 * s * std::sin(1.9 * x2 + 1.3 * kk));
    return {at, size, x2 * (1.6 + 1.6 * hash01(k, 305)) + kk};
}

// The signed area a unit square keeps when the turned petal is flattened onto the card. For a
// rotation this equals r22: negative shows the back, near 0 is edge-on.
double CherryBlossomFrame::facing(int i, double spin) {
    const Rotation R = tumble(i, spin);
    return R.r00 * R.r11 - R.r01 * R.r10;
}

bool CherryBlossomFrame::paintPetal(canvas::Canvas& canvas, const CardShape& shape, int i, double t) {
    const Petal petal = petalAt(shape, i, t);
    if (!(petal.size > 0)) {
        return false;
    }
    const Rotation R = tumble(i, petal.spin);
    const double facingOf = R.r00 * R.r11 - R.r01 * R.r10;
    // Almost edge-on the petal would be a hairline and its matrix nearly singular, so it is left
    // out.
    if (facingOf == 0 || std::abs(facingOf) < 0.04) {
        return false;
    }
    petalMatrix_[0] = R.r00 * petal.size;
    petalMatrix_[1] = R.r10 * petal.size;
    petalMatrix_[4] = R.r01 * petal.size;
    petalMatrix_[5] = R.r11 * petal.size;
    petalMatrix_[12] = petal.at.x();
    petalMatrix_[13] = petal.at.y();
    // Facing the viewer gives shade 0 and turning away raises it: r22 = 0.5 gives 2. The clamp
    // catches rounding that takes r22 slightly past 1.
    const int shade = std::clamp(int(std::floor((1 - std::abs(R.r22)) * 4)), 0, 3);
    fill_.shader = R.r22 >= 0 ? frontShades()[size_t(shade)] : backShades()[size_t(shade)];
    fill_.color = 0xFFFFFFFFu;
    stroke_.shader = nullptr;
    stroke_.strokeWidth = 0.08;
    stroke_.color = canvas::Color(0xFFD5537Fu).withOpacity(dark_ ? 0.35 : 0.6);
    canvas.save();
    canvas.transform(petalMatrix_);
    // Moves the petal's middle onto the origin, so it tumbles about its centre and not about its
    // base.
    canvas.translate(0, 0.5);
    canvas.drawPath(unitPetal(), fill_);
    canvas.drawPath(unitPetal(), stroke_);
    canvas.restore();
    fill_.shader = nullptr;
    return true;
}

}  // namespace zt::cosmetics

// The sakura bubble ("bubble.sakura").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters_more.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Draws a branch with twigs, buds and blossoms around a bubble's edge, and three petals that fall
// beside its right side. The paint methods first call ensure, which rebuilds the shared geometry
// when the cache reports a stale shape; the still passes then draw the stored runs, twigs, buds
// and clusters. The back pass takes the parts of the branch outside the edge and the front pass
// those inside, so the branch seems to weave around it. Petals are computed from the time alone,
// apart from the origin that the build stores. The paints are shared by the methods, so a shader
// left set would colour the next flat fill.
constexpr double kCycle = 9.4;

// The blossom face: deep pink at the petal's base to near white at its tip.
const std::shared_ptr<const canvas::Shader>& face() {
    // The gradient lies in the unit petal's frame, base at the origin and tip at (0, -1), so one
    // shader serves blossoms of any size.
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::linear(
        QPointF(0, 0), QPointF(0, -1), {0xFFF06C9Cu, 0xFFFFB7CFu, 0xFFFFEDF3u}, {0, 0.42, 1});
    return shader;
}

const std::array<std::shared_ptr<const canvas::Shader>, 4>& petalFront() {
    static const auto shaders = bubble::shades({0xFFFF7FAEu, 0xFFFFB3CEu, 0xFFFFE6EFu});
    return shaders;
}

const std::array<std::shared_ptr<const canvas::Shader>, 4>& petalBack() {
    static const auto shaders = bubble::shades({0xFFF59ABBu, 0xFFF8CADBu, 0xFFFBEDF3u});
    return shaders;
}

// Picks the nearest sample for t in 0..1: with five entries, t = 0.6 gives 2.4 and so index 2. The
// clamp guards the index at the ends, but the list must hold at least one entry.
double halfAt(const std::vector<double>& halfWidths, double t) {
    const auto m = double(halfWidths.size());
    return halfWidths[size_t(std::clamp(std::lround(t * (m - 1)), 0L, long(m) - 1))];
}

}  // namespace

// Moves the anchor by a single shift, so the blossoms keep their arrangement while staying inside
// the margins around the bubble. The bud moves along but is not measured.
SakuraBubble::Cluster SakuraBubble::Cluster::fit(const BubbleShape& shape, QPointF anchor,
                                                 std::vector<Blossom> blossoms, std::optional<QPointF> bud) {
    double x = 0, y = 0;
    for (const Blossom& b : blossoms) {
        const QPointF c = anchor + b.offset;
        const double z = b.size;
        // A blossom of size 5 centred at y = -3.6 reaches up to -8.6, so the cluster must move
        // down by 2.2 to meet the -6.4 limit. A blossom that asks for less leaves the larger shift
        // in place.
        y = std::max(y, -6.4 - (c.y() - z));
        // Running after the upper limit, this lets the lower limit win when a blossom cannot meet
        // both; x treats left and right the same way.
        y = std::min(y, shape.h() + 13 - (c.y() + z));
        x = std::max(x, -11 - (c.x() - z));
        x = std::min(x, shape.w() + 11 - (c.x() + z));
    }
    return {anchor + QPointF(x, y), std::move(blossoms), bud};
}

SakuraBubble::SakuraBubble() : fill_(fillPaint()), stroke_(strokePaint(1)), roundStroke_(strokePaint(1)) {
    roundStroke_.strokeCap = canvas::StrokeCap::Round;
    // These two entries stay fixed; paintFront rewrites just the 2x2 part and the translation for
    // a petal.
    petalMatrix_[10] = 1;
    petalMatrix_[15] = 1;
}

double SakuraBubble::glowRadius(const BubbleShape& shape) {
    return std::clamp(shape.h(), 20.0, 30.0);
}

void SakuraBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

// Clears the lists first because branch appends to them. The outline must also be set before the
// first branch call, which cuts the outer runs with it.
void SakuraBubble::build(const BubbleShape& shape) {
    backRuns_.clear();
    frontRuns_.clear();
    twigs_.clear();
    clusters_.clear();
    endBuds_.clear();
    const Perimeter p(shape);
    outline_ = canvas::Path();
    outline_.addRRect(shape.rrect());
    const double w = shape.w(), h = shape.h();
    // A quarter circle is pi * r / 2 long, so this is half a corner's arc: about 12.6 for a radius
    // of 16.
    const double q = M_PI * shape.radius() / 4;

    const double c1 = p.top() + q;
    branch(shape, p, 3, c1, std::min(0.58 * w, 92.0), std::min(0.62 * h, 34.0), 3);
    const QPointF anchor = p.off(c1, 0.9);
    // The glow and the petals start from the anchor before fitting, so a shift of the main cluster
    // does not move them.
    glowCentre_ = anchor;
    petalOrigin_ = anchor + QPointF(3, 4);
    const Cluster main = Cluster::fit(shape, anchor,
                                      {{{-5.4, 0.9}, 5.4, 0.2, 0, 0},
                                       {{1.8, -2.6}, 5.0, 1.3, 0.75, 0.9},
                                       {{3.2, 4.6}, 4.5, 2.4, 0.45, 2.1}},
                                      QPointF(-11, -2.8));
    std::optional<Cluster> second;
    if (w >= 120 && h >= 34) {
        const double c2 = p.bottomLeft() + q;
        branch(shape, p, 11, c2, std::min(0.26 * w, 44.0), std::min(0.36 * h, 18.0), 2.2);
        second = Cluster::fit(shape, p.off(c2, 1),
                              {{{3.6, 2.6}, 4.4, 0.9, 0.3, 0.6}, {{-3.2, -1.4}, 3.9, 2.2, 0.8, 1.7}},
                              QPointF(-2.6, 6.2));
    }
    // Clusters are painted in list order. Adding these after both branch calls puts the large ones
    // over the blossoms on the twigs.
    clusters_.push_back(main);
    if (second) {
        clusters_.push_back(*second);
    }
}

// Lays a wavy, tapering branch along the edge from s0 - before to s0 + after, thickest at s0. It
// splits the branch into inner and outer runs, then adds twigs with their clusters and a bud at
// either end.
void SakuraBubble::branch(const BubbleShape& shape, const Perimeter& perimeter, int k, double s0,
                          double before, double after, double width) {
    const double length = before + after;
    // The negated test also rejects NaN. A length of at least 14 gives n of at least 13, which
    // keeps the index range 1 to n - 1 below valid.
    if (!(length >= 14)) {
        return;
    }
    const int n = int(std::ceil(length / 1.1));
    const double start = s0 - before;
    std::vector<QPointF> points(size_t(n) + 1);
    std::vector<bool> outside(size_t(n) + 1);
    std::vector<double> halves(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double u = i * length / n, s = start + u;
        // The sines sum to at most 1.3 in size, so d runs from -2.6 to 1.4. The -0.6 makes the
        // branch spend more of its length inside the edge than outside.
        const double d =
            (std::sin(2 * M_PI * u / 27 + k) + 0.3 * std::sin(2 * M_PI * u / 11 + 2 * k)) * 2 / 1.3 - 0.6;
        points[size_t(i)] = perimeter.off(s, d);
        outside[size_t(i)] = d >= 0;
        const double span = s >= s0 ? after : before;
        // Zero at s0 and one at the far end of its side. For a width of 3 the half-width thus goes
        // from 1.5 down to 0.275.
        const double tau = span > 0 ? std::clamp(std::abs(s - s0) / span, 0.0, 1.0) : 0.0;
        halves[size_t(i)] = bubble::lerp(width, 0.55, std::pow(tau, 0.75)) / 2;
    }

    // Runs of points on one side of the edge, overlapping their neighbours by a point at each seam.
    for (int a = 0; a <= n;) {
        int b = a;
        while (b + 1 <= n && outside[size_t(b + 1)] == outside[size_t(a)]) {
            ++b;
        }
        const int from = std::max(a - 1, 0), to = std::min(b + 1, n);
        std::vector<QPointF> run(points.begin() + from, points.begin() + to + 1);
        std::vector<double> runHalves(halves.begin() + from, halves.begin() + to + 1);
        canvas::Path band = ribbon(run, [&](double t) { return halfAt(runHalves, t); });
        if (outside[size_t(a)]) {
            // Cutting away the bubble's shape leaves just the part beyond the edge. Without it,
            // the overlap at the seams would also be painted inside, behind the front runs.
            backRuns_.push_back(canvas::Path::combine(canvas::PathOp::Difference, band, outline_));
        } else {
            // The points and half-widths are kept because the front pass derives the highlight and
            // bark marks from them. The ribbon is built before they are moved from.
            frontRuns_.push_back({std::move(band), std::move(run), std::move(runHalves)});
        }
        a = b + 1;
    }

    // The counter runs on across both sides, so twigs get different hash keys even though the two
    // sides start at the same distance.
    int nu = 1;
    for (const auto& [sigma, side] : {std::pair{1.0, after}, std::pair{-1.0, before}}) {
        // Twigs stop at 84% of a side, short of the thin end. For a side of 34 the limit is 28.56,
        // so after a twig at 15 a step of 16 already ends the loop.
        for (double rho = hashRange(k, 21, 14, 18); rho <= 0.84 * side; ++nu) {
            const double s = s0 + sigma * rho;
            const int j = std::clamp(int(std::lround((s - start) / length * n)), 1, n - 1);
            const QPointF base = points[size_t(j)];
            const QPointF tangent = perimeter.tangent(s);
            const bool flat = std::abs(tangent.y()) < 0.5;
            // For a tangent of (1, 0) this is (0, 1), which points down into the bubble along its
            // top edge.
            const QPointF inward(-tangent.y(), tangent.x());
            const double tipAt = s + 2.4 * sigma;
            // Where the edge runs nearly level the tip stays close to it, 0.4 out instead of 3.6,
            // and the blossoms below are smaller too.
            const QPointF tip = perimeter.at(tipAt) + perimeter.normal(tipAt) * (flat ? 0.4 : 3.6);
            std::vector<QPointF> twig;
            for (int m = 0; m <= 5; ++m) {
                // The sine is zero at m = 0 and m = 5, so the bow along the edge leaves the twig
                // joined to the branch and to its tip.
                twig.push_back(bubble::lerp(base, tip, m / 5.0) +
                               tangent * sigma * 1.1 * std::sin(M_PI * m / 5));
            }
            twigs_.push_back(ribbon(twig, [](double t) { return 0.75 - 0.43 * t; }));

            std::vector<Blossom> blossoms = {{-1.6 * sigma * tangent + 0.3 * inward, flat ? 3.9 : 4.3,
                                              2 * M_PI * hash01(nu, k + 15), 0.8 * hash01(nu, k + 16),
                                              2 * M_PI * hash01(nu, k + 17)}};
            std::optional<QPointF> budAt;
            // The hash decides whether the first blossom is joined by a second one or by a bud.
            if (hash01(nu, k + 13) > 0.4) {
                blossoms.push_back({3.6 * sigma * tangent - 0.4 * inward, flat ? 3.3 : 3.7,
                                    2 * M_PI * hash01(nu, k + 18), 0.3 + 0.7 * hash01(nu, k + 19),
                                    2 * M_PI * hash01(nu, k + 20)});
            } else {
                budAt = 3.6 * sigma * tangent - 0.6 * inward;
            }
            clusters_.push_back(Cluster::fit(shape, tip, std::move(blossoms), budAt));
            rho += 16 + 10 * hash01(nu, k + 22);
        }
    }

    for (const auto& [index, at, direction] :
         {std::tuple{0, start, -1.0}, std::tuple{n, start + length, 1.0}}) {
        const QPointF v = perimeter.tangent(at) * direction;
        // Turns the bud's upward axis onto v: (0, -1) gives 0 and (1, 0) gives a quarter turn
        // clockwise.
        endBuds_.push_back({points[size_t(index)] + 0.9 * v, std::atan2(v.x(), -v.y()), 0.62});
    }
}

// The clip keeps the glow within the bubble, and is lifted before the outer runs, which lie beyond
// the edge.
void SakuraBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    const double radius = glowRadius(shape);
    fill_.shader =
        canvas::Shader::radial(glowCentre_, radius, {dark ? 0x24FF8FB8u : 0x1CF06292u, 0x00FF8FB8u});
    fill_.color = 0xFFFFFFFFu;
    canvas.save();
    canvas.clipRRect(shape.rrect());
    canvas.drawCircle(glowCentre_, radius, fill_);
    canvas.restore();
    fill_.shader.reset();
    fill_.color = dark ? 0xFF55362Bu : 0xFF2E1A16u;
    for (const canvas::Path& run : backRuns_) {
        canvas.drawPath(run, fill_);
    }
}

// Paints from the bark outwards: runs, twigs, end buds, then clusters, so the blossoms cover the
// joints beneath them.
void SakuraBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    const canvas::Color bark = dark ? 0xFF7D5040u : 0xFF4E2E26u;
    fill_.shader.reset();
    roundStroke_.style = canvas::PaintStyle::Stroke;
    for (const Run& run : frontRuns_) {
        const auto& pts = run.points;
        const auto& hw = run.halfWidths;
        const size_t m = pts.size();
        if (!dark) {
            fill_.color = 0x1F000000u;
            canvas.drawPath(run.path.shifted(QPointF(0.35, 0.7)), fill_);
        }
        fill_.color = bark;
        canvas.drawPath(run.path, fill_);
        if (m <= 2) {
            continue;
        }
        std::vector<QPointF> light(m);
        for (size_t j = 0; j < m; ++j) {
            const QPointF d = pts[std::min(j + 1, m - 1)] - pts[j == 0 ? 0 : j - 1];
            const double len = std::max(std::hypot(d.x(), d.y()), 0.000001);
            // Shifts the line to the side left of the way, which is up for a run going right. At
            // 0.42 of the half-width, with a ribbon 0.32 of it to either side, the highlight
            // reaches 0.74 and stays on the bark.
            light[j] = pts[j] + QPointF(d.y(), -d.x()) / len * 0.42 * hw[j];
        }
        fill_.color = bubble::alpha(0xFF9E6A56u, dark ? 0.9 : 0.8);
        canvas.drawPath(ribbon(light, [&](double t) { return 0.32 * halfAt(hw, t); }), fill_);

        roundStroke_.strokeWidth = 0.4;
        roundStroke_.color = bubble::alpha(0xFFC29C8Au, 0.55);
        // Seeding from the run's own length and position gives the same bark marks on each
        // repaint, while different runs tend to differ.
        const auto seed = std::int64_t(31 * m) + std::int64_t(std::lround(7 * pts[0].x()));
        std::int64_t e = 0;
        // The bounds keep pts[j - 1] and pts[j + 1] valid and leave the run's ends bare. The
        // counter e advances even when no mark is drawn, so the next try uses fresh hashes.
        for (size_t j = 2; j + 2 < m; ++e) {
            if (hw[j] > 0.75 && hash01(e, seed) > 0.45) {
                const QPointF d = pts[j + 1] - pts[j - 1];
                const QPointF n = QPointF(-d.y(), d.x()) / std::max(std::hypot(d.x(), d.y()), 0.000001);
                const QPointF centre = pts[j] + n * hw[j] * (0.6 * hash01(e, seed + 2) - 0.3);
                const double half = hw[j] * (0.35 + 0.3 * hash01(e, seed + 1));
                canvas.drawLine(centre - n * half, centre + n * half, roundStroke_);
            }
            j += 3 + size_t(std::floor(4 * hash01(e, seed + 3)));
        }
    }
    fill_.color = bark;
    for (const canvas::Path& twig : twigs_) {
        canvas.drawPath(twig, fill_);
    }
    for (const Bud& b : endBuds_) {
        bud(canvas, b.position, b.angle, b.scale);
    }
    for (const Cluster& c : clusters_) {
        cluster(canvas, c, dark);
    }
}

// Draws the stems first, then the bud, then the blossoms, so that the flowers hide the stem ends.
void SakuraBubble::cluster(canvas::Canvas& canvas, const Cluster& c, bool dark) {
    roundStroke_.style = canvas::PaintStyle::Stroke;
    roundStroke_.strokeWidth = 0.5;
    roundStroke_.color = 0xFF7B4B3Au;
    auto stem = [&](QPointF offset) {
        const QPointF to = c.anchor + offset;
        // Lowering the control point by 0.9 makes the stem sag slightly.
        const QPointF control = (c.anchor + to) / 2 + QPointF(0, 0.9);
        canvas::Path path;
        path.moveTo(c.anchor);
        path.quadraticBezierTo(control.x(), control.y(), to.x(), to.y());
        canvas.drawPath(path, roundStroke_);
    };
    for (const Blossom& b : c.blossoms) {
        stem(b.offset);
    }
    if (c.bud) {
        stem(*c.bud);
        bud(canvas, c.anchor + *c.bud, std::atan2(c.bud->x(), -c.bud->y()), 0.55);
    }
    for (const Blossom& b : c.blossoms) {
        blossom(canvas, c.anchor + b.offset, b.size, b.tilt, b.axis, b.spin, dark);
    }
}

void SakuraBubble::blossom(canvas::Canvas& canvas, QPointF centre, double z, double tilt, double axis,
                           double spin, bool dark) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(axis);
    // Squeezes the flower across the tilt axis to show it leaning. The next rotation takes the
    // axis back out, so spin alone sets where the petals point; with no tilt the two turns add up
    // to spin.
    canvas.scale(1, std::cos(tilt));
    canvas.rotate(spin - axis);
    stroke_.style = canvas::PaintStyle::Stroke;
    // The width is in the petal's scaled frame: at a size of 5 it comes to about 0.55 along the
    // petal. The stamen widths below multiply by z themselves, as they are drawn outside that
    // scale.
    stroke_.strokeWidth = 0.11;
    stroke_.color = bubble::alpha(0xFFD5537Fu, dark ? 0.55 : 0.85);
    fill_.shader = face();
    fill_.color = 0xFFFFFFFFu;
    for (int i = 0; i < 5; ++i) {
        canvas.save();
        canvas.rotate(2 * M_PI * i / 5);
        canvas.scale(0.78 * z, z);
        canvas.drawPath(unitPetal(), fill_);
        canvas.drawPath(unitPetal(), stroke_);
        canvas.restore();
    }
    fill_.shader.reset();
    fill_.color = 0xFFB3124Eu;
    canvas.drawCircle(QPointF(0, 0), 0.21 * z, fill_);
    roundStroke_.style = canvas::PaintStyle::Stroke;
    roundStroke_.strokeWidth = 0.07 * z;
    roundStroke_.color = 0xFFF7C9D8u;
    fill_.color = 0xFFFFD45Au;
    for (int j = 0; j < 7; ++j) {
        const double a = 2 * M_PI * j / 7 + 0.2;
        const QPointF end = QPointF(std::cos(a), std::sin(a)) * z * (0.38 + 0.08 * hash01(j, 7));
        canvas.drawLine(QPointF(0, 0), end, roundStroke_);
        canvas.drawCircle(end, 0.075 * z, fill_);
    }
    canvas.restore();
}

// Draws the bud pointing up from its base at the origin, then turned by angle; c scales the whole
// bud.
void SakuraBubble::bud(canvas::Canvas& canvas, QPointF position, double angle, double c) {
    canvas.save();
    canvas.translate(position.x(), position.y());
    canvas.rotate(angle);
    fill_.shader.reset();
    fill_.color = 0xFF8C4A3Au;
    canvas.save();
    canvas.scale(2.6 * c, 2.2 * c);
    canvas.drawPath(unitLeaf(), fill_);
    canvas.restore();
    fill_.color = 0xFFE85A8Cu;
    // Written as centre minus half-extent: the oval is centred at (0, -3.2c) and spans -5.5c to
    // -0.9c, overlapping the leaf at the base.
    canvas.drawOval(QRectF(-1.7 * c, -3.2 * c - 2.3 * c, 3.4 * c, 4.6 * c), fill_);
    fill_.color = 0x66FFFFFFu;
    canvas.drawOval(QRectF(-0.6 * c - 0.5 * c, -3.9 * c - 0.9 * c, c, 1.8 * c), fill_);
    canvas.restore();
}

// Computes petal i at time t without stored motion, so frames can be drawn in any order. A size of
// zero means there is nothing to draw. It reads petalOrigin_, so the geometry must have been
// built.
SakuraBubble::Petal SakuraBubble::petalAt(const BubbleShape& shape, int i, double t) const {
    // Spaces the petals about a third of a cycle apart, with a small hashed offset so the rhythm
    // is uneven.
    const double s = t + (i + 0.2 * hash01(i, 300)) * kCycle / 3;
    const double cycle = std::floor(s / kCycle);
    const double x = s - kCycle * cycle;
    // NaN or infinity must leave before the conversion to an integer, which is undefined for them.
    if (!std::isfinite(cycle)) {
        return {{}, 0, 0};
    }
    const auto d = std::int64_t(cycle);
    // The cycle number in the key gives a petal new speed, size and spin on its next fall; the
    // factor keeps the petals' keys apart within a cycle.
    const std::int64_t k = 977 * std::int64_t(i) + d;
    const double y0 = petalOrigin_.y();
    const double e = std::max(shape.h() + 6 - y0, 8.0);
    // The second term raises the speed on tall bubbles so that a fall takes at most 8.4 s of the
    // 9.4 s cycle. A drop of 168 needs 20 per second, while a drop of 42 can go at 8 and take 5.25
    // s.
    const double v = std::max(8 + 3 * hash01(k, 302), e / 8.4);
    const double fall = e / v;
    if (x > fall) {
        return {{}, 0, 0};
    }
    const double o = double(d) + 977.0 * i;
    // The second sine fades the sway to zero at the start and end, so the petal leaves its origin
    // and reaches the full drop exactly.
    const double f = v * x + 2.2 * std::sin(2.4 * x + o) * std::sin(M_PI * x / fall);
    // The petal grows in over the first 0.35 s and shrinks away over the last 9 units of the drop,
    // so it neither pops in nor vanishes abruptly.
    const double size =
        (4.2 + 0.6 * hash01(k, 304)) * bubble::smoothstep(x / 0.35) * bubble::smoothstep((e - f) / 9);
    if (!(size > 0.05)) {
        return {{}, 0, 0};
    }
    const double y = y0 + f;
    const double px = shape.rightAt(y) + 3.4 + 1.6 * std::sin(1.7 * x + 1.3 * o) + 0.6 * std::min(x, 1.0);
    return {{px, y}, size, x * (1.6 + 1.4 * hash01(k, 305)) + o};
}

// Builds the rotation by spin about a unit axis with Rodrigues' formula, keeping just the entries
// the flat drawing needs. The axis depends on i alone, so a petal keeps it from fall to fall.
SakuraBubble::Tumble SakuraBubble::tumble(int i, double spin) {
    const std::int64_t slot = 977 * std::int64_t(i);
    // Damping az tips the axis towards the drawing plane, so petals flip over more than they turn
    // flat.
    double ax = hash01(slot, 307) - 0.5, ay = hash01(slot, 308) - 0.5, az = 0.6 * (hash01(slot, 309) - 0.5);
    // The small term prevents division by zero if the three components vanish together.
    const double len = std::sqrt(ax * ax + ay * ay + az * az) + 1e-9;
    ax /= len;
    ay /= len;
    az /= len;
    const double c = std::cos(spin), s = std::sin(spin), q = 1 - c;
    return {c + ax * ax * q, ax * ay * q - az * s, ax * ay * q + az * s, c + ay * ay * q, c + az * az * q};
}

void SakuraBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool dark = shape.dark();
    stroke_.style = canvas::PaintStyle::Stroke;
    for (int i = 0; i < 3; ++i) {
        const Petal petal = petalAt(shape, i, t);
        if (!(petal.size > 0)) {
            continue;
        }
        const Tumble r = tumble(i, petal.spin);
        if (std::abs(r.facing()) < 0.04) {
            continue;  // seen edge-on
        }
        // The matrix is column-major: the first column is at 0 and 1, the second at 4 and 5, the
        // position at 12 and 13. Dropping depth foreshortens the petal as it turns.
        petalMatrix_[0] = r.r00 * petal.size;
        petalMatrix_[1] = r.r10 * petal.size;
        petalMatrix_[4] = r.r01 * petal.size;
        petalMatrix_[5] = r.r11 * petal.size;
        petalMatrix_[12] = petal.position.x();
        petalMatrix_[13] = petal.position.y();
        // Picks a shade by how far the petal turns from facing the viewer: r22 = 1 gives 0, 0.6
        // gives 1, and 0 gives 4, clamped to 3. The sign of r22 chooses front or back.
        const int shade = std::clamp(int(std::floor((1 - std::abs(r.r22)) * 4)), 0, 3);
        fill_.shader = (r.r22 >= 0 ? petalFront() : petalBack())[size_t(shade)];
        fill_.color = 0xFFFFFFFFu;
        stroke_.strokeWidth = 0.1;
        stroke_.color = bubble::alpha(0xFFD5537Fu, dark ? 0.45 : 0.7);
        canvas.save();
        canvas.transform(petalMatrix_);
        // The unit petal reaches from 0 to -1, so this makes it tumble about its middle instead of
        // its base.
        canvas.translate(0, 0.5);
        canvas.drawPath(unitPetal(), fill_);
        canvas.drawPath(unitPetal(), stroke_);
        canvas.restore();
    }
    fill_.shader.reset();
}

}  // namespace zt::cosmetics

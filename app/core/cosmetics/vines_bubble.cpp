// The vines bubble ("bubble.vines").

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Angles are in radians. With y growing downwards, as on the canvas, a positive angle turns
// clockwise: dir(M_PI / 2) points down.
QPointF dir(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

double headingOf(QPointF d) {
    return std::atan2(d.y(), d.x());
}

// A leaf gradient over the unit leaf's box (−1, −1.05)–(1, 0.15), from its alignment (−1, 0.2) to (1, −0.6).
const QPointF kGreenFrom(-1, -0.33), kGreenTo(1, -0.81);
// Each row is one shade, picked through shadeOf. greens() and the gradient tables in composeFront
// both read these rows, so a change here reaches the vector and the per-pixel leaves alike.
const std::array<std::array<canvas::Color, 2>, 3> kGreens = {
    {{0xFF2F6B26u, 0xFF6DAE45u}, {0xFF3B7A2Cu, 0xFF8CC45Au}, {0xFF285E22u, 0xFF5C9E3Eu}}};

// Built once, on the first call, and shared by all bubbles. The initialisation of a function
// static is thread-safe, and the shaders are const afterwards.
const std::array<std::shared_ptr<const canvas::Shader>, 3>& greens() {
    static const std::array<std::shared_ptr<const canvas::Shader>, 3> shaders = [] {
        std::array<std::shared_ptr<const canvas::Shader>, 3> out;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = canvas::Shader::linear(kGreenFrom, kGreenTo, {kGreens[i][0], kGreens[i][1]});
        }
        return out;
    }();
    return shaders;
}

// A flower's pieces in drawing order: `disc(centre, radius, colour)` for its shadow, heart and seeds,
// `petal(turn, width, height, colour)` for the unit petal about the flower's centre.
template <class Disc, class Petal>
void flowerPieces(QPointF centre, double size, double turn, const Disc& disc, const Petal& petal) {
    // The shadow goes first, under the petals, shifted down and right by a fixed amount that does
    // not grow with the flower.
    disc(centre + QPointF(0.4, 0.6), 0.95 * size, 0x33000000u);
    for (int i = 0; i < 5; ++i) {
        // Five petals stand 72 degrees apart. Each white petal gets a smaller, faint pink one at
        // the same angle, so its tint lies on the white.
        const double e = turn + i * 2 * M_PI / 5;
        petal(e, 0.66 * size, 0.78 * size, 0xFFFFFFFFu);
        petal(e, 0.3 * size, 0.4 * size, 0x40F48FB1u);
    }
    disc(centre, 0.24 * size, 0xFFF6B93Bu);
    for (int i = 0; i < 5; ++i) {
        // The half step puts the seeds between the petals' angles. They sit at 0.2 * size, near
        // the rim of the heart's 0.24 * size, with a radius that stays 0.35 at any flower size.
        const double e = turn + (i + 0.5) * 2 * M_PI / 5;
        disc(centre + 0.2 * size * dir(e), 0.35, 0xFFB8860Bu);
    }
}

int shadeOf(const VinesBubble::Leaf& leaf) {
    // In C++ the remainder of a negative number is negative, so it is shifted and reduced again:
    // -1 gives -1, then 2, a valid index into the three greens.
    return ((leaf.shade % 3) + 3) % 3;
}

constexpr double kLeafEdgeWidth = 0.07;
constexpr double kVeinWidth = 0.06;

// Whether an arc position lies on the top edge (or the upper half of the top-left corner, where the
// perimeter comes back to its start).
bool onTop(const Perimeter& p, double s) {
    const double wrapped = p.wrap(s);
    return wrapped < p.top() || wrapped > p.topLeft() + p.quarter() / 2;
}

}  // namespace

// Adds a circling offset to a straight run of 3.84 along the heading. The circle's radius shrinks
// from 1.44 to 15% of that while it makes nine tenths of a turn, which winds the curl up. The sign
// of `turn` picks the winding direction.
VinesBubble::Curl::Curl(QPointF origin, double heading, double turn) {
    points.reserve(19);
    for (int i = 0; i <= 18; ++i) {
        const double c = i / 18.0;
        points.push_back(origin + 3.84 * c * dir(heading) +
                         1.44 * (1 - 0.85 * c) * dir(heading + turn * 0.9 * 2 * M_PI * c));
    }
}

VinesBubble::VinesBubble()
    : leafOutline_(leafShape()),
      leafEdgeOutline_(PassPixels::strokeOutline(leafShape(), strokePaint(kLeafEdgeWidth))),
      veinOutline_(PassPixels::strokeOutline(veinShape(),
                                             [] {
                                                 canvas::Paint vein = strokePaint(kVeinWidth);
                                                 vein.strokeCap = canvas::StrokeCap::Round;
                                                 return vein;
                                             }())),
      petalOutline_(unitPetal()),
      leafPaint_(fillPaint()),
      leafEdge_(strokePaint(kLeafEdgeWidth)),
      veinPaint_(strokePaint(kVeinWidth)),
      barkPaint_(fillPaint()),
      tendrilPaint_(strokePaint(0.6)) {
    leafPaint_.color = 0xFFFFFFFFu;
    leafEdge_.color = bubble::alpha(0xFF1F4418u, 0.55);
    veinPaint_.strokeCap = canvas::StrokeCap::Round;
    veinPaint_.color = bubble::alpha(0xFF24501Cu, 0.85);
    tendrilPaint_.strokeCap = canvas::StrokeCap::Round;
}

// The unit leaf has its stem end near the origin and its tip at (0, -1.04), so at angle 0 it
// points up. Leaf angles elsewhere add M_PI / 2 to a heading for this reason. The reference
// belongs to the calling thread's own path.
const canvas::Path& VinesBubble::leafShape() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, 0.04);
        p.cubicTo(-0.34, 0.12, -0.84, -0.02, -0.8, -0.34);
        p.cubicTo(-0.78, -0.48, -0.58, -0.56, -0.34, -0.54);
        p.cubicTo(-0.4, -0.78, -0.2, -0.98, 0, -1.04);
        p.cubicTo(0.2, -0.98, 0.4, -0.78, 0.34, -0.54);
        p.cubicTo(0.58, -0.56, 0.78, -0.48, 0.8, -0.34);
        p.cubicTo(0.84, -0.02, 0.34, 0.12, 0, 0.04);
        p.close();
        return p;
    }();
    return path;
}

const canvas::Path& VinesBubble::veinShape() {
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, 0);
        p.lineTo(0, -0.86);
        p.moveTo(0, -0.12);
        p.quadraticBezierTo(-0.3, -0.2, -0.58, -0.34);
        p.moveTo(0, -0.12);
        p.quadraticBezierTo(0.3, -0.2, 0.58, -0.34);
        p.moveTo(0, -0.45);
        p.lineTo(-0.2, -0.6);
        p.moveTo(0, -0.45);
        p.lineTo(0.2, -0.6);
        return p;
    }();
    return path;
}

// Every paint method starts here, since the lists of stems, leaves and flowers are valid for one
// shape. Time plays no part in them; it enters when the leaves and flowers are painted.
void VinesBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

// The lists are appended to, so they must be emptied first or a rebuild would double the plant.
// The order of appending matters too: later leaves are painted over earlier ones, and a leaf's
// index sets its sway in leafTurn.
void VinesBubble::build(const BubbleShape& shape) {
    backStems_.clear();
    frontStems_.clear();
    frontStemLines_.clear();
    leaves_.clear();
    curls_.clear();
    flowers_.clear();
    buds_.clear();
    const Perimeter p(shape);
    const double top = p.top(), side = p.side(), q = p.quarter();

    // The main vine starts on the top edge, rounds the next corner and ends down the side. With
    // top 100, quarter 20 and side 40 it runs from 22 to 155.2.
    vine(p, 1, top > 70 ? 0.22 * top : 0.06 * top, top + q + 0.78 * side + 0.2 * q, 3.4, 0.8, false);
    if (shape.w() > 120) {
        // The second vine runs against the perimeter's direction, so `to` is less than `from` and
        // `reverse` must be true. Its stretch along the bottom is capped: a top of 200 would give
        // 68, but 52 is used.
        vine(p, 7, p.bottomLeft() + 0.9 * q, p.bottomLeft() - std::min(0.34 * top, 52.0), 2.4, 0.7, true);
    }

    const double c = top + q / 2;
    const QPointF normal = p.normal(c);
    // The outward normal's heading plus a quarter turn, because the unit leaf points up at angle
    // 0. A spray leaf with turn 0 thus points straight out of the corner, and the others fan to
    // either side.
    const double beta = std::atan2(normal.y(), normal.x()) + M_PI / 2;
    const QPointF base = p.at(c) + 1.2 * normal;
    struct Spray {
        double turn, size;
        int shade;
    };
    for (const Spray& leaf : {Spray{-0.75, 8.6, 0}, Spray{0.05, 9.4, 1}, Spray{0.8, 7.8, 2}}) {
        leaves_.push_back(Leaf{base, beta + leaf.turn, leaf.size, 3 * leaf.turn, leaf.shade});
    }
    flowers_.push_back(Flower{p.off(c - 7, 2.6), 4.4});
    flowers_.push_back(Flower{p.off(c + 6, 3.4), 3.6});
    buds_.push_back(p.off(c + 13, 3.2));
}

// Samples a wavy line along the perimeter, cuts it into stretches behind and in front of the
// bubble, then hangs leaves, curls, a flower and a bud on it. `k` shifts the waves and varies the
// leaves, so that two vines differ; `reverse` must agree with the order of `from` and `to`.
void VinesBubble::vine(const Perimeter& p, int k, double from, double to, double width, double tipWidth,
                       bool reverse) {
    const double f = reverse ? -1 : 1;
    const double length = std::abs(to - from);
    // Written as a negation so that a NaN length is refused too. The minimum also gives at least
    // 10 steps (12 / 1.3 rounded up), which the indexing further down relies on.
    if (!(length >= 12)) {
        return;
    }
    const int n = int(std::ceil(length / 1.3));
    std::vector<QPointF> points;
    std::vector<bool> outside;
    points.reserve(size_t(n) + 1);
    outside.reserve(size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double u = i * length / n;
        const double s = from + f * u;
        // Waves of length 32 and 13 add up to at most 1.3 either way. Dividing by 1.3 below makes
        // `amplitude` the true limit of the swing, which is smaller along the top.
        const double v = std::sin(2 * M_PI * u / 32 + k) + 0.3 * std::sin(2 * M_PI * u / 13 + 2 * k);
        const double amplitude = onTop(p, s) ? 1.3 : 2.4;
        points.push_back(p.at(s) + p.normal(s) * (amplitude * v / 1.3));
        // Points on the outward swing go to the back stems and the rest to the front ones, so the
        // vine seems to weave around the bubble's edge.
        outside.push_back(v >= 0);
    }
    // Half the stem's width at t. It swells smoothly from the tip width to full width at t = 0.12,
    // then thins again: for 3.4 and 0.8 it gives 0.4 at the start, 1.7 at 0.12 and 0.4 at the end.
    auto half = [width, tipWidth](double t) {
        const double a = std::min(1.0, t / 0.12);
        const double grown = tipWidth + (width - tipWidth) * a * a * (3 - 2 * a);
        const double d = std::pow(std::max(0.0, t - 0.12) / 0.88, 0.8);
        return (grown + (tipWidth - grown) * d) / 2;
    };

    // Each pass takes the longest stretch [a, b) on one side. As b is at least a + 1, the loop
    // moves on every time.
    for (int a = 0; a <= n;) {
        int b = a + 1;
        while (b <= n && outside[size_t(b)] == outside[size_t(a)]) {
            ++b;
        }
        // The stretch borrows a neighbouring point at each end, so back and front stems overlap
        // where the vine crosses the edge instead of leaving a gap. For points 5 to 8 the run is 4
        // to 9.
        const int first = std::max(a - 1, 0), last = std::min(b, n);
        std::vector<QPointF> run(points.begin() + first, points.begin() + last + 1);
        const double t0 = double(a) / n, t1 = std::min(1.0, double(b) / n);
        // The ribbon's own 0 to 1 is mapped onto this stretch's share of the vine, so the taper
        // continues from stem to stem rather than restarting.
        canvas::Path stem = ribbon(run, [&](double t) { return half(t0 + (t1 - t0) * t); });
        if (outside[size_t(a)]) {
            backStems_.push_back(std::move(stem));
        } else {
            frontStems_.push_back(std::move(stem));
            // The points are moved away here, which is fine because the ribbon has already been
            // made from them.
            frontStemLines_.push_back(std::move(run));
        }
        a = b;
    }

    int i = 0;
    for (double o = 6; o < length - 4; ++i) {
        const double t = o / length;
        // Kept off both ends because the heading is taken from the points on either side, j - 1
        // and j + 1.
        const int j = std::clamp(int(std::lround(t * n)), 1, n - 1);
        const double theta = headingOf(points[size_t(j + 1)] - points[size_t(j - 1)]);
        // Leaves alternate sides. Multiplying by `f` below keeps a positive sigma on the outward
        // side for a reversed vine as well, whose heading is turned about.
        const double sigma = i % 2 == 0 ? 1 : -1;
        const bool outer = sigma > 0;
        const bool top = onTop(p, from + f * o);
        const double reach = outer && top ? 5.8 : (outer ? 9.6 : 5.2);
        // Leaves shrink along the vine to 62% at its end. An outer leaf off the top, with t and
        // the hash both 0, is 0.85 * 9.6 = 8.16 long.
        const double size = (1 - 0.38 * t) * (0.85 + 0.27 * hash01(i, k + 5)) * reach;
        const double lean = outer && top ? 0.5 : 1;
        const double angle = theta + M_PI / 2 - lean * sigma * f;
        const QPointF base = points[size_t(j)] + dir(theta - lean * sigma * f) * (outer ? 1.4 : 0.8);
        leaves_.push_back(Leaf{base, angle, size, 2 * M_PI * hash01(i, k + 3), (k + i) % 3});
        // Every third leaf brings a curl on the leaf's own side, except along the top and in the
        // vine's last fifth.
        if (i % 3 == 2 && t < 0.8 && !top) {
            curls_.emplace_back(points[size_t(j)], theta - 0.9 * sigma * f, sigma * f);
        }
        o += 11 + 4 * hash01(i + 1, k);
    }
    flowers_.push_back(Flower{points[size_t(std::min(n, 4))], 3.8});
    buds_.push_back(points[size_t(n)]);
}

void VinesBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    // The bark and tendril paints are shared by several methods, so each sets the colours and
    // widths it needs before drawing.
    barkPaint_.color = 0xFF33281Au;
    for (const canvas::Path& stem : backStems_) {
        canvas.drawPath(stem, barkPaint_);
    }
    tendrilPaint_.color = bubble::alpha(0xFF6F9A45u, 0.9);
    tendrilPaint_.strokeWidth = 0.7;
    for (const Curl& curl : curls_) {
        canvas.drawPoints(canvas::PointMode::Polygon, curl.points, tendrilPaint_);
    }
}

void VinesBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    barkPaint_.color = 0xFF4A3A22u;
    for (const canvas::Path& stem : frontStems_) {
        canvas.drawPath(stem, barkPaint_);
    }
    // A thin lighter line along the middle of each front stem gives it a highlight.
    tendrilPaint_.strokeWidth = 0.55;
    tendrilPaint_.color = bubble::alpha(0xFF8C7650u, 0.8);
    for (const std::vector<QPointF>& line : frontStemLines_) {
        if (line.size() > 1) {
            canvas.drawPoints(canvas::PointMode::Polygon, line, tendrilPaint_);
        }
    }
    for (const QPointF& bud : buds_) {
        barkPaint_.color = 0xFF6DAE45u;
        canvas.drawCircle(bud, 1.6, barkPaint_);
        barkPaint_.color = 0xFFF8BBD0u;
        canvas.drawCircle(bud + QPointF(0, -0.8), 1.2, barkPaint_);
    }
}

void VinesBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    paintLeaves(canvas, shape, t, nullptr);
}

void VinesBubble::paintFrontOnto(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage& pixels) {
    paintLeaves(canvas, shape, t, &pixels);
}

void VinesBubble::paintLeaves(canvas::Canvas& canvas, const BubbleShape& shape, double t, QImage* onto) {
    ensure(shape);
    // Some thirty leaves of three fills and strokes each and five-petalled flowers cost the raster
    // engine a flattening and a set-up per piece; on a raster canvas they are composed per pixel,
    // straight into the canvas's image when it is handed over (as the engine blends them there).
    const QRectF bounds = QRectF(QPointF(0, 0), shape.size()).marginsAdded(kBubbleOverhang);
    if (onto ? pixels_.begin(canvas, bounds, *onto) : pixels_.begin(canvas, bounds)) {
        // The root of the determinant's size is the canvas's scale factor: a scale of 2 has
        // determinant 4 and gives 2. Taking the absolute value allows for a mirrored canvas.
        composeFront(t, std::sqrt(std::abs(canvas.getTransform().determinant())) * canvas.deviceScale());
        pixels_.end(canvas);
        return;
    }
    // The vector way, taken when the pixel pass does not begin. Its pieces, order and motion are
    // repeated in composeFront, so the two must change together.
    for (size_t i = 0; i < leaves_.size(); ++i) {
        const Leaf& leaf = leaves_[i];
        leafPaint_.shader = greens()[size_t(shadeOf(leaf))];
        canvas.save();
        canvas.translate(leaf.at.x(), leaf.at.y());
        canvas.rotate(leafTurn(i, t));
        // The scale applies to strokes as well, which is why the edge and vein widths are given in
        // unit-leaf units.
        canvas.scale(leaf.size);
        canvas.drawPath(leafShape(), leafPaint_);
        canvas.drawPath(leafShape(), leafEdge_);
        canvas.drawPath(veinShape(), veinPaint_);
        canvas.restore();
    }
    leafPaint_.shader.reset();
    for (size_t j = 0; j < flowers_.size(); ++j) {
        const double jd = double(j);
        flower(canvas, flowers_[j].centre, flowers_[j].size * (1 + 0.05 * std::sin(2.1 * jd + 1.8 * t)),
               0.9 * jd + 0.1 * std::sin(jd + 0.7 * t));
    }
}

void VinesBubble::flower(canvas::Canvas& canvas, QPointF centre, double size, double turn) {
    flowerPieces(
        centre, size, turn,
        [&](QPointF at, double radius, canvas::Color colour) {
            barkPaint_.color = colour;
            canvas.drawCircle(at, radius, barkPaint_);
        },
        [&](double angle, double width, double height, canvas::Color colour) {
            barkPaint_.color = colour;
            drawUnit(canvas, unitPetal(), barkPaint_, centre, angle, width, height);
        });
}

double VinesBubble::leafTurn(size_t i, double t) const {
    // Sways by up to 0.14 radians about the resting angle. The lag of 0.5 per index passes the
    // movement along the vine, and the phase breaks its regularity.
    return leaves_[i].angle + 0.14 * std::sin(1.4 * t - 0.5 * double(i) + leaves_[i].phase);
}

// Must run between pixels_.begin and pixels_.end. `unit` is the number of device pixels to one
// bubble unit.
void VinesBubble::composeFront(double t, double unit) {
    static const std::array<const quint32*, 3> tables = [] {
        std::array<const quint32*, 3> out{};
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = PassPixels::gradientTable(kGreens[i]);
        }
        return out;
    }();
    for (size_t i = 0; i < leaves_.size(); ++i) {
        const Leaf& leaf = leaves_[i];
        // As the canvas turns and scales for the vector leaf.
        const QTransform local = QTransform::fromTranslate(leaf.at.x(), leaf.at.y())
                                     .rotateRadians(leafTurn(i, t))
                                     .scale(leaf.size, leaf.size);
        // Pixels to one unit-leaf unit, for choosing the prepared outlines: size 8 at 3 pixels a
        // unit asks for 24.
        const double scale = leaf.size * unit;
        pixels_.fillLinear(leafOutline_.at(scale), local, tables[size_t(shadeOf(leaf))],
                           local.map(kGreenFrom), local.map(kGreenTo));
        // The hairlines go under the canvas's transform as the vector leaf moves it.
        const QTransform onCanvas = pixels_.canvasTransform(leaf.at, leafTurn(i, t), leaf.size, leaf.size);
        // Edge and vein are tested separately because their widths differ, so one may be a
        // hairline while the other is filled.
        if (pixels_.hairline(onCanvas, kLeafEdgeWidth)) {
            pixels_.hairline(leafShape(), onCanvas, leafEdge_.color, kLeafEdgeWidth, false);
        } else {
            pixels_.fill(leafEdgeOutline_.at(scale), local, leafEdge_.color, false);
        }
        if (pixels_.hairline(onCanvas, kVeinWidth)) {
            pixels_.hairline(veinShape(), onCanvas, veinPaint_.color, kVeinWidth, true);
        } else {
            pixels_.fill(veinOutline_.at(scale), local, veinPaint_.color, false);
        }
    }
    for (size_t j = 0; j < flowers_.size(); ++j) {
        const double jd = double(j);
        composeFlower(flowers_[j].centre, flowers_[j].size * (1 + 0.05 * std::sin(2.1 * jd + 1.8 * t)),
                      0.9 * jd + 0.1 * std::sin(jd + 0.7 * t), unit);
    }
}

void VinesBubble::composeFlower(QPointF centre, double size, double turn, double unit) {
    // The same pieces as in the vector flower. Petals are scaled unevenly, so their outline is
    // asked for at the larger of the two sizes.
    flowerPieces(
        centre, size, turn,
        [&](QPointF at, double radius, canvas::Color colour) {
            // Made in the bubble's units, as the canvas makes the vector disc: its curves flatten alike.
            disc_.reset();
            disc_.addCircle(at, radius);
            pixels_.fillPath(disc_, QTransform(), colour, false);
        },
        [&](double angle, double width, double height, canvas::Color colour) {
            // As drawUnit turns and scales the canvas for the vector petal.
            pixels_.fill(
                petalOutline_.at(std::max(width, height) * unit),
                QTransform::fromTranslate(centre.x(), centre.y()).rotateRadians(angle).scale(width, height),
                colour, false);
        });
}

}  // namespace zt::cosmetics

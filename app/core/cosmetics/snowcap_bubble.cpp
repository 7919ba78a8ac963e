// The snowcap bubble ("bubble.snowcap").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_sets.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Draws a snow-laden bubble: two layers of snow along the top edge, a glaze of ice with three
// icicles at the bottom right, a falling drop and sparkles. Geometry and shaders are built once
// per shape and kept in members; the two paint methods first call the check that rebuilds them
// when stale, then read them. One paints the parts that stand still, the other takes a time and
// paints the drop and sparkles. Both reuse the same fill and stroke paints, so each must set the
// shader, colour and width it needs. Irregularities come from hashes of fixed seeds, so a given
// shape gets the same snow at each rebuild.
struct Mound {
    double centre;
    double weight;
};

// Spreads mounds from edge to edge, each shifted from its even place by a hashed share of the
// step. Width 120 at spacing 40 gives m = 3, so four mounds near 0, 40, 80 and 120. The weight
// hashes with seed + 1, so seeds passed in should differ by more than one.
std::vector<Mound> mounds(double width, int seed, double spacing) {
    const auto m = std::lround(width / spacing);
    // At least two mounds, so a narrow bubble has one near each end: width 10 at spacing 40 rounds
    // to m = 0, and the max(m, 1) below then avoids dividing by zero.
    const long count = std::max(m + 1, 2L);
    std::vector<Mound> list;
    for (long i = 0; i < count; ++i) {
        list.push_back({(i + 0.76 * hash01(i, seed) - 0.38) * width / double(std::max(m, 1L)),
                        0.35 + 0.65 * hash01(i, seed + 1)});
    }
    return list;
}

// Each mound a cos² hump of height a·k and half-width b + s·k.
double heap(const std::vector<Mound>& list, double x, double a, double b, double s) {
    double sum = 0;
    for (const Mound& m : list) {
        const double half = b + s * m.weight;
        const double d = x - m.centre;
        // Outside its half-width the cos² would rise again, so a mound must stop here, where it
        // has just reached zero.
        if (std::abs(d) < half) {
            const double c = std::cos(M_PI / 2 * d / half);
            sum += a * m.weight * c * c;
        }
    }
    return sum;
}

// Nearly v while small, then levelling off below `limit`, so overlapping mounds cannot pile up
// without bound: soft(3.6, 3.6) is about 2.74. `limit` must not be zero.
double soft(double v, double limit) {
    return limit * std::tanh(v / limit);
}

// Stays non-negative for negative x, unlike fmod: −1 by 9 gives 8.
double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

}  // namespace

SnowcapBubble::SnowcapBubble() : fill_(fillPaint()), stroke_(strokePaint(1)) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

// Small lumps for the front layer's lower edge, on a step of about 9 and summed like the mounds.
// Its seeds 53 to 55 are apart from those of the mounds. It walks the whole row of lumps for one
// x, so it belongs in the build, not in a frame.
double SnowcapBubble::bumps(double x, double w) {
    const auto m = std::lround(w / 9);
    const long count = std::max(m + 1, 2L);
    double sum = 0;
    for (long i = 0; i < count; ++i) {
        const double centre = (i + 0.7 * hash01(i, 53) - 0.35) * w / double(std::max(m, 1L));
        const double half = 4 * (0.7 + 0.6 * hash01(i, 54));
        const double d = (x - centre) / half;
        if (std::abs(d) < 1) {
            const double c = std::cos(M_PI * d / 2);
            sum += (0.2 + 0.6 * hash01(i, 55)) * c * c;
        }
    }
    return sum;
}

// Samples both sides at 15 depths, from the root (d = 0) to the tip (d = 1), then runs down the
// left, round the tip and up the right. `i` only varies the lean and wobble.
canvas::Path SnowcapBubble::icicle(QPointF base, double a, double length, int i) {
    const double lean = std::sin(2.3 * i + 0.4);
    std::vector<QPointF> left, right;
    for (int j = 0; j <= 14; ++j) {
        const double d = j / 14.0;
        const double wobble = std::sin(12 * d + 1.7 * i);
        // The taper's wobble vanishes at both ends through d(1 − d); the exponential flares the
        // root, and 0.12 keeps the tip from closing to a point. For a = 2 the root's half-width is
        // 1 + 0.4 + 0.12 = 1.52.
        const double half = (a / 2) * (1 - d) * (1 + 0.16 * 3 * wobble * d * (1 - d)) +
                            0.2 * a * std::exp(-d * length / 0.8) + 0.12;
        const double shift = 0.35 * lean * d * d;
        left.emplace_back(base.x() - half + shift, base.y() + length * d);
        right.emplace_back(base.x() + 0.92 * half + shift, base.y() + length * d);
    }
    canvas::Path path;
    // Both sides start 1.2 above the base, so the root overlaps the edge it hangs from.
    path.moveTo(left[0].x(), left[0].y() - 1.2);
    path.lineTo(left[0]);
    sets::smoothRun(path, left);
    path.quadraticBezierTo(left[14].x() + 0.15, left[14].y() + 0.35, right[14].x(), right[14].y());
    // The path now stands at the tip, so the right side has to be walked upwards.
    std::reverse(right.begin(), right.end());
    sets::smoothRun(path, right);
    path.lineTo(right.back().x(), right.back().y() - 1.2);
    path.close();
    return path;
}

// Has to run before any cached member is read, `dark_` included, since they are set only in the
// build.
void SnowcapBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void SnowcapBubble::build(const BubbleShape& shape) {
    const Perimeter p(shape);
    dark_ = shape.dark();
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    const double top = p.top(), q = p.quarter();

    const std::vector<Mound> back = mounds(w, 31, 40), front = mounds(w, 47, 31);
    // The constants 0.8, 1.6, 0.25 and 1.8 keep some snow between mounds. The soft limits match
    // the ends of the gradients below (3.6 above, 7.6 below), so a changed limit wants its
    // gradient changed too.
    auto backAbove = [&](double x) { return soft(0.8 + heap(back, x, 3.8, 12, 9), 3.6); };
    auto backBelow = [&](double x) { return 1.6 + heap(back, x, 2.0, 8, 5); };
    auto frontAbove = [&](double x) { return soft(0.25 + heap(front, x, 2.5, 9, 6), 2.7); };
    auto frontBelow = [&](double x) { return soft(1.8 + heap(front, x, 6.4, 7, 6) + bumps(x, w), 7.6); };

    auto layer = [&](const auto& above, const auto& below) {
        // Runs from within the top left corner, over the top, into the top right one. s1 lies
        // beyond the perimeter's length, so the run counts on positions past a full turn being
        // accepted.
        const double s0 = p.topLeft() + 0.18 * q, s1 = p.length() + top + 0.82 * q;
        const double span = s1 - s0;
        const int count = std::max(int(std::ceil(span / 1.4)), 14);
        std::vector<QPointF> outer, inner;
        for (int i = 0; i <= count; ++i) {
            const double s = s0 + i * span / count;
            const QPointF at = p.at(s), t = p.tangent(s);
            // 1 where the edge runs level, falling to 0 as the corner turns upright, so the snow
            // thins down the sides. At t.x = 0.5, g is about 0.41 and the lower depth keeps 0.61
            // of itself.
            const double g = std::pow(std::clamp(t.x(), 0.0, 1.0), 1.3);
            const double up = std::max(above(at.x()) * g, 0.5);
            const double down = std::max(below(at.x()) * (0.35 + 0.65 * g), 0.6);
            // On the corners t.y also moves the outer edge away from the bubble and the inner edge
            // into it; on the level top both move only vertically.
            outer.emplace_back(at.x() + 0.6 * up * t.y(), at.y() - up);
            inner.emplace_back(at.x() - 0.4 * down * t.y(), at.y() + down);
        }
        // One extra point beyond each end, 0.42 of the thickness there along the edge, so that the
        // smoothed outline ends round instead of blunt.
        auto cap = [&](size_t i, double sign) {
            const QPointF a = outer[i], b = inner[i];
            const double s = i == 0 ? s0 : s1;
            return (a + b) / 2 + p.tangent(s) * sign * 0.42 * std::hypot(a.x() - b.x(), a.y() - b.y());
        };
        std::vector<QPointF> outline;
        outline.push_back(cap(0, -1));
        outline.insert(outline.end(), outer.begin(), outer.end());
        outline.push_back(cap(outer.size() - 1, 1));
        // Backwards, so the outline goes round once without crossing itself.
        outline.insert(outline.end(), inner.rbegin(), inner.rend());
        return sets::smoothClosed(outline);
    };
    backSnow_ = layer(backAbove, backBelow);
    frontSnow_ = layer(frontAbove, frontBelow);

    std::vector<QPointF> tops, bottoms;
    std::vector<canvas::Color> topColours, bottomColours;
    const canvas::Color shade = dark_ ? 0xFF000000u : 0xFF4F6C94u;
    for (int k = 0;; ++k) {
        const double x = 1.5 * k;
        if (!(x <= w + 0.01)) {
            break;
        }
        // Starts 0.6 above the front snow's lower edge; the snow is painted later and covers the
        // seam.
        const double y = shape.topAt(x) + frontBelow(x) - 0.6;
        tops.emplace_back(x, y);
        bottoms.emplace_back(x + 0.6, y + 2.6);
        // Fades the shadow towards both sides: with r = 10 the fade is 10 wide, so v is 0.5 at x =
        // 5.
        const double v = std::clamp(std::min(x, w - x) / (0.7 * r + 3), 0.0, 1.0);
        topColours.push_back(bubble::alpha(shade, bubble::smoothstep(v) * (dark_ ? 0.32 : 0.26)));
        bottomColours.push_back(bubble::alpha(shade, 0));
    }
    shadow_ = sets::strip(tops, bottoms, topColours, bottomColours);

    backShader_ =
        canvas::Shader::linear(QPointF(0, -3.6), QPointF(0, 3.2),
                               dark_ ? std::vector<canvas::Color>{0xFFF0F5FBu, 0xFFD3DFECu, 0xFFA9BBD2u}
                                     : std::vector<canvas::Color>{0xFFEFF4FAu, 0xFFCFDBEAu, 0xFFAABED7u},
                               {0, 0.5, 1});
    frontShader_ = canvas::Shader::linear(
        QPointF(0, -2.6), QPointF(0, 7.6),
        dark_ ? std::vector<canvas::Color>{0xFFFFFFFFu, 0xFFF7FAFDu, 0xFFDCE6F1u, 0xFFAFC1D7u}
              : std::vector<canvas::Color>{0xFFFFFFFFu, 0xFFF7FAFDu, 0xFFEBF1F8u, 0xFFC0D0E5u},
        {0, 0.32, 0.6, 1});

    sparkles_.clear();
    const std::vector<double> fractions =
        w > 110 ? std::vector<double>{0.22, 0.55, 0.84} : std::vector<double>{0.32, 0.72};
    for (double f : fractions) {
        sparkles_.emplace_back(f * w, 0.7 - frontAbove(f * w));
    }

    // From a fifth of the way into the bottom right corner to at most 12 along the bottom edge.
    const double g0 = p.bottomRight() + 0.2 * q, g1 = p.bottomRight() + q + std::min(0.34 * top, 12.0);
    std::vector<QPointF> outer, inner;
    for (int i = 0; i <= 24; ++i) {
        const double f = i / 24.0, s = g0 + (g1 - g0) * f;
        // Half the glaze's thickness: 0 at both ends, 0.95 midway, where it reaches from 0.65
        // inside the edge to 1.25 outside. f must stay within 0 to 1, as a negative sine to this
        // power is NaN.
        const double c = 0.95 * std::pow(std::sin(M_PI * f), 0.55);
        outer.push_back(p.at(s) + p.normal(s) * (0.3 + c));
        inner.push_back(p.at(s) + p.normal(s) * (0.3 - c));
    }
    glaze_ = canvas::Path();
    glaze_.moveTo(outer[0]);
    for (size_t i = 1; i < outer.size(); ++i) {
        glaze_.lineTo(outer[i]);
    }
    for (size_t i = inner.size(); i-- > 0;) {
        glaze_.lineTo(inner[i]);
    }
    glaze_.close();

    icicles_.clear();
    tips_.clear();
    // Position along the perimeter, width and length of each icicle.
    const std::array<std::array<double, 3>, 3> placements = {{
        {p.bottomRight() + 0.62 * q, 2.0, 5.4},
        {p.bottomRight() + q + std::min(0.08 * top, 2.4), 2.6, 8.6},
        {p.bottomRight() + q + std::min(0.22 * top, 7.0), 1.8, 4.2},
    }};
    for (int i = 0; i < 3; ++i) {
        const auto& [s, width, length] = placements[size_t(i)];
        const double x = p.at(s).x();
        // Takes the bottom edge as the mirror image of the top.
        const QPointF base(x, h - shape.topAt(x) + 0.2);
        icicles_.push_back(icicle(base, width, length, i));
        // Repeats the lean from icicle(), which shifts the tip by 0.35 × lean; change both
        // together or the drop hangs beside its tip.
        tips_.emplace_back(x + 0.35 * std::sin(2.3 * i + 0.4), base.y() + length);
    }
    // The middle and longest icicle; has to remain a valid index into `tips_`.
    dripFrom_ = 1;

    icicleShaders_.clear();
    for (const canvas::Path& path : icicles_) {
        const QRectF b = path.bounds();
        icicleShaders_.push_back(
            canvas::Shader::linear(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()),
                                   {0xFFF4FBFFu, 0xFFD9EEFFu, 0xFFA6CBEAu, 0xFF7AA3CBu}, {0, 0.3, 0.7, 1}));
    }
    const QRectF gb = glaze_.bounds();
    glazeShader_ =
        canvas::Shader::linear(QPointF(gb.center().x(), gb.top()), QPointF(gb.center().x(), gb.bottom()),
                               {0xFFFFFFFFu, 0xFFD5EAFBu, 0xFF8FB4D8u}, {0, 0.45, 1});
}

// A cycle of 9 in t: the drop swells until 4.8, stretches until 6.1, falls for 0.32, then is
// absent (size 0). The stages meet without a jump: swelling ends 0.96 below the tip, stretching at
// 1.5 with aspect 1.3, where the fall begins.
SnowcapBubble::Drop SnowcapBubble::drop(double t) const {
    if (tips_.empty()) {
        return {{}, 0, 1};
    }
    const QPointF tip = tips_[size_t(dripFrom_)];
    const double m = positiveMod(t, 9);
    if (m < 4.8) {
        const double g = bubble::smoothstep(m / 4.8);
        return {tip + QPointF(0, 1.2 * 0.8 * g), 1.2 * std::sqrt(g), 1};
    }
    if (m < 6.1) {
        const double a = (m - 4.8) / 1.3;
        return {tip + QPointF(0, 1.2 * (0.8 + 0.45 * a * a)), 1.2, 1 + 0.3 * a * a};
    }
    const double a = m - 6.1;
    if (!(a <= 0.32)) {
        return {{}, 0, 1};
    }
    // Shrinks from 0.128 into the fall and reaches size 0 at 0.32, about 5.1 below the tip, so it
    // doesn't vanish abruptly.
    return {tip + QPointF(0, 1.5 + 35 * a * a), 1.2 * (1 - bubble::smoothstep((a - 0.128) / 0.192)), 1.3};
}

void SnowcapBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool light = !dark_;
    fill_.shader.reset();
    fill_.color = 0xFFFFFFFFu;
    if (shadow_) {
        canvas.drawVertices(*shadow_, canvas::BlendMode::Dst, fill_);
    }
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.strokeWidth = light ? 0.8 : 0.6;
    stroke_.color = light ? 0xA65F86AEu : 0x66071426u;
    // Outlines come before the ice fills, which cover their inner halves and leave a thin line
    // outside.
    canvas.drawPath(glaze_, stroke_);
    for (const canvas::Path& icicle : icicles_) {
        canvas.drawPath(icicle, stroke_);
    }
    const canvas::Color ice = canvas::Color(0xFFFFFFFFu).withOpacity(light ? 0.97 : 0.92);
    fill_.shader = glazeShader_;
    fill_.color = ice;
    canvas.drawPath(glaze_, fill_);
    for (size_t i = 0; i < icicles_.size(); ++i) {
        fill_.shader = icicleShaders_[i];
        fill_.color = ice;
        canvas.drawPath(icicles_[i], fill_);
        fill_.shader.reset();
        const QRectF b = icicles_[i].bounds();
        stroke_.strokeWidth = 0.5;
        stroke_.color = 0xD9FFFFFFu;
        canvas.drawLine(QPointF(b.left() + 0.3 * b.width(), b.top() + 1.6),
                        QPointF(b.left() + 0.42 * b.width(), b.top() + 0.6 * b.height()), stroke_);
    }
    fill_.shader.reset();

    // Back layer first, so the front one overlaps it.
    for (const bool frontLayer : {false, true}) {
        const canvas::Path& snow = frontLayer ? frontSnow_ : backSnow_;
        stroke_.strokeWidth = frontLayer && light ? 1.35 : 0.9;
        stroke_.color =
            light ? (frontLayer ? 0xD97590BAu : 0x9990A8C8u) : (frontLayer ? 0x4D0A1424u : 0x400A1424u);
        canvas.drawPath(snow, stroke_);
        fill_.shader.reset();
        fill_.color = 0xFFFFFFFFu;
        canvas.drawPath(snow, fill_);
        fill_.shader = frontLayer ? frontShader_ : backShader_;
        canvas.save();
        // The gradient laid 0.6 lower leaves a white rim along the upper edge of the snow.
        canvas.translate(0, 0.6);
        canvas.drawPath(snow, fill_);
        canvas.restore();
        fill_.shader.reset();
    }
}

void SnowcapBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const bool light = !dark_;
    fill_.shader.reset();
    const Drop d = drop(t);
    // Also guards the index below: without tips, drop() returns size 0.
    if (d.size > 0.05) {
        const QPointF tip = tips_[size_t(dripFrom_)];
        const QPointF p = d.position;
        const double s = d.size;
        // A neck ties the drop to the tip while it is near. It lasts through swelling and
        // stretching and parts about 0.16 into the fall.
        if (p.y() - tip.y() < 2.2 * s) {
            canvas::Path neck;
            neck.moveTo(tip.x() - 0.35, tip.y() - 0.4);
            neck.lineTo(tip.x() + 0.35, tip.y() - 0.4);
            neck.lineTo(p.x() + 0.7 * s, p.y());
            neck.lineTo(p.x() - 0.7 * s, p.y());
            neck.close();
            fill_.color = light ? 0xCCC3DFF4u : 0xB3D6ECFFu;
            canvas.drawPath(neck, fill_);
        }
        const QRectF box(p.x() - s, p.y() - s * d.aspect, 2 * s, 2 * s * d.aspect);
        // On a light bubble a darker oval, 0.3 larger all round, serves as the drop's outline.
        if (light) {
            fill_.color = 0xA67FA6CBu;
            canvas.drawOval(box.adjusted(-0.3, -0.3, 0.3, 0.3), fill_);
        }
        fill_.color = light ? 0xF2D4EBFBu : 0xE6E3F3FFu;
        canvas.drawOval(box, fill_);
        fill_.color = 0xFFFFFFFFu;
        canvas.drawCircle(p + QPointF(-0.32 * s, -0.35 * s * d.aspect), 0.32 * s, fill_);
    }

    const auto n = double(sparkles_.size());
    for (size_t i = 0; i < sparkles_.size(); ++i) {
        // Sparkles share a period of 4.4 in t, set evenly apart: with three, each follows the last
        // by about 1.47. The factor makes 0.8 of t one unit of bump().
        const double w = bump(frac(double(i) / n + t / 4.4) * 4.4 / 0.8);
        if (!(w >= 0.04)) {
            continue;
        }
        // The larger blue sparkle beneath leaves a rim round the white one, which would be lost on
        // a light bubble.
        if (light) {
            fill_.color = canvas::Color(0xFF78A0D2u).withOpacity(0.7 * w);
            drawUnit(canvas, unitSparkle(), fill_, sparkles_[i], 0.3, 2.9 * w);
        }
        fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(w);
        drawUnit(canvas, unitSparkle(), fill_, sparkles_[i], 0.3, 2.3 * w);
    }
}

}  // namespace zt::cosmetics

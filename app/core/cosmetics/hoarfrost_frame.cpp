// The hoarfrost card frame ("card.frost").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using namespace frames_a;

// Paints a card frame of frost that is grown once per card shape and then replayed, with a moving
// sheen and twinkling tips on top. Both paint entry points first go through ensure, which rebuilds
// when the kept shape is stale. The build grows fronds recursively from the corners and edges,
// keeps their paths, tips and flakes as members, and bakes a back and a front picture from them.
// Painting the front then adds just the parts that depend on t. The fill and stroke paints are
// shared by the drawing methods, so each step sets the width, colour and shader it relies on.
constexpr canvas::Color kIce = 0xFF29B6F6u;

}  // namespace

// Round caps and joins are set once here; the drawing code below changes just the width, colour
// and shader of this paint.
HoarfrostFrame::HoarfrostFrame() : fill_(fillPaint()), stroke_(strokePaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

void HoarfrostFrame::ensure(const CardShape& shape) {
    if (still_.stale(shape)) {
        build(shape);
    }
}

// Tells whether frost may grow at p, in card coordinates. The point must lie within the card's
// outline shrunk by 1.6 s and pass the card's clearOf; p is shifted by d because the shrunk shape
// has its own origin. The comparison is written negated so that a NaN distance is refused too.
// Without a card nothing is allowed, so build must set card_ and s_ before it grows anything.
bool HoarfrostFrame::ok(QPointF p) const {
    if (!card_) {
        return false;
    }
    const CardShape& card = *card_;
    const double s = s_, w = card.w(), h = card.h(), d = 1.6 * s;
    const BubbleShape inner(QSizeF(w - 2 * d, h - 2 * d), card.surface(), std::max(0.0, card.radius() - d));
    if (!(inner.outside(p - QPointF(d, d)) <= 0) || !card.clearOf(p)) {
        return false;
    }
    const double dx = std::min(p.x(), w - p.x()), dy = std::min(p.y(), h - p.y());
    // Frost is kept to a 60 s square in each corner and a thin band along the edges. With s = 1
    // the band is 16 − 2.5 = 13.5 deep, so away from the corners a point 12 from the edge passes
    // and one 14 from it fails. With s = 0.5 the fixed 1.8 takes over and the band is 8 − 1.8 =
    // 6.2.
    return (dx <= 60 * s && dy <= 60 * s) || std::min(dx, dy) <= 16 * s - std::max(2.5 * s, 1.8);
}

// Grows one stem as a slightly wandering polyline, then calls itself for the side shoots: depth 2
// is a frond, 1 a branch, 0 a twig, which ends the recursion. Every variation is hashed from the
// seed and the point index, so the same shape and seed give the same frost on each rebuild.
void HoarfrostFrame::frond(QPointF start, double angle, double length, int depth, std::int64_t seed,
                           double reach) {
    const double s = s_;
    const double step = depth == 2 ? 2.2 * s : 1.7 * s;
    const int n = int(std::floor(length / step));
    std::vector<QPointF> points{start};
    double theta = angle;
    // At least two steps are tried however short the length is: a branch of 2.04 s holds just one
    // whole step of 1.7 s. The stem ends at the first refused point instead of bending round it;
    // the start itself is not tested.
    for (int i = 1; i <= std::max(n, 2); ++i) {
        theta += (hash01(i, seed) - 0.5) * 0.08;
        const QPointF next = points.back() + step * QPointF(std::cos(theta), std::sin(theta));
        if (!ok(next)) {
            break;
        }
        points.push_back(next);
    }
    if (points.size() < 2) {
        return;
    }
    if (depth == 2) {
        // Fronds keep their points because they are later drawn as tapering ribbons; branches and
        // twigs have one width each and are merged into two paths.
        fronds_.push_back(points);
    } else if (depth == 1) {
        branches_.addPolygon(points, false);
    } else {
        twigs_.addPolygon(points, false);
        if (hash01(seed, 9) < 0.22) {
            tips_.push_back(points.back());
        }
        return;
    }
    const int count = int(points.size());
    // The last point is left out because the direction is taken across both neighbours. A frond
    // also leaves its first stretch bare by starting at 2.
    for (int i = depth == 2 ? 2 : 1; i < count - 1; ++i) {
        const QPointF across = points[size_t(i) + 1] - points[size_t(i) - 1];
        const double direction = std::atan2(across.y(), across.x());
        // Shoots shorten towards the tip. A frond of length 42 with s = 1 and reach 1 has 20
        // points if not cut short; at i = 2 the shoot is 15.4 times a factor of 0.7 to 1, and at i
        // = 18 it is at most 2.37, below the 2.4 limit, so it is skipped. The length asked for is
        // used even when the stem was cut short.
        double L = std::pow(1 - double(i) / count, 0.85) * length * (depth == 2 ? 0.4 : 0.42) * reach *
                   (0.7 + 0.30000000000000004 * hash01(i, seed));
        if (L < (depth == 2 ? 2.4 * s : 1.6 * s)) {
            continue;
        }
        // Sides alternate along the stem, about 60 degrees off it. The negative side is shortened
        // only after the length check, so it can fall a little below the limit.
        const int side = (seed + i) % 2 != 0 ? -1 : 1;
        const double turn = direction + side * (1.0471975511965976 + 0.24 * (hash01(i, seed + 7) - 0.5));
        if (side < 0) {
            L *= 0.85;
        }
        // Mixing the parent's seed with the index and side gives the shoots differing shapes.
        // Since reach is handed on, it scales branches once and twigs twice: 0.3 for the edge
        // fronds leaves their twigs at 0.09.
        frond(points[size_t(i)], turn, L, depth - 1, seed * 31 + i * 7 + (side > 0 ? 1 : 2), reach);
    }
}

// Order matters: scale and card come first because ok and frond read them, the old paths and lists
// are emptied before new growth is appended, and baking comes last because the front picture is
// drawn from the finished lists.
void HoarfrostFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h(), r = shape.radius();
    s_ = s;
    card_.emplace(shape);
    sheen_.reset();
    sheen_.setLight(*canvas::Shader::radial(QPointF(0, 0), 46 * s, {0xF2FFFFFFu, 0x00FFFFFFu}), QPointF(0, 0), 46 * s);
    rim_ = inset(shape, 0.85 * s);
    round_.emplace(ring(shape, 1.1 * s));
    fronds_.clear();
    branches_.reset();
    twigs_.reset();
    tips_.clear();
    flakes_.clear();

    struct Corner {
        QPointF at;
        double length;
        int seed;
    };
    const Corner corners[] = {{{0, 0}, 42, 11}, {{w, 0}, 38, 23}, {{0, h}, 58, 37}, {{w, h}, 54, 41}};
    static constexpr std::pair<double, double> kFans[] = {{0, 1}, {-0.44, 0.74}, {0.44, 0.8}};
    for (const Corner& c : corners) {
        const double gx = c.at.x() == 0 ? 1 : -1, gy = c.at.y() == 0 ? 1 : -1;
        // A circular corner of radius r crosses its diagonal about 0.293 r in from both edges; 2.2
        // s more puts the start inside the outline that ok tests. With r = 20 and s = 1 that is
        // 5.86 + 2.2 = 8.06 on each axis. A start outside it would leave the corner bare, as the
        // first steps would be refused.
        const double l = 0.2928932188134524 * r + 2.2 * s;
        const QPointF start = c.at + QPointF(gx * l, gy * l);
        const double base = std::atan2(gy, gx);
        // Three fronds fan out about the inward diagonal. The rounded turn adds 0, −4 or 4 to the
        // seed, so the first corner uses 143, 139 and 147.
        for (const auto& [turn, factor] : kFans) {
            frond(start, base + turn, c.length * factor * s, 2,
                  std::int64_t(c.seed) * 13 + std::lround(turn * 10), 1);
        }
    }
    struct Edge {
        QPointF start;
        double angle;
        double length;
        int seed;
    };
    const double a = 0.75 * r + 3 * s, d = 3.6 * s;
    const Edge edges[] = {
        {{a, h - d}, 0, 0.42 * w, 51},
        {{w - a, h - d}, M_PI, 0.3 * w, 52},
        {{a, d}, 0, 0.2 * w, 53},
        {{w - a, d}, M_PI, 0.16 * w, 54},
        {{d, h - a}, -M_PI / 2, 0.36 * h, 55},
        {{d, a}, M_PI / 2, 0.16 * h, 56},
        {{w - d, h - a}, -M_PI / 2, 0.28 * h, 57},
        {{w - d, a}, M_PI / 2, 0.2 * h, 58},
    };
    // Edge fronds run along the sides, away from the nearer corner, with short shoots so that they
    // stay a fringe.
    for (const Edge& e : edges) {
        frond(e.start, e.angle, e.length, 2, e.seed, 0.3);
    }
    const std::pair<QPointF, double> candidates[] = {{{22 * s, h - 30 * s}, 3.4},
                                                     {{w - 34 * s, h - 20 * s}, 2.8},
                                                     {{w - 20 * s, 26 * s}, 2.6},
                                                     {{30 * s, 18 * s}, 2.2},
                                                     {{0.32 * w, h - 9 * s}, 2.0}};
    for (const auto& [centre, size] : candidates) {
        if (ok(centre)) {
            flakes_.push_back({centre, size * s, hash01(std::llround(centre.x()), 61)});
        }
    }
    back_.bake(
        shape, [&](canvas::Canvas& c) { paintBackStill(c, shape); }, 98 * s, 14 * s);
    front_.bake(
        shape, [&](canvas::Canvas& c) { paintFrontStill(c, shape); }, 64 * s + 2, 16 * s + 2);
}

void HoarfrostFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    back_.draw(canvas);
}

void HoarfrostFrame::paintBackStill(canvas::Canvas& canvas, const CardShape& shape) {
    const bool dark = shape.isDark();
    const double s = shape.scale(), w = shape.w(), h = shape.h();
    canvas.save();
    canvas.clipRRect(shape.rrect());
    const std::pair<QPointF, double> corners[] = {{{0, 0}, 70}, {{w, 0}, 64}, {{0, h}, 96}, {{w, h}, 90}};
    for (const auto& [corner, R] : corners) {
        fill_.color = 0xFFFFFFFFu;
        fill_.shader =
            canvas::Shader::radial(corner, R * s,
                                   dark ? std::vector<canvas::Color>{0x38FFFFFFu, 0x14E1F5FEu, 0x00FFFFFFu}
                                        : std::vector<canvas::Color>{0x6BB3E5FCu, 0x29B3E5FCu, 0x00B3E5FCu},
                                   {0, 0.5, 1});
        canvas.drawCircle(corner, R * s, fill_);
    }
    fill_.shader.reset();
    // The clip is dropped before the edge glow, which is therefore not cut at the card's outline.
    canvas.restore();
    edgeGlow(canvas, shape, stroke_, dark ? 0xFFE1F5FEu : 0xFF81D4FAu, dark ? 0.2 : 0.3, 12 * s);
}

void HoarfrostFrame::paintFrontStill(canvas::Canvas& canvas, const CardShape& shape) {
    const bool dark = shape.isDark();
    const double s = s_;
    const canvas::Color ice = a(kIce, dark ? 0.34 : 0.8);
    const canvas::Color white = dark ? 0xF2FFFFFFu : 0xFFF4FCFFu;
    canvas.save();
    clipClear(canvas, shape);
    outerGlow(canvas, shape, stroke_, a(kIce, dark ? 0.5 : 0.45));

    fill_.shader.reset();
    fill_.color = ice;
    // All the ice-coloured layers go down before the white ones, which are narrower, so the ice
    // remains as an outline and no stem's ice covers another's white core.
    for (const auto& points : fronds_) {
        canvas.drawPath(ribbon(points, [s](double t) { return s * (1.25 - 0.75 * t); }), fill_);
    }
    stroke_.strokeWidth = std::max(0.6, 1.25 * s);
    stroke_.color = ice;
    canvas.drawPath(branches_, stroke_);
    stroke_.strokeWidth = std::max(0.4, 0.55 * s);
    stroke_.color = dark ? 0xD9EAF8FFu : 0xFF4FA6E0u;
    canvas.drawPath(twigs_, stroke_);
    fill_.color = white;
    for (const auto& points : fronds_) {
        canvas.drawPath(ribbon(points, [s](double t) { return s * (0.7 - 0.48 * t); }), fill_);
    }
    stroke_.strokeWidth = std::max(0.35, 0.62 * s);
    stroke_.color = white;
    canvas.drawPath(branches_, stroke_);
    stroke_.strokeWidth = 1.7 * s;
    stroke_.color = a(0xFF81D4FAu, dark ? 0.85 : 0.95);
    canvas.drawRRect(rim_, stroke_);
    stroke_.strokeWidth = 0.7 * s;
    stroke_.color = 0xE6FFFFFFu;
    canvas.drawRRect(inset(shape, 2.2 * s), stroke_);
    for (const Flake& f : flakes_) {
        flake(canvas, f.centre, f.radius, f.rotation, dark);
    }
    canvas.restore();
}

void HoarfrostFrame::flake(canvas::Canvas& canvas, QPointF centre, double R, double rotation, bool dark) {
    const double s = s_;
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(rotation);
    const std::pair<double, canvas::Color> passes[] = {{std::max(0.4, 1.5 * s), a(kIce, dark ? 0.45 : 0.8)},
                                                       {std::max(0.4, 0.6 * s), 0xFFF4FCFFu}};
    // The wide pass draws all six arms before the narrow one starts; going arm by arm would lay
    // ice over the white already drawn at the centre.
    for (const auto& [width, colour] : passes) {
        stroke_.strokeWidth = width;
        stroke_.color = colour;
        for (int j = 0; j < 6; ++j) {
            canvas.save();
            canvas.rotate(j * M_PI / 3);
            canvas.drawLine(QPointF(0, 0), QPointF(0, -R), stroke_);
            canvas.drawLine(QPointF(0, -0.55 * R), QPointF(-0.3 * R, -0.8 * R), stroke_);
            canvas.drawLine(QPointF(0, -0.55 * R), QPointF(0.3 * R, -0.8 * R), stroke_);
            canvas.restore();
        }
    }
    canvas.restore();
}

// Draws the baked front, then the sheen and the sparkles. When the sheen's coverage could be
// prepared, the sheen needs no clip here and just the sparkles near kept areas pay for one;
// otherwise everything is drawn under a single clip.
void HoarfrostFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    front_.draw(canvas);
    const double s = s_;
    // The sheen reaches 46s round points 1.1s inside the edge.
    const bool sheened = sheen_.prepare(canvas, shape, 1, 0b1u, 1.1 * s + 46 * s + 2,
                                        [&](canvas::Canvas& c, int, canvas::Color colour, canvas::BlendMode mode) {
        c.save();
        clipClear(c, shape);
        canvas::Paint rim = stroke_;
        rim.shader.reset();
        rim.strokeWidth = 1.7 * s;
        rim.color = colour;
        rim.blendMode = mode;
        c.drawRRect(rim_, rim);
        c.restore();
    });
    const double ratio = PictureImages::ratioOf(canvas);
    const double thinness = 0.5 / (ratio > 0 ? ratio : 1.0);  // half a device pixel
    const bool dark = shape.isDark();
    // Each tip pulses with a period of 3.2 in t, shifted by its own hash so that they do not flash
    // together. Tips below 0.06 are skipped.
    auto strength = [&](size_t i) { return bump(frac(hash01(std::int64_t(i), 43) + t / 3.2)); };
    std::optional<QPointF> sheenAt;
    if (round_) {
        // One lap of the ring takes 9 in t, starting 0.62 of the way round; at t = 4.5 the sheen
        // is at 0.12. The added 1.1 s matches the inset the ring was built with.
        sheenAt = round_->at(frac(t / 9 + 0.62) * round_->length()) + QPointF(1.1 * s, 1.1 * s);
    }
    // The kept coverage is cut by the clip already, so the sheen goes before any clip is set.
    if (sheened && sheenAt) {
        sheen_.draw(canvas, shape, *sheenAt);
    }
    auto near = [&](size_t i, double k) { return nearClear(shape, tips_[i], 3.6 * s * k * 1.1 + 1); };
    auto sparkle = [&](size_t i, double k) {
        if (!dark) {
            sparkles_.add(tips_[i], 0.4, 3.6 * s * k, kIce.withOpacity(std::clamp(0.6 * k, 0.0, 1.0)),
                          thinness);
        }
        sparkles_.add(tips_[i], 0.4, 2.8 * s * k, canvas::Color(0xFFFFFFFFu).withOpacity(k), thinness);
    };
    if (sheened) {
        // Sparkles near a kept area go in a batch of their own under the clip, confined to their own
        // pixels (a batch is blended over its bounds, and a clip is rasterised over the clip's); the
        // others without it.
        QRectF bounds;
        for (size_t i = 0; i < tips_.size(); ++i) {
            const double k = strength(i);
            if (k >= 0.06 && !near(i, k)) {
                sparkle(i, k);
            }
        }
        sparkles_.flush(canvas);
        // The test must mirror the loop above, so that each visible tip lands in exactly one
        // batch. The flush between them keeps the unclipped sparkles out of this one.
        for (size_t i = 0; i < tips_.size(); ++i) {
            const double k = strength(i);
            if (k >= 0.06 && near(i, k)) {
                const double reach = 3.6 * s * k * 1.1 + 1;
                bounds |= QRectF(tips_[i].x() - reach, tips_[i].y() - reach, 2 * reach, 2 * reach);
                sparkle(i, k);
            }
        }
        if (sparkles_.count() > 0) {
            canvas.save();
            canvas.clipRect(QRectF(QPointF(std::floor(bounds.left()), std::floor(bounds.top())),
                                   QPointF(std::ceil(bounds.right()), std::ceil(bounds.bottom()))));
            clipClear(canvas, shape);
            sparkles_.flush(canvas);
            canvas.restore();
        }
        return;
    }
    canvas.save();
    clipClear(canvas, shape);
    if (sheenAt) {
        const QPointF P = *sheenAt;
        const QRectF square(P - QPointF(46 * s, 46 * s), QSizeF(92 * s, 92 * s));
        stroke_.strokeWidth = 1.7 * s;
        stroke_.color = 0xFFFFFFFFu;
        // The same gradient as the light set in build, so both ways of drawing the sheen agree. It
        // is transparent from 46 s outwards, so clipping to the square loses nothing, and the
        // shader is removed afterwards because stroke_ is shared.
        stroke_.shader = canvas::Shader::radial(P, 46 * s, {0xF2FFFFFFu, 0x00FFFFFFu});
        canvas.save();
        canvas.clipRect(square);
        canvas.drawRRect(rim_, stroke_);
        canvas.restore();
        stroke_.shader.reset();
    }
    for (size_t i = 0; i < tips_.size(); ++i) {
        const double k = strength(i);
        if (k >= 0.06) {
            sparkle(i, k);
        }
    }
    sparkles_.flush(canvas);
    canvas.restore();
}

}  // namespace zt::cosmetics

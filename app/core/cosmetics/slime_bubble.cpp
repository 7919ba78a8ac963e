// The slime bubble ("bubble.slime").

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/cosmetics/bubble_sets.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// The remainder in [0, m) for a positive m, also when x is negative: x = -1 with m = 8.4 gives
// 7.4, where `std::fmod` would give -1.
double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

double lengthOf(QPointF v) {
    return std::hypot(v.x(), v.y());
}

// The body's gradient down the bubble, laid at the theme's opacity.
const QPointF kBodyFrom(0, -3), kBodyTo(0, 34);
const std::array<canvas::Color, 4> kBody = {0xFFB4F77Eu, 0xFF7BE33Bu, 0xFF5CC22Au, 0xFF3F9A18u};
// Positions along the line from y = -3 to y = 34: 0.12 falls at y = 1.44 and 0.42 at y = 12.54.
// The line is fixed, so a taller bubble does not stretch the gradient.
const std::array<double, 4> kBodyAt = {0, 0.12, 0.42, 1};

double bodyOpacity(bool dark) {
    return dark ? 0.96 : 0.94;
}

constexpr double kRimWidth = 0.85;
constexpr double kSheenWidth = 0.5;

}  // namespace

// Both paints are kept between frames. Only the round cap and join are set for good here;
// `paintFront` sets colours, widths and the shader before each use.
SlimeBubble::SlimeBubble() : fill_(fillPaint()), stroke_(strokePaint(1)) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

// The long drip repeats every 8.4 units of `t`. It swells from 6.5 to 19 over the first 5.2,
// slowly at first, then springs back. Both pieces give 19 at the joint, and by the end of the
// cycle the swing has died away to about 6.5, so neither the joint nor the wrap shows a jump.
SlimeBubble::LongDrip SlimeBubble::longDrip(double t) {
    const double m = positiveMod(t, 8.4);
    double a = 6.5;
    if (m < 5.2) {
        a = 6.5 + 12.5 * std::pow(m / 5.2, 1.7);
    } else {
        const double d = m - 5.2;
        // The recoil overshoots its rest length: about 0.27 after the release the reach dips to
        // roughly 3.55 before it swings back.
        a = 6.5 + 12.5 * std::exp(-d / 0.2) * std::cos(2 * M_PI * 1.6 * d);
    }
    const double stretch = std::clamp((a - 6.5) / 12.5, -0.4, 1.0);
    // The neck thins with the square root of the reach, 1.25 at rest and about 0.73 at 19, as a
    // thread of constant volume would. The floor of 4.55 stops it from swelling past about 1.49 in
    // the recoil. The blob grows by up to 14%, to about 2.34.
    return {a, 1.25 * std::sqrt(6.5 / std::max(a, 4.55)), 2.05 * (1 + 0.14 * stretch)};
}

// Nine points that lead from the outer end of the band down one side of the drip, round its bottom
// and up to the inner end. `a` is the reach below the lower end, `w` half the neck's width and `c`
// the blob's size. `outlineAt` inserts them between the two edges, so their order must stay outer
// to inner.
std::vector<QPointF> SlimeBubble::hang(QPointF endOuter, QPointF endInner, double a, double w, double c) {
    const double y0 = std::max(endOuter.y(), endInner.y());
    const double x0 = (endOuter.x() + endInner.x()) / 2;
    const double bottom = y0 + a;
    // The height where the neck stops narrowing. At a = 19 and c = 2.34 it is y0 + 7.6; in the
    // recoil, with a near 3.55, the blob would push it above y0, and the floor of 2.4 keeps it
    // under the shoulders at y0 + 1.5.
    const double k = std::max(std::min(bottom - 1.9 * c, y0 + 0.4 * a), y0 + 2.4);
    return {
        {endOuter.x() + 0.55 * (x0 + w - endOuter.x()), y0 + 1.5},
        {x0 + w, k},
        {x0 + 0.95 * c, bottom - c},
        {x0 + 0.55 * c, bottom - 0.15 * c},
        {x0, bottom},
        {x0 - 0.55 * c, bottom - 0.15 * c},
        {x0 - 0.95 * c, bottom - c},
        {x0 - w, k},
        {endInner.x() + 0.55 * (x0 - w - endInner.x()), y0 + 1.5},
    };
}

void SlimeBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

// Computes all that depends on the shape alone; the moving long drip is added per frame by
// `outlineAt`. The lists are appended to below, so they must be emptied first.
void SlimeBubble::build(const BubbleShape& shape) {
    const Perimeter p(shape);
    dark_ = shape.dark();
    outer_.clear();
    inner_.clear();
    drips_.clear();
    streaks_.clear();
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    const double top = p.top(), q = p.quarter();

    const double mid = top + q / 2;
    // The band runs back from the middle of the corner by 55% of the width, within 28 to 120. For
    // w = 100 that is 55, and the crest lies 6 + 0.58 × 49 = 34.42 before the middle.
    const double reachBack = std::clamp(0.55 * w, 28.0, 120.0);
    const double crest = mid - 6 - 0.58 * (reachBack - 6);
    const double end = top + q + std::min(0.3 * std::max(0.0, h - 2 * r), 4.0);
    const double start = mid - reachBack;
    const double span = end - start;

    // Relative thickness of the band at arc position `s`: 1 at the corner's middle, 0.85 at the
    // far end, and thinner towards the start. The cos² bump is 0.4 at the crest and 0 at a
    // distance of 7, so it joins without a step. The floor of 1 on the divisor avoids dividing by
    // zero when the corner has no length.
    auto prof = [&](double s) {
        if (s >= mid) {
            return 1 - 0.15 * bubble::smoothstep((s - mid) / std::max(end - mid, 1.0));
        }
        double v = 1 - 0.55 * bubble::smoothstep((mid - 6 - s) / 22);
        if (std::abs(s - crest) < 7) {
            const double c = std::cos(M_PI / 2 * (s - crest) / 7);
            v += 0.4 * c * c;
        }
        return v;
    };

    // Samples lie at most 1.5 apart. At least 20 steps give 21 points, which the clamp in `rootAt`
    // and the neighbour reads around a drip rely on.
    const int count = std::max(int(std::ceil(span / 1.5)), 20);
    std::vector<double> arcs;
    for (int i = 0; i <= count; ++i) {
        const double s = start + span * i / count;
        const double pr = prof(s);
        const double taper = 0.8 + 0.2 * bubble::smoothstep(std::clamp(i / (0.08 * count), 0.0, 1.0));
        // The outward side is capped: at a profile of 1 the base is 3.6, so noise above about 1.04
        // meets the limit of 3.75. The inner edge uses another noise seed and scale, so the two
        // edges do not run parallel.
        const double out = std::min((1 + 2.6 * pr) * (0.85 + 0.3 * noise1(4, s / 9)) * taper, 3.75);
        const double in = (1 + 2.2 * pr) * (0.85 + 0.3 * noise1(3, s / 11)) * taper;
        outer_.push_back(p.at(s) + p.normal(s) * out);
        inner_.push_back(p.at(s) - p.normal(s) * in);
        arcs.push_back(s);
    }
    endOuter_ = outer_.back();
    endInner_ = inner_.back();
    startOuter_ = outer_.front();
    startInner_ = inner_.front();
    // One point beyond the start, 0.62 of the band's width back along the edge, gives the closed
    // curve a rounded tail.
    startCap_ =
        (startOuter_ + startInner_) / 2 - p.tangent(start) * 0.62 * lengthOf(startOuter_ - startInner_);

    const int n = int(inner_.size());
    // Finds the inner sample nearest to `x`. The search stops soon after the corner's middle, so
    // no drip takes root on the side. The result stays off both end samples because users read the
    // neighbours on each side.
    auto rootAt = [&](double x) {
        int best = 0;
        double bestDistance = INFINITY;
        for (int i = 0; i < n && !(arcs[size_t(i)] > mid + 0.3 * q); ++i) {
            const double d = std::abs(inner_[size_t(i)].x() - x);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return std::clamp(best, 1, n - 2);
    };
    if (w >= 40) {
        const int i0 = rootAt(w - 8.6);
        // The drip aims at y = 14.5 on bubbles at least about 27.4 high, and at 0.42 × h + 3 on
        // lower ones; the root's own y is subtracted to get a reach.
        drips_.push_back({i0, std::min(0.42 * h, 11.5) - inner_[size_t(i0)].y() + 3, 1.05, 1.8});
    }
    if (w >= 60) {
        const int j = 0;
        const double x = p.at(crest).x();
        const int i0 = rootAt(x);
        const double y0 = std::max(inner_[size_t(i0 - 1)].y(), inner_[size_t(i0 + 1)].y());
        const double reach = (8.7 - y0) * (0.8 + 0.2 * hash01(j, 72));
        // The second drip is left out when it would be a mere stub or its root would come too
        // close to the first one, which is sought at w - 8.6.
        if (reach >= 4 && inner_[size_t(i0)].x() <= w - 14) {
            drips_.push_back({i0, reach, 0.7 + 0.12 * hash01(j, 73), 1.35 + 0.25 * hash01(j, 74)});
        }
    }

    std::vector<QPointF> gloss;
    // The gloss line lies nearer the outer edge and leaves out the first 30% of the steps and the
    // last two samples.
    for (int j = int(std::lround(0.3 * count)); j <= n - 3; ++j) {
        gloss.push_back(0.7 * outer_[size_t(j)] + 0.3 * inner_[size_t(j)]);
    }
    const int total = int(gloss.size());
    // Cuts the gloss line into runs and keeps every other one, so the streaks have gaps between
    // them. While the loop runs, at least four points remain after `u`, so `length` is positive,
    // the walk advances and the span stays inside `gloss`.
    for (int u = 0, v = 0; u < total - 4; ++v) {
        const int length = std::min(total - u - 1, 6 + int(std::floor(9 * hash01(v, 75))));
        if (v % 2 == 0) {
            const std::span<const QPointF> run(gloss.data() + u, size_t(length));
            streaks_.push_back(ribbon(run, [](double f) { return 0.45 * std::sin(M_PI * f); }));
        }
        u += length;
    }

    shader_ = canvas::Shader::linear(kBodyFrom, kBodyTo, {kBody.begin(), kBody.end()}, {kBodyAt.begin(), kBodyAt.end()});
    const quint32* table = PassPixels::gradientTable(kBody, kBodyAt);
    // The table is copied so that the opacity is scaled into this bubble's own colours. `shader_`
    // stays at full opacity and gets it from the paint's colour instead.
    std::copy(table, table + CoverageStack::kRamp, bodyTable_.begin());
    CoverageStack::scaled(bodyTable_, bodyOpacity(dark_), bodyTable_);
}

// Rebuilds the closed outline for time `t`: the outer edge forwards, the long drip, the inner edge
// backwards with the small drips let in, then the start cap. Needs the edges that `build` left.
void SlimeBubble::outlineAt(double t) {
    std::vector<QPointF> points = outer_;
    const LongDrip drip = longDrip(t);
    const std::vector<QPointF> hanging = hang(endOuter_, endInner_, drip.reach, drip.neck, drip.blob);
    points.insert(points.end(), hanging.begin(), hanging.end());
    std::map<int, Drip> byRoot;
    for (const Drip& d : drips_) {
        // Two drips with the same root would cross each other, so the later one replaces the
        // earlier.
        byRoot.insert_or_assign(d.root, d);
    }
    const int n = int(inner_.size());
    for (int j = n - 1; j >= 0; --j) {
        const auto found = byRoot.find(j);
        if (found == byRoot.end() || j <= 0 || j >= n - 1) {
            points.push_back(inner_[size_t(j)]);
            continue;
        }
        const Drip& d = found->second;
        const double x = inner_[size_t(j)].x();
        const double y0 = std::max(inner_[size_t(j - 1)].y(), inner_[size_t(j + 1)].y());
        const double e = d.neck, b = d.blob, bottom = y0 + d.reach;
        const double k = std::min(bottom - 1.9 * b, y0 + 0.45 * d.reach);
        // Keeps the shoulder from falling below the neck on a short drip: with reach 4 and blob
        // 1.5, k is y0 + 1.15, and the shoulder moves up to it from y0 + 1.4.
        const double shoulder = std::min(y0 + 1.4, k);
        // The points go from right to left, because the inner edge is being walked backwards.
        for (const QPointF& pt :
             {QPointF(x + e + 0.35, y0 + 0.6), QPointF(x + e, shoulder), QPointF(x + 0.9 * e, k),
              QPointF(x + 0.95 * b, bottom - b), QPointF(x + 0.55 * b, bottom - 0.15 * b), QPointF(x, bottom),
              QPointF(x - 0.55 * b, bottom - 0.15 * b), QPointF(x - 0.95 * b, bottom - b),
              QPointF(x - 0.9 * e, k), QPointF(x - e, shoulder), QPointF(x - e - 0.35, y0 + 0.6)}) {
            points.push_back(pt);
        }
    }
    points.push_back(startCap_);
    outline_.reset();
    outline_.addPath(sets::smoothClosed(points));
}

// Refreshes the cached shape, then the outline for `t`, then paints the layers in one of two ways:
// per pixel, or with ordinary canvas calls. Both use the same geometry and order, so a change to
// one layer belongs in both.
void SlimeBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    outlineAt(t);
    const LongDrip drip = longDrip(t);
    struct Blob {
        QPointF bottom;
        double size;
    };
    // Slot 0 is the long drip, which the sheen below relies on; the other two fit the at most two
    // drips that `build` makes. The bottoms repeat the formula of `outlineAt`, so the highlights
    // stay on their blobs.
    std::array<Blob, 3> blobs{};
    size_t count = 0;
    blobs[count++] = {{(endOuter_.x() + endInner_.x()) / 2, std::max(endOuter_.y(), endInner_.y()) + drip.reach},
                      drip.blob};
    for (const Drip& d : drips_) {
        const auto root = size_t(d.root);
        if (count < blobs.size()) {
            blobs[count++] = {{inner_[root].x(), std::max(inner_[root - 1].y(), inner_[root + 1].y()) + d.reach},
                              d.blob};
        }
    }
    const auto drops = [&](size_t i) {
        const Blob& b = blobs[i];
        const QPointF c(b.bottom.x() + 0.15, b.bottom.y() - 0.5 * b.size);
        return QRectF(c.x() - 0.55 * b.size, c.y() - 0.275 * b.size, 1.1 * b.size, 0.55 * b.size);
    };
    const auto glints = [&](size_t i) {
        const Blob& b = blobs[i];
        const QPointF c(b.bottom.x() - 0.38 * b.size, b.bottom.y() - 1.25 * b.size);
        return QRectF(c.x() - 0.25 * b.size, c.y() - 0.36 * b.size, 0.5 * b.size, 0.72 * b.size);
    };
    const double x = blobs.front().bottom.x();
    const double y1 = endOuter_.y() + 2;
    // The sheen follows the long drip's neck and ends 2.3 blob sizes above its bottom. With both
    // ends level it has a length of about 11.6 at full stretch and none at rest, where y2 lies
    // above y1; hence the length test before drawing.
    const double y2 = std::max(endOuter_.y(), endInner_.y()) + drip.reach - 2.3 * drip.blob;
    const canvas::Color shadow = dark_ ? 0x59000000u : 0x2E0E3A00u;
    const canvas::Color rim = dark_ ? 0xE62A750Cu : 0xD92E8410u;
    constexpr canvas::Color kDrop = 0x8CD8FFAAu, kShine = 0xF2FFFFFFu, kSheen = 0xB3FFFFFFu;

    // Some four fills, a stroke and a few small shapes, each a set-up for the raster engine, are
    // composed per pixel on a raster canvas where the rim is a hairline.
    if (pixels_.begin(canvas, QRectF(QPointF(0, 0), shape.size()).marginsAdded(kBubbleOverhang))) {
        const QTransform& onCanvas = pixels_.canvasTransform();
        // Both strokes must count as hairlines at the canvas's scale; otherwise the whole bubble
        // takes the ordinary path.
        if (pixels_.hairline(onCanvas, kRimWidth) && pixels_.hairline(onCanvas, kSheenWidth)) {
            pixels_.fillPath(outline_, QTransform::fromTranslate(0.45, 0.85), shadow, false);
            // The opacity is already in `bodyTable_`, so none is given here.
            pixels_.fillPathLinear(outline_, QTransform(), bodyTable_.data(), kBodyFrom, kBodyTo);
            pixels_.hairline(outline_, onCanvas, rim, kRimWidth, true);
            auto oval = [&](const QRectF& rect, canvas::Color colour) {
                piece_.reset();
                piece_.addOval(rect);
                pixels_.fillPath(piece_, QTransform(), colour, false);
            };
            for (size_t i = 0; i < count; ++i) {
                oval(drops(i), kDrop);
            }
            for (const canvas::Path& streak : streaks_) {
                pixels_.fillPath(streak, QTransform(), kShine, false);
            }
            for (size_t i = 0; i < count; ++i) {
                oval(glints(i), kShine);
            }
            if (y2 - y1 > 1) {
                piece_.reset();
                piece_.moveTo(QPointF(x - 0.5, y1));
                piece_.lineTo(QPointF(x - 0.55, y2));
                pixels_.hairline(piece_, onCanvas, kSheen, kSheenWidth, true);
            }
            pixels_.end(canvas);
            return;
        }
        // Nothing was composed, but the pass that `begin` opened is still closed before drawing on
        // the canvas directly.
        pixels_.end(canvas);
    }

    fill_.shader.reset();
    fill_.color = shadow;
    canvas.drawPath(outline_.shifted(QPointF(0.45, 0.85)), fill_);
    fill_.shader = shader_;
    // With the shader supplying the colours, white carries only the opacity.
    fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(bodyOpacity(dark_));
    canvas.drawPath(outline_, fill_);
    fill_.shader.reset();
    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.strokeWidth = kRimWidth;
    stroke_.color = rim;
    canvas.drawPath(outline_, stroke_);
    fill_.color = kDrop;
    for (size_t i = 0; i < count; ++i) {
        canvas.drawOval(drops(i), fill_);
    }
    fill_.color = kShine;
    for (const canvas::Path& streak : streaks_) {
        canvas.drawPath(streak, fill_);
    }
    for (size_t i = 0; i < count; ++i) {
        canvas.drawOval(glints(i), fill_);
    }
    stroke_.strokeWidth = kSheenWidth;
    stroke_.color = kSheen;
    if (y2 - y1 > 1) {
        canvas.drawLine(QPointF(x - 0.5, y1), QPointF(x - 0.55, y2), stroke_);
    }
}

}  // namespace zt::cosmetics

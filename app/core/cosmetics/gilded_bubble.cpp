// The gilded bubble ("bubble.gilded").

#include <algorithm>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// Draws an ornate gold frame for chat bubbles: two metal lines with pearls between them, corner
// shells with scrolls, and a ruby rosette on wide bubbles. ensure() calls build() when the cached
// shape is stale; that lays out paths which paintFrontStill() paints as the fixed picture and
// paintFront() lights up again as a glint travels round the frame. The methods share one fill and
// one line paint, so each one that sets a shader clears it before it returns, and later flat
// colours depend on that.
constexpr double kSweep = 0.4359756097560976;  // 3.575 s of every 8.2 s

QPointF dir(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

// Spaces the colours evenly, so six of them get stops 0, 0.2 and so on to 1. At least two are
// needed, since a single one would make its stop 0/0. The gradient is fixed to the bubble's
// coordinates and mirrored, so the bands run on diagonally from one ornament to the next,
// repeating about every 25.5 units.
std::shared_ptr<const canvas::Shader> metalFor(std::vector<canvas::Color> colours) {
    const int n = int(colours.size());
    std::vector<double> stops;
    for (int i = 0; i < n; ++i) {
        stops.push_back(double(i) / (n - 1));
    }
    return canvas::Shader::linear(QPointF(0, 0), QPointF(9, 9), std::move(colours), std::move(stops),
                                  canvas::TileMode::Mirror);
}

const std::shared_ptr<const canvas::Shader>& metalLight() {
    static const auto shader =
        metalFor({0xFF6B4A06u, 0xFFC9961Eu, 0xFFF2D27Au, 0xFFA87A12u, 0xFF6E4D08u, 0xFFD9AE3Au});
    return shader;
}

const std::shared_ptr<const canvas::Shader>& metalDark() {
    static const auto shader =
        metalFor({0xFF7A5A12u, 0xFFE2BA52u, 0xFFFFF1BEu, 0xFFC9962Eu, 0xFF8A6418u, 0xFFF2CF6Bu});
    return shader;
}

}  // namespace

GildedBubble::GildedBubble() : fillPaint_(fillPaint()), linePaint_(strokePaint()) {
    linePaint_.strokeCap = canvas::StrokeCap::Round;
    linePaint_.strokeJoin = canvas::StrokeJoin::Round;
}

canvas::RRect GildedBubble::inset(const BubbleShape& shape, double d) {
    return shape.inset(d);
}

// Goes through a temporary BubbleShape so that cards and bubbles share one rule for how the corner
// radius follows the inset.
canvas::RRect GildedBubble::inset(const CardShape& shape, double d) {
    return BubbleShape(shape.size(), shape.surface(), shape.radius()).inset(d);
}

// Swaps x and y, which turns a scroll along the top edge into one down the left edge: (10, 5)
// becomes (5, 10).
const canvas::Matrix4& GildedBubble::diagonal() {
    static const canvas::Matrix4 m = [] {
        canvas::Matrix4 v{};
        v[1] = v[4] = v[10] = v[15] = 1;
        return v;
    }();
    return m;
}

// Fans five lobes over 1.96 radians centred on the 45-degree diagonal, so the shell is symmetric
// in x and y. The middle tip reaches 1.04 z and the outermost ones 0.94 z. The rib lines are
// appended to `ribs` rather than to the outline, because they are stroked later and must not be
// filled.
canvas::Path GildedBubble::shell(QPointF s, canvas::Path& ribs, double z) {
    canvas::Path path;
    const double a0 = M_PI / 4 - 0.98, step = 0.392, delta = 0.15 * 0.392;
    path.moveTo(s);
    path.lineTo(s + 0.82 * z * dir(a0));
    for (int i = 0; i < 5; ++i) {
        const double ai = a0 + step * i, an = ai + step, mu = (ai + an) / 2;
        const QPointF tip = s + (1.04 - 0.05 * std::abs(i - 2)) * z * dir(mu);
        const QPointF c1 = s + z * dir(ai + delta);
        // The second control point sits on the tip itself, and so does the first of the next
        // curve, which makes the lobe come to a point instead of a rounded end.
        path.cubicTo(c1.x(), c1.y(), tip.x(), tip.y(), tip.x(), tip.y());
        const QPointF c2 = s + z * dir(an - delta), end = s + 0.84 * z * dir(an);
        path.cubicTo(tip.x(), tip.y(), c2.x(), c2.y(), end.x(), end.y());
        ribs.moveTo(s + 0.3 * z * dir(mu));
        ribs.lineTo(s + 0.88 * z * dir(mu));
    }
    path.close();
    return path;
}

std::vector<QPointF> GildedBubble::spiral(QPointF c, double startAngle, double sweep, double endRadius) {
    // Steps are sized at the wider end of the spiral to stay near 0.45 units or less. The floor of
    // 8 keeps the division below from meeting a zero when the sweep is tiny.
    const int n = std::max(8, int(std::ceil(std::abs(sweep) * std::max(endRadius, 1.3) / 0.45)));
    std::vector<QPointF> points;
    for (int i = 0; i <= n; ++i) {
        const double f = double(i) / n;
        points.push_back(c + (1.3 + (endRadius - 1.3) * f) * dir(startAngle + sweep * f));
    }
    return points;
}

// A gently sagging stem from x = a, ending in a curl of one and a half turns whose outermost reach
// is b. Both ends of the stem lie at y 5, and the curl starts at the top of a 1.3 circle about
// (end, 6.3), also y 5, so the two join without a step.
canvas::Path GildedBubble::scroll(double a, double b) {
    const double end = b - 1.3;
    std::vector<QPointF> line;
    for (int i = 0; i <= 18; ++i) {
        line.emplace_back(a + (end - a) * i / 18.0, 5 + 0.5 * std::sin(M_PI * i / 18.0));
    }
    const auto curl = spiral(QPointF(end, 6.3), -M_PI / 2, 3 * M_PI, 0.26);
    // The curl's first point repeats the stem's last one and is skipped.
    line.insert(line.end(), curl.begin() + 1, curl.end());
    // The stem's share of the points: 19 of 19 + 28, about 0.40, whatever its length. The ribbon
    // swells from 0.3 to 0.78 up to there, then thins to 0.22 at the centre of the curl.
    const double c = 19.0 / double(line.size());
    canvas::Path path = ribbon(line, [c](double t) {
        return t < c ? 0.3 + 0.48 * std::sin(M_PI / 2 * t / c)
                     : std::max(0.22, 0.78 - 0.56 * (t - c) / (1 - c));
    });
    path.addCircle(QPointF(end, 6.3), 0.5);
    return path;
}

canvas::Path GildedBubble::rosette() {
    canvas::Path path;
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * M_PI * i / 8, c = std::cos(a), s = std::sin(a);
        // Stretches the leaf by 1.15 across and 3.6 along, then turns it by a. The order matters:
        // turning first would skew the leaves.
        path.addPath(unitLeaf(), QTransform(1.15 * c, 1.15 * s, -3.6 * s, 3.6 * c, 0, 0));
    }
    path.addCircle(QPointF(0, 0), 2.3);
    return path;
}

void GildedBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void GildedBubble::build(const BubbleShape& shape) {
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    outer_ = inset(shape, 1.15);
    inner_ = inset(shape, 4.1);
    // This perimeter has its own origin at the inset corner, so points read from it need (1.15,
    // 1.15) added, as glint() does.
    round_.emplace(BubbleShape(QSizeF(w - 2.3, h - 2.3), shape.colour(), std::max(0.0, r - 1.15)));
    wide_ = w >= 120;
    rubyAt_ = QPointF(w / 2, h - 1.45);

    // 0.2929 is 1 − 1/√2, the distance on each axis from a box corner to the middle of its rounded
    // arc, so the shell's root follows the inner line's corner inwards as the radius grows.
    e_ = 4.1 + 0.5 + std::max(0.0, r - 4.1) * 0.2928932188134524;
    // Sized so that the longest tip, 1.04 z_, stops half a unit short of the distance to (12,
    // 8.5), within limits. For r = 14.1, e_ is 7.53 and z_ 3.92; for r up to 4.1 the upper limit
    // of 5.4 applies.
    z_ = std::clamp((std::hypot(12 - e_, 8.5 - e_) - 0.5) / 1.04, 3.0, 5.4);
    // Keeps facing scrolls apart, with more room on wide bubbles for the rosette; wide_ must
    // therefore be set before this.
    const double reachH = std::min(17 + e_, w / 2 - (wide_ ? 8 : 3));
    const double reachV = std::min(15 + e_, h / 2 - 2.5);
    const double t0 = e_ + 0.5 * z_;
    canvas::Path cornerRibs;
    canvas::Path piece = shell(QPointF(e_, e_), cornerRibs, z_);
    piece.addCircle(QPointF(e_, e_), 1.05);
    // A scroll with 8 units or less to run is left out. With r = 14.1 and h = 36, t0 is 9.49 and
    // reachV 15.5, which leaves 6.01, so the sides get none.
    hTendril_ = reachH - t0 > 8;
    vTendril_ = reachV - t0 > 8;
    if (hTendril_) {
        piece.addPath(scroll(t0, reachH));
    }
    if (vTendril_) {
        piece.addPath(scroll(t0, reachV), diagonal());
    }

    ornaments_ = canvas::Path();
    ribs_ = canvas::Path();
    pieces_.clear();
    const std::array<QTransform, 4> corners = {QTransform(1, 0, 0, 1, 0, 0), QTransform(-1, 0, 0, 1, w, 0),
                                               QTransform(1, 0, 0, -1, 0, h), QTransform(-1, 0, 0, -1, w, h)};
    // The piece is built for the top left and mirrored into the other corners. Its bounds are kept
    // so that paintFront() can skip pieces away from the glint.
    for (const QTransform& m : corners) {
        canvas::Path placed = piece.transformed(m);
        pieces_.push_back({placed, placed.bounds()});
        ornaments_.addPath(placed);
        ribs_.addPath(cornerRibs, m);
    }
    if (wide_) {
        const canvas::Path rose = rosette().shifted(rubyAt_);
        pieces_.push_back({rose, rose.bounds()});
        ornaments_.addPath(rose);
    }
    // Subtracting a copy moved down and right leaves thin slivers along the upper left edges; the
    // opposite shift gives the shadowed edges. Both agree with light from the upper left.
    lights_ =
        canvas::Path::combine(canvas::PathOp::Difference, ornaments_, ornaments_.shifted(QPointF(0.32, 0.4)));
    shadows_ = canvas::Path::combine(canvas::PathOp::Difference, ornaments_,
                                     ornaments_.shifted(QPointF(-0.3, -0.38)));

    pearls_ = canvas::Path();
    pearlAt_.clear();
    const Perimeter ring(BubbleShape(QSizeF(w - 5.95, h - 5.95), shape.colour(), std::max(0.0, r - 2.975)));
    for (int k = 0;; ++k) {
        const double s = 2.3 * k;
        // Written as a negation so that a NaN length ends the loop too. The last gap may be
        // shorter than 2.3.
        if (!(s < ring.length())) {
            break;
        }
        const QPointF p = ring.at(s) + QPointF(2.975, 2.975);
        // Both tests must hold, which clears a rectangle at each corner. When reachV is capped by
        // h / 2 − 2.5, the rectangles meet and the straight sides carry no pearls.
        if (std::min(p.x(), w - p.x()) < reachH + 2.6 && std::min(p.y(), h - p.y()) < reachV + 2.6) {
            continue;
        }
        if (wide_ && std::abs(p.x() - w / 2) < 7 && p.y() > h / 2) {
            continue;
        }
        pearls_.addCircle(p, 0.44);
        pearlAt_.push_back(p);
    }
}

void GildedBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    const bool dark = shape.dark();
    innerGlow(canvas, shape, linePaint_, dark ? 0xFFE9C766u : 0xFFC9961Eu, dark ? 0.16 : 0.12);
}

void GildedBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const bool dark = shape.dark();
    const auto& metal = dark ? metalDark() : metalLight();
    const canvas::Color engraving = dark ? 0xFF3D2805u : 0xFF5A3D05u;
    const canvas::Color drop = dark ? 0x66000000u : 0x335A3D05u;
    linePaint_.shader.reset();
    fillPaint_.shader.reset();
    // Three overlapping strokes stand in for a blur, fading out to 5.4 units beyond the outline.
    const canvas::Color halo = dark ? 0x66E9C766u : 0x3DB8860Bu;
    for (const auto& [g, width, k] :
         {std::tuple{0.9, 1.8, 0.45}, std::tuple{2.6, 2.2, 0.16}, std::tuple{4.4, 2.0, 0.05}}) {
        linePaint_.strokeWidth = width;
        linePaint_.color = bubble::alpha(halo, k);
        canvas.drawRRect(shape.rrect().inflated(g), linePaint_);
    }
    fillPaint_.color = drop;
    canvas.drawPath(ornaments_.shifted(QPointF(0.35, 0.5)), fillPaint_);
    linePaint_.strokeWidth = 2.6;
    linePaint_.color = drop;
    canvas.drawRRect(outer_.shifted(QPointF(0.3, 0.45)), linePaint_);
    // The dark lines go down first and wider than the metal over them: 2.5 under 1.75 leaves a
    // 0.375 rim on either side, and 1.1 under 0.6 leaves 0.25.
    linePaint_.color = engraving;
    linePaint_.strokeWidth = 2.5;
    canvas.drawRRect(outer_, linePaint_);
    linePaint_.strokeWidth = 1.1;
    canvas.drawRRect(inner_, linePaint_);
    linePaint_.color = 0xFFFFFFFFu;
    linePaint_.shader = metal;
    linePaint_.strokeWidth = 1.75;
    canvas.drawRRect(outer_, linePaint_);
    linePaint_.strokeWidth = 0.6;
    canvas.drawRRect(inner_, linePaint_);
    linePaint_.shader.reset();
    linePaint_.strokeWidth = 0.42;
    linePaint_.color = 0xCCFFF6D5u;
    canvas.drawRRect(outer_.shifted(QPointF(-0.3, -0.38)), linePaint_);
    linePaint_.strokeWidth = 0.4;
    linePaint_.color = dark ? 0x99241703u : 0x8C3D2805u;
    canvas.drawRRect(outer_.shifted(QPointF(0.32, 0.42)), linePaint_);

    fillPaint_.color = engraving;
    canvas.drawPath(pearls_, fillPaint_);
    fillPaint_.color = 0xFFFFFFFFu;
    fillPaint_.shader = metal;
    // The small shift leaves a dark crescent at each pearl's lower right.
    canvas.drawPath(pearls_.shifted(QPointF(-0.1, -0.1)), fillPaint_);
    fillPaint_.shader.reset();

    linePaint_.strokeWidth = 0.4;
    linePaint_.color = engraving;
    // Stroked before the fill, which covers the inner half and leaves a 0.2 rim outside.
    canvas.drawPath(ornaments_, linePaint_);
    fillPaint_.color = 0xFFFFFFFFu;
    fillPaint_.shader = metal;
    canvas.drawPath(ornaments_, fillPaint_);
    fillPaint_.shader.reset();
    fillPaint_.color = dark ? 0xE6FFF8DCu : 0xD9FFF4CCu;
    canvas.drawPath(lights_, fillPaint_);
    fillPaint_.color = dark ? 0x99341F02u : 0x80462E03u;
    canvas.drawPath(shadows_, fillPaint_);
    linePaint_.strokeWidth = 0.38;
    linePaint_.color = dark ? 0xB33D2805u : 0x995A3D05u;
    canvas.drawPath(ribs_, linePaint_);
    if (wide_) {
        ruby(canvas);
    }
}

void GildedBubble::ruby(canvas::Canvas& canvas) {
    const QPointF c = rubyAt_;
    canvas::Path stone;
    stone.moveTo(c.x(), c.y() - 1.9);
    stone.lineTo(c.x() + 1.6, c.y());
    stone.lineTo(c.x(), c.y() + 1.9);
    stone.lineTo(c.x() - 1.6, c.y());
    stone.close();
    fillPaint_.color = 0xFFFFFFFFu;
    fillPaint_.shader = canvas::Shader::linear(c - QPointF(1.9, 1.9), c + QPointF(1.9, 1.9),
                                               {0xFFFF6F91u, 0xFFC2185Bu, 0xFF5A0826u}, {0, 0.5, 1});
    canvas.drawPath(stone, fillPaint_);
    fillPaint_.shader.reset();
    fillPaint_.color = 0xA6FFFFFFu;
    canvas.drawCircle(c + QPointF(-0.5, -0.7), 0.4, fillPaint_);
}

// Empty outside the sweep and before the first build(). At t = 2.05, f is 0.25 and u 0.573, so the
// glint is at 0.653 of the perimeter. The distance runs on to 1.08 lengths, so a sweep is one full
// lap that passes the perimeter's starting point.
std::optional<GildedBubble::Glint> GildedBubble::glint(double t) const {
    const double f = frac(t / 8.2);
    if (!(f <= kSweep) || !round_) {
        return std::nullopt;
    }
    const double u = f / kSweep;
    return Glint{round_->at(round_->length() * (0.08 + u)) + QPointF(1.15, 1.15), bump(u)};
}

void GildedBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    if (const auto g = glint(t)) {
        const double s = g->strength;
        // The box just encloses the light's radius of 16, where it has faded to nothing, so the
        // clip saves work without showing an edge.
        const QRectF box(g->at - QPointF(16, 16), QSizeF(32, 32));
        // Drawn at full paint opacity, so a size and time always give the same pixels.
        const auto light =
            canvas::Shader::radial(g->at, 16,
                                   {canvas::Color(0xFFFFFCEBu).withOpacity(0.95 * s),
                                    canvas::Color(0xFFFFF4C8u).withOpacity(0.4 * s), 0x00FFFFFFu},
                                   {0, 0.35, 1});
        canvas.save();
        canvas.clipRect(box);
        linePaint_.color = 0xFFFFFFFFu;
        linePaint_.shader = light;
        // The widths repeat those of the metal strokes in paintFrontStill(), so the light falls on
        // the metal alone; change them together.
        linePaint_.strokeWidth = 1.75;
        canvas.drawRRect(outer_, linePaint_);
        linePaint_.strokeWidth = 0.6;
        canvas.drawRRect(inner_, linePaint_);
        linePaint_.shader.reset();
        fillPaint_.color = 0xFFFFFFFFu;
        fillPaint_.shader = light;
        for (const Piece& piece : pieces_) {
            if (piece.bounds.right() > box.left() && piece.bounds.left() < box.right() &&
                piece.bounds.bottom() > box.top() && piece.bounds.top() < box.bottom()) {
                canvas.drawPath(piece.path, fillPaint_);
            }
        }
        fillPaint_.shader.reset();
        canvas.restore();
        // Drawn after the restore, so the sparkle is not cut by the box.
        fillPaint_.color = canvas::Color(0xFFFFFFFFu).withOpacity(s);
        drawUnit(canvas, unitSparkle(), fillPaint_, g->at, 0.8 * t, 3.2 * s);
    }
    if (wide_) {
        // The ruby twinkles on its own 3.1-second cycle, independent of the glint, and is skipped
        // while too faint to matter.
        const double s = bump(frac(t / 3.1 + 0.4));
        if (s > 0.03) {
            fillPaint_.color = canvas::Color(0xFFFFFFFFu).withOpacity(s);
            drawUnit(canvas, unitSparkle(), fillPaint_, rubyAt_ + QPointF(0.8, -1.1), 0, 2.2 * s);
        }
    }
}

}  // namespace zt::cosmetics

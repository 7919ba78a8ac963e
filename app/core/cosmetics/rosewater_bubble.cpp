/*
 * Decorates a message bubble with roses, leaves and drops around its bottom right corner, plus a
 * petal that falls and a sparkle that comes and goes. All passes take their positions from one
 * cached Layout, rebuilt when the bubble's size, radius or colour changes. The still passes draw
 * the inner outline, drops, leaves and dew; paintFront adds what moves, computed from the time
 * alone. The fill and stroke paints are shared, so each helper sets the colour and clears or sets
 * the shader it needs.
 */
#include "core/cosmetics/rosewater_bubble.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders/rose_bloom.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/rose_petals_effect.h"

namespace zt::cosmetics {

namespace {

const canvas::Path& leafShape() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, 0);
        p.cubicTo(-0.62, -0.12, -0.6, -0.72, 0, -1);
        p.cubicTo(0.6, -0.72, 0.62, -0.12, 0, 0);
        p.close();
        return p;
    }();
    return path;
}

// The left half of leafShape, closed along the midrib; its curve must match that shape or the
// highlight spills over the leaf's edge.
const canvas::Path& leafHalf() {
    thread_local const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, 0);
        p.cubicTo(-0.62, -0.12, -0.6, -0.72, 0, -1);
        p.close();
        return p;
    }();
    return path;
}

const std::shared_ptr<const canvas::Shader>& leafShade() {
    static const auto shader =
        canvas::Shader::linear(QPointF(0, 0), QPointF(0, -1), {0xFF15301Bu, 0xFF356A3Cu}, {0, 1});
    return shader;
}

const std::shared_ptr<const canvas::Shader>& petalShade() {
    static const auto shader =
        canvas::Shader::linear(QPointF(0, 0), QPointF(0, -1),
                               {0xFF2A0109u, 0xFF7A0A1Du, 0xFFA8122Cu, 0xFFD23A54u}, {0, 0.42, 0.78, 1});
    return shader;
}

constexpr double kPetalCycle = 8.5;
constexpr double kSparkleCycle = 2.9;

}  // namespace

RosewaterBubble::Layout::Layout(const BubbleShape& shape) {
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    const bool small = h < 44 || w < 60;
    roseR = small ? 7.4 : 8.4;
    secondR = small ? 5.0 : 5.8;
    const double c = small ? 6 : 7;
    // The factor is 1 - 1/sqrt(2), the inset from the box corner to the middle of the rounded
    // corner's arc: a radius of 16 gives 4.69.
    const double a = r * 0.2928932188134524;
    bottomCorner = QPointF(w - a, h - a);
    topCorner = QPointF(w - a, a);
    const QPointF u = QPointF(1, 1) / std::sqrt(2.0);
    rose = bottomCorner + 1.2 * u;
    roseStem = bottomCorner - 1.5 * u;
    // Leaves a gap of 0.5 between the two roses. The second is dropped when it would run into the
    // left corner: in a small layout with radius 16, width 50 puts its left edge at 28.3, past the
    // limit of 10.4, but width 30 gives only 8.3.
    const double x2 = rose.x() - roseR - secondR - 0.5;
    if (x2 - secondR > 0.4 * r + 4) {
        const double yb = shape.bottomAt(x2);
        second = QPointF(x2, yb + 1.4);
        secondStem = QPointF(x2 + 1.5, yb - 0.5);
    }
    leaves.push_back({rose + QPointF(-1.5, 3.0), 2.55, c});
    leaves.push_back({rose + QPointF(2.2, -roseR - 0.5), 0.55, 0.9 * c});
    if (second) {
        leaves.push_back({*second + QPointF(-secondR + 0.5, 1.2), -2.2, 0.8 * c});
    }
    // Sits 55 percent along the first leaf. A leaf points up before it is rotated, hence the
    // direction (sin, -cos); the angle 2.55 and length c must stay equal to those of the first
    // leaf added above.
    dew = leaves.front().at + QPointF(std::sin(2.55), -std::cos(2.55)) * 0.55 * c;
    if (bottomCorner.y() - topCorner.y() > 40) {
        drops.emplace_back(w - 2.6, topCorner.y() + 0.3 * (bottomCorner.y() - topCorner.y()));
    }
    // Keeps the end of the fall within 9 to the right of the bubble and 11.5 below it, and caps it
    // at 6 and 12. With radius 16 both caps apply; with radius 0 the downward distance is 10.65.
    fallTo = QPointF(std::min(w + 9 - rose.x(), 6.0), std::min(h + 11.5 - rose.y(), 12.0));
}

RosewaterBubble::RosewaterBubble() : fill_(fillPaint()), stroke_(strokePaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
    imagePaint_.color = 0xFFFFFFFFu;
}

// Also stores the new shape, so a second call with the same one returns false; whoever gets true
// has to rebuild at once.
bool RosewaterBubble::stale(const BubbleShape& shape) {
    if (lastSize_ && *lastSize_ == shape.size() && lastRadius_ == shape.radius() && lastColour_ &&
        *lastColour_ == shape.colour()) {
        return false;
    }
    lastSize_ = shape.size();
    lastRadius_ = shape.radius();
    lastColour_ = shape.colour();
    return true;
}

// The reference holds until a call with a different shape replaces the layout.
const RosewaterBubble::Layout& RosewaterBubble::layout(const BubbleShape& shape) {
    if (stale(shape) || !l_) {
        l_.emplace(shape);
    }
    return *l_;
}

std::optional<RosewaterBubble::Petal> RosewaterBubble::petalAt(const Layout& l, double t) {
    const double k = std::floor(t / kPetalCycle);
    const double u = t - kPetalCycle * k - 1.2;
    // The petal waits 1.2 into each 8.5 cycle and falls for 2.6, so there is none for the
    // remaining time. The negated test also turns away a NaN time.
    if (!(u >= 0 && u <= 2.6)) {
        return std::nullopt;
    }
    const double p = u / 2.6;
    const QPointF at = l.rose + QPointF(l.fallTo.x() * p + 1.4 * std::sin(5.2 * p + k),
                                        l.fallTo.y() * (0.45 * p * p + 0.55 * p));
    // Full size until 55 percent of the fall, then shrinking to nothing at the end, so the petal
    // vanishes without a fade.
    const double size = l.roseR * 0.62 * (1 - bubble::smoothstep((p - 0.55) / 0.45));
    if (!(size > 0.05)) {
        return std::nullopt;
    }
    return Petal{at, 2.6 * p + 0.6 + hash01(std::int64_t(k), 1332), size};
}

double RosewaterBubble::sparkleLevel(double t) {
    const double k = std::floor(t / kSparkleCycle);
    return bump((t - kSparkleCycle * k) / 0.9);
}

QPointF RosewaterBubble::sparkleAt(const Layout& l, double t) {
    const auto k = std::int64_t(std::floor(t / kSparkleCycle));
    const size_t count = 1 + l.drops.size();
    // The spot depends on the cycle number alone, so it holds still for a whole sparkle. The
    // minimum keeps the index in range if the hash reaches 1; with one drop, a hash below 0.5
    // picks the dew.
    const auto i = std::min(count - 1, size_t(std::floor(hash01(k, 1331) * double(count))));
    return i == 0 ? l.dew : l.drops[i - 1];
}

void RosewaterBubble::leafAt(canvas::Canvas& canvas, const Leaf& leaf) {
    canvas.save();
    canvas.translate(leaf.at.x(), leaf.at.y());
    canvas.rotate(leaf.angle);
    canvas.scale(leaf.length);
    fill_.color = 0xFFFFFFFFu;
    fill_.shader = leafShade();
    canvas.drawPath(leafShape(), fill_);
    fill_.shader.reset();
    fill_.color = 0x2EFFFFFFu;
    canvas.drawPath(leafHalf(), fill_);
    stroke_.shader.reset();
    // Divided by the length because the canvas is scaled by it, which keeps the vein 0.45 wide on
    // every leaf.
    stroke_.strokeWidth = 0.45 / leaf.length;
    stroke_.color = 0xCC0A170Du;
    canvas.drawLine(QPointF(0, -0.05), QPointF(0, -0.85), stroke_);
    canvas.restore();
}

void RosewaterBubble::drop(canvas::Canvas& canvas, QPointF centre, bool dark, double radius) {
    fill_.shader.reset();
    fill_.color = dark ? 0x40F3C6CFu : 0x33C9506Au;
    canvas.drawCircle(centre, radius, fill_);
    // The floor of 0.4 keeps the ring visible on small drops: radius 1.05 would give 0.37, while
    // 1.25 gives 0.44.
    stroke_.strokeWidth = std::max(0.35 * radius, 0.4);
    stroke_.color = dark ? 0x99FFE6ECu : 0x8C9E3A52u;
    canvas.drawCircle(centre, radius, stroke_);
    fill_.color = 0xF2FFFFFFu;
    canvas.drawCircle(centre - QPointF(0.35, 0.35) * radius, 0.32 * radius, fill_);
}

void RosewaterBubble::roseAt(canvas::Canvas& canvas, QPointF centre, QPointF pivot, double radius,
                             double angle) {
    const QImage image = roseBloomImage(radius, true);
    if (image.isNull()) {
        return;
    }
    canvas.save();
    // Rotating about the pivot and then stepping to the centre keeps the stem fixed while the
    // flower swings around it. If the bloom image is null, the rose is left out.
    canvas.translate(pivot.x(), pivot.y());
    canvas.rotate(angle);
    canvas.translate(centre.x() - pivot.x(), centre.y() - pivot.y());
    const double side = 2.8 * radius;
    canvas.drawImageRect(image, QRectF(QPointF(0, 0), QSizeF(image.size())),
                         QRectF(-side / 2, -side / 2, side, side), imagePaint_);
    canvas.restore();
}

void RosewaterBubble::paintBackStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    const Layout& l = layout(shape);
    const bool dark = shape.dark();
    stroke_.strokeWidth = 0.8;
    stroke_.shader.reset();
    stroke_.color = dark ? 0x8CF3C6CFu : 0x99C9506Au;
    canvas.drawRRect(shape.inset(2.6), stroke_);
    for (const QPointF& p : l.drops) {
        drop(canvas, p, dark, 1.05);
    }
}

void RosewaterBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    const Layout& l = layout(shape);
    for (const Leaf& leaf : l.leaves) {
        leafAt(canvas, leaf);
    }
    drop(canvas, l.dew, false, 1.25);  // the dewdrop keeps its light colours
}

void RosewaterBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const Layout& l = layout(shape);
    // The petal is drawn before the roses so that it comes out from underneath them.
    if (const auto petal = petalAt(l, t)) {
        canvas.save();
        canvas.translate(petal->at.x(), petal->at.y());
        canvas.rotate(petal->turn);
        canvas.scale(petal->size);
        fill_.color = 0xFFFFFFFFu;
        fill_.shader = petalShade();
        canvas.drawPath(RosePetalsEffect::unitRosePetal(), fill_);
        fill_.shader.reset();
        canvas.restore();
    }
    // The second period is half the first, so the sway repeats every 4.6 and stays within 0.095
    // radians. Different phase offsets keep the two roses from swinging in step.
    const double a = 2 * M_PI * t / 4.6, b = 2 * M_PI * t / 2.3;
    if (l.second) {
        roseAt(canvas, *l.second, l.secondStem, l.secondR,
               0.07 * std::sin(a + 3.1) + 0.025 * std::sin(b + 5.27));
    }
    roseAt(canvas, l.rose, l.roseStem, l.roseR, 0.07 * std::sin(a + 0.7) + 0.025 * std::sin(b + 1.19));
    const double s = sparkleLevel(t);
    if (s > 0.01) {
        sparkles_.add(sparkleAt(l, t) - QPointF(0.4, 0.4), 0.3, 2.4 * s,
                      canvas::Color(0xFFFFFFFFu).withOpacity(s), 0.3);
        sparkles_.flush(canvas);
    }
}

}  // namespace zt::cosmetics

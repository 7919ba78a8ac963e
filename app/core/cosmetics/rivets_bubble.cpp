// The rivets bubble ("bubble.rivets").

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/bubble_sets.h"
#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

namespace {

// 5.4 + 3.78, the pitches passed to gear() by largeGear and smallGear. Both gears have the module
// 2 × 5.4 / 10 = 2 × 3.78 / 7 = 1.08, and without equal modules their teeth would not fit each
// other.
constexpr double kCentres = 9.18;  // the two pitch radii: the teeth mesh
// The root radii that gear() works out for the two gears, pitch − 0.78 × 1.08. They size the
// engraved ring in drawGear, so a change of pitch or tooth count has to be carried over here.
constexpr double kRoot1 = 4.5576;
constexpr double kRoot2 = 2.9376;

// The brass, evenly spread along (0, 0) → (10, 10) and mirrored beyond.
constexpr std::array<canvas::Color, 6> kMetalLight = {0xFF6E5020u, 0xFFB8913Fu, 0xFFEBD08Au,
                                                      0xFFA9823Au, 0xFF7A5A24u, 0xFFC9A45Cu};
constexpr std::array<canvas::Color, 6> kMetalDark = {0xFF8A6A30u, 0xFFD7B46Cu, 0xFFFFF0C2u,
                                                     0xFFC9A45Cu, 0xFF94732Fu, 0xFFE3C57Eu};
// Both ways of painting a gear, through a shader or straight into pixels, take the gradient line
// from these two points, so the brass looks the same either way.
constexpr QPointF kMetalFrom(0, 0);
constexpr QPointF kMetalTo(10, 10);

std::shared_ptr<const canvas::Shader> metalFor(const std::array<canvas::Color, 6>& colours) {
    return canvas::Shader::linear(kMetalFrom, kMetalTo,
                                  std::vector<canvas::Color>(colours.begin(), colours.end()), {},
                                  canvas::TileMode::Mirror);
}

const std::shared_ptr<const canvas::Shader>& metalLight() {
    static const auto shader = metalFor(kMetalLight);
    return shader;
}

const std::shared_ptr<const canvas::Shader>& metalDark() {
    static const auto shader = metalFor(kMetalDark);
    return shader;
}

const canvas::Path& largeGear() {
    // One per thread: a path fills caches on its first draw, which threads drawing at once must
    // not share (frames are drawn ahead on workers).
    thread_local const canvas::Path path = RivetsBubble::gear(10, 4, 5.4);
    return path;
}

const canvas::Path& smallGear() {
    thread_local const canvas::Path path = RivetsBubble::gear(7, 0, 3.78);
    return path;
}

// A gear's shadow, dark edge and lit edge under its metal face.
constexpr QPointF kShadow(0.45, 0.65);
constexpr QPointF kEdge(0.3, 0.38);
constexpr QPointF kLight(-0.28, -0.32);

canvas::Color gearShadow(bool dark) {
    return dark ? 0x8C000000u : 0x473A2606u;
}

canvas::Color gearEdge(bool dark) {
    return dark ? 0xFF2A1C06u : 0xFF4A3410u;
}

canvas::Color gearLight(bool dark) {
    return dark ? 0xFFFFF0C8u : 0xFFF6E4B0u;
}

canvas::Path circle(QPointF centre, double radius) {
    canvas::Path path;
    path.addCircle(centre, radius);
    return path;
}

}  // namespace

RivetsBubble::RivetsBubble() : fill_(fillPaint()), stroke_(strokePaint(1)) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    // The entries for the unused third axis and the homogeneous 1; drawGear rewrites just the
    // rotation and the translation.
    gearMatrix_[10] = 1;
    gearMatrix_[15] = 1;
}

// Each tooth is four points: root, tip, tip, root, at fractions of the tooth spacing either side
// of its centre line, so tooth 0 is centred on angle 0. smallTurn depends on that. The holes are
// circles inside the outline and stay open only under the even-odd rule.
canvas::Path RivetsBubble::gear(int teeth, int holes, double pitch) {
    const double module = 2 * pitch / teeth;
    const double root = pitch - 0.78 * module, tip = pitch + 0.72 * module;
    std::vector<QPointF> points;
    for (int i = 0; i < teeth; ++i) {
        for (const auto& [k, radius] :
             {std::pair{-0.29, root}, std::pair{-0.18, tip}, std::pair{0.18, tip}, std::pair{0.29, root}}) {
            const double a = (i + k) * 2 * M_PI / teeth;
            points.emplace_back(radius * std::cos(a), radius * std::sin(a));
        }
    }
    canvas::Path path;
    path.setFillType(canvas::FillType::EvenOdd);
    path.addPolygon(points, true);
    for (int i = 0; i < holes; ++i) {
        const double a = i * 2 * M_PI / holes + M_PI / holes;
        path.addCircle(QPointF(std::cos(a), std::sin(a)) * 0.5 * root, 0.17 * root);
    }
    return path;
}

double RivetsBubble::turn(double t) {
    return 2 * M_PI * t / 16;
}

// Meshes the small gear with the large one. When theta equals meshAngle a large tooth points
// straight at the small gear, and the result is the direction back (π + meshAngle) plus π/7, half
// a tooth spacing, so a gap faces that tooth. From there it turns the other way, 10/7 as fast, as
// 10 teeth drive 7.
double RivetsBubble::smallTurn(double theta, double meshAngle) {
    return M_PI + meshAngle + M_PI / 7 - (theta - meshAngle) * 10 / 7;
}

// Both paint methods call this before reading any geometry, so either may come first.
void RivetsBubble::ensure(const BubbleShape& shape) {
    if (cache_.stale(shape)) {
        build(shape);
    }
}

void RivetsBubble::build(const BubbleShape& shape) {
    dark_ = shape.dark();
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    canvas::Path outer, inner;
    outer.addRRect(shape.rrect());
    inner.addRRect(shape.inset(4.2));
    // The ring 4.2 wide just inside the outline; the corner brackets are cut from it, and 2.1
    // below is its middle line.
    const canvas::Path band = canvas::Path::combine(canvas::PathOp::Difference, outer, inner);

    gear1Centre_ = shape.cornerMid(false, true) + QPointF(-0.7071067811865476, 0.7071067811865476) * 2.2;
    // The cosine of the direction from the large gear to the small one, chosen so that the small
    // centre stays 1.4 inside the right edge. With no room it is 0 and the small gear hangs
    // straight below; at the cap of 0.31 it swings out to about 72° from horizontal.
    const double d = std::clamp((w - gear1Centre_.x() - 1.4) / kCentres, 0.0, 0.31);
    meshAngle_ = std::acos(d);
    gear2Centre_ = gear1Centre_ + QPointF(std::cos(meshAngle_), std::sin(meshAngle_)) * kCentres;

    // Bracket lengths along the horizontal and vertical edges. The half-size limits keep facing
    // brackets apart on small bubbles: along the width, ends 3 short of the middle with caps of
    // 2.1 leave a gap of at least 1.8.
    const double f = std::min(9 + r, w / 2 - 3);
    const double side = std::min(7 + r, h / 2 - 2.5);
    // The right-hand bracket runs on below the small gear, whose tip radius is 3.78 + 0.7776, so
    // that its end rivet clears the teeth: 2.6 − 0.2 − 1.05 leaves 1.35. The height limit wins on
    // a short bubble.
    const double topRight = std::min(std::max(side, gear2Centre_.y() + 3.78 + 0.7776 + 2.6), h - 4.2 - 1);

    plates_ = canvas::Path();
    rivets_.clear();
    // Puts the corner rivet on the band's middle line at 45°: an arc of radius r − 2.1 comes
    // within (1 − 1/√2) of its radius of its square corner. For r 12.1 that is 10 × 0.293 + 2.1 ≈
    // 5.03 along each axis; for r up to 2.1 it is plainly 2.1.
    const double k = std::max(r - 2.1, 0.0) * 0.2928932188134524 + 2.1;
    struct Corner {
        double x0, y0, sx, sy;
        bool topRight;
    };
    // The signs point from each corner into the bubble, so one set of formulas serves all four.
    const Corner corners[] = {
        {0, 0, 1, 1, false}, {w, 0, -1, 1, true}, {0, h, 1, -1, false}, {w, h, -1, -1, false}};
    for (const Corner& c : corners) {
        const double b = c.topRight ? topRight : side;
        // Boxes from the right or bottom corners start with a negative width or height, which
        // normalized() turns round.
        const QRectF box =
            QRectF(QPointF(c.x0, c.y0), QPointF(c.x0 + c.sx * f, c.y0 + c.sy * b)).normalized();
        canvas::Path rect;
        rect.addRect(box);
        canvas::Path bracket = canvas::Path::combine(canvas::PathOp::Intersect, band, rect);
        // A circle as wide as the band rounds off each cut end.
        bracket = canvas::Path::combine(canvas::PathOp::Union, bracket,
                                        circle(QPointF(c.x0 + c.sx * f, c.y0 + c.sy * 2.1), 2.1));
        bracket = canvas::Path::combine(canvas::PathOp::Union, bracket,
                                        circle(QPointF(c.x0 + c.sx * 2.1, c.y0 + c.sy * b), 2.1));
        plates_ = canvas::Path::combine(canvas::PathOp::Union, plates_, bracket);
        // The gears cover this corner, so it gets no rivet of its own.
        if (!c.topRight) {
            rivets_.emplace_back(c.x0 + c.sx * k, c.y0 + c.sy * k);
        }
        rivets_.emplace_back(c.x0 + c.sx * (f - 0.2), c.y0 + c.sy * 2.1);
        rivets_.emplace_back(c.x0 + c.sx * 2.1, c.y0 + c.sy * (b - 0.2));
    }
    // Taking away a copy moved down and right leaves thin slivers along the upper-left edges; the
    // opposite move leaves the lower-right ones for the shade.
    plateLight_ =
        canvas::Path::combine(canvas::PathOp::Difference, plates_, plates_.shifted(QPointF(0.32, 0.4)));
    plateShade_ =
        canvas::Path::combine(canvas::PathOp::Difference, plates_, plates_.shifted(QPointF(-0.3, -0.38)));
    // Half of the 1.5 stroke width, so the widest rim stroke just reaches the outline.
    rim_ = shape.inset(0.75);
}

void RivetsBubble::rivet(canvas::Canvas& canvas, QPointF centre, double s) {
    // fill_ is shared and may still hold the metal gradient from the previous step, which would
    // replace the flat shadow colour.
    fill_.shader.reset();
    fill_.color = 0x732A1A04u;
    canvas.drawCircle(centre + QPointF(0.3, 0.4), 1.08 * s, fill_);
    fill_.shader =
        canvas::Shader::radial(centre + QPointF(-0.45 * s, -0.5 * s), 2.2 * s,
                               dark_ ? std::vector<canvas::Color>{0xFFFFF4CFu, 0xFFC9A45Cu, 0xFF6E5020u}
                                     : std::vector<canvas::Color>{0xFFFFF0C0u, 0xFFB8913Fu, 0xFF5E4418u},
                               {0, 0.48, 1});
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(centre, s, fill_);
    fill_.shader.reset();
    fill_.color = 0xE6FFFFFFu;
    canvas.drawCircle(centre + QPointF(-0.36 * s, -0.4 * s), 0.26 * s, fill_);
}

void RivetsBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    ensure(shape);
    const auto& metal = dark_ ? metalDark() : metalLight();
    const canvas::Color brass = dark_ ? 0xFF2A1C06u : 0xFF4A3410u;

    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.strokeWidth = 1.5;
    stroke_.color = bubble::alpha(brass, dark_ ? 0.9 : 0.75);
    canvas.drawRRect(rim_, stroke_);
    // The 0.85 metal line over the 1.5 dark one leaves 0.325 of dark on either side.
    stroke_.shader = metal;
    stroke_.color = 0xFFFFFFFFu;
    stroke_.strokeWidth = 0.85;
    canvas.drawRRect(rim_, stroke_);
    stroke_.shader.reset();
    stroke_.strokeWidth = 0.35;
    stroke_.color = bubble::alpha(0xFFF3DFA2u, dark_ ? 0.8 : 0.7);
    canvas.drawRRect(rim_.shifted(QPointF(-0.25, -0.3)), stroke_);

    fill_.shader.reset();
    fill_.color = dark_ ? 0x80000000u : 0x3D3A2606u;
    canvas.drawPath(plates_.shifted(QPointF(0.35, 0.55)), fill_);
    // Stroked before the metal fill, which then covers the inner half and leaves a dark outline of
    // 0.35 outside the plates.
    stroke_.strokeWidth = 0.7;
    stroke_.color = brass;
    canvas.drawPath(plates_, stroke_);
    fill_.shader = metal;
    fill_.color = 0xFFFFFFFFu;
    canvas.drawPath(plates_, fill_);
    fill_.shader.reset();
    fill_.color = dark_ ? 0xD9FFF4D0u : 0xCCFFF1C8u;
    canvas.drawPath(plateLight_, fill_);
    fill_.color = dark_ ? 0xA62E1E05u : 0x8C3E2A08u;
    canvas.drawPath(plateShade_, fill_);

    for (const QPointF& c : rivets_) {
        rivet(canvas, c, 1.05);
    }
}

// Paints the shadow, edges and face directly into pixels, or returns false when begin declines and
// drawGear has to paint them through the canvas. Layers, offsets and colours must match that
// fallback, or a gear would change its look with the canvas.
bool RivetsBubble::gearOnPixels(canvas::Canvas& canvas, const canvas::Path& gear, QPointF centre) {
    // Beyond the largest gear's tips and its shadow's offset.
    constexpr double kReach = 8;
    if (!gearPixels_.begin(canvas,
                           QRectF(centre.x() - kReach, centre.y() - kReach, 2 * kReach, 2 * kReach))) {
        return false;
    }
    using Lay = PassPixels::Lay;
    gearPixels_.fillPath(gear, QTransform::fromTranslate(kShadow.x(), kShadow.y()), gearShadow(dark_),
                         Lay::Over);
    gearPixels_.fillPath(gear, QTransform::fromTranslate(kEdge.x(), kEdge.y()), gearEdge(dark_), Lay::Over);
    gearPixels_.fillPath(gear, QTransform::fromTranslate(kLight.x(), kLight.y()), gearLight(dark_),
                         Lay::Over);
    const PassPixels::Linear metal{PassPixels::gradientTable(dark_ ? kMetalDark : kMetalLight), kMetalFrom,
                                   kMetalTo, canvas::TileMode::Mirror};
    gearPixels_.fillPathLinear(gear, QTransform(), metal, Lay::Over);
    gearPixels_.end(canvas);
    return true;
}

void RivetsBubble::drawGear(canvas::Canvas& canvas, const canvas::Path& gear, QPointF centre, double angle,
                            double rivetSize, double root) {
    gearMatrix_[0] = std::cos(angle);
    gearMatrix_[1] = std::sin(angle);
    gearMatrix_[4] = -std::sin(angle);
    gearMatrix_[5] = std::cos(angle);
    gearMatrix_[12] = centre.x();
    gearMatrix_[13] = centre.y();
    // The path is turned rather than the canvas, so the shadow, the lit edge and the brass
    // gradient keep their direction while the teeth go round.
    canvas::Path p = gear.transformed(gearMatrix_);
    p.setFillType(canvas::FillType::EvenOdd);

    if (!gearOnPixels(canvas, p, centre)) {
        fill_.shader.reset();
        fill_.color = gearShadow(dark_);
        canvas.drawPath(p.shifted(kShadow), fill_);
        fill_.color = gearEdge(dark_);
        canvas.drawPath(p.shifted(kEdge), fill_);
        fill_.color = gearLight(dark_);
        canvas.drawPath(p.shifted(kLight), fill_);
        fill_.shader = dark_ ? metalDark() : metalLight();
        fill_.color = 0xFFFFFFFFu;
        canvas.drawPath(p, fill_);
        fill_.shader.reset();
    }

    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.strokeWidth = 0.4;
    // An engraved ring inside the teeth, its upper-left half dark and its lower-right half light.
    // The arc angles leave out the gear's angle, so the light stays put here too.
    const double g = 0.84 * root;
    const QRectF ring(centre.x() - g, centre.y() - g, 2 * g, 2 * g);
    stroke_.color = dark_ ? 0xB32A1C06u : 0xA64A3410u;
    canvas.drawArc(ring, 3 * M_PI / 4, M_PI, false, stroke_);
    stroke_.color = dark_ ? 0xCCFFF0C8u : 0xB3FFF4D2u;
    canvas.drawArc(ring, -M_PI / 4, M_PI, false, stroke_);
    rivet(canvas, centre, rivetSize);
}

void RivetsBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    ensure(shape);
    const double theta = turn(t);
    // One theta drives both gears, which keeps them in mesh at any t. The large gear comes second
    // and so covers the small one where their painted edges and shadows overlap.
    drawGear(canvas, smallGear(), gear2Centre_, smallTurn(theta, meshAngle_), 0.85, kRoot2);
    drawGear(canvas, largeGear(), gear1Centre_, theta, 1.05, kRoot1);
}

}  // namespace zt::cosmetics

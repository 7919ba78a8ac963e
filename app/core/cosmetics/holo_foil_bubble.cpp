/*
 * Strokes a bubble's foil ring behind and adds two glints in front. The ring first goes through
 * the coverage stack as four layers with the current band shifts; if the stack can't prepare them,
 * paintBack() strokes the same layers directly in the same order. Both routes use the paints built
 * in the constructor, except that the inner line's colour is set just before it is drawn.
 */
#include "core/cosmetics/holo_foil_bubble.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/prism_light.h"

namespace zt::cosmetics {

namespace {

// Where each pattern's bands end (they repeat from the origin along this vector).
constexpr QPointF kFoilEnd(148, 60);
constexpr QPointF kFilmEnd(72, -96);

// Built on the first call and then shared by later bubbles, since the pattern depends only on a
// constant.
const std::shared_ptr<const canvas::Shader>& foilShader() {
    static const auto shader = foilBands(kFoilEnd);
    return shader;
}

const std::shared_ptr<const canvas::Shader>& filmShader() {
    static const auto shader = filmBands(kFilmEnd);
    return shader;
}

}  // namespace

HoloFoilBubble::HoloFoilBubble()
    : foilPaint_(strokePaint(2.8)),
      filmPaint_(strokePaint(2.8)),
      edgeLine_(strokePaint(0.7)),
      innerLine_(strokePaint(0.6)) {
    foilPaint_.color = 0xFFFFFFFFu;
    foilPaint_.shader = foilShader();
    filmPaint_.color = 0xFFFFFFFFu;
    filmPaint_.shader = filmShader();
    edgeLine_.color = 0xB37E86A8u;
}

std::array<HoloFoilBubble::GlintSpot, 2> HoloFoilBubble::glintsOn(const BubbleShape& shape) {
    // The middle of a corner arc of radius r lies r(1 - 1/√2) in from both edges, and d is
    // 1.75/√2. For a 200 by 60 bubble of radius 12, a is 3.515 and d is 1.237, so the first glint
    // sits at (195.25, 4.75).
    const double a = shape.radius() * 0.2928932188134524;
    const double d = 1.2374368670764582;
    return {GlintSpot{QPointF(shape.w() - a - d, a + d), 0},
            GlintSpot{QPointF(a + d, shape.h() - a - d), 0.5}};
}

double HoloFoilBubble::foilShift(double t) {
    return wrappedShift(8 * t, kFoilPeriod);
}

double HoloFoilBubble::filmShift(double t) {
    return -wrappedShift(5.6 * t, kFilmPeriod);
}

canvas::Color HoloFoilBubble::innerLineColour(const BubbleShape& shape) {
    return shape.dark() ? 0x99FFFFFFu : 0x667E86A8u;
}

bool HoloFoilBubble::paintComposed(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const QRectF bounds = shape.rect().adjusted(-1, -1, 1, 1);
    using Kind = CoverageStack::Kind;
    static constexpr std::array<Kind, 4> kKinds = {Kind::Ramp, Kind::Ramp, Kind::Painted, Kind::Painted};
    // The lines keep their own colours, which follow the bubble's lightness.
    const bool ready = stack_.prepare(
        canvas, bounds, shape.size(), shape.radius(), shape.dark() ? 1 : 0, kKinds,
        [&](canvas::Canvas& c, int layer, canvas::Color colour, canvas::BlendMode mode) {
            static constexpr std::array<double, 4> kInsets = {1.75, 1.75, 0.35, 3.55};
            if (layer >= 2) {
                innerLine_.color = innerLineColour(shape);
                c.drawRRect(shape.inset(kInsets[size_t(layer)]), layer == 2 ? edgeLine_ : innerLine_);
                return;
            }
            // The stack needs only the ring's coverage, so the copy loses its shader; the bands
            // come in later through the sources. One paint serves foil and film because both
            // strokes are 2.8 wide.
            canvas::Paint white = foilPaint_;
            white.shader.reset();
            white.color = colour;
            white.blendMode = mode;
            c.drawRRect(shape.inset(kInsets[size_t(layer)]), white);
        },
        [](int layer, QPointF p) { return alongBands(p, layer == 0 ? kFoilEnd : kFilmEnd); });
    if (!ready) {
        return false;
    }
    std::array<CoverageStack::Source, 4> sources;
    setFoilSources(sources, kFoilEnd, foilShift(t), kFilmEnd, filmShift(t));
    stack_.draw(canvas, sources, false);
    return true;
}

void HoloFoilBubble::paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    if (paintComposed(canvas, shape, t)) {
        return;
    }
    const canvas::RRect ring = shape.inset(1.75);
    strokeSlid(canvas, ring, foilPaint_, QPointF(foilShift(t), 0));
    strokeSlid(canvas, ring, filmPaint_, QPointF(filmShift(t), 0));
    canvas.drawRRect(shape.inset(0.35), edgeLine_);
    innerLine_.color = innerLineColour(shape);
    canvas.drawRRect(shape.inset(3.55), innerLine_);
}

void HoloFoilBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    for (const GlintSpot& spot : glintsOn(shape)) {
        // The phases differ by half of the 6 s cycle, so the two corners flare 3 s apart. As s
        // goes from 0 to 1 the size grows from 1.6 to 4.2.
        const double s = bump(frac(t / 6 + spot.phase));
        glints_.add(canvas, spot.at, 1.6 + 2.6 * s, s, 0);
    }
    glints_.flush(canvas);
}

}  // namespace zt::cosmetics

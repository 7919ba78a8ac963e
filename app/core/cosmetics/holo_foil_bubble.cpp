#include "core/cosmetics/holo_foil_bubble.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/prism_light.h"

namespace zt::cosmetics {

namespace {

constexpr std::array<canvas::Color, 11> kFoil = {0xFF72ECFFu, 0xFFA894FFu, 0xFFFF93DDu, 0xFFFFDC85u,
                                                0xFF8CFFCBu, 0xFF72ECFFu, 0xFFC9A2FFu, 0xFFFF8CC2u,
                                                0xFFFFEA9Cu, 0xFF86E0FFu, 0xFF72ECFFu};
constexpr std::array<canvas::Color, 9> kFilm = {0x00FFFFFFu, 0x99FF7AD9u, 0x00FFFFFFu, 0x8C5CE1FFu, 0x00FFFFFFu,
                                                0x99FFD86Bu, 0x00FFFFFFu, 0x999C7BFFu, 0x00FFFFFFu};
// Where each pattern's bands end (they repeat from the origin along this vector).
constexpr QPointF kFoilEnd(148, 60);
constexpr QPointF kFilmEnd(72, -96);

const std::shared_ptr<const canvas::Shader>& foilShader() {
    static const auto shader = repeatingBands(std::vector<canvas::Color>(kFoil.begin(), kFoil.end()), kFoilEnd);
    return shader;
}

const std::shared_ptr<const canvas::Shader>& filmShader() {
    static const auto shader = repeatingBands(std::vector<canvas::Color>(kFilm.begin(), kFilm.end()), kFilmEnd);
    return shader;
}

// Both patterns over one period, built once, read by every thread.
const std::array<std::array<quint32, CoverageStack::kRamp>, 2>& bandRamps() {
    static const auto ramps = [] {
        std::array<std::array<quint32, CoverageStack::kRamp>, 2> out{};
        CoverageStack::ramp(kFoil, 1, out[0]);
        CoverageStack::ramp(kFilm, 1, out[1]);
        return out;
    }();
    return ramps;
}

// A point's place along a pattern, in periods.
double along(QPointF p, QPointF end) {
    return QPointF::dotProduct(p, end) / QPointF::dotProduct(end, end);
}

// x mod period into 0..period; a time that is not finite draws the bands unmoved.
double wrapped(double x, double period) {
    const double m = std::fmod(x, period);
    if (!std::isfinite(m)) {
        return 0;
    }
    return m < 0 ? m + period : m;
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
    const double a = shape.radius() * 0.2928932188134524;
    const double d = 1.2374368670764582;
    return {GlintSpot{QPointF(shape.w() - a - d, a + d), 0},
            GlintSpot{QPointF(a + d, shape.h() - a - d), 0.5}};
}

double HoloFoilBubble::foilShift(double t) {
    return wrapped(8 * t, kFoilPeriod);
}

double HoloFoilBubble::filmShift(double t) {
    return -wrapped(5.6 * t, kFilmPeriod);
}

canvas::Color HoloFoilBubble::innerLineColour(const BubbleShape& shape) {
    return shape.dark() ? 0x99FFFFFFu : 0x667E86A8u;
}

void HoloFoilBubble::shifted(canvas::Canvas& canvas, const canvas::RRect& rrect, const canvas::Paint& paint,
                             double dx) {
    canvas.save();
    canvas.translate(dx, 0);
    canvas.drawRRect(rrect.shifted(QPointF(-dx, 0)), paint);
    canvas.restore();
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
            canvas::Paint white = foilPaint_;
            white.shader.reset();
            white.color = colour;
            white.blendMode = mode;
            c.drawRRect(shape.inset(kInsets[size_t(layer)]), white);
        },
        [](int layer, QPointF p) { return along(p, layer == 0 ? kFoilEnd : kFilmEnd); });
    if (!ready) {
        return false;
    }
    std::array<CoverageStack::Source, 4> sources;
    sources[0].ramp = bandRamps()[0].data();
    sources[0].shift = -along(QPointF(foilShift(t), 0), kFoilEnd);
    sources[1].ramp = bandRamps()[1].data();
    sources[1].shift = -along(QPointF(filmShift(t), 0), kFilmEnd);
    stack_.draw(canvas, sources, false);
    return true;
}

void HoloFoilBubble::paintBack(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    if (paintComposed(canvas, shape, t)) {
        return;
    }
    const canvas::RRect ring = shape.inset(1.75);
    shifted(canvas, ring, foilPaint_, foilShift(t));
    shifted(canvas, ring, filmPaint_, filmShift(t));
    canvas.drawRRect(shape.inset(0.35), edgeLine_);
    innerLine_.color = innerLineColour(shape);
    canvas.drawRRect(shape.inset(3.55), innerLine_);
}

void HoloFoilBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    for (const GlintSpot& spot : glintsOn(shape)) {
        const double s = bump(frac(t / 6 + spot.phase));
        glints_.add(canvas, spot.at, 1.6 + 2.6 * s, s, 0);
    }
    glints_.flush(canvas);
}

}  // namespace zt::cosmetics

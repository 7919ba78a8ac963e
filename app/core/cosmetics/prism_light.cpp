/*
 * Builds repeating colour gradients and the matching numbers for sliding them. `foilBands` and
 * `filmBands` give shaders, while `setFoilSources` gives colour ramps with shifts measured in
 * periods by `alongBands`.
 */
#include "core/cosmetics/prism_light.h"

#include <cmath>

#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

std::vector<double> evenStops(const std::vector<canvas::Color>& colours) {
    return evenStops(int(colours.size()));
}

std::shared_ptr<const canvas::Shader> repeatingBands(std::vector<canvas::Color> colours, QPointF end) {
    // Worked out in its own statement, before `colours` is moved from in the call below.
    auto stops = evenStops(colours);
    return canvas::Shader::linear(QPointF(0, 0), end, std::move(colours), std::move(stops),
                                  canvas::TileMode::Repeat);
}

std::shared_ptr<const canvas::Shader> foilBands(QPointF end) {
    return repeatingBands(std::vector<canvas::Color>(kFoilBands.begin(), kFoilBands.end()), end);
}

std::shared_ptr<const canvas::Shader> filmBands(QPointF end) {
    return repeatingBands(std::vector<canvas::Color>(kFilmBands.begin(), kFilmBands.end()), end);
}

// Projects p on `end`, which must not be zero. For `end` (148, 60), the point (148, 0) lies at
// 21904 / 25504, about 0.86 of a period.
double alongBands(QPointF p, QPointF end) {
    return QPointF::dotProduct(p, end) / QPointF::dotProduct(end, end);
}

// With period 148, 300 gives 4 and −30 gives 118.
double wrappedShift(double x, double period) {
    const double m = std::fmod(x, period);
    if (!std::isfinite(m)) {
        return 0;
    }
    // fmod keeps |m| below the period, but a tiny negative m plus the period rounds to the period.
    const double w = m < 0 ? m + period : m;
    return w >= period ? 0 : w;
}

void setFoilSources(std::span<CoverageStack::Source> sources, QPointF foilEnd, double foilShift, QPointF filmEnd,
                    double filmShift) {
    static const auto ramps = [] {
        std::array<std::array<quint32, CoverageStack::kRamp>, 2> out{};
        CoverageStack::ramp(kFoilBands, 1, out[0]);
        CoverageStack::ramp(kFilmBands, 1, out[1]);
        return out;
    }();
    sources[0].ramp = ramps[0].data();
    // Negative because a pattern slid forward by the shift shows at each point the colour that lay
    // that far behind it.
    sources[0].shift = -alongBands(QPointF(foilShift, 0), foilEnd);
    sources[1].ramp = ramps[1].data();
    sources[1].shift = -alongBands(QPointF(filmShift, 0), filmEnd);
}

// With d = (10, 0), an outline starting at x = 20 is drawn at 10 and lands on 20 again, while the
// shader's origin moves to 10.
void strokeSlid(canvas::Canvas& canvas, const canvas::RRect& rrect, const canvas::Paint& paint, QPointF d) {
    canvas.save();
    canvas.translate(d.x(), d.y());
    canvas.drawRRect(rrect.shifted(-d), paint);
    canvas.restore();
}

}  // namespace zt::cosmetics

#include "core/cosmetics/prism_light.h"

#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

std::vector<double> evenStops(const std::vector<canvas::Color>& colours) {
    return evenStops(int(colours.size()));
}

std::shared_ptr<const canvas::Shader> repeatingBands(std::vector<canvas::Color> colours, QPointF end) {
    auto stops = evenStops(colours);
    return canvas::Shader::linear(QPointF(0, 0), end, std::move(colours), std::move(stops),
                                  canvas::TileMode::Repeat);
}

}  // namespace zt::cosmetics

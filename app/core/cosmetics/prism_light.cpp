#include "core/cosmetics/prism_light.h"

#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

std::shared_ptr<const canvas::Shader> repeatingBands(std::vector<canvas::Color> colours, QPointF end) {
    const int n = int(colours.size());
    return canvas::Shader::linear(QPointF(0, 0), end, std::move(colours), evenStops(n),
                                  canvas::TileMode::Repeat);
}

}  // namespace zt::cosmetics

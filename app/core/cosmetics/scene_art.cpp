/*
 * Works out what a scene reads of its frame, with the scale taken from the card area, and fills
 * the fixed table its particles are drawn from.
 */
#include "core/cosmetics/scene_art.h"

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"

namespace zt::cosmetics {

SceneArt::~SceneArt() = default;

QRectF SceneArt::cardArea(QSizeF size) const {
    return cardRect ? *cardRect : QRectF(QPointF(0, 0), size);
}

double SceneArt::scaleFor(QSizeF size) const {
    return sceneScale(cardArea(size).size());
}

bool SceneArt::onDark() const {
    // Without a surface the test ends before it is read. Mid grey (128, 128, 128) has a luminance
    // of about 0.22 and so counts as dark.
    return !surface || relativeLuminance(*surface) < 0.3;
}

double relativeLuminance(canvas::Color colour) {
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

std::vector<double> SceneArt::seeds(int count, int stride, int seed) {
    // Negative counts become 0 here, since as size_t they would turn into huge sizes.
    std::vector<double> values(size_t(std::max(0, count)) * size_t(std::max(0, stride)));
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < stride; ++j) {
            values[size_t(i) * stride + j] = hash01(std::int64_t(i) * 16 + j, seed);
        }
    }
    return values;
}

}  // namespace zt::cosmetics

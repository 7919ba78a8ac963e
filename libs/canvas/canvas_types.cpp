/*
 * Builds atlas sprite placements from rotation, scale and anchor.
 */
#include "libs/canvas/canvas_types.h"

#include <cmath>

namespace zt::canvas {

RSTransform RSTransform::fromComponents(double rotation, double scale, QPointF anchor, QPointF translate) {
    const double c = std::cos(rotation) * scale;
    const double s = std::sin(rotation) * scale;
    // Solved so the anchor lands on `translate`: unrotated, scale 2, anchor (3, 4), translate (10,
    // 10) give (4, 2).
    return {c, s, translate.x() - c * anchor.x() + s * anchor.y(),
            translate.y() - s * anchor.x() - c * anchor.y()};
}

}  // namespace zt::canvas

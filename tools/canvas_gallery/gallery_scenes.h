#pragma once
// The scenes of the canvas gallery: each draws one feature into a 200 × 200 cell.

#include <QString>
#include <functional>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt::gallery {

struct Scene {
    QString title;
    std::function<void(canvas::Canvas&)> draw;
};

std::vector<Scene> scenes();

}  // namespace zt::gallery

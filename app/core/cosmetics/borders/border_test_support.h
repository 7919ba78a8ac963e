#pragma once
// Keep-clear regions for border tests: a wedge of angles and the whole neighbourhood of the avatar.

#include <cmath>
#include <memory>

#include "core/cosmetics/head_room.h"

namespace zt::cosmetics::testing {

// The wedge of angles [from, to] out to four radii from the centre.
inline std::shared_ptr<HeadRoom> wedge(double radius, double from, double to) {
    HeadRoom::Polygon polygon{QPointF(0, 0)};
    for (int i = 0; i <= 16; ++i) {
        const double a = from + (to - from) * i / 16;
        polygon.push_back(QPointF(std::cos(a), std::sin(a)) * 4 * radius);
    }
    return std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{polygon}, radius);
}

// Everything round the avatar.
inline std::shared_ptr<HeadRoom> everywhere(double radius) {
    const double s = 5 * radius;
    return std::make_shared<HeadRoom>(
        std::vector<HeadRoom::Polygon>{{QPointF(-s, -s), QPointF(s, -s), QPointF(s, s), QPointF(-s, s)}},
        radius);
}

}  // namespace zt::cosmetics::testing

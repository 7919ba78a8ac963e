#pragma once
// The review kit of the nameplates, shared by the gallery, the smoke test and the plate benchmark:
// every registered plate, one plate painted as a decoration paints it, and a probe plate drawn only
// with the nameplate kit, so the smoke table and the benchmark run before any plate has joined.
//
//     for (const auto& plate : review::plateArts()) {
//         auto art = plate.make();
//         review::paintPlate(canvas, *art, QSizeF(300, 64), 2, art->stillTime());
//     }
//
// A plate joins by getting a painter in the table of built-in plates (nameplate_art.cpp).

#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt {
class NameplateArt;
}

namespace zt::cosmetics::review {

struct ReviewedPlate {
    QString id;
    std::function<std::unique_ptr<NameplateArt>()> make;
};

// Every built-in plate whose painter has landed, in registry order.
std::vector<ReviewedPlate> plateArts();

// A plate drawn only with the nameplate kit (sky, ridges, pines, stars, glows), a night or (light) a
// morning scene; never registered.
ReviewedPlate probePlate(bool light = false);

// The plate over (0, 0, size) as a decoration draws it (clipped, radius 14 × 0.7 of the height at
// most), at time t, its rasters made at `ratio`.
void paintPlate(canvas::Canvas& canvas, NameplateArt& art, QSizeF size, double ratio, double t);

}  // namespace zt::cosmetics::review

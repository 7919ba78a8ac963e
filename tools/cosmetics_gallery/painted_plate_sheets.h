#pragma once
// The gallery's sheets of the painted nameplates (glacier, hollow, hearth, sakura, velvet, aurora,
// nebula, tide, synthwave, sea of clouds, dragonhide, ink peaks), for review by eye: per plate and pixel
// ratio, the still at widths 150, 200, 300, 600 and 800 (64 high) and heights 48, 64 and 100 (300 wide), each
// with a sample name in the plate's ink and two round buttons in its corner, and a strip of t = 0, 0.5, … 3 s
// at 300 × 64 ("plates/<id>@<ratio>.png"); and, under the light and the dark theme, each plate behind a name
// row with an icon and an outlined button at 200 × 48, 300 × 64, 600 × 64 and 800 × 100
// ("painted_plate_views_light.png", "painted_plate_views_dark.png").

#include <QImage>
#include <QString>
#include <utility>
#include <vector>

namespace zt::cosmetics::review {

// The ids of the painted plates, in registry order.
std::vector<QString> paintedPlateIds();
QImage paintedPlateSheet(const QString& id, double ratio);
QImage paintedPlateViewsSheet(bool dark);

}  // namespace zt::cosmetics::review

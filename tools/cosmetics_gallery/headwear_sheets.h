#pragma once
// The gallery's headwear sheets: every headwear and ear effect round a placeholder avatar at r 16,
// 24 and 54 at its still time, then a strip of times at r 24, once alone and once with a ring border
// whose ornaments turn off the headwear (through the real decoration pass, so the border is knocked
// out under the headwear beyond the rim), on a light or dark ground; and a sheet of the three creature
// painters (pumpkins, ghosts and bats) over their arguments.

#include <QImage>
#include <QString>
#include <vector>

namespace zt::cosmetics::review {

// The effect ids the headwear sheet shows.
const std::vector<QString>& headwearIds();
QImage headwearSheet(double scale, bool dark);
// The painted effects (sparkles to moon phases) the effect sheet shows, and the same sheet over any
// ids (those not yet registered are left out).
const std::vector<QString>& paintedEffectIds();
QImage dressedSheet(const std::vector<QString>& ids, double scale, bool dark);
QImage creatureSheet(double scale, bool dark);

}  // namespace zt::cosmetics::review

#pragma once
// The gallery's border sheet: every registered border at r 16, 24 and 54 at its still time, then a
// strip of t from 0 to 3 s at r 24, once alone and once under the review hat (so its ornaments turn
// off the hat's keep-clear region and its ring is cut where the hat crosses it), on a light or dark
// ground. Drawn with the decoration pass as a dressed avatar draws them.

#include <QImage>

namespace zt::cosmetics::review {

QImage borderSheet(double scale, bool dark);

}  // namespace zt::cosmetics::review

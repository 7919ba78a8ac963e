#pragma once
// The gallery's card sheets: every registered card frame at its still time round the sample's card
// (150 × 180) and the profile card (340 × 480) without and with the profile card's keep-clear rects,
// then a strip of times on the sample's card, on a light or a dark card surface, and one seafoam wave
// on the profile card; and the frame thumbnails (`CardFrameSample`) at 44 × 44 and 72 × 64, at twice
// their size as well.

#include <QImage>

namespace zt::cosmetics::review {

QImage cardSheet(double scale, bool dark);
QImage cardSampleSheet(double scale);

}  // namespace zt::cosmetics::review

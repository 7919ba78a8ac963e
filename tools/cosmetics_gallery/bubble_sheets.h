#pragma once
// The gallery's bubble sheets: every registered bubble art at two sizes, plain and mirrored, with a
// strip of times, on a light or a dark ground; and the sample bubble of every art at font sizes 11,
// 12 and 15 in the theme's in-character and out-of-character colours.

#include <QImage>

namespace zt::cosmetics::review {

QImage bubbleSheet(double scale, bool dark);
QImage bubbleSampleSheet(double scale);

}  // namespace zt::cosmetics::review

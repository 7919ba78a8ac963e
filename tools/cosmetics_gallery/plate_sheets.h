#pragma once
// The gallery's nameplate sheets: every registered plate (and the kit probe plates) at 120 × 40,
// 300 × 64 and 600 × 64 at its still time with a strip of t from 0 to 3 s at 200 × 56
// ("nameplates.png"); and the nameplate views as the app shows them, 600 px wide: a name in
// ClampedText with an icon button and an outlined button on a light and a dark debug plate, under
// the light and the dark theme, full and capped, and NameplateSample at 300 × 64 and 120 × 40
// ("nameplate_views.png").

#include <QImage>

namespace zt::cosmetics::review {

QImage plateSheet(double scale);
QImage nameplateViewsSheet();

}  // namespace zt::cosmetics::review

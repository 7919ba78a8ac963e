/*
 * Turns the work area into logical units, caps the size, then centres the result.
 */
#include "host/first_window_geometry.h"

#include <algorithm>

namespace zt::host {

WindowGeometry firstWindowGeometry(const PixelRect& workArea, double dpi) {
    const double scale = (dpi > 0.0 ? dpi : 96.0) / 96.0;
    const double w = (workArea.right - workArea.left) / scale;
    const double h = (workArea.bottom - workArea.top) / scale;
    // Conversions to int truncate toward zero, as the window arithmetic expects.
    const int width = static_cast<int>(std::min(w * kMaxWorkAreaShare, kDefaultWidth));
    const int height = static_cast<int>(std::min(h * kMaxWorkAreaShare, kDefaultHeight));
    // For 1920 by 1040 pixels at 192 DPI the area is 960 by 520, the window 883 by 478, its origin
    // 38, 21.
    const int x = static_cast<int>((w - width) * 0.5 + workArea.left / scale);
    const int y = static_cast<int>((h - height) * 0.5 + workArea.top / scale);
    return WindowGeometry{x, y, width, height};
}

}  // namespace zt::host

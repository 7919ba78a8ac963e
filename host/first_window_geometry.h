#pragma once
// Where the main window first opens: centred in the primary work area, 1280 by 860 logical units
// (96 per inch) at most, and never more than 0.92 of the work area in either direction. Platform
// logic without Qt, shared by every host platform.

namespace zt::host {

// A rectangle in device pixels; right and bottom are exclusive, as the platform reports work areas.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A window origin and size in logical units.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

inline constexpr double kDefaultWidth = 1280.0;
inline constexpr double kDefaultHeight = 860.0;
inline constexpr double kMaxWorkAreaShare = 0.92;

// The first geometry for `workArea` on a monitor of `dpi` dots per inch (a DPI that is not positive
// counts as 96, so a broken monitor report cannot divide by zero).
WindowGeometry firstWindowGeometry(const PixelRect& workArea, double dpi);

}  // namespace zt::host

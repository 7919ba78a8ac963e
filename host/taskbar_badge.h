#pragma once
// The taskbar badge's rules: a red disc with the count in white, "9+" from ten upward, 16 logical
// units square. Each platform draws it (GDI+ on Windows, QPainter here) from these values, so the
// pictures agree. Free of Qt.

#include <cstdint>
#include <optional>
#include <string>

namespace zt::host {

inline constexpr int kMaxBadgeCount = 999;
inline constexpr std::uint32_t kBadgeDiscArgb = 0xFFE53935;
inline constexpr std::uint32_t kBadgeTextArgb = 0xFFFFFFFF;
inline constexpr int kBadgeLogicalSide = 16;

// The stored count for what the application sent: the integer clamped to 0..999, 0 for none.
int clampBadgeCount(std::optional<std::int64_t> count);

// The side of the square picture in pixels for a window at `dpi`: 16 scaled and rounded as the
// system's MulDiv does (16 at 96, 20 at 120, 24 at 144, 32 at 192). A DPI that is not positive counts
// as 96.
int badgeSide(int dpi);

// What the picture shows for `count` (1 or more): the digit up to 9, else "9+".
std::u16string badgeLabel(int count);
// The pixel size of the label's font for a picture of `side` pixels.
double badgeFontPixels(int count, int side);
// The accessible text that goes with the badge: the count in decimal (also when the picture shows
// "9+"), empty when there is no badge.
std::u16string badgeDescription(int count);

// `a * b / c` rounded half away from zero, as the system's MulDiv; -1 when `c` is 0.
int mulDiv(int a, int b, int c);

}  // namespace zt::host

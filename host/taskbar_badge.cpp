/*
 * Computes the badge's number, size and texts without drawing anything. The functions keep no
 * state; mulDiv does the rounding for badgeSide.
 */
#include "host/taskbar_badge.h"

#include <algorithm>

namespace zt::host {

int clampBadgeCount(std::optional<std::int64_t> count) {
    if (!count) {
        return 0;
    }
    return static_cast<int>(std::clamp<std::int64_t>(*count, 0, kMaxBadgeCount));
}

// The 64-bit product cannot overflow. Half of |c| is added to |a * b| before the truncating
// division and the sign goes back on last: 16 * 100 / 96 is (1600 + 48) / 96 = 17.
int mulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = (c < 0 ? -static_cast<std::int64_t>(c) : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude =
        ((product < 0 ? -product : product) + half) / (c < 0 ? -static_cast<std::int64_t>(c) : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int badgeSide(int dpi) {
    return mulDiv(kBadgeLogicalSide, dpi > 0 ? dpi : 96, 96);
}

std::u16string badgeLabel(int count) {
    if (count >= 10) {
        return u"9+";
    }
    return std::u16string(1, static_cast<char16_t>(u'0' + std::clamp(count, 0, 9)));
}

double badgeFontPixels(int count, int side) {
    // Two characters need a smaller font than one: at side 16, 8 pixels against 10.56.
    return (count >= 10 ? 0.5 : 0.66) * side;
}

std::u16string badgeDescription(int count) {
    if (count <= 0) {
        return {};
    }
    const std::string digits = std::to_string(count);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace zt::host

#pragma once
// Texts on their way to the system: the UTF-16 limits of the tray tooltip and the balloon. Free of Qt,
// shared by every host platform.

#include <cstddef>
#include <string>
#include <string_view>

namespace zt::host {

// The system's fields hold one unit less than their size: the last one ends the text.
inline constexpr std::size_t kTooltipUnits = 127;
inline constexpr std::size_t kBalloonTitleUnits = 63;
inline constexpr std::size_t kBalloonBodyUnits = 255;

// The first `maxUnits` UTF-16 units of `text`, one fewer when the cut would leave the first half of
// a surrogate pair at the end (a lone half shows as a broken character).
std::u16string cutUtf16(std::u16string_view text, std::size_t maxUnits);

}  // namespace zt::host

#pragma once
// The saved window placement: the system's 44-byte placement record (all fields 32-bit
// little-endian), as the registry value "WindowPlacement" holds it on Windows and the host's settings
// hold it elsewhere. The rules for what is saved and what may be restored live here, free of any
// platform, so both hosts apply the same checks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "host/first_window_geometry.h"

namespace zt::host {

class HostPlatform;

inline constexpr std::size_t kPlacementSize = 44;
using PlacementBytes = std::array<std::uint8_t, kPlacementSize>;

// Show commands of the record.
inline constexpr std::uint32_t kShowHide = 0;
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

// The documented placement flags (set-min-position, restore-to-maximised, asynchronous placement).
// Anything else in a stored record is not ours to hand to the system.
inline constexpr std::uint32_t kPlacementFlagMask = 0x1 | 0x2 | 0x4;

struct WindowPlacementRecord {
    std::uint32_t length = kPlacementSize;
    std::uint32_t flags = 0;
    std::uint32_t showCommand = kShowNormal;
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    // The normal (restored) rectangle in workspace device pixels; right and bottom exclusive.
    PixelRect normal;

    friend bool operator==(const WindowPlacementRecord&, const WindowPlacementRecord&) = default;
};

PlacementBytes encodePlacement(const WindowPlacementRecord& record);
// The record in `bytes`, none unless there are exactly 44 of them. No other check: see below.
std::optional<WindowPlacementRecord> decodePlacement(std::span<const std::uint8_t> bytes);

// The record to store for the window's current placement: length 44, show command 3 when the window
// is maximised and 1 otherwise (a minimised window is stored as normal), the rest as the system gave.
WindowPlacementRecord placementToSave(const WindowPlacementRecord& current);

// The record to apply for stored `bytes`, none when they must be ignored: not exactly 44 bytes, a
// length field other than 44, an empty or inverted normal rectangle, or one that no present monitor
// shows (`touchesAnyMonitor`). The flags are masked to the documented ones and the show command is 0,
// so applying it moves the hidden window without showing it.
template <typename TouchesMonitor>
std::optional<WindowPlacementRecord> placementToRestore(std::span<const std::uint8_t> bytes,
                                                        TouchesMonitor&& touchesAnyMonitor);

// Whether the rectangle has a positive width and height.
bool isProperRect(const PixelRect& rect);
// Whether the two rectangles share at least one pixel.
bool intersects(const PixelRect& a, const PixelRect& b);

// The host's save and restore through its platform. Saving stores the current placement (nothing
// when the platform has none); restoring applies a stored placement that passes the checks above and
// reports whether it did.
void savePlacement(HostPlatform& platform);
bool restorePlacement(HostPlatform& platform);

// ---------------------------------------------------------------------------------------------------

std::optional<WindowPlacementRecord> checkedForRestore(std::optional<WindowPlacementRecord> record);

template <typename TouchesMonitor>
std::optional<WindowPlacementRecord> placementToRestore(std::span<const std::uint8_t> bytes,
                                                        TouchesMonitor&& touchesAnyMonitor) {
    std::optional<WindowPlacementRecord> record = checkedForRestore(decodePlacement(bytes));
    if (!record || !touchesAnyMonitor(record->normal)) {
        return std::nullopt;
    }
    return record;
}

}  // namespace zt::host

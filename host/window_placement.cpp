/*
 * Moves a window placement between the platform and its stored 44-byte form. Saving takes the
 * current placement, reduces its show command and writes the encoded bytes. Restoring goes the
 * other way through placementToRestore, which decodes, calls checkedForRestore and then asks about
 * monitors; a record that fails a step is never applied. No state is kept between calls, but
 * encodePlacement and decodePlacement must agree on the offset of each field.
 */
#include "host/window_placement.h"

#include <vector>

#include "host/host_platform.h"

namespace zt::host {

namespace {

// Shifting puts the low byte first whatever the byte order of the machine: 300 (0x12C) is written
// as 2C 01 00 00. The caller must leave room for four bytes after the offset.
void put(PlacementBytes& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t get(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Widened before the shift, since a promoted int would take a top byte of 0x80 or more
        // into its sign bit.
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

std::int32_t getSigned(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Negative coordinates are stored as two's complement, so FF FF FF FF reads back as -1.
    return static_cast<std::int32_t>(get(bytes, offset));
}

}  // namespace

PlacementBytes encodePlacement(const WindowPlacementRecord& r) {
    PlacementBytes bytes{};
    put(bytes, 0, r.length);
    put(bytes, 4, r.flags);
    put(bytes, 8, r.showCommand);
    put(bytes, 12, static_cast<std::uint32_t>(r.minX));
    put(bytes, 16, static_cast<std::uint32_t>(r.minY));
    put(bytes, 20, static_cast<std::uint32_t>(r.maxX));
    put(bytes, 24, static_cast<std::uint32_t>(r.maxY));
    put(bytes, 28, static_cast<std::uint32_t>(r.normal.left));
    put(bytes, 32, static_cast<std::uint32_t>(r.normal.top));
    put(bytes, 36, static_cast<std::uint32_t>(r.normal.right));
    put(bytes, 40, static_cast<std::uint32_t>(r.normal.bottom));
    return bytes;
}

std::optional<WindowPlacementRecord> decodePlacement(std::span<const std::uint8_t> bytes) {
    // This must come before the reads, because get() does no bounds check and the last field
    // covers bytes 40 to 43.
    if (bytes.size() != kPlacementSize) {
        return std::nullopt;
    }
    WindowPlacementRecord r;
    r.length = get(bytes, 0);
    r.flags = get(bytes, 4);
    r.showCommand = get(bytes, 8);
    r.minX = getSigned(bytes, 12);
    r.minY = getSigned(bytes, 16);
    r.maxX = getSigned(bytes, 20);
    r.maxY = getSigned(bytes, 24);
    r.normal =
        PixelRect{getSigned(bytes, 28), getSigned(bytes, 32), getSigned(bytes, 36), getSigned(bytes, 40)};
    return r;
}

WindowPlacementRecord placementToSave(const WindowPlacementRecord& current) {
    WindowPlacementRecord r = current;
    r.length = kPlacementSize;
    r.showCommand = current.showCommand == kShowMaximized ? kShowMaximized : kShowNormal;
    return r;
}

bool isProperRect(const PixelRect& rect) {
    // Compared in 64 bits: a stored record may hold any 32-bit values.
    return static_cast<std::int64_t>(rect.right) > rect.left &&
           static_cast<std::int64_t>(rect.bottom) > rect.top;
}

bool intersects(const PixelRect& a, const PixelRect& b) {
    // The comparisons are strict because right and bottom are exclusive: spans 0 to 10 and 10 to
    // 20 do not meet. They would accept an empty span 5 to 5 inside 0 to 10, hence the
    // isProperRect checks.
    return isProperRect(a) && isProperRect(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

std::optional<WindowPlacementRecord> checkedForRestore(std::optional<WindowPlacementRecord> record) {
    // An empty or inverted rectangle would give the window no size at all (or a size the system
    // makes up), so such a record is ignored like one from a monitor that is gone.
    if (!record || record->length != kPlacementSize || !isProperRect(record->normal)) {
        return std::nullopt;
    }
    // Stored flags of 0x9, for example, become 0x1.
    record->flags &= kPlacementFlagMask;
    // The saved show command is lost from this record; decodePlacement still returns it.
    record->showCommand = kShowHide;
    return record;
}

void savePlacement(HostPlatform& platform) {
    const std::optional<WindowPlacementRecord> current = platform.currentPlacement();
    if (!current) {
        return;
    }
    // A failed write leaves the previous placement; the next start then uses that one.
    platform.writeStoredPlacement(encodePlacement(placementToSave(*current)));
}

bool restorePlacement(HostPlatform& platform) {
    const std::optional<std::vector<std::uint8_t>> stored = platform.readStoredPlacement();
    if (!stored) {
        return false;
    }
    // The span only views the vector, so `stored` must live through this call.
    const std::optional<WindowPlacementRecord> record =
        placementToRestore(std::span<const std::uint8_t>(*stored),
                           [&](const PixelRect& r) { return platform.touchesAnyMonitor(r); });
    if (!record) {
        return false;
    }
    platform.applyPlacement(*record);
    return true;
}

}  // namespace zt::host

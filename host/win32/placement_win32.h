#pragma once
// The window placement on Windows: the system's placement of a window, and the 44-byte record in the
// registry value "WindowPlacement" under HKEY_CURRENT_USER\Software\Zantux.

#include <optional>
#include <vector>

#include "host/win32/win32_api.h"
#include "host/window_placement.h"

namespace zt::host::win32 {

inline constexpr wchar_t kSettingsKey[] = L"Software\\Zantux";
inline constexpr wchar_t kPlacementValue[] = L"WindowPlacement";

// The stored bytes whatever their length (the checks refuse all but 44), none when the value is
// missing, of another type, or implausibly large.
std::optional<std::vector<std::uint8_t>> ReadPlacementValue(const wchar_t* key = kSettingsKey);
bool WritePlacementValue(const PlacementBytes& bytes, const wchar_t* key = kSettingsKey);

std::optional<WindowPlacementRecord> GetPlacement(HWND window);
bool SetPlacement(HWND window, const WindowPlacementRecord& record);
// Whether a present monitor shows any of the rectangle.
bool TouchesAnyMonitor(const PixelRect& rect);

}  // namespace zt::host::win32

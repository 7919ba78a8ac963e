#pragma once
// The title bar follows the system's app theme: dark when "AppsUseLightTheme" is 0.

#include <optional>

#include "host/win32/win32_api.h"

namespace zt::host::win32 {

// Not in every SDK's headers; the value is fixed by the system.
inline constexpr DWORD kUseImmersiveDarkMode = 20;

// Whether apps use the dark theme, none when the theme value cannot be read.
std::optional<bool> AppsUseDarkTheme();

// Sets the window's dark title bar to match; leaves it alone when the theme value cannot be read.
// True when the attribute was set.
bool ApplyTitleBarTheme(HWND window);

}  // namespace zt::host::win32

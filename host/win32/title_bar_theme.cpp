/*
 * Reads the current user's app theme from the registry on each call and passes it to DWM as the
 * window's dark title bar attribute.
 */
#include "host/win32/title_bar_theme.h"

#include "host/win32/win32_api.h"

namespace zt::host::win32 {

std::optional<bool> AppsUseDarkTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The value says whether light is on, so 0 gives true and 1 gives false.
    return value == 0;
}

bool ApplyTitleBarTheme(HWND window) {
    const std::optional<bool> dark = AppsUseDarkTheme();
    if (!dark) {
        return false;
    }
    const BOOL enabled = *dark ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &enabled, sizeof(enabled)));
}

}  // namespace zt::host::win32

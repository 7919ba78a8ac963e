#pragma once
// The main window's messages that the host decides before the engine sees them: the show request of
// a second start, the taskbar's restart and button messages, the close request, the minimum size,
// the tray icon's events and a change of the system's animation setting. Each is turned into a `HostEvents` call.

#include <optional>

#include "host/host_platform.h"
#include "host/win32/win32_api.h"

namespace zt::host::win32 {

class TrayIcon;

// The minimum track size, in logical units.
inline constexpr int kMinimumTrackWidth = 360;
inline constexpr int kMinimumTrackHeight = 560;

UINT TaskbarCreatedMessage();
UINT TaskbarButtonCreatedMessage();

// A result when the message is handled (nobody else sees it), none to pass it on to the engine and
// the base window.
std::optional<LRESULT> HandleWindowMessage(HostEvents& events, TrayIcon& tray, HWND window, UINT message,
                                           WPARAM wparam, LPARAM lparam);

}  // namespace zt::host::win32

#pragma once
// The tray icon on Windows: one icon (the main window, id 1) with a two-item menu and balloons.

#include <optional>
#include <string>

#include "host/host_platform.h"
#include "host/win32/win32_api.h"

namespace zt::host::win32 {

inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
inline constexpr UINT kTrayIconId = 1;
inline constexpr int kProgramIconResource = 101;

// The program icon (resource 101) as a square of `pixels`; a copy of the system's application icon
// when the program carries none. The caller destroys it.
HICON LoadAppIcon(int pixels);

class TrayIcon {
public:
    explicit TrayIcon(HWND window) : window_(window) {}
    // Removes the icon and destroys the loaded icons.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon (switching it to notify-icon version 4) or, when shown, updates it; whether the
    // shell took the call. The menu labels are kept for the menu.
    bool Add(const TrayTexts& texts);
    bool Update(const TrayTexts& texts);
    void Remove();
    bool shown() const { return shown_; }

    // Shows a balloon in place of the shown one; whether the shell took it.
    bool ShowBalloon(const BalloonText& text);
    void WithdrawBalloon();

    // Shows the menu at the cursor and returns the chosen item, none when nothing was chosen.
    std::optional<TrayMenuItem> PopupMenu();

private:
    bool Send(DWORD command, const TrayTexts& texts);

    HWND window_;
    bool shown_ = false;
    HICON trayIcon_ = nullptr;
    HICON balloonIcon_ = nullptr;
    std::wstring openLabel_;
    std::wstring quitLabel_;
};

}  // namespace zt::host::win32

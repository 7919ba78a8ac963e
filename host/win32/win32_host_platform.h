#pragma once
// The host platform through Win32 for one main window: screens and DPI, the window, the placement in
// the registry, the tray icon with balloons, the taskbar badge and relaunch.

#include "host/host_platform.h"
#include "host/win32/badge_win32.h"
#include "host/win32/tray_icon_win32.h"
#include "host/win32/win32_api.h"

namespace zt::host::win32 {

class Win32HostPlatform : public HostPlatform {
public:
    // `settingsKey` is the registry key under HKEY_CURRENT_USER that holds the placement.
    explicit Win32HostPlatform(HWND window, const wchar_t* settingsKey = L"Software\\Zantux");

    TrayIcon& tray() { return tray_; }

    PixelRect primaryWorkArea() const override;
    double dpiAt(int x, int y) const override;
    bool touchesAnyMonitor(const PixelRect& rect) const override;

    void showMainWindow() override;
    void hideMainWindow() override;
    void destroyMainWindow() override;
    int windowDpi() const override;

    std::optional<WindowPlacementRecord> currentPlacement() const override;
    void applyPlacement(const WindowPlacementRecord& record) override;
    std::optional<std::vector<std::uint8_t>> readStoredPlacement() const override;
    bool writeStoredPlacement(const PlacementBytes& bytes) override;

    bool addTrayIcon(const TrayTexts& texts) override;
    bool updateTrayIcon(const TrayTexts& texts) override;
    void removeTrayIcon() override;
    void showBalloon(const BalloonText& text, std::function<void(bool shown)> done) override;
    void withdrawBalloon() override;

    bool applyBadge(int count, int dpi, const std::u16string& description) override;

    bool relaunch() override;
    // "Show animations in Windows" turned off.
    bool animationsDisabled() const override;

private:
    HWND window_;
    const wchar_t* settingsKey_;
    TrayIcon tray_;
    TaskbarBadge badge_;
};

}  // namespace zt::host::win32

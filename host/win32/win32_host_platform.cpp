/*
 * Carries out the host's platform requests for one main window, mostly by passing each on to a
 * Win32 call, a helper function, or the tray and badge members. The tray icon is built on the same
 * window handle, so its messages go to that window. Stored placement is read and written under the
 * settings key given at construction.
 */
#include "host/win32/win32_host_platform.h"

#include "host/win32/motion_win32.h"
#include "host/win32/placement_win32.h"
#include "host/win32/single_instance.h"
#include "host/win32/win32_text.h"
#include "host/win32/win32_window.h"

namespace zt::host::win32 {

Win32HostPlatform::Win32HostPlatform(HWND window, const wchar_t* settingsKey)
    : window_(window), settingsKey_(settingsKey), tray_(window) {}

PixelRect Win32HostPlatform::primaryWorkArea() const {
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        // When the query fails, the whole primary screen stands in, taskbar included.
        return PixelRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    return PixelRect{work.left, work.top, work.right, work.bottom};
}

double Win32HostPlatform::dpiAt(int x, int y) const {
    return DpiNear(POINT{x, y});
}

bool Win32HostPlatform::touchesAnyMonitor(const PixelRect& rect) const {
    return TouchesAnyMonitor(rect);
}

void Win32HostPlatform::showMainWindow() {
    // SW_SHOW would leave a minimised window minimised, so that case needs SW_RESTORE.
    ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window_);
}

void Win32HostPlatform::hideMainWindow() {
    ShowWindow(window_, SW_HIDE);
}

void Win32HostPlatform::destroyMainWindow() {
    // DestroyWindow works only on the thread that created the window.
    DestroyWindow(window_);
}

int Win32HostPlatform::windowDpi() const {
    const UINT dpi = GetDpiForWindow(window_);
    // GetDpiForWindow gives 0 for an invalid window; 96 is the DPI of 100% scaling.
    return dpi != 0 ? static_cast<int>(dpi) : 96;
}

std::optional<WindowPlacementRecord> Win32HostPlatform::currentPlacement() const {
    return GetPlacement(window_);
}

void Win32HostPlatform::applyPlacement(const WindowPlacementRecord& record) {
    SetPlacement(window_, record);
}

std::optional<std::vector<std::uint8_t>> Win32HostPlatform::readStoredPlacement() const {
    return ReadPlacementValue(settingsKey_);
}

bool Win32HostPlatform::writeStoredPlacement(const PlacementBytes& bytes) {
    return WritePlacementValue(bytes, settingsKey_);
}

bool Win32HostPlatform::addTrayIcon(const TrayTexts& texts) {
    return tray_.Add(texts);
}

bool Win32HostPlatform::updateTrayIcon(const TrayTexts& texts) {
    return tray_.Update(texts);
}

void Win32HostPlatform::removeTrayIcon() {
    tray_.Remove();
}

void Win32HostPlatform::showBalloon(const BalloonText& text, std::function<void(bool)> done) {
    // The callback runs before this returns and must not be empty; it learns whether the shell
    // accepted the balloon, not whether the user saw it.
    done(tray_.ShowBalloon(text));
}

void Win32HostPlatform::withdrawBalloon() {
    tray_.WithdrawBalloon();
}

bool Win32HostPlatform::applyBadge(int count, int dpi, const std::u16string& description) {
    return badge_.Apply(window_, count, dpi, FromU16(description));
}

bool Win32HostPlatform::relaunch() {
    return Relaunch();
}

bool Win32HostPlatform::animationsDisabled() const {
    return ClientAreaAnimationsOff();
}

}  // namespace zt::host::win32

#pragma once
// What the host asks of the platform it runs on, and what the platform reports back. The host's own
// logic (the window channel, the tray and close decisions, the placement and badge rules) is plain C++
// and talks to the system only through these two interfaces: the Qt platform implements them here, the
// Win32 platform in host/win32/, and the tests with a fake. Nothing in this header may need Qt, since
// the Win32 build compiles it with the mingw-w64 cross compiler.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/first_window_geometry.h"
#include "host/window_placement.h"

namespace zt::host {

// The tray icon's tooltip and the labels of its two menu items, already cut to what the system takes.
struct TrayTexts {
    std::u16string tooltip;
    std::u16string openLabel;
    std::u16string quitLabel;

    friend bool operator==(const TrayTexts&, const TrayTexts&) = default;
};

// A balloon (desktop notification), already cut to what the system takes.
struct BalloonText {
    std::u16string title;
    std::u16string body;

    friend bool operator==(const BalloonText&, const BalloonText&) = default;
};

// The tray menu's items, by command id.
enum class TrayMenuItem { Open = 1001, Quit = 1002 };

// What the platform reports to the host's logic. Every call comes on the thread of the event loop.
class HostEvents {
public:
    virtual ~HostEvents() = default;

    // Another start of the program asked this one to show its window.
    virtual void showRequested() = 0;
    // The tray icon was clicked or selected with the keyboard.
    virtual void trayActivated() = 0;
    // An item of the tray menu was chosen.
    virtual void trayMenuChosen(TrayMenuItem item) = 0;
    // The user clicked the balloon last shown.
    virtual void balloonClicked() = 0;
    // The user asked to close the main window. True when the host dealt with it (the window went to
    // the tray); false lets the window close, which ends the program.
    virtual bool closeRequested() = 0;
    // The shell's taskbar (re)started. True when the host dealt with it (it added its tray icon anew).
    virtual bool taskbarCreated() = 0;
    // The main window's taskbar button exists (again).
    virtual void taskbarButtonCreated() = 0;
    // The system's animation setting may have changed while the program runs; `disabled` is what it
    // says now (as `HostPlatform::animationsDisabled` would read it). It may come when nothing changed.
    virtual void animationSettingChanged(bool disabled) = 0;
};

class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    // Screens, in device pixels.
    // The work area of the primary monitor (the screen without the task bar).
    virtual PixelRect primaryWorkArea() const = 0;
    // The DPI of the monitor that holds the point, the primary one when none does.
    virtual double dpiAt(int x, int y) const = 0;
    // Whether the rectangle shares at least one pixel with a present monitor.
    virtual bool touchesAnyMonitor(const PixelRect& rect) const = 0;

    // The main window.
    // Restores the window when it is minimised, else shows it; then brings it to the foreground.
    virtual void showMainWindow() = 0;
    virtual void hideMainWindow() = 0;
    // Destroys the main window, which ends the program once the current call has returned.
    virtual void destroyMainWindow() = 0;
    // The DPI of the monitor the main window is on.
    virtual int windowDpi() const = 0;

    // Window placement. The current placement of the main window (none when the system has none);
    // applying one moves the still hidden window to its normal rectangle without showing it.
    virtual std::optional<WindowPlacementRecord> currentPlacement() const = 0;
    virtual void applyPlacement(const WindowPlacementRecord& record) = 0;
    // The stored placement bytes as read (any length: the caller checks them), none when nothing is
    // stored or the store cannot be read; writing reports whether the bytes were stored.
    virtual std::optional<std::vector<std::uint8_t>> readStoredPlacement() const = 0;
    virtual bool writeStoredPlacement(const PlacementBytes& bytes) = 0;

    // The tray icon. Adding reports whether the system took the icon; updating reports whether the
    // system took the new texts. Removing a removed icon does nothing.
    virtual bool addTrayIcon(const TrayTexts& texts) = 0;
    virtual bool updateTrayIcon(const TrayTexts& texts) = 0;
    virtual void removeTrayIcon() = 0;
    // Shows a balloon in place of any shown one and calls `done` with whether the system took it, at
    // once or (for a notification service that answers later) on a later turn of the event loop.
    virtual void showBalloon(const BalloonText& text, std::function<void(bool shown)> done) = 0;
    // Withdraws the balloon shown, if any.
    virtual void withdrawBalloon() = 0;

    // The taskbar badge: shows `count` (1 to 999) drawn for `dpi`, with `description` as its
    // accessible text, or removes the badge when `count` is 0. False when the system's taskbar could
    // not be reached, so a later call should try again.
    virtual bool applyBadge(int count, int dpi, const std::u16string& description) = 0;

    // Starts a new copy of the program that takes over from this one. True when it was started.
    virtual bool relaunch() = 0;

    // Whether the system asks for no animations (the user's accessibility choice), read now. The
    // engine's view carries it to the application as its reduced-motion setting; later changes come
    // as `HostEvents::animationSettingChanged`.
    virtual bool animationsDisabled() const = 0;
};

}  // namespace zt::host

#pragma once
// The host's end of the window channel "com.zantu.zantu_app/window": the tray icon and its menu,
// balloons, hiding to the tray on close, show, quit, relaunch and the taskbar badge count. It also
// takes the platform's window and tray events (`HostEvents`) and decides what each means; a change of
// the system's animation setting goes on to its sink.
//
// Calls from the application (each gets exactly one reply; "notify" may answer on a later turn when
// the notification service answers late):
//   "setTray" {"tooltip","open","quit"} -> bool        "setHideOnClose" bool -> null
//   "show" -> null     "quit" -> null (reply, then quit)     "relaunch" -> bool (true, then quit)
//   "notify" {"id","title","body"} -> bool             "closeNotification" id -> null
//   "notificationIcon" any -> null                     "setBadge" {"count"} -> null
//   anything else -> not implemented
// Calls to the application, sent without waiting for a reply: "closedToTray" (no argument),
// "notificationClicked" (the id of the clicked balloon) and "arguments" (the list of texts a later
// start of the program was given; the application takes the links among them).
//
// Arguments of the wrong kind never give an error: they take the defaults (a missing or non-text
// text is empty, a non-integer integer is 0, a non-bool bool is false).

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/method_channel.h"
#include "host/host_platform.h"

namespace zt::host {

inline constexpr char kWindowChannelName[] = "com.zantu.zantu_app/window";

class WindowChannelHandler : public HostEvents {
public:
    WindowChannelHandler(zt::engine::BinaryMessenger* messenger, HostPlatform& platform);
    // Removes the tray icon. The badge stays: it goes with the window's taskbar button.
    ~WindowChannelHandler() override;
    WindowChannelHandler(const WindowChannelHandler&) = delete;
    WindowChannelHandler& operator=(const WindowChannelHandler&) = delete;

    // Adds the tray icon, or updates the shown one with the current texts; whether it is shown.
    bool EnsureTrayIcon();
    void RemoveTrayIcon();
    void ShowMainWindow();
    // Saves the placement, removes the tray icon and destroys the main window (which ends the host).
    void Quit();
    void SavePlacement();
    // Shows the badge for the current count, or removes it at 0.
    void ApplyBadge();

    bool hideOnClose() const { return hideOnClose_; }
    bool trayShown() const { return trayShown_; }
    std::int64_t notificationId() const { return notificationId_; }
    int badgeCount() const { return badgeCount_; }
    TrayTexts trayTexts() const;

    // Hands the arguments of a later start to the application; nothing when there are none.
    void argumentsArrived(const QStringList& arguments);

    // HostEvents
    void showRequested() override;
    void trayActivated() override;
    void trayMenuChosen(TrayMenuItem item) override;
    void balloonClicked() override;
    bool closeRequested() override;
    bool taskbarCreated() override;
    void taskbarButtonCreated() override;
    void animationSettingChanged(bool disabled) override;

    // Where a change of the system's animation setting goes (the engine, which hands it to the
    // application's view).
    void setAnimationSettingSink(std::function<void(bool disabled)> sink) {
        animationSink_ = std::move(sink);
    }

private:
    void HandleCall(const zt::engine::MethodCall& call, zt::engine::MethodResult result);
    void Notify(const zt::engine::EncodableMap& arguments, zt::engine::MethodResult result);

    HostPlatform& platform_;
    zt::engine::MethodChannel channel_;
    bool hideOnClose_ = false;
    bool trayShown_ = false;
    std::u16string tooltip_ = u"Zantux";
    std::u16string openLabel_ = u"Open";
    std::u16string quitLabel_ = u"Quit";
    // The id of the balloon last shown with one; 0 means none (the application never uses 0).
    std::int64_t notificationId_ = 0;
    int badgeCount_ = 0;
    std::function<void(bool)> animationSink_;
    // Lets a late balloon answer know whether this handler still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt::host

#pragma once
// The application's end of the window channel "com.zantu.zantu_app/window" to the desktop host.
//
// Calls to the host (each a coroutine; every one of them needs a messenger, see setMessenger):
//   "setTray" {"tooltip","open","quit"} -> bool    "setHideOnClose" bool      "show"
//   "notify" {"id","title","body"} -> bool         "closeNotification" id     "relaunch" -> bool
//   "setBadge" {"count"}
// Calls from the host, installed by listen(): "closedToTray" and "notificationClicked" (an integer
// id). Every incoming call is answered with an empty result, also one this side does not know.
//
// Failures: an error envelope from the host throws DesktopPlatformError; a host that does not serve
// the channel or the method (or no messenger at all) throws DesktopChannelMissing. Callers decide
// which of them they absorb.

#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

inline constexpr char kDesktopWindowChannel[] = "com.zantu.zantu_app/window";
// The tray icon's tooltip: the product name, in every language.
inline constexpr char kDesktopTrayTooltip[] = "Zantux";

// The host answered a call with an error envelope.
class DesktopPlatformError : public std::runtime_error {
public:
    DesktopPlatformError(QString code, const QString& message);
    const QString& code() const { return code_; }

private:
    QString code_;
};

// Nobody on the other end serves the call (no host handler, no such method, or no messenger).
class DesktopChannelMissing : public std::runtime_error {
public:
    explicit DesktopChannelMissing(const QString& method);
};

class DesktopWindow {
public:
    DesktopWindow() = delete;

    // The application's end of the channels. Set once at start, before any call; the messenger must
    // outlive every call and the installed handler. Setting another one moves the handler over.
    static void setMessenger(engine::BinaryMessenger* messenger);
    static engine::BinaryMessenger* messenger();

    // Puts up (or updates) the tray icon with the product name as tooltip; whether it is shown. An
    // empty answer counts as false.
    static QCoro::Task<bool> setTray(QString open, QString quit);
    static QCoro::Task<void> setHideOnClose(bool enabled);
    static QCoro::Task<void> show();
    // Shows a tray balloon under `id`; whether it is shown (an empty answer counts as false).
    static QCoro::Task<bool> notify(std::int64_t id, QString title, QString body);
    static QCoro::Task<void> closeNotification(std::int64_t id);
    // Starts a new instance that replaces this one; whether it was started.
    static QCoro::Task<bool> relaunch();
    // The taskbar badge count (the host clamps it to 0..999; 0 removes the badge).
    static QCoro::Task<void> setBadge(int count);

    // Installs the handler of calls from the host for the life of the process (a later call replaces
    // the callbacks). A "notificationClicked" whose argument is not an integer is answered and ignored.
    static void listen(std::function<void()> onClosedToTray,
                       std::function<void(std::int64_t id)> onNotificationClicked);
};

}  // namespace zt

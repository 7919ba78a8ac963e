#pragma once
// The application's end of the window channel "com.zantu.zantu_app/window" to the desktop host.
//
// Calls to the host (each a coroutine; every one of them needs a messenger, see setMessenger):
//   "setTray" {"tooltip","open","quit"} -> bool    "setHideOnClose" bool      "show"
//   "notify" {"id","title","body"} -> bool         "closeNotification" id     "relaunch" -> bool
//   "setBadge" {"count"}
// Calls from the host: "closedToTray" and "notificationClicked" (an integer id), for listen(), and
// "arguments" (the texts a later start of the program was given), whose links go where
// receiveLinks() says. Every incoming call is answered with an empty result, also one this side does
// not know.
//
// Failures: an error envelope from the host throws DesktopPlatformError; a host that does not serve
// the channel or the method (or no messenger at all) throws DesktopChannelMissing. Callers decide
// which of them they absorb.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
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

    // Links that open the application: those among the arguments the program was started with
    // (takeStartArguments) and among those a later start handed over. They wait until a receiver is
    // set (the most recent kHeldLinks of them), then go to it in the order they came; an empty
    // receiver makes them wait again.
    static constexpr int kHeldLinks = 8;
    static void takeStartArguments(const QStringList& arguments);
    static void receiveLinks(std::function<void(const QUrl&)> receiver);
    // The arguments that are links the application may open: absolute "zantu", "https" or "http"
    // addresses with a host. Anything else (options, file names) is not a link.
    static QList<QUrl> linksIn(const QStringList& arguments);
};

}  // namespace zt

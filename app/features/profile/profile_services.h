#pragma once
// The profile-side services the shell builds, starts and calls: the app lock's privacy cover, the
// profile service, bug reports, the profile warm-up, the terms gate, the rating prompt, the app icon and the
// profile update listener. On the desktop the rating prompt is inactive and the app icon unsupported.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_icon/app_icon_service.h"
#include "core/rating/rating_prompt.h"
#include "features/profile/data/bug_report_service.h"
#include "features/profile/data/profile_service.h"
#include "features/profile/data/profile_warmup.h"
#include "features/profile/data/terms_api.h"
#include "features/profile/data/terms_gate.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

// Where the application stands towards the user (core/connection/app_returns.h).
enum class AppLifecycleState;

class AppLock;
class AppearanceService;
class ChatService;
class HttpService;
class UpdateGate;
class WebSocketService;

// Keeps what the system may show of the app (task-switcher previews, notification contents) in step
// with the lock: `protecting` while the lock is on and the device can check. There is no recents
// object on this system; after the first sync every change calls `refreshLocale`, which registers the
// device again so the minimal-content flag follows.
class AppLockPrivacy {
public:
    using LocaleRefresh = std::function<void()>;
    AppLockPrivacy(AppLock& lock, LocaleRefresh refreshLocale);
    ~AppLockPrivacy();
    // Listens to the lock and applies its state at once.
    void start();
    bool isStarted() const { return started_; }
    std::optional<bool> applied() const { return applied_; }

private:
    void sync();

    AppLock& lock_;
    LocaleRefresh refreshLocale_;
    std::unique_ptr<QObject> context_;
    std::optional<bool> applied_;
    bool started_ = false;
};

// Routes the realtime profile-picture, username and appearance events of every user (the signed-in
// one included) to the services that hold copies of user data. A second `start` replaces the
// subscriptions, so each event is delivered once.
class ProfileUpdateListener {
public:
    ProfileUpdateListener(WebSocketService& socket, ChatService& chats, AppearanceService& appearances);
    ~ProfileUpdateListener();
    // (Re)subscribes.
    void start();
    bool isStarted() const { return started_; }

private:
    WebSocketService& socket_;
    ChatService& chats_;
    AppearanceService& appearances_;
    QList<QMetaObject::Connection> subscriptions_;
    bool started_ = false;
};

}  // namespace zt

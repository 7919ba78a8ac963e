#pragma once
// The notification services the shell builds, starts and resets: notification settings, the push
// path (switched off on the desktop: its starts complete at once and its streams never fire),
// notification permissions and prompts, the rich-push offer and the taskbar badge.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/notifications/notification_settings.h"
#include "core/services/app_icon_badge.h"
#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class HttpService;

class PushNotificationService : public QObject {
    Q_OBJECT
public:
    explicit PushNotificationService(HttpService&, QObject* parent = nullptr);

    // Push messaging is off on the desktop: these complete at once.
    QCoro::Task<void> initialize();
    QCoro::Task<void> refreshLocale();
    void resumed(const QString&) {}
    // Fires the friend-event stream.
    void notifyFriendEvent() { Q_EMIT friendEvent(); }

Q_SIGNALS:
    void friendEvent();
};

class NotificationPermissions {
public:
    NotificationPermissions(prefs::Preferences&, QString channelName)
        : channelName_(std::move(channelName)) {}
    const QString& channelName() const { return channelName_; }

private:
    QString channelName_;
};

class NotificationPrompts {
public:
    NotificationPrompts(prefs::Preferences&, NotificationPermissions&, async::Clock&) {}

    // Whether the main screen's start-up prompts have finished (false at creation).
    BoolNotifier& ready() { return ready_; }
    bool isReady() const { return ready_.value(); }

private:
    BoolNotifier ready_;
};

// Whether the service offers rich push: starts at the remembered switch and is refreshed from the
// service's feature answer.
class RichPushOffered : public BoolNotifier {
public:
    using Refresher = std::function<void()>;
    RichPushOffered(bool start, Refresher refresher)
        : BoolNotifier(start), refresher_(std::move(refresher)) {}

private:
    Refresher refresher_;
};

}  // namespace zt

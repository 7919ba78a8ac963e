#pragma once
// The taskbar button's number: how many things in the chats tab wait for the user (unread group
// chats that count, unread direct chats, join requests to answer), kept in step with the unread state
// and sent to the host over the window channel.
//
//     AppIconBadge badge(chatsTabCountListenable(), std::nullopt, chatsTabCountCurrent(),
//                        IconBadgeTarget::forPlatform());
//     badge.start();
//     connect(lifecycle, &DesktopLifecycle::changed, [&](auto s) { badge.didChangeAppLifecycleState(s); });
//
// Bursts of changes lead to one update 300 ms after the last of them; nothing is sent while the
// unread state awaits a fresh chat list (a stale number is never shown) nor while the app is away
// from the front (the number of the moment it left stays). Every return to the front sends the
// number again; leaving the front with an update pending sends it at once. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/connection/app_returns.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class BoolNotifier;
class UnreadSources;

// A place that shows the number.
class IconBadgeTarget {
public:
    virtual ~IconBadgeTarget();
    // Completes once the number is shown; a failure reaches the caller.
    virtual QCoro::Task<void> show(int count) = 0;
    // The desktop's: "setBadge" {"count"} on the window channel (a host without it is ignored).
    static std::unique_ptr<IconBadgeTarget> forPlatform();
};

class AppIconBadge : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    // What the number is made of; the shell's are the chats tab's count, unread ids and change signal.
    struct Sources {
        std::function<int()> count;
        std::function<QSet<QString>()> unreadIds;
        // Connects the callback to every change of the number's inputs.
        std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> listen;
    };

    // `count` and `unreadIds` are the chats tab's (chatsTabCount, unreadChatIds).
    AppIconBadge(UnreadSources& changes, std::function<void(const QString& chatId)> onChatRead,
                 BoolNotifier& current, std::unique_ptr<IconBadgeTarget> target);
    AppIconBadge(Sources sources, std::function<void(const QString& chatId)> onChatRead,
                 BoolNotifier& current, std::unique_ptr<IconBadgeTarget> target, async::Clock& clock);
    ~AppIconBadge() override;

    // Begins observing (a second call does nothing).
    void start();
    // Stops observing (nothing when not started).
    void dispose();
    bool isStarted() const { return started_; }
    void didChangeAppLifecycleState(AppLifecycleState state);

    // The number last sent; none at first and after every return to the front.
    std::optional<int> lastSent() const { return lastSent_; }

private:
    bool inFront() const;
    void schedule();
    void apply();
    void changed();
    void currentChanged(bool current);

    Sources sources_;
    std::function<void(const QString&)> onChatRead_;
    BoolNotifier& current_;
    std::shared_ptr<IconBadgeTarget> target_;  // shared with a send still on its way
    std::unique_ptr<async::Timer> timer_;
    std::optional<int> lastSent_;
    QSet<QString> lastUnread_;
    std::optional<AppLifecycleState> state_;
    bool started_ = false;
    QList<QMetaObject::Connection> connections_;
};

// Takes back the notifications that no longer matter: the desktop notice of a chat the user opened,
// and on mobile builds the system's notifications of that chat or of a family request. Stateless.
class NotificationClearService {
public:
    // Closes everything shown about a chat: the desktop notifier's notice when one is registered, then
    // the mobile channel's (whose missing handler on the desktop is ignored).
    QCoro::Task<void> clearNotificationsForChat(QString chatId);
    // The system notifications of one family request (nothing on the desktop).
    QCoro::Task<void> clearNotificationsForRequest(QString requestId);

private:
    QCoro::Task<void> clearWhere(QString key, QString value);
};

}  // namespace zt

/*
 * Keeps the host's number in step with the unread state through one restartable timer. Unread
 * changes, the state becoming current and a return to the front all start that timer, and when it
 * fires the count is read, compared with the number last sent and sent in a detached coroutine.
 * Observation begins with start() and ends with dispose(), while lifecycle reports are recorded
 * even outside that span. Taking back notifications is separate and shares no state with the
 * number: it asks the desktop notifier, if registered, and then the mobile channel.
 */
#include "core/services/app_icon_badge.h"

#include <QLoggingCategory>

#include "core/desktop/desktop_notifier.h"
#include "core/desktop/desktop_window.h"
#include "core/notifications/notifications_channel.h"
#include "core/utils/bool_notifier.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

Q_LOGGING_CATEGORY(lcBadge, "zt.notifications.badge")

namespace {

// The host's taskbar overlay; a host that does not know "setBadge" is left alone.
class ChannelBadge final : public IconBadgeTarget {
public:
    // Only the missing channel is swallowed here; other failures go on to sendBadge, which logs
    // them.
    QCoro::Task<void> show(int count) override {
        try {
            co_await DesktopWindow::setBadge(count);
        } catch (const DesktopChannelMissing&) {
            // No taskbar number on this host.
        }
    }
};

// Holds its own share of the target, so a send still waiting for the host can finish after the
// AppIconBadge is destroyed. Standard exceptions end here as a log line, since nobody awaits the
// detached task.
QCoro::Task<void> sendBadge(std::shared_ptr<IconBadgeTarget> target, int count) {
    try {
        co_await target->show(count);
    } catch (const std::exception& error) {
        qCInfo(lcBadge).noquote() << QStringLiteral("ℹ️ App icon number not set: ") +
                                         QString::fromUtf8(error.what());
    }
}

}  // namespace

IconBadgeTarget::~IconBadgeTarget() = default;

std::unique_ptr<IconBadgeTarget> IconBadgeTarget::forPlatform() {
    return std::make_unique<ChannelBadge>();
}

// Binds the sources to the chats tab. The lambda keeps a reference to `changes`, which therefore
// has to outlive this object's use of it.
AppIconBadge::AppIconBadge(UnreadSources& changes, std::function<void(const QString&)> onChatRead,
                           BoolNotifier& current, std::unique_ptr<IconBadgeTarget> target)
    : AppIconBadge(Sources{[] { return chatsTabCount(); }, [] { return unreadChatIds(); },
                           [&changes](QObject* context, std::function<void()> onChange) {
                               return QObject::connect(&changes, &UnreadSources::changed, context,
                                                       std::move(onChange));
                           }},
                   std::move(onChatRead), current, std::move(target), async::defaultClock()) {}

// The timer is only created here and stays idle until schedule(). Both the target and the hook may
// be empty: apply() and changed() check for them.
AppIconBadge::AppIconBadge(Sources sources, std::function<void(const QString&)> onChatRead,
                           BoolNotifier& current, std::unique_ptr<IconBadgeTarget> target,
                           async::Clock& clock)
    : sources_(std::move(sources)),
      onChatRead_(std::move(onChatRead)),
      current_(current),
      target_(std::move(target)),
      timer_(clock.createTimer([this] { apply(); })) {}

AppIconBadge::~AppIconBadge() {
    dispose();
}

// Before the first lifecycle report the app counts as in front, so start() can send right away.
// Inactive does not count as in front.
bool AppIconBadge::inFront() const {
    return !state_ || *state_ == AppLifecycleState::resumed;
}

void AppIconBadge::start() {
    if (started_) {
        return;
    }
    started_ = true;
    connections_.append(sources_.listen(this, [this] { changed(); }));
    connections_.append(QObject::connect(&current_, &BoolNotifier::valueChanged, this,
                                         [this](bool value) { currentChanged(value); }));
    // The baseline for changed(): chats unread now can be reported once they are read, those read
    // before start() are not.
    lastUnread_ = sources_.unreadIds();
    if (inFront()) {
        schedule();
    }
}

void AppIconBadge::dispose() {
    if (!started_) {
        return;
    }
    started_ = false;
    for (const QMetaObject::Connection& connection : connections_) {
        QObject::disconnect(connection);
    }
    connections_.clear();
    // Drops a pending update without sending it; the timer's callback uses this object and must
    // not run after destruction.
    timer_->cancel();
}

// Starting again replaces the running wait: changes at 0 and 200 ms lead to one update at 500 ms.
void AppIconBadge::schedule() {
    timer_->startSingleShot(kDebounceMs);
}

// Reads the count when the timer fires, not when the change came. While the state is stale it
// returns without touching lastSent_, and currentChanged() schedules anew once the state is
// current.
void AppIconBadge::apply() {
    if (!target_ || !current_.value()) {
        return;
    }
    const int count = sources_.count();
    if (lastSent_ == count) {
        return;
    }
    // Not retried: the next change or return to the front sends again.
    lastSent_ = count;
    async::detach(sendBadge(target_, count), QStringLiteral("AppIconBadge"));
}

// Reports the chats that left the unread set: from {a, b} to {b, c} the hook gets a. This happens
// at once, without the debounce, and also away from the front, where only the sending is held
// back.
void AppIconBadge::changed() {
    const QSet<QString> unread = sources_.unreadIds();
    if (onChatRead_) {
        for (const QString& chatId : lastUnread_) {
            if (!unread.contains(chatId)) {
                onChatRead_(chatId);
            }
        }
    }
    lastUnread_ = unread;
    if (inFront()) {
        schedule();
    }
}

void AppIconBadge::currentChanged(bool current) {
    if (current && inFront()) {
        schedule();
    }
}

void AppIconBadge::didChangeAppLifecycleState(AppLifecycleState state) {
    state_ = state;
    switch (state) {
        case AppLifecycleState::resumed:
            // With no last number, the comparison in apply() cannot match, so even an unchanged
            // count is sent again.
            lastSent_.reset();
            if (started_) {
                schedule();
            }
            return;
        // A pending update keeps running, but changes that come now schedule nothing.
        case AppLifecycleState::inactive:
            return;
        case AppLifecycleState::detached:
        case AppLifecycleState::hidden:
        case AppLifecycleState::paused:
            // An idle timer means nothing is waiting. If hidden is followed by paused, the first
            // sends and the second finds the timer idle.
            if (timer_->isActive()) {
                timer_->cancel();
                apply();
            }
            return;
    }
}

// ---- Clearing ----

QCoro::Task<void> NotificationClearService::clearNotificationsForChat(QString chatId) {
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<DesktopNotifier>()) {
        co_await registry.get<DesktopNotifier>().clearChat(chatId);
    }
    // A platform failure or the missing handler (always so on the desktop) changes nothing here.
    engine::EncodableMap arguments;
    arguments.emplace(engine::EncodableValue("chatId"), engine::EncodableValue(chatId));
    const QString method = QStringLiteral("clearNotificationsForChat");
    const engine::MethodResponse response = co_await invokeNotificationsChannel(method, std::move(arguments));
    Q_UNUSED(response);
}

QCoro::Task<void> NotificationClearService::clearNotificationsForRequest(QString requestId) {
    const QString key = QStringLiteral("request_id");
    co_await clearWhere(key, requestId);
}

// Asks for removal by one key and value, for example "request_id" and "r1"; the response is
// ignored, as for a chat.
QCoro::Task<void> NotificationClearService::clearWhere(QString key, QString value) {
    engine::EncodableMap arguments;
    arguments.emplace(engine::EncodableValue("key"), engine::EncodableValue(key));
    arguments.emplace(engine::EncodableValue("value"), engine::EncodableValue(value));
    const QString method = QStringLiteral("clearNotificationsWhere");
    const engine::MethodResponse response = co_await invokeNotificationsChannel(method, std::move(arguments));
    Q_UNUSED(response);
}

}  // namespace zt

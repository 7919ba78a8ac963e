/*
 * Turns settings events into debounced fetches: start connects to the socket, schedule keeps one
 * timer per chat, and fetch hands the fresh chat to the apply action. Interest is asked for at the
 * event and again after the fetch, since the list can change in between.
 */
#include "core/services/chat_settings_sync.h"

#include "core/errors/app_exception.h"
#include "core/services/chat_services_log.h"
#include "core/services/websocket_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ChatSettingsSync::ChatSettingsSync(WebSocketService& events, ChatGetter getChat, InterestTest interested,
                                   Apply apply, async::Clock* clock, QObject* parent)
    : QObject(parent),
      events_(events),
      getChat_(std::move(getChat)),
      interested_(std::move(interested)),
      apply_(std::move(apply)),
      clock_(clock ? *clock : async::defaultClock()) {}

ChatSettingsSync::~ChatSettingsSync() {
    dispose();
}

void ChatSettingsSync::start() {
    if (subscription_) {
        return;
    }
    subscription_ =
        connect(&events_, &WebSocketService::responses, this, [this](const WebSocketResponsePtr& r) {
            if (const auto* updated = r ? r->as<ChatSettingsUpdatedResponse>() : nullptr) {
                schedule(updated->chatId);
            }
        });
}

void ChatSettingsSync::dispose() {
    running_.invalidate();
    for (const auto& timer : std::as_const(timers_)) {
        timer->cancel();
    }
    timers_.clear();
    if (subscription_) {
        disconnect(subscription_);
        // Emptied so that a later start connects again.
        subscription_ = {};
    }
}

void ChatSettingsSync::schedule(const QString& chatId) {
    if (!interested_(chatId)) {
        return;
    }
    // An event replaces the chat's waiting timer: events at 0, 100 and 200 ms lead to one fetch at
    // 600.
    if (const auto it = timers_.constFind(chatId); it != timers_.constEnd()) {
        it.value()->cancel();
    }
    std::shared_ptr<async::Timer> timer = clock_.createTimer();
    timer->setCallback([this, chatId] {
        // The entry (and with it this timer) may go now: the timer allows its callback to end it.
        const std::shared_ptr<async::Timer> self = timers_.take(chatId);
        // The entry is already taken, so an event during the fetch starts a new timer.
        async::detach(fetch(chatId), u"ChatSettingsSync"_s);
    });
    timers_.insert(chatId, timer);
    timer->startSingleShot(kDebounceMs);
}

// Takes the id by value, as the coroutine can outlive the callback's copy.
QCoro::Task<> ChatSettingsSync::fetch(QString chatId) {
    const async::Guard guard(this, running_.token());
    try {
        const Chat chat = co_await getChat_(chatId);
        // The guard is asked first: after the wait interested_ may be gone with its object.
        if (guard && interested_(chatId)) {
            apply_(chat);
        }
    } catch (const std::exception& e) {
        // Uses only locals, for the same reason.
        chatServicesWarning(u"Chat settings: fetching "_s + chatId + u" failed: "_s + failureText(e));
    }
}

}  // namespace zt

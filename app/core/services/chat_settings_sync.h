#pragma once
// Keeps the chat list current when somebody changes a chat's settings elsewhere: every
// "chatSettingsUpdated" event of a chat the root cares about leads, 400 ms after the last event of
// that chat, to a fresh fetch of the chat, which the apply action receives if the chat still
// matters then. Chats are debounced independently; a failed fetch only logs.
//
// Owned by the root from the start of its realtime listener to its disposal; `dispose` cancels every
// pending timer and the subscription, and a fetch still under way then applies nothing. Timers come
// from the injectable clock. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "features/chat/domain/chat.h"
#include "libs/async/guard.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class WebSocketService;

class ChatSettingsSync : public QObject {
    Q_OBJECT
public:
    using ChatGetter = std::function<QCoro::Task<Chat>(QString chatId)>;
    using InterestTest = std::function<bool(const QString& chatId)>;
    using Apply = std::function<void(const Chat& chat)>;

    static constexpr qint64 kDebounceMs = 400;

    // The clock defaults to the composition root's clock.
    ChatSettingsSync(WebSocketService& events, ChatGetter getChat, InterestTest interested, Apply apply,
                     async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~ChatSettingsSync() override;

    // Subscribes once; later calls do nothing while subscribed.
    void start();
    bool isStarted() const { return static_cast<bool>(subscription_); }
    void dispose();

    // Chats with a fetch waiting for its pause to end.
    int pendingCount() const { return static_cast<int>(timers_.size()); }

private:
    void schedule(const QString& chatId);
    QCoro::Task<> fetch(QString chatId);

    WebSocketService& events_;
    ChatGetter getChat_;
    InterestTest interested_;
    Apply apply_;
    async::Clock& clock_;
    QMetaObject::Connection subscription_;
    QHash<QString, std::shared_ptr<async::Timer>> timers_;
    async::Lifetime running_;
};

}  // namespace zt

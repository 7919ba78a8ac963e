/*
 * Keeps typing presence for one chat in both directions over the room's socket. Outgoing,
 * typingLocally_ records whether "typing" has been signalled and text_ keeps the composer's last
 * text, so a returning window or socket can tell whether to start again. startTyping and stopLocal
 * move that flag, and the signals go out through send. Incoming, heard puts a typist into the
 * state and arms one expiry timer per user, and forget takes both away. close() must run while the
 * room is still alive, since it may send a last stop.
 */
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"

#include <QLoggingCategory>

#include "core/lifecycle/desktop_lifecycle.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {
Q_LOGGING_CATEGORY(lcTyping, "zt.chat.state.typing")
}  // namespace

TypingIndicatorCubit::TypingIndicatorCubit(QString chatId, ChatRoomSocket& room, async::Clock& clock,
                                           DesktopLifecycle* lifecycle)
    : Cubit(TypingIndicatorState{}), chatId_(std::move(chatId)), room_(room), clock_(clock) {
    setObjectName(QStringLiteral("TypingIndicatorCubit"));
    // Only created here; startTyping sets it going.
    repeat_ = clock_.createTimer([this] { repeatTick(); });
    // The connections are kept so that close() can cut them while the object itself lives on.
    responses_ = QObject::connect(&room_, &ChatRoomSocket::responses, this,
                                  [this](const WebSocketResponsePtr& response) { heard(response); });
    status_ = QObject::connect(&room_, &ChatRoomSocket::statusChanged, this,
                               [this](WebSocketStatus status) { socketStatus(status); });
    if (lifecycle) {
        lifecycle_ = QObject::connect(lifecycle, &DesktopLifecycle::changed, this,
                                      [this](AppLifecycleState state) { didChangeAppLifecycleState(state); });
    }
}

// Sends no stop signal; that is the work of close(), which has to be called first if the others
// are to see the typing end.
TypingIndicatorCubit::~TypingIndicatorCubit() {
    QObject::disconnect(responses_);
    QObject::disconnect(status_);
    // Without a lifecycle this is a default connection, and disconnecting that does nothing.
    QObject::disconnect(lifecycle_);
}

void TypingIndicatorCubit::onTextChanged(const QString& text) {
    if (isClosed()) {
        return;
    }
    // Stored before anything is decided, because the resume, reconnect and repeat paths all read
    // it later.
    text_ = text;
    if (text.isEmpty()) {
        onUserStoppedTyping();
    } else {
        onUserTyping();
    }
}

void TypingIndicatorCubit::onUserTyping() {
    if (isClosed() || typingLocally_) {
        return;
    }
    startTyping();
}

void TypingIndicatorCubit::onUserStoppedTyping() {
    repeat_->cancel();
    if (typingLocally_) {
        stopLocal(true);
    }
}

void TypingIndicatorCubit::setSpeakingAs(std::optional<QString> characterId) {
    if (characterId == characterId_) {
        return;
    }
    characterId_ = std::move(characterId);
    qCDebug(lcTyping).noquote() << "TypingIndicatorCubit: speaking as " +
                                       characterId_.value_or(QStringLiteral("(self)"));
    // The new speaker goes out at once instead of waiting for the next tick; the repeat timer
    // keeps its rhythm.
    if (typingLocally_ && !isClosed()) {
        send(true);
    }
}

void TypingIndicatorCubit::didChangeAppLifecycleState(AppLifecycleState state) {
    if (isClosed()) {
        return;
    }
    switch (state) {
        case AppLifecycleState::paused:
        case AppLifecycleState::hidden:
        case AppLifecycleState::inactive:
            repeat_->cancel();
            if (typingLocally_) {
                stopLocal(true);
            }
            return;
        case AppLifecycleState::resumed:
            // The flag check keeps a second resume in a row from signalling twice.
            if (!text_.isEmpty() && !typingLocally_) {
                startTyping();
            }
            return;
        case AppLifecycleState::detached:
            return;
    }
}

void TypingIndicatorCubit::startTyping() {
    typingLocally_ = true;
    send(true);
    repeat_->startRepeating(kRepeatMs);
}

void TypingIndicatorCubit::stopLocal(bool sendStop) {
    typingLocally_ = false;
    if (sendStop) {
        send(false);
    }
}

void TypingIndicatorCubit::send(bool typing) {
    qCDebug(lcTyping).noquote() << QStringLiteral("TypingIndicatorCubit: typing %1 in %2")
                                       .arg(typing ? QStringLiteral("on") : QStringLiteral("off"), chatId_);
    // A stop carries no character. The result of the call is not looked at, so a lost "typing" is
    // made good only by the next tick.
    async::detach(room_.sendTypingIndicator(typing ? characterId_ : std::nullopt, chatId_, typing),
                  QStringLiteral("TypingIndicatorCubit"));
}

void TypingIndicatorCubit::repeatTick() {
    if (!typingLocally_ || text_.isEmpty()) {
        repeat_->cancel();  // the flag stays as it is
        return;
    }
    send(true);
}

void TypingIndicatorCubit::socketStatus(WebSocketStatus status) {
    if (isClosed()) {
        return;
    }
    switch (status) {
        case WebSocketStatus::connected:
            if (!text_.isEmpty() && !typingLocally_) {
                startTyping();
            }
            return;
        case WebSocketStatus::disconnected:
        case WebSocketStatus::error:
            repeat_->cancel();
            // text_ is left alone, which is what lets the connected case start again.
            stopLocal(false);
            return;
        case WebSocketStatus::connecting:
        case WebSocketStatus::reconnecting:
            return;
    }
}

void TypingIndicatorCubit::heard(const WebSocketResponsePtr& response) {
    // A null response and every other kind of event end up as nullptr here and are ignored.
    const auto* typing = response ? response->as<TypingIndicatorResponse>() : nullptr;
    if (!typing || typing->chatId != chatId_ || isClosed()) {
        return;
    }
    const QString userId = typing->userId;
    if (!typing->isTyping) {
        forget(userId);
        return;
    }
    // The old timer goes before the new one is armed: with signals at 0 s and 5 s the typist
    // expires at 15 s, not at 10 s.
    expiry_.erase(userId);
    TypingIndicatorState next = state();
    next.typingUsers.insert(userId, typing->username);
    if (typing->characterId) {
        next.speakingAs.insert(userId, *typing->characterId);
    } else {
        // Leaving the entry out would keep the earlier character for someone who now types as
        // themselves.
        next.speakingAs.remove(userId);
    }
    emit(std::move(next));
    auto timer = clock_.createTimer([this, userId] { forget(userId); });
    timer->startSingleShot(kExpiryMs);
    expiry_[userId] = std::move(timer);
    qCDebug(lcTyping).noquote() << "TypingIndicatorCubit: " + userId + " is typing";
}

void TypingIndicatorCubit::forget(QString userId) {
    expiry_.erase(userId);  // a timer may be destroyed by its own callback
    TypingIndicatorState next = state();
    next.typingUsers.remove(userId);
    next.speakingAs.remove(userId);
    emit(std::move(next));
    qCDebug(lcTyping).noquote() << "TypingIndicatorCubit: " + userId + " stopped typing";
}

void TypingIndicatorCubit::close() {
    if (isClosed()) {
        return;
    }
    QObject::disconnect(lifecycle_);
    // Drops the expiry timers so that no forget runs on a closed holder; the last published
    // typists stay in the state.
    expiry_.clear();
    repeat_->cancel();
    QObject::disconnect(responses_);
    QObject::disconnect(status_);
    // The stop goes out before the base class closes, while the holder still counts as open.
    if (typingLocally_) {
        stopLocal(true);
    }
    Cubit::close();
}

}  // namespace zt

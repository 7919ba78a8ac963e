/*
 * Drives one chat's membership on the socket from three events: join, leave and connection status.
 * A join request runs through join(), which on failure arms retryTimer_ through scheduleRetry();
 * the timer and a connected status both come back as new join requests, so attempts share one
 * path. left_ ends that loop: nothing here clears it once set, and join() checks it again after a
 * wait. leave() and close() both go through leaveOwnChat(), which compares the socket's current
 * chat first.
 */
#include "features/chat/presentation/bloc/chat_connection_bloc.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>

#include "core/connection/connection_repository.h"
#include "core/errors/app_exception.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "libs/async/clock.h"
#include "libs/async/sleep.h"

namespace zt {

namespace {
Q_LOGGING_CATEGORY(lcChatConnection, "zt.chat.state.connection")
}  // namespace

ChatConnectionState ChatConnectionState::copyWith(ChatConnectionStatus next,
                                                  std::optional<std::optional<QString>> error,
                                                  bool reconnected) const {
    // The outer optional says whether a message was passed, the inner one what it is: {} keeps the
    // old text, an engaged outer holding nullopt clears it. A connected state can therefore still
    // carry the text of an earlier failure.
    return ChatConnectionState{next, error ? *error : errorMessage, reconnected};
}

ChatConnectionBloc::ChatConnectionBloc(QString chatId, ConnectionRepository& connection, ChatRoomSocket& room,
                                       async::Clock& clock)
    : Bloc(ChatConnectionState{}), chatId_(std::move(chatId)), room_(room), clock_(clock) {
    setObjectName(QStringLiteral("ChatConnectionBloc"));
    retryTimer_ = clock_.createTimer([this] {
        if (!left_ && !isClosed()) {
            add(ChatConnectionJoinRequested{});
        }
    });
    on<ChatConnectionJoinRequested>(
        [this](const ChatConnectionJoinRequested&, Emitter& emit) -> QCoro::Task<> { return join(emit); });
    on<ChatConnectionLeaveRequested>(
        [this](const ChatConnectionLeaveRequested&, Emitter& emit) { leave(emit); });
    on<ChatConnectionStatusChanged>(
        [this](const ChatConnectionStatusChanged& e, Emitter& emit) { statusChanged(e.status, emit); });
    statusSubscription_ =
        QObject::connect(&connection, &ConnectionRepository::connectionStatus, this,
                         [this](ConnectionStatus status) { add(ChatConnectionStatusChanged{status}); });
}

ChatConnectionBloc::~ChatConnectionBloc() {
    // Covers destruction without close(); severing a connection that close() already severed does
    // nothing. No leave is sent here.
    QObject::disconnect(statusSubscription_);
}

QCoro::Task<> ChatConnectionBloc::join(Emitter& emit) {
    if (left_) {
        co_return;
    }
    qCInfo(lcChatConnection).noquote() << "🔗 ChatConnectionBloc: Joining chat " + chatId_;
    // Read before the success below sets joinedBefore_, else a first join would report itself as a
    // reconnection.
    const bool rejoin = joinedBefore_;
    emit(state().copyWith(ChatConnectionStatus::connecting));
    // One fixed wait, not a wait for the connection: after kSettleMs the join is tried whatever
    // the status is by then, and a failure takes the retry path.
    if (room_.status() != WebSocketStatus::connected) {
        QCoro::Task<> settle = async::sleep(clock_, kSettleMs);
        co_await std::move(settle);
        // A leave while waiting is final: joining now would make the chat current again.
        if (emit.isDone() || left_) {
            co_return;
        }
    }
    std::optional<QString> failure;
    try {
        QCoro::Task<> joining = room_.joinChat(chatId_);
        co_await std::move(joining);
    } catch (...) {
        const std::exception& e = caughtException();
        failure = failureText(e);
    }
    // Checked ahead of both outcomes, so a join that ends after a leave emits neither connected
    // nor error over the left state.
    if (emit.isDone() || left_) {
        co_return;
    }
    if (failure) {
        qCWarning(lcChatConnection).noquote()
            << "❌ ChatConnectionBloc: Failed to join chat " + chatId_ + ": " + *failure;
        emit(state().copyWith(ChatConnectionStatus::error, failure));
        scheduleRetry();
        co_return;
    }
    joinedBefore_ = true;
    retryCount_ = 0;
    emit(state().copyWith(ChatConnectionStatus::connected, {}, rejoin));
    qCInfo(lcChatConnection).noquote() << "✅ ChatConnectionBloc: Joined chat " + chatId_ +
                                              (rejoin ? QStringLiteral(" (reconnected)") : QString());
}

void ChatConnectionBloc::scheduleRetry() {
    const WebSocketStatus socket = room_.status();
    const bool comingUp = socket == WebSocketStatus::connected || socket == WebSocketStatus::connecting ||
                          socket == WebSocketStatus::reconnecting;
    // A failure met with the socket down returns before the count goes up, so it does not lengthen
    // the next pause.
    if (left_ || isClosed() || !comingUp) {
        return;
    }
    retryTimer_->cancel();
    ++retryCount_;
    // The third counted failure in a row waits 3000 ms, the twelfth min(12, 10) * 1000 = 10000 ms.
    const int seconds = std::min(retryCount_, kMaxRetrySeconds);
    qCInfo(lcChatConnection).noquote()
        << QStringLiteral("🔄 ChatConnectionBloc: Retrying join in %1s (attempt %2)")
               .arg(seconds)
               .arg(retryCount_);
    retryTimer_->startSingleShot(qint64(seconds) * 1000);
}

bool ChatConnectionBloc::leaveOwnChat() {
    // An empty currentChatId() also differs from chatId_, so nothing is sent when no chat is
    // current.
    if (room_.currentChatId() != chatId_) {
        return false;
    }
    room_.leaveChat();
    return true;
}

void ChatConnectionBloc::leave(Emitter& emit) {
    // Set before the leave is tried: even when that throws, later joins are turned away and
    // close() does not try the leave again.
    left_ = true;
    retryTimer_->cancel();
    try {
        leaveOwnChat();
    } catch (const std::exception& e) {
        const QString failure = failureText(e);
        emit(state().copyWith(ChatConnectionStatus::error, failure));
        qCWarning(lcChatConnection).noquote()
            << "❌ ChatConnectionBloc: Failed to leave chat " + chatId_ + ": " + failure;
        return;
    }
    emit(state().copyWith(ChatConnectionStatus::left));
    qCInfo(lcChatConnection).noquote() << "👋 ChatConnectionBloc: Left chat " + chatId_;
}

void ChatConnectionBloc::statusChanged(ConnectionStatus status, Emitter& emit) {
    qCDebug(lcChatConnection).noquote()
        << "🔌 ChatConnectionBloc: Connection status changed: " + connectionStatusName(status);
    if (left_) {
        return;
    }
    switch (status) {
        case ConnectionStatus::connecting:
        case ConnectionStatus::reconnecting:
            emit(state().copyWith(ChatConnectionStatus::connecting));
            return;
        case ConnectionStatus::connected:
            qCInfo(lcChatConnection).noquote()
                << "🔄 ChatConnectionBloc: Connection reconnected, rejoining chat " + chatId_;
            // A first connection comes here too; join() tells it from a return by joinedBefore_.
            add(ChatConnectionJoinRequested{});
            return;
        case ConnectionStatus::disconnected:
        case ConnectionStatus::error:
            emit(state().copyWith(ChatConnectionStatus::disconnected));
            return;
    }
}

void ChatConnectionBloc::close() {
    if (isClosed()) {
        return;
    }
    if (!left_ && state().status != ChatConnectionStatus::left) {
        try {
            if (leaveOwnChat()) {
                qCInfo(lcChatConnection).noquote()
                    << "👋 ChatConnectionBloc: Left chat " + chatId_ + " on close";
            }
        } catch (const std::exception& e) {
            qCWarning(lcChatConnection).noquote()
                << "❌ ChatConnectionBloc: Error leaving chat on close: " + failureText(e);
        }
    }
    // Both sources of new events are cut before the base class closes, so neither adds to a closed
    // bloc.
    QObject::disconnect(statusSubscription_);
    retryTimer_->cancel();
    Bloc::close();
}

}  // namespace zt

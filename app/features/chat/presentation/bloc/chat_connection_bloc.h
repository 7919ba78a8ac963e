#pragma once
// Keeps one open conversation joined on the realtime socket: joins when the conversation opens, joins
// again whenever the socket comes back, retries a failed join with a growing pause, and leaves on close.
//
//     ChatConnectionBloc connection(chatId, connectionRepository, room, clock);
//     connection.add(ChatConnectionJoinRequested{});        // when the conversation opens
//     connection.listen([](const ChatConnectionState& s) {  // refresh the messages after a re-join
//         if (s.reconnectedSuccessfully) { ... }
//     });
//
// - A join waits 500 ms first when the socket is not connected yet; a failed join is retried after
//   min(n, 10) s (n counting failures since the last success), but only while the socket is connected or
//   coming up: a socket that is down brings the join back through its own reconnect.
// - `reconnectedSuccessfully` is true for exactly one state: the successful join after an earlier one.
// - `left` is final. The socket keeps one current chat and its leave names none, so this holder leaves
//   only while its own chat is the current one: closing a conversation pushed over another must not leave
//   the one below. When that screen is on top again, its view adds `ChatConnectionJoinRequested`.
// Join and leave failures are logged and carried in the state, never shown as user texts. UI thread only.

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "core/connection/connection_state.h"
#include "libs/bloc/bloc.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class ChatRoomSocket;
class ConnectionRepository;

enum class ChatConnectionStatus { disconnected, connecting, connected, error, left };

struct ChatConnectionState {
    ChatConnectionStatus status = ChatConnectionStatus::disconnected;
    std::optional<QString> errorMessage;   // the text of the last join or leave failure
    bool reconnectedSuccessfully = false;  // this state is a join that followed an earlier successful one

    // `errorMessage` stays unless given; `reconnectedSuccessfully` is false unless given.
    ChatConnectionState copyWith(ChatConnectionStatus next, std::optional<std::optional<QString>> error = {},
                                 bool reconnected = false) const;
    bool operator==(const ChatConnectionState&) const = default;
};

struct ChatConnectionJoinRequested {};
struct ChatConnectionLeaveRequested {};
struct ChatConnectionStatusChanged {
    ConnectionStatus status;
};

using ChatConnectionEvent =
    std::variant<ChatConnectionJoinRequested, ChatConnectionLeaveRequested, ChatConnectionStatusChanged>;

class ChatConnectionBloc final : public bloc::Bloc<ChatConnectionEvent, ChatConnectionState> {
public:
    static constexpr qint64 kSettleMs = 500;
    static constexpr int kMaxRetrySeconds = 10;

    // Listens to the repository's status changes at once (the current status is not replayed).
    ChatConnectionBloc(QString chatId, ConnectionRepository& connection, ChatRoomSocket& room,
                       async::Clock& clock);
    ~ChatConnectionBloc() override;

    // Leaves the chat unless it was left already or another chat is the socket's current one, then stops
    // listening and retrying.
    void close() override;

    const QString& chatId() const { return chatId_; }
    int retryCount() const { return retryCount_; }

private:
    QCoro::Task<> join(Emitter& emit);
    void leave(Emitter& emit);
    void statusChanged(ConnectionStatus status, Emitter& emit);
    void scheduleRetry();
    // Leaves the socket's current chat only when it is this holder's chat.
    bool leaveOwnChat();

    QString chatId_;
    ChatRoomSocket& room_;
    async::Clock& clock_;
    QMetaObject::Connection statusSubscription_;
    std::unique_ptr<async::Timer> retryTimer_;
    bool left_ = false;
    bool joinedBefore_ = false;
    int retryCount_ = 0;
};

}  // namespace zt

#pragma once
// A room socket for tests that need one but nothing of what it sends: connected, joins at once,
// names no current chat and takes every typing signal. A test hands events to what listens through
// its `responses` signal.
//
//     testing::QuietChatRoom room;
//     Q_EMIT room.responses(response);

#include "features/chat/presentation/bloc/chat_room_socket.h"

namespace zt::testing {

class QuietChatRoom final : public ChatRoomSocket {
public:
    WebSocketStatus status() const override { return WebSocketStatus::connected; }
    QCoro::Task<> joinChat(QString) override { co_return; }
    void leaveChat() override {}
    std::optional<QString> currentChatId() const override { return std::nullopt; }
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString>, QString, bool) override { co_return true; }
};

}  // namespace zt::testing

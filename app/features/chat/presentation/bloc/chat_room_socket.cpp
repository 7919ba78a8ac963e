#include "features/chat/presentation/bloc/chat_room_socket.h"

#include "core/services/websocket_service.h"

namespace zt {

ChatRoomSocket::~ChatRoomSocket() = default;

WebSocketStatus WebSocketChatRoom::status() const {
    return socket_.currentStatus();
}

QCoro::Task<> WebSocketChatRoom::joinChat(QString chatId) {
    return socket_.joinChat(std::move(chatId));
}

void WebSocketChatRoom::leaveChat() {
    socket_.leaveChat();
}

std::optional<QString> WebSocketChatRoom::currentChatId() const {
    return socket_.currentChatId();
}

}  // namespace zt

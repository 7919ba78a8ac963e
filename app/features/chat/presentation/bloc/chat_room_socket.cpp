/*
 * Puts the ChatRoomSocket interface in front of WebSocketService; the adapter keeps no status or
 * current chat of its own, so answers come from the service at the moment of the call, and the
 * service must outlive it.
 */
#include "features/chat/presentation/bloc/chat_room_socket.h"

#include "core/services/websocket_service.h"

namespace zt {

ChatRoomSocket::~ChatRoomSocket() = default;

WebSocketChatRoom::WebSocketChatRoom(WebSocketService& socket, QObject* parent)
    : ChatRoomSocket(parent), socket_(socket) {
    // With this object as the connection's context, Qt ends the forwarding when the adapter is
    // destroyed, so the lambda cannot run on a dead this.
    QObject::connect(&socket_, &WebSocketService::status, this,
                     [this](WebSocketStatus status) { Q_EMIT statusChanged(status); });
    QObject::connect(&socket_, &WebSocketService::responses, this,
                     [this](const WebSocketResponsePtr& response) { Q_EMIT responses(response); });
}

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

QCoro::Task<bool> WebSocketChatRoom::sendTypingIndicator(std::optional<QString> characterId, QString chatId,
                                                         bool isTyping) {
    return socket_.sendTypingIndicator(std::move(characterId), std::move(chatId), isTyping);
}

}  // namespace zt

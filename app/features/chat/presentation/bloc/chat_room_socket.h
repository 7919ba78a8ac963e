#pragma once
// What an open conversation's holders need of the realtime socket: its status, joining and leaving the
// socket's one current chat. `WebSocketChatRoom` passes each call to the app's WebSocketService; tests
// hand the holders a fake instead of a live connection.
//
// The socket keeps one current chat: `joinChat` makes the chat current, `leaveChat` leaves whichever chat
// is current (it names none), so a holder compares `currentChatId` with its own chat before leaving.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/services/websocket_status.h"

namespace zt {

class WebSocketService;

class ChatRoomSocket {
public:
    virtual ~ChatRoomSocket();

    virtual WebSocketStatus status() const = 0;
    // Makes the chat current and sends the join; fails when no connection is or becomes available.
    virtual QCoro::Task<> joinChat(QString chatId) = 0;
    // Leaves the current chat, when there is one and the socket is connected.
    virtual void leaveChat() = 0;
    virtual std::optional<QString> currentChatId() const = 0;
};

class WebSocketChatRoom final : public ChatRoomSocket {
public:
    explicit WebSocketChatRoom(WebSocketService& socket) : socket_(socket) {}

    WebSocketStatus status() const override;
    QCoro::Task<> joinChat(QString chatId) override;
    void leaveChat() override;
    std::optional<QString> currentChatId() const override;

private:
    WebSocketService& socket_;
};

}  // namespace zt

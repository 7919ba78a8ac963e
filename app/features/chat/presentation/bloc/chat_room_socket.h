#pragma once
// What an open conversation's holders need of the realtime socket: its status and its changes, the
// incoming events, joining and leaving the socket's one current chat, and the typing signal.
// `WebSocketChatRoom` passes each call to the app's WebSocketService and forwards its signals; tests
// hand the holders a fake instead of a live connection.
//
// The socket keeps one current chat: `joinChat` makes the chat current, `leaveChat` leaves whichever chat
// is current (it names none), so a holder compares `currentChatId` with its own chat before leaving.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>

#include "core/models/websocket_response.h"
#include "core/services/websocket_status.h"

namespace zt {

class WebSocketService;

class ChatRoomSocket : public QObject {
    Q_OBJECT
public:
    ~ChatRoomSocket() override;

    virtual WebSocketStatus status() const = 0;
    // Makes the chat current and sends the join; fails when no connection is or becomes available.
    virtual QCoro::Task<> joinChat(QString chatId) = 0;
    // Leaves the current chat, when there is one and the socket is connected.
    virtual void leaveChat() = 0;
    virtual std::optional<QString> currentChatId() const = 0;
    // Sent only while connected (false otherwise); the character only while typing.
    virtual QCoro::Task<bool> sendTypingIndicator(std::optional<QString> characterId, QString chatId,
                                                  bool isTyping) = 0;

Q_SIGNALS:
    // Each status the socket takes, repeats included.
    void statusChanged(zt::WebSocketStatus status);
    // Each decoded incoming event.
    void responses(zt::WebSocketResponsePtr response);

protected:
    explicit ChatRoomSocket(QObject* parent = nullptr) : QObject(parent) {}
};

class WebSocketChatRoom final : public ChatRoomSocket {
    Q_OBJECT
public:
    explicit WebSocketChatRoom(WebSocketService& socket, QObject* parent = nullptr);

    WebSocketStatus status() const override;
    QCoro::Task<> joinChat(QString chatId) override;
    void leaveChat() override;
    std::optional<QString> currentChatId() const override;
    QCoro::Task<bool> sendTypingIndicator(std::optional<QString> characterId, QString chatId,
                                          bool isTyping) override;

private:
    WebSocketService& socket_;
};

}  // namespace zt

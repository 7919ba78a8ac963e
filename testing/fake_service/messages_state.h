#pragma once
// The stand-in's messages: the socket action "sendMessage", the messages interface's
// POST base::messages + "/messages", and a chat's messages at GET base::chat + "/chats/<id>/messages".
// One instance per service (`service.state<MessagesState>()`).
//
// Like the hosted service, it keeps one message per "temp_message_id": a message that arrives again,
// by either route, is answered with the message it already made and is not stored or announced twice.
//
// Socket sends are answered by `socketAnswer`: `ack` writes "messageAck" to the sender and "newMessage"
// (with the temporary id) to the chat's members and the sender; `silent` keeps the message and answers
// nothing; `hold` keeps the message and holds both frames until `releaseHeld` sends them. A frame in
// `socketRefusals` answers the next send instead (its "temp_message_id" filled in) and keeps nothing.
// HTTP sends answer 201 {"message_id", "chat_id", "temp_message_id"} for a new message, 200 with the
// same body for a repeat, and 400 {"code":"invalid_message"} for a body without chat id or temporary
// id; scripted steps of the service come first.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace zt::fake {

class FakeService;

struct MessagesState {
    enum class SocketAnswer { ack, silent, hold };
    SocketAnswer socketAnswer = SocketAnswer::ack;
    std::deque<QJsonObject> socketRefusals;

    // One arrival of a send, by either route, repeats included.
    struct Arrival {
        QString route;  // "socket" or "http"
        QString tempId;
        QJsonObject body;
        qint64 elapsedMs = 0;  // the request log's clock
        int clientId = 0;      // socket sends
    };
    std::vector<Arrival> arrivals;

    // Stored messages by temporary id (the service's message objects).
    std::map<QString, QJsonObject> byTempId;
    // Every chat's messages, oldest first, as GET /chats/<id>/messages serves them; tests may seed it.
    std::map<QString, QList<QJsonObject>> chats;
    // Chats whose messages GET answers 404.
    std::set<QString> goneChats;

    int nextId = 1;

    // Told of every new message a send made (repeats are not new); the world's scheduler listens.
    std::vector<std::function<void(const QJsonObject& message)>> newMessageListeners;

    // The frames held by SocketAnswer::hold, per client.
    std::vector<std::pair<int, QJsonObject>> held;

    int arrivalsOf(const QString& tempId) const {
        int n = 0;
        for (const Arrival& a : arrivals) {
            n += a.tempId == tempId ? 1 : 0;
        }
        return n;
    }
    int storedCount() const { return int(byTempId.size()); }
};

// Sends the frames held by SocketAnswer::hold; answers how many.
int releaseHeld(FakeService& service);

}  // namespace zt::fake

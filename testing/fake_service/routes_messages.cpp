// The stand-in's messages (messages_state.h).

#include <QDateTime>
#include <QJsonDocument>
#include <optional>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/message_refusals_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// The user is known only from the token in the query the socket connected with, so this searches
// the logged connects for the client's id. Gives an empty string when there is none.
QString userOfConnection(FakeService& service, int clientId) {
    for (const SocketConnect& c : service.log().socketConnects()) {
        if (c.clientId == clientId) {
            return userOfToken(c.queryValue(u"token"_s));
        }
    }
    return {};
}

// The stored message of a send, made once per temporary id. `isNew` tells whether it was made now.
QJsonObject messageOf(FakeService& service, const QJsonObject& body, const QString& user, bool& isNew) {
    // Sends over the socket and over HTTP both end here, so a repeat by the other way finds the
    // first message too. The repeat's own content is ignored: the message comes back as it was
    // first stored.
    MessagesState& state = service.state<MessagesState>();
    const QString tempId = body.value("temp_message_id"_L1).toString();
    const auto known = state.byTempId.find(tempId);
    if (known != state.byTempId.end()) {
        isNew = false;
        return known->second;
    }
    isNew = true;
    // created_at is in whole seconds, the unit in which onChatMessages compares its bounds. The
    // user id also serves as the username, and a send without a message_type counts as "ic".
    QJsonObject m{{"message_id"_L1, u"msg_%1"_s.arg(state.nextId++)},
                  {"chat_id"_L1, body.value("chat_id"_L1)},
                  {"user_id"_L1, user},
                  {"content"_L1, body.value("content"_L1).toString()},
                  {"message_type"_L1, body.value("message_type"_L1).toString(u"ic"_s)},
                  {"created_at"_L1, QDateTime::currentSecsSinceEpoch()},
                  {"username"_L1, user},
                  {"attachments"_L1, body.value("attachments"_L1).toArray()}};
    // Copied only when sent, so a message without them lacks the keys altogether and does not
    // carry nulls.
    for (const char* key : {"character_id", "reply_to_message_id", "mentions"}) {
        if (body.contains(QLatin1String(key))) {
            m.insert(QLatin1String(key), body.value(QLatin1String(key)));
        }
    }
    // The message is kept twice: by temporary id for repeats and releaseHeld, and in its chat's
    // list for reading back. These are separate values, so changing one later leaves the other as
    // it was.
    state.byTempId.emplace(tempId, m);
    state.chats[m.value("chat_id"_L1).toString()].append(m);
    // The sender may edit, delete and react to it like any other message of the chat.
    service.state<RealtimeState>().messages.insert(m.value("message_id"_L1).toString());
    // A copy: a listener may add listeners.
    const auto listeners = state.newMessageListeners;
    // Listeners run before the caller has sent any ack, reply or newMessage frame. They are not
    // called for a repeated send.
    for (const auto& listener : listeners) {
        listener(m);
    }
    return m;
}

// Sends the frame to each connection in the chat, and to the sender even if it has not joined.
// With members 3 and 7, sender 7 gets it once as a member, while sender 9 gets one extra frame.
// HTTP sends pass no sender, as they have no connection of their own.
void announceNew(FakeService& service, const QJsonObject& message, const QString& tempId,
                 std::optional<int> sender) {
    const QJsonObject frame{
        {"action"_L1, u"newMessage"_s}, {"message"_L1, message}, {"temp_message_id"_L1, tempId}};
    const QString chat = message.value("chat_id"_L1).toString();
    auto& members = service.state<RealtimeState>().members;
    const auto it = members.find(chat);
    bool senderHeard = false;
    if (it != members.end()) {
        for (int id : it->second) {
            service.sockets().sendJson(id, frame);
            senderHeard = senderHeard || (sender && id == *sender);
        }
    }
    if (sender && !senderHeard) {
        service.sockets().sendJson(*sender, frame);
    }
}

void onSocketSend(FakeService& service, int clientId, const QJsonObject& frame) {
    MessagesState& state = service.state<MessagesState>();
    const QString tempId = frame.value("temp_message_id"_L1).toString();
    // Recorded before anything can refuse the frame, so refused and malformed sends count as
    // arrivals too.
    state.arrivals.push_back({u"socket"_s, tempId, frame, service.log().elapsedMs(), clientId});
    // Each queued refusal is used up by one send, whatever that send contains. Nothing is stored,
    // so a retry with the same temporary id can still become a new message. The id is filled in
    // here because the queued frame cannot know which send it will meet.
    if (!state.socketRefusals.empty()) {
        QJsonObject refusal = state.socketRefusals.front();
        state.socketRefusals.pop_front();
        refusal.insert("temp_message_id"_L1, tempId);
        service.sockets().sendJson(clientId, refusal);
        return;
    }
    // The temporary id is the key for recognising repeats, so a send without one cannot be stored.
    // retryable false tells the client that sending the same frame again will not help.
    if (tempId.isEmpty() || !frame.value("chat_id"_L1).isString()) {
        service.sockets().sendJson(clientId, QJsonObject{{"action"_L1, u"error"_s},
                                                         {"error"_L1, u"Invalid action format"_s},
                                                         {"temp_message_id"_L1, tempId},
                                                         {"code"_L1, u"invalid_message"_s},
                                                         {"retryable"_L1, false}});
        return;
    }
    bool isNew = false;
    const QJsonObject message = messageOf(service, frame, userOfConnection(service, clientId), isNew);
    const QJsonObject ack{{"action"_L1, u"messageAck"_s},
                          {"message_id"_L1, message.value("message_id"_L1)},
                          {"chat_id"_L1, message.value("chat_id"_L1)},
                          {"temp_message_id"_L1, tempId}};
    // By now the message is stored, whichever answer is set. With silent, neither the sender nor
    // the chat hears of it. With hold, the ack waits in state.held until releaseHeld sends it
    // together with the announcement.
    switch (state.socketAnswer) {
        case MessagesState::SocketAnswer::silent:
            return;
        case MessagesState::SocketAnswer::hold:
            state.held.emplace_back(clientId, ack);
            return;
        case MessagesState::SocketAnswer::ack:
            service.sockets().sendJson(clientId, ack);
            // A repeat is acked again, since the first ack may have been lost, but the chat is not
            // told twice.
            if (isNew) {
                announceNew(service, message, tempId, clientId);
            }
            return;
    }
}

// The refusal the messages interface answers a send with, when it refuses it.
std::optional<Reply> refusalOf(const MessageRefusalsState& refusals, const QJsonObject& body) {
    QString code;
    // Length is checked before the chat's own refusal, so a text that is too long answers
    // "too_long" in any chat. A text of exactly maxLength passes. QString counts UTF-16 units, so
    // many emoji count as two.
    if (body.value("content"_L1).toString().size() > refusals.maxLength) {
        code = u"too_long"_s;
    } else if (const auto it = refusals.byChat.find(body.value("chat_id"_L1).toString());
               it != refusals.byChat.end()) {
        code = it->second;
    }
    // A chat whose entry holds an empty code is treated as one without a refusal.
    if (code.isEmpty()) {
        return std::nullopt;
    }
    // Codes not named below keep 400.
    int status = 400;
    if (code == u"not_member"_s || code == u"not_friends"_s) {
        status = 403;
    } else if (code == u"content_not_allowed"_s) {
        status = 422;
    } else if (code == u"too_long"_s || code == u"character_not_in_chat"_s) {
        status = 409;
    }
    return Reply::json(QJsonObject{{"error"_L1, u"The message was refused"_s}, {"code"_L1, code}}, status);
}

Reply onHttpSend(FakeService& service, const Request& request) {
    MessagesState& state = service.state<MessagesState>();
    // A body that is missing or not a JSON object becomes an empty one, which the check below
    // answers with 400.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString tempId = body.value("temp_message_id"_L1).toString();
    // The 0 stands where a socket send has its client id. As with the socket, the arrival is
    // recorded before any check.
    state.arrivals.push_back({u"http"_s, tempId, body, request.elapsedMs, 0});
    if (tempId.isEmpty() || !body.value("chat_id"_L1).isString()) {
        return Reply::json(QJsonObject{{"error"_L1, u"A message needs a chat and a temporary id"_s},
                                       {"code"_L1, u"invalid_message"_s},
                                       {"retryable"_L1, false}},
                           400);
    }
    // Asked before messageOf, so a refused send leaves no message behind and its temporary id
    // stays unused. Socket sends do not pass through here; they take their refusals from the
    // socketRefusals queue.
    if (const std::optional<Reply> refused = refusalOf(service.state<MessageRefusalsState>(), body)) {
        return *refused;
    }
    bool isNew = false;
    const QJsonObject message = messageOf(service, body, tokenUser(request), isNew);
    if (isNew) {
        announceNew(service, message, tempId, std::nullopt);
    }
    // 201 for a message made now, 200 for a repeat. Both carry the same message_id, so a client
    // may resend after a lost reply.
    return Reply::json(QJsonObject{{"message_id"_L1, message.value("message_id"_L1)},
                                   {"chat_id"_L1, message.value("chat_id"_L1)},
                                   {"temp_message_id"_L1, tempId}},
                       isNew ? 201 : 200);
}

Reply onChatMessages(FakeService& service, const Request& request) {
    MessagesState& state = service.state<MessagesState>();
    const QString chat = request.param(u"id"_s);
    // Only chats marked as gone are a 404 here. A chat never written to answers with an empty
    // list, and the lookup in state.chats below creates an empty entry for it.
    if (state.goneChats.count(chat)) {
        return Reply::error(404, u"Chat not found"_s, u"chat_not_found"_s);
    }
    bool limited = false;
    const int limit = request.queryValue(u"limit"_s).toInt(&limited);
    bool hasAfter = false;
    bool hasBefore = false;
    const qint64 after = request.queryValue(u"after"_s).toLongLong(&hasAfter);
    const qint64 before = request.queryValue(u"before"_s).toLongLong(&hasBefore);
    QList<QJsonObject> picked;
    for (const QJsonObject& m : state.chats[chat]) {
        const qint64 at = m.value("created_at"_L1).toInteger();
        // Both bounds are exclusive and in seconds: after=100 with before=200 keeps 101 to 199. A
        // bound that is missing or not a number is not applied.
        if ((hasAfter && at <= after) || (hasBefore && at >= before)) {
            continue;
        }
        picked.append(m);
    }
    // Keeps the newest messages, which are at the end, and leaves them oldest first: of 5 picked
    // with limit 2, mid(3) gives the last two. A limit of 0 gives an empty list; a missing or
    // negative one gives everything.
    if (limited && limit >= 0 && picked.size() > limit) {
        picked = picked.mid(picked.size() - limit);
    }
    QJsonArray list;
    for (const QJsonObject& m : picked) {
        list.append(m);
    }
    return Reply::json(QJsonObject{{"messages"_L1, list}});
}

}  // namespace

// Sends the acks that were held back, in the order they were held, each followed by the
// announcement of its message. Returns the number of acks, which can be higher than the number of
// messages announced.
int releaseHeld(FakeService& service) {
    MessagesState& state = service.state<MessagesState>();
    // The queue is emptied before anything is sent, so an ack held during the loop waits for the
    // next release.
    auto held = std::exchange(state.held, {});
    std::set<QString> announced;
    for (const auto& [clientId, ack] : held) {
        service.sockets().sendJson(clientId, ack);
        const QString tempId = ack.value("temp_message_id"_L1).toString();
        const auto it = state.byTempId.find(tempId);
        // A message sent twice while acks were held has two acks here with the same temporary id.
        // Both go out, but insert() succeeds only for the first, so the chat hears of the message
        // once.
        if (it != state.byTempId.end() && announced.insert(tempId).second) {
            announceNew(service, it->second, tempId, clientId);
        }
    }
    return int(held.size());
}

// The two ways of sending share the stored messages but have different answers and refusals, so a
// change to one handler does not reach the other.
void addMessagesRoutes(FakeService& service) {
    service.sockets().onAction(u"sendMessage"_s, [&service](int clientId, const QJsonObject& frame) {
        onSocketSend(service, clientId, frame);
    });
    service.route(u"POST"_s, base::messages + "/messages"_L1,
                  [&service](const Request& request) { return onHttpSend(service, request); });
    service.route(u"GET"_s, base::chat + "/chats/<id>/messages"_L1,
                  [&service](const Request& request) { return onChatMessages(service, request); });
}

}  // namespace zt::fake

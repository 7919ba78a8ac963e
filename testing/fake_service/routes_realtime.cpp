// The stand-in's realtime behaviour (realtime_state.h).

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "testing/fake_service/chat_room_state.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/farkle_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"

namespace zt::fake {

// A token of exactly three dot-separated parts is read as a JWT: the middle part is decoded as
// base64url JSON and its "sub" claim names the user. Anything else, including a three-part token
// whose middle yields no "sub", is itself the user name, so a plain token "alice" stands for user
// "alice".
QString userOfToken(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() == 3) {
        const QJsonDocument claims = QJsonDocument::fromJson(QByteArray::fromBase64(
            parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QString sub = claims.object().value(QStringLiteral("sub")).toString();
        if (!sub.isEmpty()) {
            return sub;
        }
    }
    return token;
}

// Gives an empty string unless the header starts with exactly "Bearer ", whose seven characters
// are cut off before the token is read. Callers can take the empty result as "no user".
QString bearerUser(const Request& request) {
    const QByteArray auth = request.header("Authorization");
    if (!auth.startsWith("Bearer ")) {
        return {};
    }
    return userOfToken(QString::fromUtf8(auth.mid(7)));
}

// Unlike bearerUser, a header without the "Bearer " prefix is taken whole as the token, so "Bearer
// alice" and "alice" both give "alice".
QString tokenUser(const Request& request) {
    const QByteArray auth = request.header("Authorization");
    return userOfToken(QString::fromUtf8(auth.startsWith("Bearer ") ? auth.mid(7) : auth));
}

namespace {

using namespace Qt::Literals::StringLiterals;

// Answers the socket actions that install() registers on the hub. An action arrives with a client
// id and a JSON frame; its handler changes the service's shared state and sends frames to the
// clients joined to the chat. The object keeps nothing but the service reference: who is in which
// chat, the known message ids and the scripted behaviours live in RealtimeState, while message
// history and read receipts live in the states that other routes can read.
class Realtime : public QObject {
public:
    // A child of the hub: its handlers, stored in the hub, go before it does.
    explicit Realtime(FakeService& service) : QObject(&service.sockets()), service_(service) {}

    RealtimeState& state() { return service_.state<RealtimeState>(); }
    SocketHub& hub() { return service_.sockets(); }

    // Finds the user through the token given at the handshake, by walking the connect log on each
    // call. A client id with no entry there yields an empty name.
    QString userOf(int clientId) {
        for (const SocketConnect& c : service_.log().socketConnects()) {
            if (c.clientId == clientId) {
                return userOfToken(c.queryValue(u"token"_s));
            }
        }
        return {};
    }

    // Sends to the clients joined to the chat, leaving out `except` when it is given. The lookup
    // uses find rather than [], so a frame for a chat nobody has joined creates no entry.
    void toMembers(const QString& chatId, const QJsonObject& frame,
                   std::optional<int> except = std::nullopt) {
        const auto it = state().members.find(chatId);
        if (it == state().members.end()) {
            return;
        }
        for (int id : it->second) {
            if (!except || id != *except) {
                hub().sendJson(id, frame);
            }
        }
    }

    // The sender hears it too when it is not in the chat (a command from outside, say).
    void toMembersAndSender(const QString& chatId, int sender, const QJsonObject& frame) {
        toMembers(chatId, frame);
        const auto it = state().members.find(chatId);
        // Covers a sender that toMembers did not reach, so a joined sender does not get the frame
        // twice. With members 1 and 2, a frame from 2 goes to 1 and 2, and one from 3 goes to 1, 2
        // and then 3.
        if (it == state().members.end() || !it->second.count(sender)) {
            hub().sendJson(sender, frame);
        }
    }

    void error(int clientId, const QString& text, const QJsonObject& extra = {}) {
        // The extra fields go in first, so "action" and "error" win over any fields of the same
        // name in `extra`.
        QJsonObject frame = extra;
        frame.insert(u"action"_s, u"error"_s);
        frame.insert(u"error"_s, text);
        hub().sendJson(clientId, frame);
    }

    // Must run once after construction, since the constructor registers nothing. The handlers
    // capture `this`, which is why the object has to live as long as the hub that stores them.
    void install() {
        hub().setHandshakeCheck([](const SocketConnect& handshake) {
            // The token is checked before "p", so a handshake lacking both gets 401, not 400. "p"
            // needs only to be present, and its value is not looked at.
            if (handshake.queryValue(u"token"_s).isEmpty()) {
                return 401;
            }
            if (!handshake.query.hasQueryItem(u"p"_s)) {
                return 400;
            }
            return 0;
        });
        QObject::connect(&hub(), &SocketHub::clientDisconnected, this, [this](int clientId) {
            // A closed socket can have joined several chats, so its id is taken out of each one;
            // otherwise later broadcasts would still be addressed to it. The chat entries stay,
            // perhaps empty.
            for (auto& [chat, ids] : state().members) {
                ids.erase(clientId);
            }
        });
        hub().onAction(u"ping"_s, [this](int id, const QJsonObject&) { ping(id); });
        hub().onAction(u"joinChat"_s, [this](int id, const QJsonObject& f) { join(id, f); });
        hub().onAction(u"leaveChat"_s, [this](int id, const QJsonObject&) { leave(id); });
        hub().onAction(u"readUpTo"_s, [this](int id, const QJsonObject& f) { readUpTo(id, f); });
        hub().onAction(u"typing"_s, [this](int id, const QJsonObject& f) { typing(id, f); });
        hub().onAction(u"editMessage"_s, [this](int id, const QJsonObject& f) { edit(id, f); });
        hub().onAction(u"deleteMessage"_s, [this](int id, const QJsonObject& f) { remove(id, f); });
        hub().onAction(u"reactToMessage"_s, [this](int id, const QJsonObject& f) { react(id, f); });
        hub().onAction(u"command"_s, [this](int id, const QJsonObject& f) { command(id, f); });
        hub().onAction(u"aiSummarize"_s, [this](int id, const QJsonObject&) { ai(id); });
        hub().onAction(u"aiQa"_s, [this](int id, const QJsonObject&) { ai(id); });
        hub().onAction(u"estimateSummaryCost"_s, [this](int id, const QJsonObject&) {
            switch (state().estimateMode) {
                case RealtimeState::EstimateMode::answer:
                    hub().sendJson(id, state().estimate);
                    return;
                case RealtimeState::EstimateMode::error:
                    // This refusal carries its text under "message", whereas error() puts it under
                    // "error", so it is built here by hand.
                    hub().sendJson(id, QJsonObject{{u"action"_s, u"error"_s},
                                                   {u"message"_s, u"Could not estimate the cost"_s}});
                    return;
                // Sends nothing at all, which leaves the client waiting for its estimate.
                case RealtimeState::EstimateMode::silent:
                    return;
            }
        });
    }

private:
    void ping(int id) {
        const QJsonObject pong{{u"action"_s, u"pong"_s}};
        switch (state().pong) {
            case RealtimeState::PongMode::answer:
                hub().sendJson(id, pong);
                return;
            case RealtimeState::PongMode::silent:
                return;
            case RealtimeState::PongMode::delayed:
                // The frame is captured by value because the local is gone when the timer fires.
                // Giving `this` as the context cancels the pong if this object is destroyed first.
                QTimer::singleShot(state().pongDelayMs, this, [this, id, pong] { hub().sendJson(id, pong); });
                return;
        }
    }

    // Requests name the chat "chat_id", while the frames sent on success name it "chatId". Joining
    // does not take the client out of chats it joined before.
    void join(int id, const QJsonObject& f) {
        const QString chat = f.value(u"chat_id"_s).toString();
        if (chat.isEmpty()) {
            error(id, u"Invalid action format"_s);
            return;
        }
        ChatRoomState& room = service_.state<ChatRoomState>();
        // joinRefusals holds how many more joins to turn away for a chat. With a count of 2, two
        // joins fail, each lowering the count, and the third goes through.
        if (const auto refused = room.joinRefusals.find(chat);
            refused != room.joinRefusals.end() && refused->second > 0) {
            --refused->second;
            error(id, room.joinRefusalText, {{u"chat_id"_s, chat}});
            return;
        }
        // Announced before the client is added, so a newcomer does not hear of its own arrival,
        // only the clients already there do. The newcomer gets "joinedChat" instead.
        toMembers(chat, QJsonObject{{u"action"_s, u"participantJoined"_s},
                                    {u"chatId"_s, chat},
                                    {u"userId"_s, userOf(id)},
                                    {u"username"_s, userOf(id)},
                                    {u"role"_s, u"participant"_s}});
        state().members[chat].insert(id);
        hub().sendJson(id, QJsonObject{{u"action"_s, u"joinedChat"_s}, {u"chatId"_s, chat}});
    }

    // The request's frame is not consulted: the client leaves every chat it had joined. The other
    // members are not told, and the reply comes even if it was in none.
    void leave(int id) {
        for (auto& [chat, ids] : state().members) {
            ids.erase(id);
        }
        hub().sendJson(id, QJsonObject{{u"action"_s, u"leftChat"_s}});
    }

    void readUpTo(int id, const QJsonObject& f) {
        const QString chat = f.value(u"chat_id"_s).toString();
        // Kept as the chat's read receipts serve it; a mark never moves back.
        const qint64 upTo = f.value(u"timestamp"_s).toInteger();
        // A missing or non-numeric timestamp reads as 0 and is not stored, nor is a mark without a
        // chat. The frame below is still sent in those cases.
        if (!chat.isEmpty() && upTo > 0) {
            QJsonObject& receipts = service_.state<ChatsState>().readReceipts[chat];
            const QString reader = userOf(id);
            // A reader without a receipt counts as 0. With 500 stored, a mark of 300 leaves 500
            // and one of 700 replaces it. The frame sent afterwards repeats the timestamp as the
            // client gave it.
            receipts.insert(reader, std::max(upTo, receipts.value(reader).toInteger()));
        }
        toMembersAndSender(chat, id,
                           QJsonObject{{u"action"_s, u"readUpTo"_s},
                                       {u"chatId"_s, chat},
                                       {u"userId"_s, userOf(id)},
                                       {u"timestamp"_s, f.value(u"timestamp"_s)},
                                       {u"readAt"_s, QDateTime::currentMSecsSinceEpoch()}});
    }

    // Nothing is stored. The sender is left out of the broadcast, so a client does not see its own
    // typing indicator, and a missing "is_typing" counts as false.
    void typing(int id, const QJsonObject& f) {
        const QString chat = f.value(u"chat_id"_s).toString();
        QJsonObject frame{{u"action"_s, u"typingIndicator"_s},
                          {u"chatId"_s, chat},
                          {u"userId"_s, userOf(id)},
                          {u"username"_s, userOf(id)},
                          {u"isTyping"_s, f.value(u"is_typing"_s).toBool()}};
        if (f.contains(u"character_id"_s)) {
            frame.insert(u"characterId"_s, f.value(u"character_id"_s));
        }
        toMembers(chat, frame, id);
    }

    // Guards the actions that refer to an existing message. On failure it has already sent the
    // error to the client, so the caller must just return without replying again. The ids come
    // from RealtimeState::messages, which is one collection for all chats.
    bool known(int id, const QJsonObject& f) {
        const QString message = f.value(u"message_id"_s).toString();
        if (!state().messages.count(message)) {
            error(id, u"Message not found"_s,
                  {{u"chat_id"_s, f.value(u"chat_id"_s)}, {u"message_id"_s, message}});
            return false;
        }
        return true;
    }

    void edit(int id, const QJsonObject& f) {
        if (!known(id, f)) {
            return;
        }
        const QString content = f.value(u"content"_s).toString();
        // Trimming serves this test alone: content of only spaces is refused, but " hi " is stored
        // and broadcast with its spaces.
        if (content.trimmed().isEmpty()) {
            error(id, u"Content cannot be empty"_s,
                  {{u"chat_id"_s, f.value(u"chat_id"_s)}, {u"message_id"_s, f.value(u"message_id"_s)}});
            return;
        }
        const QString chat = f.value(u"chat_id"_s).toString();
        // Milliseconds, unlike the "created_at" that message() writes in seconds.
        const qint64 updatedAt = QDateTime::currentMSecsSinceEpoch();
        // The chat's history serves the new text from now on, as a reopened chat reads it.
        for (QJsonObject& stored : service_.state<MessagesState>().chats[chat]) {
            if (stored.value(u"message_id"_s) == f.value(u"message_id"_s)) {
                stored.insert(u"content"_s, content);
                stored.insert(u"edited"_s, true);
            }
        }
        toMembersAndSender(chat, id,
                           QJsonObject{{u"action"_s, u"messageEdited"_s},
                                       {u"chatId"_s, chat},
                                       {u"messageId"_s, f.value(u"message_id"_s)},
                                       {u"content"_s, content},
                                       {u"updatedAt"_s, updatedAt}});
    }

    void remove(int id, const QJsonObject& f) {
        if (!known(id, f)) {
            return;
        }
        const QString chat = f.value(u"chat_id"_s).toString();
        // Forgetting the id makes a second delete, or a later edit or reaction, fail in known()
        // with "Message not found". The history entry has to go as well, or a reopened chat would
        // still show the message.
        state().messages.erase(f.value(u"message_id"_s).toString());
        QList<QJsonObject>& history = service_.state<MessagesState>().chats[chat];
        history.removeIf([&](const QJsonObject& stored) {
            return stored.value(u"message_id"_s) == f.value(u"message_id"_s);
        });
        toMembersAndSender(chat, id,
                           QJsonObject{{u"action"_s, u"messageDeleted"_s},
                                       {u"chatId"_s, chat},
                                       {u"messageId"_s, f.value(u"message_id"_s)}});
    }

    void react(int id, const QJsonObject& f) {
        const QString op = f.value(u"op"_s).toString();
        const QString reaction = f.value(u"reaction"_s).toString();
        // The shape of the request is checked before the message is looked up, so a bad "op" on an
        // unknown message gives "Invalid action format".
        if ((op != u"add"_s && op != u"remove"_s) || reaction.isEmpty()) {
            error(id, u"Invalid action format"_s);
            return;
        }
        if (!known(id, f)) {
            return;
        }
        const QString chat = f.value(u"chat_id"_s).toString();
        // Reactions are not kept, so the frame reflects this one request: an add gives the user
        // with a single reaction, and a remove gives an empty object, whatever was reacted before.
        QJsonObject all;
        if (op == u"add"_s) {
            all.insert(userOf(id), QJsonArray{reaction});
        }
        toMembersAndSender(chat, id,
                           QJsonObject{{u"action"_s, u"messageReactions"_s},
                                       {u"chatId"_s, chat},
                                       {u"messageId"_s, f.value(u"message_id"_s)},
                                       {u"allReactions"_s, all}});
    }

    // Builds a chat message under a fresh id and registers that id, so that known() accepts later
    // edits, deletes and reactions. It does not add the message to the chat's history; the caller
    // does that once it has put in its own fields.
    QJsonObject message(int id, const QJsonObject& f, const QString& content) {
        // The counter moves on after use: at 7 this message becomes "srv_7" and the next "srv_8".
        const QString messageId = QStringLiteral("srv_%1").arg(state().nextMessage++);
        state().messages.insert(messageId);
        QJsonObject m{{u"message_id"_s, messageId},
                      {u"chat_id"_s, f.value(u"chat_id"_s)},
                      {u"user_id"_s, userOf(id)},
                      {u"content"_s, content},
                      {u"message_type"_s, f.value(u"message_type"_s).toString(u"ic"_s)},
                      {u"created_at"_s, QDateTime::currentSecsSinceEpoch()},
                      {u"username"_s, userOf(id)}};
        if (f.contains(u"character_id"_s)) {
            m.insert(u"character_id"_s, f.value(u"character_id"_s));
        }
        return m;
    }

    // Runs a slash-style command by name. Farkle has its own path because its outcomes are richer
    // than one message; every other name goes to diceCommand. Failures go to the sender alone, and
    // a success becomes a stored message sent to the chat.
    void command(int id, const QJsonObject& f) {
        const QString name = f.value(u"name"_s).toString();
        const QString args = f.value(u"args"_s).toString();
        const QString chat = f.value(u"chat_id"_s).toString();
        // Prepared up front because both the dice and the farkle path may need it. The client's
        // temporary id is echoed so that it can match the failure to what it sent.
        QJsonObject commandError{{u"action"_s, u"commandError"_s}, {u"command"_s, name}};
        if (f.contains(u"temp_message_id"_s)) {
            commandError.insert(u"temp_message_id"_s, f.value(u"temp_message_id"_s));
        }
        if (name == u"farkle"_s) {
            farkle(id, f, chat, args, commandError);
            return;
        }
        const std::optional<DiceCommandResult> result = diceCommand(service_, name, args, f, userOf(id));
        // No result means that diceCommand does not know the name; a result with an error text
        // means that it refused the command.
        if (!result || !result->error.isEmpty()) {
            commandError.insert(u"error"_s, result ? result->error : u"Unknown command"_s);
            hub().sendJson(id, commandError);
            return;
        }
        QJsonObject m = message(id, f, result->fields.value(u"content"_s).toString());
        for (auto it = result->fields.begin(); it != result->fields.end(); ++it) {
            // message() has already placed the content. The remaining fields are copied over the
            // message, replacing any of the same name.
            if (it.key() != u"content"_s) {
                m.insert(it.key(), it.value());
            }
        }
        // Kept like every message, so the chat's history serves it too.
        service_.state<MessagesState>().chats[chat].append(m);
        toMembersAndSender(chat, id, QJsonObject{{u"action"_s, u"newMessage"_s}, {u"message"_s, m}});
    }

    // Turns one farkleCommand outcome into frames, testing in turn for silence, a refusal, a new
    // game and an update to a running one. commandError is taken by value, so the refusal's fields
    // are added to a copy.
    void farkle(int id, const QJsonObject& f, const QString& chat, const QString& args,
                QJsonObject commandError) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const FarkleOutcome out = farkleCommand(service_, chat, userOf(id), {}, args, now);
        if (out.silent) {
            return;
        }
        if (out.code) {
            commandError.insert(u"error"_s, u"That move was refused"_s);
            commandError.insert(u"code"_s, *out.code);
            // A refusal may carry the current game, which goes back with the error code to the
            // sender alone.
            if (out.game) {
                commandError.insert(u"game"_s, *out.game);
            }
            hub().sendJson(id, commandError);
            return;
        }
        if (out.newGame) {
            // The game's message needs its id and its "game" field before it is stored and handed
            // to farkleStarted, so that order must stay.
            QJsonObject m = message(id, f, out.newGame->value(u"content"_s).toString());
            m.insert(u"game"_s, out.newGame->value(u"game"_s));
            service_.state<MessagesState>().chats[chat].append(m);
            farkleStarted(service_, chat, m);
            QJsonObject frame{{u"action"_s, u"newMessage"_s}, {u"message"_s, m}};
            if (f.contains(u"temp_message_id"_s)) {
                frame.insert(u"temp_message_id"_s, f.value(u"temp_message_id"_s));
            }
            toMembersAndSender(chat, id, frame);
            return;
        }
        // Reached when the outcome is neither silent, refused nor new. `update` is dereferenced
        // without a test here, so farkleCommand must fill it in for this remaining case.
        farkleUpdated(service_, chat, out.messageId, *out.update, out.content);
        // This frame spells its keys "chat_id" and "message_id", unlike "messageEdited", which
        // uses "chatId" and "messageId".
        toMembersAndSender(chat, id,
                           QJsonObject{{u"action"_s, u"gameUpdated"_s},
                                       {u"chat_id"_s, chat},
                                       {u"message_id"_s, out.messageId},
                                       {u"content"_s, out.content},
                                       {u"game"_s, *out.update},
                                       {u"updated_at"_s, now}});
    }

    // Serves both the summary and the question action with the same scripted stream. The frames
    // are gathered first and then sent, so pacing is left to sendSpaced.
    void ai(int id) {
        if (state().aiSilent) {
            return;
        }
        QList<QJsonObject> frames;
        for (const QString& text : state().aiChunks) {
            frames.append(
                QJsonObject{{u"action"_s, u"aiChunk"_s}, {u"text"_s, text}, {u"provider"_s, u"venice"_s}});
            // The size is 1 only just after the first chunk. Chunks a and b with an interjection
            // go out as a, interjection, b, then the ending; without chunks the interjection is
            // not sent.
            if (frames.size() == 1 && state().aiInterjection) {
                frames.append(*state().aiInterjection);
            }
        }
        // A scripted error takes the place of "aiDone", so a stream ends with one or the other.
        frames.append(state().aiError ? *state().aiError : QJsonObject{{u"action"_s, u"aiDone"_s}});
        sendSpaced(id, frames, state().aiChunkIntervalMs);
    }

    // With no interval the frames go out at once, in order. Otherwise each gets its own timer,
    // counted from now.
    void sendSpaced(int id, QList<QJsonObject> frames, int intervalMs) {
        if (intervalMs <= 0) {
            for (const QJsonObject& frame : frames) {
                hub().sendJson(id, frame);
            }
            return;
        }
        for (qsizetype i = 0; i < frames.size(); ++i) {
            // Three frames at 50 ms leave after 0, 50 and 100 ms. Each timer owns a copy of its
            // frame, as the list is gone by then, and the context object cancels those still
            // waiting when it is destroyed.
            QTimer::singleShot(int(i) * intervalMs, this,
                               [this, id, frame = frames[i]] { hub().sendJson(id, frame); });
        }
    }

    FakeService& service_;
};

}  // namespace

void addRealtimeRoutes(FakeService& service) {
    // Hands the service the two converters that save and restore the Farkle games under the key
    // "farkle".
    service.persist<FarkleState>(u"farkle"_s, farkleToJson, farkleFromJson);
    (new Realtime(service))->install();
}

}  // namespace zt::fake

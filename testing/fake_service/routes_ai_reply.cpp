// The stand-in's AI replies of the socket (ai_reply_state.h).

#include <QJsonArray>
#include <QJsonObject>
#include <set>

#include "testing/fake_service/ai_reply_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_clock.h"

namespace zt::fake {

namespace {

using namespace Qt::Literals::StringLiterals;

// The asker gets the frame even when not listed as a member of the chat, and the set keeps an
// asker who is also a member from getting it twice.
void toChat(FakeService& service, const QString& chatId, int asker, const QJsonObject& frame) {
    std::set<int> ids{asker};
    const auto& members = service.state<RealtimeState>().members;
    if (const auto it = members.find(chatId); it != members.end()) {
        ids.insert(it->second.begin(), it->second.end());
    }
    for (int id : ids) {
        service.sockets().sendJson(id, frame);
    }
}

QJsonObject typing(const QString& chatId, const QString& characterId, bool on) {
    return {{"action"_L1, u"aiTyping"_s},
            {"chatId"_L1, chatId},
            {"characterId"_L1, characterId},
            {"isTyping"_L1, on}};
}

// Plays one reply as a sequence of frames chosen by state.outcome. Silent sends nothing at all,
// not even typing, so a client's own timeout can be tried. In the other cases typing goes on and
// off again for the whole chat, with the message in between or an error to the asker afterwards.
void answer(FakeService& service, int asker, const QString& chatId, const QString& characterId) {
    AiReplyState& state = service.state<AiReplyState>();
    if (state.outcome == AiReplyState::Outcome::silent) {
        return;
    }
    toChat(service, chatId, asker, typing(chatId, characterId, true));
    if (state.outcome == AiReplyState::Outcome::reply) {
        MessagesState& messages = service.state<MessagesState>();
        // The number comes from the counter in MessagesState, so AI messages use up numbers of
        // that shared sequence.
        const QJsonObject message{{"message_id"_L1, u"msg_ai_%1"_s.arg(messages.nextId++)},
                                  {"chat_id"_L1, chatId},
                                  {"user_id"_L1, u"ai"_s},
                                  {"character_id"_L1, characterId},
                                  {"content"_L1, state.replyText},
                                  {"message_type"_L1, u"ic"_s},
                                  {"created_at"_L1, service.state<ServiceClock>().nowSeconds()},
                                  {"attachments"_L1, QJsonArray()}};
        // The message is stored and its id registered before the first frame about it leaves, so
        // no client hears of a message the service does not hold yet.
        messages.chats[chatId].append(message);
        service.state<RealtimeState>().messages.insert(message.value("message_id"_L1).toString());
        toChat(service, chatId, asker, {{"action"_L1, u"newMessage"_s}, {"message"_L1, message}});
        toChat(service, chatId, asker, typing(chatId, characterId, false));
        // Comes last and closes the exchange. The one credit is only reported; no balance is
        // touched here.
        toChat(service, chatId, asker,
               {{"action"_L1, u"aiResponseComplete"_s}, {"chatId"_L1, chatId}, {"creditsUsed"_L1, 1}});
        return;
    }
    // The failures share this path: typing must be ended for the whole chat, since the error below
    // reaches only the asker and the others would keep seeing it.
    toChat(service, chatId, asker, typing(chatId, characterId, false));
    QJsonObject error{{"action"_L1, u"aiError"_s}};
    switch (state.outcome) {
        case AiReplyState::Outcome::heldBack:
            error.insert("code"_L1, u"reply_held_back"_s);
            error.insert("error"_L1, u"The reply was held back"_s);
            break;
        case AiReplyState::Outcome::insufficientCredits:
            error.insert("code"_L1, u"insufficient_credits"_s);
            error.insert("error"_L1, u"Insufficient credits"_s);
            break;
        case AiReplyState::Outcome::ownKey:
            // This error has no "code"; it is told apart by the "ownKey" entry, which names the
            // provider.
            error.insert("error"_L1, u"Your provider key was refused"_s);
            error.insert("ownKey"_L1, state.ownKeyProvider);
            break;
        // Both have returned above; they are listed so that the switch names them without a
        // default.
        case AiReplyState::Outcome::reply:
        case AiReplyState::Outcome::silent:
            break;
    }
    service.sockets().sendJson(asker, error);
}

}  // namespace

void addAiReplyRoutes(FakeService& service) {
    service.sockets().onAction(u"aiRespond"_s, [&service](int id, const QJsonObject& f) {
        const QString chatId = f.value("chat_id"_L1).toString();
        const QString characterId = f.value("character_id"_L1).toString();
        // Recorded before answering, so a silent outcome still leaves a trace for tests.
        service.state<AiReplyState>().requests.push_back(
            {u"aiRespond"_s, chatId, characterId, f.value("locale"_L1).toString()});
        answer(service, id, chatId, characterId);
    });
    service.sockets().onAction(u"aiEvaluateTurn"_s, [&service](int id, const QJsonObject& f) {
        AiReplyState& state = service.state<AiReplyState>();
        const QString chatId = f.value("chat_id"_L1).toString();
        // The frame names no character here, so the recorded character id is empty; the one that
        // answers is picked by the state.
        state.requests.push_back({u"aiEvaluateTurn"_s, chatId, QString(), f.value("locale"_L1).toString()});
        // Without a character to speak, the asker alone gets an error and the outcome set in the
        // state is not looked at.
        if (state.evaluateCharacter.isEmpty()) {
            service.sockets().sendJson(
                id, {{"action"_L1, u"aiError"_s}, {"error"_L1, u"No AI character in this chat"_s}});
            return;
        }
        answer(service, id, chatId, state.evaluateCharacter);
    });
}

}  // namespace zt::fake

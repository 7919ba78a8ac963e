#pragma once
// The stand-in's AI replies in a chat: the socket actions "aiRespond" (a given character answers) and
// "aiEvaluateTurn" (the service picks one). One instance per service (`service.state<AiReplyState>()`).
//
// Each request is recorded. With `outcome` reply, the chat's members and the asker hear "aiTyping"
// true, then "newMessage" with the reply (user "ai", the character's id), "aiTyping" false and
// "aiResponseComplete" (credits used 1). With any other outcome they hear the two typing frames and
// the asker hears "aiError": held back (code "reply_held_back"), a short balance ("Insufficient
// credits") or a failure of the user's own key (with "ownKey"). "aiEvaluateTurn" answers as
// `evaluateCharacter`, and "aiError" "No AI character in this chat" while that is empty. With `silent`
// the request is recorded and nothing is answered (a reply that never comes). The world's
// scheduler of scripts/run replaces both actions with its own streamed answers.

#include <QString>
#include <vector>

namespace zt::fake {

struct AiReplyState {
    enum class Outcome { reply, heldBack, insufficientCredits, ownKey, silent };
    Outcome outcome = Outcome::reply;
    QString replyText = QStringLiteral("The oracle nods slowly.");
    QString evaluateCharacter;
    QString ownKeyProvider = QStringLiteral("openai");

    struct Request {
        QString action;  // "aiRespond" or "aiEvaluateTurn"
        QString chatId;
        QString characterId;  // empty for "aiEvaluateTurn"
        QString locale;
    };
    std::vector<Request> requests;
};

}  // namespace zt::fake

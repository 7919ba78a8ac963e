// The chat service's calls on who and what takes part in a chat: characters, invitations, join
// requests and the actions on participants.

#include <QJsonArray>

#include "core/analytics/analytics.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_wire.h"
#include "core/services/http_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "features/chat/data/models/chat_character_model.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::decodeObject;
using chatwire::failStatus;
using chatwire::rethrowGuarded;

// The whole read sits in the try, so a bad status, a body that does not decode and a row that
// ChatCharacterModel cannot take all leave through the same catch and carry the same prefix.
QCoro::Task<QList<ChatCharacter>> ChatService::getChatCharacters(QString chatId) {
    try {
        const HttpResponse r = co_await http_.get(url(chatPath(chatId) + u"/characters"_s));
        if (r.statusCode != 200) {
            failStatus(u"Failed to load chat characters: "_s, r.statusCode);
        }
        QList<ChatCharacter> characters;
        for (const QJsonObject& row : chatwire::objectsUnder(decodeObject(r), u"characters"_s)) {
            characters.append(ChatCharacterModel::fromJson(row));
        }
        co_return characters;
    } catch (...) {
        rethrowGuarded<>(u"Failed to load chat characters: "_s);
    }
}

// Sends only the fields that are given: nullopt keeps a key out of the body, while false and an
// empty prompt are real values and go out. With isAi false and the rest nullopt the body is
// {"is_ai": false}.
QCoro::Task<void> ChatService::updateCharacter(QString chatId, QString characterId,
                                               std::optional<QString> aiPrompt, std::optional<bool> isAi,
                                               std::optional<bool> isPublic) {
    try {
        QJsonObject body;
        if (isPublic) {
            body.insert("is_public"_L1, *isPublic);
        }
        if (isAi) {
            body.insert("is_ai"_L1, *isAi);
        }
        // An empty prompt is sent too: cleared instructions are a change.
        if (aiPrompt) {
            body.insert("ai_prompt"_L1, *aiPrompt);
        }
        // Nothing to change means no request at all, and the caller sees a plain success.
        if (body.isEmpty()) {
            co_return;
        }
        const HttpResponse r = co_await http_.put(
            url(chatPath(chatId) + u"/characters/"_s + HttpService::pathSegment(characterId)), body);
        if (r.statusCode != 200) {
            failStatus(u"Failed to update character: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to update character: "_s);
    }
}

// Sorts the answer from most to least specific: success, a content refusal, the limit on AI
// characters, then any other status. The generic failure has to come last, since it would end the
// call before the typed ones were tried.
QCoro::Task<void> ChatService::addAiCharacterToChat(QString chatId, QString characterId,
                                                    std::optional<QString> aiPrompt) {
    try {
        QJsonObject body{{"character_id"_L1, characterId}};
        if (aiPrompt) {
            body.insert("ai_prompt"_L1, *aiPrompt);
        }
        const HttpResponse r = co_await http_.post(url(chatPath(chatId) + u"/ai-characters"_s), body);
        if (r.statusCode == 200 || r.statusCode == 201) {
            co_return;
        }
        // The refusal is read from status and body together. failStatus gets the status alone, so
        // whatever the body says must be picked out before it.
        if (auto refusal = ContentRefusal::fromResponse(r.statusCode, r.body.toUtf8())) {
            throw ContentRefusalException(*refusal);
        }
        if (AiCharactersFull::isIn(r.statusCode, r.body.toUtf8())) {
            throw AiCharactersFull{};
        }
        failStatus(u"Failed to add AI character to chat: "_s, r.statusCode);
    } catch (...) {
        // Names the two typed exceptions thrown above, which callers tell apart from a general
        // failure. Another typed throw in this try needs its type added to this list.
        rethrowGuarded<ContentRefusalException, AiCharactersFull>(u"Failed to add AI character to chat: "_s);
    }
}

// Adds several characters in one request. The answer is sorted as in addAiCharacterToChat, but
// without a check for AiCharactersFull: such an answer ends as the general failure here.
QCoro::Task<void> ChatService::addCharactersToChat(QString chatId, QStringList characterIds) {
    try {
        const QJsonObject body{{"character_ids"_L1, QJsonArray::fromStringList(characterIds)}};
        const HttpResponse r = co_await http_.post(url(chatPath(chatId) + u"/characters"_s), body);
        if (r.statusCode == 200 || r.statusCode == 201) {
            co_return;
        }
        if (auto refusal = ContentRefusal::fromResponse(r.statusCode, r.body.toUtf8())) {
            throw ContentRefusalException(*refusal);
        }
        failStatus(u"Failed to add characters to chat: "_s, r.statusCode);
    } catch (...) {
        rethrowGuarded<ContentRefusalException>(u"Failed to add characters to chat: "_s);
    }
}

// The ids travel in the body of the DELETE, not in its path, so one request covers the whole list.
// An empty list is still sent, as an empty array.
QCoro::Task<void> ChatService::removeCharactersFromChat(QString chatId, QStringList characterIds) {
    try {
        const QJsonObject body{{"character_ids"_L1, QJsonArray::fromStringList(characterIds)}};
        const HttpResponse r = co_await http_.del(url(chatPath(chatId) + u"/characters"_s), body);
        if (r.statusCode != 200 && r.statusCode != 204) {
            failStatus(u"Failed to remove characters from chat: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to remove characters from chat: "_s);
    }
}

// Gives the rows as raw JSON objects for the caller to read. There is no try here, nor in the
// other invitation and join-request calls, so an exception from http_ reaches the caller without a
// prefix naming the operation.
QCoro::Task<QList<QJsonObject>> ChatService::getMyInvitations() {
    const HttpResponse r = co_await http_.get(url(u"/invitations"_s));
    if (r.statusCode != 200) {
        failStatus(u"Failed to load invitations: "_s, r.statusCode);
    }
    co_return chatwire::objectsUnder(decodeObject(r), u"invitations"_s);
}

QCoro::Task<QList<QJsonObject>> ChatService::getChatInvitations(QString chatId) {
    const HttpResponse r = co_await http_.get(url(chatPath(chatId) + u"/invitations"_s));
    if (r.statusCode != 200) {
        failStatus(u"Failed to load chat invitations: "_s, r.statusCode);
    }
    co_return chatwire::objectsUnder(decodeObject(r), u"invitations"_s);
}

// A full chat is told apart by 409 and thrown as ChatFullException; a 200 may still have skipped
// some or all of the users, which only the returned counts show.
QCoro::Task<InvitationCounts> ChatService::createInvitations(QString chatId, QStringList userIds) {
    const QJsonObject body{{"user_ids"_L1, QJsonArray::fromStringList(userIds)}};
    const HttpResponse r = co_await http_.post(url(chatPath(chatId) + u"/invitations"_s), body);
    if (r.statusCode == 409) {
        // The service's own words only: without them the invite dialog says what to do instead.
        const std::optional<QJsonObject> refused = chatwire::tryObject(r);
        // The message ends up empty when the body is no object, when "error" is missing or not a
        // string, and when it holds only spaces.
        throw ChatFullException(refused ? refused->value("error"_L1).toString().trimmed() : QString());
    }
    if (r.statusCode != 200) {
        failStatus(u"Failed to send invitations: "_s, r.statusCode);
    }
    const QJsonObject answer = decodeObject(r);
    InvitationCounts counts;
    // A count that is missing or not a whole number reads as 0, so an incomplete answer still
    // counts as a success. For {"created": 2} the result is 2 created and 0 for the other three.
    counts.created = wire::wholeInt(answer.value("created"_L1)).value_or(0);
    counts.skipped = wire::wholeInt(answer.value("skipped"_L1)).value_or(0);
    counts.skippedFull = wire::wholeInt(answer.value("skipped_full"_L1)).value_or(0);
    counts.seatsLeft = wire::wholeInt(answer.value("seats_left"_L1)).value_or(0);
    // Counts what was created, not what was asked for: three users who were all skipped report no
    // event.
    if (counts.created > 0) {
        Analytics::invitesSent(counts.created);
    }
    co_return counts;
}

QCoro::Task<void> ChatService::revokeInvitation(QString chatId, QString invitationId) {
    const HttpResponse r = co_await http_.del(
        url(chatPath(chatId) + u"/invitations/"_s + HttpService::pathSegment(invitationId)));
    if (r.statusCode != 200) {
        failStatus(u"Failed to revoke invitation: "_s, r.statusCode);
    }
}

// The answer is decoded before the event is reported, so a failure to decode ends the call without
// counting an acceptance.
QCoro::Task<QJsonObject> ChatService::acceptInvitation(QString invitationId) {
    const HttpResponse r =
        co_await http_.put(url(u"/invitations/"_s + HttpService::pathSegment(invitationId) + u"/accept"_s));
    if (r.statusCode != 200) {
        failStatus(u"Failed to accept invitation: "_s, r.statusCode);
    }
    const QJsonObject answer = decodeObject(r);
    Analytics::inviteAccepted();
    co_return answer;
}

QCoro::Task<void> ChatService::rejectInvitation(QString invitationId) {
    const HttpResponse r =
        co_await http_.put(url(u"/invitations/"_s + HttpService::pathSegment(invitationId) + u"/reject"_s));
    if (r.statusCode != 200) {
        failStatus(u"Failed to reject invitation: "_s, r.statusCode);
    }
}

// The rows come under "invitations", the same key as in the invitation calls, although the path
// says join-requests. Reading another key would miss them.
QCoro::Task<QList<QJsonObject>> ChatService::getChatJoinRequests(QString chatId) {
    const HttpResponse r = co_await http_.get(url(chatPath(chatId) + u"/join-requests"_s));
    if (r.statusCode != 200) {
        failStatus(u"Failed to load join requests: "_s, r.statusCode);
    }
    co_return chatwire::objectsUnder(decodeObject(r), u"invitations"_s);
}

QCoro::Task<QList<QJsonObject>> ChatService::getIncomingJoinRequests() {
    const HttpResponse r = co_await http_.get(url(u"/join-requests/incoming"_s));
    // Tested ahead of the general status check so that the caller can recognise this case and turn
    // to getChatJoinRequests for each chat.
    if (r.statusCode == 404) {
        throw IncomingJoinRequestsUnavailable();
    }
    if (r.statusCode != 200) {
        failStatus(u"Failed to load incoming join requests: "_s, r.statusCode);
    }
    co_return chatwire::objectsUnder(decodeObject(r), u"invitations"_s);
}

// Returns the id of the chat the requester was placed in when that differs from chatId, and
// nullopt when the answer names the same chat or none. The refusals 402 and 409 have types of
// their own; other statuses become an HTTP exception with the status and a message.
QCoro::Task<std::optional<QString>> ChatService::approveJoinRequest(QString chatId, QString requestId,
                                                                    std::optional<ApproveInto> into) {
    const QString path =
        chatPath(chatId) + u"/join-requests/"_s + HttpService::pathSegment(requestId) + u"/approve"_s;
    // Without a choice the body is a JSON null, not an object with an empty "into".
    // ApproveInto::starter() gives {"into": "starter"}, and a thread is sent as its chat id.
    const QJsonValue body = into ? QJsonValue(QJsonObject{{"into"_L1, into->value()}}) : QJsonValue();
    const HttpResponse r = co_await http_.put(url(path), body);
    if (r.statusCode == 402) {
        // Approving into a new thread takes a free chat slot of the approver.
        throw SlotLimitReachedException(serverErrorMessage(r, u"You have no free chat slot."_s));
    }
    if (r.statusCode == 409) {
        throw ChatFullException(chatwire::errorMessage(r, u"This chat is full"_s));
    }
    if (r.statusCode != 200) {
        throw Exception::http(r.statusCode, chatwire::errorMessage(r, u"Failed to approve join request"_s));
    }
    // The approval has gone through at this point. The body is therefore read with tryObject, and
    // an answer without a readable object returns nullopt where a throw would report a failed
    // approval.
    Analytics::joinRequestApproved();
    // The chat has a new participant, and getChatParticipantsFull answers from its caches unless
    // forced. Without this step it could go on giving the list from before the approval.
    invalidateParticipantsCache(chatId);
    const std::optional<QJsonObject> answer = chatwire::tryObject(r);
    const QString placedIn = answer ? answer->value("chat_id"_L1).toString() : QString();
    // With chatId "a", an answer of {"chat_id": "a"} or {} gives nullopt, while {"chat_id": "b"}
    // goes on to invalidate "b" as well and returns "b".
    if (placedIn.isEmpty() || placedIn == chatId) {
        co_return std::nullopt;
    }
    invalidateParticipantsCache(placedIn);
    // When no destination was given but the answer names another chat, the event is reported as a
    // new thread. With ApproveInto::thread("b") isNew() is false.
    Analytics::threadJoined(into ? into->isNew() : true);
    co_return placedIn;
}

// Unlike rejectInvitation, passes the whole answer to errorMessage, so the failure can carry the
// service's text, with the fixed sentence as fallback.
QCoro::Task<void> ChatService::rejectJoinRequest(QString chatId, QString requestId) {
    const QString path =
        chatPath(chatId) + u"/join-requests/"_s + HttpService::pathSegment(requestId) + u"/reject"_s;
    const HttpResponse r = co_await http_.put(url(path));
    if (r.statusCode != 200) {
        throw Exception::http(r.statusCode, chatwire::errorMessage(r, u"Failed to reject join request"_s));
    }
}

// Shared by kick, block and unblock. The action serves both as the last part of the path and as
// the verb in the error prefix, so "kick" gives ".../kick" and "Failed to kick participant: ". It
// goes into the path without pathSegment, unlike userId, and so has to be a plain word as in the
// three callers.
QCoro::Task<void> ChatService::participantAction(QString method, QString chatId, QString userId,
                                                 QString action, bool invalidate) {
    const QString prefix = u"Failed to %1 participant: "_s.arg(action);
    try {
        const QString path =
            url(chatPath(chatId) + u"/participants/"_s + HttpService::pathSegment(userId) + u"/"_s + action);
        HttpResponse r;
        // Only "PUT" is recognised, and it carries an empty JSON object as its body. Every other
        // method string is sent as a DELETE, so a further verb needs its own branch.
        if (method == "PUT"_L1) {
            const QJsonValue empty = QJsonObject();
            r = co_await http_.put(path, empty);
        } else {
            r = co_await http_.del(path);
        }
        if (r.statusCode != 200 && r.statusCode != 204) {
            throw ParticipantActionException(r.statusCode);
        }
        // Reached only after a 200 or 204; a refused action leaves the cached participants as they
        // are.
        if (invalidate) {
            invalidateParticipantsCache(chatId);
        }
    } catch (...) {
        rethrowGuarded<ParticipantActionException>(prefix);
    }
}

QCoro::Task<void> ChatService::kickParticipant(QString chatId, QString userId) {
    co_await participantAction(u"DELETE"_s, chatId, userId, u"kick"_s, true);
}

QCoro::Task<void> ChatService::blockParticipant(QString chatId, QString userId) {
    co_await participantAction(u"PUT"_s, chatId, userId, u"block"_s, true);
}

// Passes false for invalidate, so the cached participants stay in use after an unblock, unlike
// after a kick or a block.
QCoro::Task<void> ChatService::unblockParticipant(QString chatId, QString userId) {
    co_await participantAction(u"DELETE"_s, chatId, userId, u"unblock"_s, false);
}

}  // namespace zt

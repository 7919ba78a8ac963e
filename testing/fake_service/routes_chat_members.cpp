// The stand-in's calls on who and what takes part in a chat (chats_state.h):
//   characters: GET|POST|DELETE /chats/<id>/characters, PUT /chats/<id>/characters/<cid>,
//               POST /chats/<id>/ai-characters (at most 20 AI characters); each change is announced
//               as "chatCharacterChanged" ("added", "removed", "updated");
//   invitations: GET /invitations, GET|POST /chats/<id>/invitations,
//               DELETE /chats/<id>/invitations/<inv>, PUT /invitations/<inv>/accept|reject (<inv> is the
//               invitation's id, or the chat's id for the caller's pending invitation; an accept
//               answers the chat row with "owner_id");
//   join requests: GET /chats/<id>/join-requests, GET /join-requests/incoming (404 while switched off),
//               PUT /chats/<id>/join-requests/<user>/approve|reject ("into": "new" or a thread id),
//               GET /join-requests (the caller's own, under "invitations"; their withdrawal is among the
//               channel routes);
//   participants: DELETE …/participants/<user>/kick, PUT …/block, DELETE …/unblock (owner only).

#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace chats;

// The refusal text in addCharacters spells the number out as well, so a change here has to be made
// there too.
constexpr int kAiLimit = 20;

// Anything that is not an array reads as an empty one, so a missing key gives no ids. Order and
// repeats are kept, and an element that is not a string becomes an empty id.
QStringList idsOf(const QJsonValue& list) {
    QStringList ids;
    for (const QJsonValue& v : list.toArray()) {
        ids.append(v.toString());
    }
    return ids;
}

// An existing chat that never had characters answers an empty array; only an unknown chat gets the
// 404.
Reply listCharacters(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    if (!find(state, id)) {
        return notFound();
    }
    return Reply::json(QJsonObject{{"characters"_L1, state.characters[id]}});
}

// Serves both POST routes. Every refusal comes before the first append, so a refused request
// leaves the list as it was and sends no event.
Reply addCharacters(FakeService& service, const Request& request, bool ai) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    if (!find(state, id)) {
        return notFound();
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // The AI route takes one "character_id" and wraps it as a list of one, so the loops below
    // serve both body forms. The plain route reads the "character_ids" array.
    const QStringList ids =
        ai ? QStringList{body.value("character_id"_L1).toString()} : idsOf(body.value("character_ids"_L1));
    // A reference into the state: the appends below change the stored list directly.
    QJsonArray& list = state.characters[id];
    if (ai) {
        // The limit counts only the rows flagged "is_ai". With 19 such rows and 6 plain ones the
        // count is 19 and the request goes on; the next one finds 20 and is refused.
        int count = 0;
        for (const QJsonValue& v : list) {
            count += v.toObject().value("is_ai"_L1).toBool() ? 1 : 0;
        }
        if (count >= kAiLimit) {
            return Reply::error(400, u"Maximum of 20 AI characters per chat reached"_s, u"ai_limit"_s);
        }
        // An absent prompt reaches this check as an empty string.
        if (auto refused = refusalOf(state, body.value("ai_prompt"_L1).toString(), u"personality"_s)) {
            return *refused;
        }
    }
    // All ids are checked in a loop of their own before any row is added. If the third of three is
    // refused, the first two are not left behind in the chat.
    for (const QString& characterId : ids) {
        if (auto refused = refusalOf(state, characterId, u"character"_s)) {
            return *refused;
        }
    }
    for (const QString& characterId : ids) {
        QJsonObject row{{"character_id"_L1, characterId},
                        {"owner_id"_L1, bearerUser(request)},
                        {"is_public"_L1, false},
                        {"added_at"_L1, nowSeconds(service)},
                        {"is_ai"_L1, ai}};
        // The key is stored only when the body held a string, so a row without a prompt has no
        // "ai_prompt" at all rather than an empty one.
        if (ai && body.value("ai_prompt"_L1).isString()) {
            row.insert("ai_prompt"_L1, body.value("ai_prompt"_L1));
        }
        list.append(row);
    }
    // One event covers the whole batch and goes out after the rows are stored. An empty batch
    // still gets its event and answers "added": 0.
    announceCharacterChanged(service, id, u"added"_s, ids, bearerUser(request));
    return Reply::json(QJsonObject{{"added"_L1, int(ids.size())}}, 201);
}

// Ids that are not in the chat are ignored, and the answer is 204 whether or not anything was
// removed.
Reply removeCharacters(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QStringList ids = idsOf(request.jsonObject().value_or(QJsonObject()).value("character_ids"_L1));
    // The rows to keep are gathered in a second array and swapped in afterwards, so the stored
    // list is not changed while it is being walked. Every row with a listed id goes, repeats
    // included.
    QJsonArray kept;
    for (const QJsonValue& v : state.characters[request.param(u"id"_s)]) {
        if (!ids.contains(v.toObject().value("character_id"_L1).toString())) {
            kept.append(v);
        }
    }
    state.characters[request.param(u"id"_s)] = kept;
    // The event names the ids that were asked for, not just those that had a row.
    announceCharacterChanged(service, request.param(u"id"_s), u"removed"_s, ids, bearerUser(request));
    return Reply::empty(204);
}

// Changes the first row with this character id and leaves the loop there; running through the list
// without a match ends in the 404.
Reply updateCharacter(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    QJsonArray& list = state.characters[request.param(u"id"_s)];
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    for (int i = 0; i < list.size(); ++i) {
        // toObject() gives a copy, so edits to it reach the state only through the write back into
        // list[i] below.
        QJsonObject row = list[i].toObject();
        if (row.value("character_id"_L1).toString() != request.param(u"cid"_s)) {
            continue;
        }
        // Only these three keys can be changed; "character_id", "owner_id" and "added_at" in a
        // body are ignored. A key missing from the body keeps its old value, while an explicit
        // null is stored as null.
        for (auto key : {"is_public"_L1, "is_ai"_L1, "ai_prompt"_L1}) {
            if (body.contains(key)) {
                row.insert(key, body.value(key));
            }
        }
        list[i] = row;
        announceCharacterChanged(service, request.param(u"id"_s), u"updated"_s, {request.param(u"cid"_s)},
                                 bearerUser(request));
        return Reply::json(row);
    }
    return Reply::error(404, u"Character not in this chat"_s, u"character_not_found"_s);
}

// The shared filter behind the invitation and join request lists. It copies the matching rows in
// their stored order and leaves the source untouched.
QJsonArray rowsWhere(const QJsonArray& rows, const std::function<bool(const QJsonObject&)>& keep) {
    QJsonArray picked;
    for (const QJsonValue& v : rows) {
        if (keep(v.toObject())) {
            picked.append(v);
        }
    }
    return picked;
}

// Answered and revoked invitations stay in the state, so the status test is what keeps them out of
// this list.
Reply myInvitations(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    return Reply::json(QJsonObject{
        {"invitations"_L1, rowsWhere(service.state<ChatsState>().invitations, [&](const QJsonObject& r) {
             return r.value("invited_user_id"_L1) == caller && r.value("status"_L1) == "pending"_L1;
         })}});
}

// The chat itself is not looked up: an unknown id matches no row and answers an empty list instead
// of a 404.
Reply chatInvitations(FakeService& service, const Request& request) {
    const QString id = request.param(u"id"_s);
    return Reply::json(QJsonObject{
        {"invitations"_L1, rowsWhere(service.state<ChatsState>().invitations, [&](const QJsonObject& r) {
             return r.value("chat_id"_L1) == id && r.value("status"_L1) == "pending"_L1;
         })}});
}

// Invites as many of the listed users as there are free seats and reports how the rest were passed
// over. With 5 seats, 3 of them taken, and a list of one member and three others, the answer is
// created 2, skipped 1, skipped_full 1, seats_left 0.
Reply createInvitations(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    // A chat without "max_participants" counts as having 5 seats. Only the chat row is consulted,
    // so invitations still pending from earlier requests do not lower the number.
    int seatsLeft = chat->value("max_participants"_L1).toInt(5) - activeCount(*chat);
    if (seatsLeft <= 0) {
        return Reply::error(409, u"This chat is full"_s, u"chat_full"_s);
    }
    int created = 0;
    int skipped = 0;
    int skippedFull = 0;
    for (const QString& user : idsOf(request.jsonObject().value_or(QJsonObject()).value("user_ids"_L1))) {
        // Membership is tested before the seats, so a member counts as skipped even once the seats
        // have run out.
        if (isActiveMember(*chat, user)) {
            ++skipped;
            continue;
        }
        // Running out of seats midway does not fail the request: the invitations made so far
        // stand, and the rest of the list is only counted.
        if (seatsLeft <= 0) {
            ++skippedFull;
            continue;
        }
        --seatsLeft;
        ++created;
        // The profile is null for a user without one, in which case the invitation is still made,
        // with an empty username.
        const QJsonObject* profile = service.state<ProfilesState>().find(user);
        // nextId is a counter kept in the state, so each invitation made here takes a fresh
        // number.
        state.invitations.append(QJsonObject{
            {"invitation_id"_L1, u"inv_%1"_s.arg(state.nextId++)},
            {"chat_id"_L1, id},
            {"invited_user_id"_L1, user},
            {"invited_username"_L1, profile ? profile->value("username"_L1).toString() : QString()},
            {"inviter_user_id"_L1, bearerUser(request)},
            {"inviter_username"_L1, bearerUser(request)},
            {"chat_title"_L1, chat->value("title"_L1)},
            {"status"_L1, u"pending"_s},
            {"created_at"_L1, nowSeconds(service)}});
    }
    return Reply::json(QJsonObject{{"created"_L1, created},
                                   {"skipped"_L1, skipped},
                                   {"skipped_full"_L1, skippedFull},
                                   {"seats_left"_L1, seatsLeft}});
}

// Sets the status of the invitation; answers its row, or none when there is no such invitation.
std::optional<QJsonObject> settleInvitation(ChatsState& state, const QString& invitationId,
                                            const QString& status, const QString& caller = {}) {
    // The first matching row wins. A chat id can fit several rows, for example an old rejected
    // invitation and a new one, so that form also asks for the caller and the pending status. An
    // empty caller switches it off.
    for (int i = 0; i < state.invitations.size(); ++i) {
        QJsonObject row = state.invitations[i].toObject();
        const bool byChat = !caller.isEmpty() && row.value("chat_id"_L1).toString() == invitationId &&
                            row.value("invited_user_id"_L1).toString() == caller &&
                            row.value("status"_L1).toString() == "pending"_L1;
        if (row.value("invitation_id"_L1).toString() == invitationId || byChat) {
            row.insert("status"_L1, status);
            // The row is a copy, so it has to be put back for the new status to last.
            state.invitations[i] = row;
            return row;
        }
    }
    return std::nullopt;
}

// <inv> is the invitation's id or, as the chat settings send it, the invitee's user id in this chat.
Reply revokeInvitation(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QString inv = request.param(u"inv"_s);
    // The user id form needs the chat and the pending status as well, because the same user may
    // have invitations to other chats or settled ones to this chat.
    for (int i = 0; i < state.invitations.size(); ++i) {
        QJsonObject row = state.invitations[i].toObject();
        const bool byUser = row.value("chat_id"_L1).toString() == id &&
                            row.value("invited_user_id"_L1).toString() == inv &&
                            row.value("status"_L1).toString() == "pending"_L1;
        if (row.value("invitation_id"_L1).toString() == inv || byUser) {
            // The row stays in the list with a new status. That is enough to hide it, since both
            // invitation lists show pending rows only.
            row.insert("status"_L1, u"revoked"_s);
            state.invitations[i] = row;
            return Reply::json(QJsonObject{{"ok"_L1, true}});
        }
    }
    return Reply::error(404, u"Invitation not found"_s, u"invitation_not_found"_s);
}

// Settles the invitation first and looks for the chat afterwards, so the new status is stored even
// when the chat no longer exists.
Reply answerInvitation(FakeService& service, const Request& request, bool accept) {
    ChatsState& state = service.state<ChatsState>();
    const auto row = settleInvitation(state, request.param(u"inv"_s), accept ? u"accepted"_s : u"rejected"_s,
                                      bearerUser(request));
    if (!row) {
        return Reply::error(404, u"Invitation not found"_s, u"invitation_not_found"_s);
    }
    QJsonObject* chat = find(state, row->value("chat_id"_L1).toString());
    // A rejection ends here, and so does an accept whose chat is gone: both answer a plain "ok"
    // without adding a member.
    if (!accept || !chat) {
        return Reply::json(QJsonObject{{"ok"_L1, true}});
    }
    addMember(service, *chat, bearerUser(request));
    // The copy is taken after addMember, so the answer already reflects the caller joining.
    // "owner_id" goes into the copy alone and never into the stored chat.
    QJsonObject answer = *chat;
    answer.insert("owner_id"_L1, chat->value("created_by"_L1));
    return Reply::json(answer);
}

// There is no status test here, unlike in the owner's lists: callers also see their requests that
// were approved or rejected. The person asking is held under "invited_user_id", the same key
// invitations use.
Reply myJoinRequests(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    return Reply::json(QJsonObject{
        {"invitations"_L1, rowsWhere(service.state<ChatsState>().joinRequests, [&](const QJsonObject& r) {
             return r.value("invited_user_id"_L1).toString() == caller;
         })}});
}

// Common to the list of one chat and the list over all the caller's chats; ofChat decides which
// chat ids count.
QJsonArray pendingRequests(const ChatsState& state, const std::function<bool(const QString&)>& ofChat) {
    return rowsWhere(state.joinRequests, [&](const QJsonObject& r) {
        return r.value("status"_L1) == "pending"_L1 && ofChat(r.value("chat_id"_L1).toString());
    });
}

Reply chatJoinRequests(FakeService& service, const Request& request) {
    const QString id = request.param(u"id"_s);
    return Reply::json(
        QJsonObject{{"invitations"_L1, pendingRequests(service.state<ChatsState>(),
                                                       [&](const QString& c) { return c == id; })}});
}

// Gathers the pending requests of every chat the caller owns.
Reply incomingJoinRequests(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    if (!state.incomingJoinRequests) {
        return Reply::error(404, u"Not found"_s);
    }
    const QString caller = bearerUser(request);
    // A request whose chat can't be found is left out; the null test must come before isOwner,
    // which needs the row.
    return Reply::json(QJsonObject{{"invitations"_L1, pendingRequests(state, [&](const QString& c) {
                                        const QJsonObject* chat = find(state, c);
                                        return chat && isOwner(*chat, caller);
                                    })}});
}

// The pending request of the user for the chat, as an index into the list; -1 when there is none.
int requestIndex(const ChatsState& state, const QString& chatId, const QString& userId) {
    // Callers get the position rather than the row because they write the changed row back to it.
    // It holds only as long as nothing is inserted into or removed from the list.
    for (int i = 0; i < state.joinRequests.size(); ++i) {
        const QJsonObject r = state.joinRequests[i].toObject();
        if (r.value("chat_id"_L1) == chatId && r.value("invited_user_id"_L1) == userId &&
            r.value("status"_L1) == "pending"_L1) {
            return i;
        }
    }
    return -1;
}

// The owner's answer to one pending request. Rejecting only changes the status; approving first
// settles which chat the user joins, then checks that chat's seats, adds the member and marks the
// request. A refusal on the way leaves the request pending, so it can be answered again.
Reply answerJoinRequest(FakeService& service, const Request& request, bool approve) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QString user = request.param(u"user"_s);
    QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    if (!isOwner(*chat, bearerUser(request))) {
        return forbidden(u"Only the owner can answer join requests"_s);
    }
    // Only pending requests are found, so answering the same one twice gives a 404 the second
    // time.
    const int index = requestIndex(state, id, user);
    if (index < 0) {
        return Reply::error(404, u"No such join request"_s, u"join_request_not_found"_s);
    }
    QJsonObject row = state.joinRequests[index].toObject();
    if (!approve) {
        row.insert("status"_L1, u"rejected"_s);
        state.joinRequests[index] = row;
        announceParticipantChanged(service, id, u"join_request_resolved"_s, user, {}, bearerUser(request));
        return Reply::json(QJsonObject{{"ok"_L1, true}});
    }
    // Three cases: absent or empty means the chat that was asked for, "new" starts a thread, and
    // any other text is taken as the id of an existing chat.
    const QString into = request.jsonObject().value_or(QJsonObject()).value("into"_L1).toString();
    QString target = id;
    if (into == "new"_L1) {
        // Missing numbers read as 0, and 0 >= 0 refuses, so a new thread needs a limit to be set.
        // With used 2 and limit 3 it passes and used becomes 3; the next one gets the 402.
        if (state.slots.value("used"_L1).toInt() >= state.slots.value("limit"_L1).toInt()) {
            return Reply::json(QJsonObject{{"error"_L1, u"You have no free chat slot"_s}}, 402);
        }
        QJsonObject thread = newChat(service, chat->value("created_by"_L1).toString(),
                                     chat->value("title"_L1).toString() + " (thread)"_L1);
        // A thread names the chat it was started from and its place after the chat's other threads.
        int threads = 0;
        // Counted before the new thread is stored with its "started_from", so it does not count
        // itself. With two earlier threads of this chat the count is 2 and the new position 3.
        for (const auto& [otherId, other] : state.chats) {
            threads += other.value("started_from"_L1).toObject().value("chat_id"_L1).toString() == id ? 1 : 0;
        }
        thread.insert("started_from"_L1, QJsonObject{{"chat_id"_L1, id},
                                                     {"title"_L1, chat->value("title"_L1)},
                                                     {"player_id"_L1, user},
                                                     {"position"_L1, threads + 1}});
        target = thread.value("chat_id"_L1).toString();
        // The thread has to be in the map before the lookup below, which finds the target by id in
        // all three cases.
        state.chats[target] = thread;
        state.slots.insert("used"_L1, state.slots.value("used"_L1).toInt() + 1);
    } else if (!into.isEmpty()) {
        target = into;
    }
    // An "into" that names no chat ends here with a 404.
    QJsonObject* joined = find(state, target);
    if (!joined) {
        return notFound();
    }
    // The seats that matter are those of the chat being joined, which may differ from the one in
    // the path. With no "max_participants", five active members make it full.
    if (activeCount(*joined) >= joined->value("max_participants"_L1).toInt(5)) {
        return Reply::error(409, u"This chat is full"_s, u"chat_full"_s);
    }
    addMember(service, *joined, user);
    row.insert("status"_L1, u"approved"_s);
    state.joinRequests[index] = row;
    // The event goes to the chat the request was made for, even when the user joined another; the
    // answer names the chat actually joined.
    announceParticipantChanged(service, id, u"join_request_resolved"_s, user, {}, bearerUser(request));
    return Reply::json(QJsonObject{{"chat_id"_L1, target}});
}

// Kick, block and unblock share the lookup and the owner check. Kick and block both take the user
// out of the chat; block also remembers them.
Reply participantAction(FakeService& service, const Request& request, const QString& action) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QString user = request.param(u"user"_s);
    QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    // The second half protects the owner: the chat's creator can't be the target, not even by
    // their own request, and gets the same 403 as a caller who is not the owner.
    if (!isOwner(*chat, bearerUser(request)) || user == chat->value("created_by"_L1).toString()) {
        return forbidden(u"Only the owner can do this"_s);
    }
    QStringList& blocked = state.blocked[id];
    // Unblocking only clears the entry. It returns before the removal and the event below, and
    // does not bring the user back into the chat. A user who was not blocked gets the same 204.
    if (action == "unblock"_L1) {
        blocked.removeAll(user);
        return Reply::empty(204);
    }
    // The test keeps one entry per user when a block is repeated.
    if (action == "block"_L1 && !blocked.contains(user)) {
        blocked.append(user);
    }
    removeMember(*chat, user);
    announceParticipantChanged(service, id, action == "block"_L1 ? u"blocked"_s : u"kicked"_s, user, user,
                               bearerUser(request));
    return action == "block"_L1 ? Reply::json(QJsonObject{{"ok"_L1, true}}) : Reply::empty(204);
}

}  // namespace

// Approves a request from code, without an HTTP call, so neither ownership nor free seats are
// checked here. A missing chat or no pending request makes it do nothing.
void approveJoinRequest(FakeService& service, const QString& chatId, const QString& userId) {
    ChatsState& state = service.state<ChatsState>();
    QJsonObject* chat = find(state, chatId);
    const int index = requestIndex(state, chatId, userId);
    if (!chat || index < 0) {
        return;
    }
    addMember(service, *chat, userId);
    QJsonObject row = state.joinRequests[index].toObject();
    row.insert("status"_L1, u"approved"_s);
    state.joinRequests[index] = row;
    // Announced as "join_approved" with the chat's creator as the one acting; the route above uses
    // "join_request_resolved" and the caller.
    announceParticipantChanged(service, chatId, u"join_approved"_s, userId, {},
                               chat->value("created_by"_L1).toString());
}

void addChatMembersRoutes(FakeService& service) {
    const QString one = base::chat + "/chats/<id>"_L1;
    // Adapts a handler that takes the service to the form route() wants. The handler is copied
    // into the stored lambda, while the service is held by reference and must outlive its routes.
    auto on = [&service](const QString& method, const QString& pattern,
                         std::function<Reply(FakeService&, const Request&)> handler) {
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, one + "/characters"_L1, listCharacters);
    // The lambda only fixes the last argument; the AI route below does the same with true.
    on(u"POST"_s, one + "/characters"_L1,
       [](FakeService& s, const Request& r) { return addCharacters(s, r, false); });
    on(u"DELETE"_s, one + "/characters"_L1, removeCharacters);
    on(u"PUT"_s, one + "/characters/<cid>"_L1, updateCharacter);
    on(u"POST"_s, one + "/ai-characters"_L1,
       [](FakeService& s, const Request& r) { return addCharacters(s, r, true); });

    on(u"GET"_s, base::chat + "/invitations"_L1, myInvitations);
    on(u"GET"_s, one + "/invitations"_L1, chatInvitations);
    on(u"POST"_s, one + "/invitations"_L1, createInvitations);
    on(u"DELETE"_s, one + "/invitations/<inv>"_L1, revokeInvitation);
    on(u"PUT"_s, base::chat + "/invitations/<inv>/accept"_L1,
       [](FakeService& s, const Request& r) { return answerInvitation(s, r, true); });
    on(u"PUT"_s, base::chat + "/invitations/<inv>/reject"_L1,
       [](FakeService& s, const Request& r) { return answerInvitation(s, r, false); });

    on(u"GET"_s, one + "/join-requests"_L1, chatJoinRequests);
    on(u"GET"_s, base::chat + "/join-requests/incoming"_L1, incomingJoinRequests);
    on(u"GET"_s, base::chat + "/join-requests"_L1, myJoinRequests);
    on(u"PUT"_s, one + "/join-requests/<user>/approve"_L1,
       [](FakeService& s, const Request& r) { return answerJoinRequest(s, r, true); });
    on(u"PUT"_s, one + "/join-requests/<user>/reject"_L1,
       [](FakeService& s, const Request& r) { return answerJoinRequest(s, r, false); });

    // One handler serves three routes, with the action's name taken both for the path and for the
    // call.
    for (const char* action : {"kick", "block", "unblock"}) {
        const QString name = QString::fromLatin1(action);
        // Block is the only PUT of the three. The name is captured by value because the lambda is
        // called long after this loop has ended.
        on(name == "block"_L1 ? u"PUT"_s : u"DELETE"_s, one + "/participants/<user>/"_L1 + name,
           [name](FakeService& s, const Request& r) { return participantAction(s, r, name); });
    }
}

}  // namespace zt::fake

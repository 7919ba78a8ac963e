// The stand-in's friends, lookup, direct chat and family routes (friends_state.h).

#include <QJsonDocument>

#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/user_pool_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;
using chats::nowSeconds;

namespace {

FriendsState& friendsOf(FakeService& service) {
    return service.state<FriendsState>();
}

// Builds the face of a user that the friend lists, rosters and friend events share. The name comes
// from the profile unless the state overrides it: ids in namelessIn get two blanks, ids in
// uuidNamed get their own id as the name. A user without a profile still gets an object, with an
// empty name and a null picture, so callers need no check.
QJsonObject personOf(FakeService& service, const QString& userId) {
    const FriendsState& state = friendsOf(service);
    const QJsonObject* profile = service.state<ProfilesState>().find(userId);
    QString username = profile ? profile->value("username"_L1).toString() : QString();
    if (state.namelessIn.contains(userId)) {
        username = u"  "_s;
    } else if (state.uuidNamed.contains(userId)) {
        username = userId;
    }
    const QString picture = profile ? profile->value("avatar_url"_L1).toString() : QString();
    return {{"user_id"_L1, userId},
            {"username"_L1, username},
            {"picture"_L1, picture.isEmpty() ? QJsonValue() : QJsonValue(picture)}};
}

bool exists(FakeService& service, const QString& userId) {
    return service.state<ProfilesState>().find(userId) != nullptr;
}

// A friendship is stored once, with the two people in either order, so both orders are compared.
// Callers test whether the optional holds a value, not the time in it: a friendship whose "since"
// is 0 still counts.
std::optional<qint64> friendsSince(const FriendsState& state, const QString& a, const QString& b) {
    for (const QJsonValue& v : state.friendships) {
        const QJsonObject f = v.toObject();
        const QString x = f.value("a"_L1).toString();
        const QString y = f.value("b"_L1).toString();
        if ((x == a && y == b) || (x == b && y == a)) {
            return f.value("since"_L1).toInteger();
        }
    }
    return std::nullopt;
}

// Blocks have a direction: this finds one made by "by" against "user". Code that cares about both
// directions has to ask twice with the ids swapped, as mayMessage() does.
bool blocks(const FriendsState& state, const QString& by, const QString& user) {
    for (const QJsonValue& v : state.blocks) {
        if (v["by"_L1].toString() == by && v["user"_L1].toString() == user) {
            return true;
        }
    }
    return false;
}

// Direction counts here too: a request from a to b is not found when asked for b to a. The index
// holds good until the array next changes, so callers use it at once.
int requestIndex(const FriendsState& state, const QString& from, const QString& to) {
    for (qsizetype i = 0; i < state.requests.size(); ++i) {
        const QJsonValue r = state.requests.at(i);
        if (r["from"_L1].toString() == from && r["to"_L1].toString() == to) {
            return int(i);
        }
    }
    return -1;
}

// Builds a second array from the entries the predicate accepts and then replaces the first, which
// avoids removing entries while walking over them. The order of the kept entries stays the same.
template <typename Keep>
void filter(QJsonArray& array, Keep keep) {
    QJsonArray kept;
    for (const QJsonValue& v : array) {
        if (keep(v.toObject())) {
            kept.append(v);
        }
    }
    array = kept;
}

// The predicate says what to keep, hence the negation. Both orders are matched, as in
// friendsSince(), and a pair that are not friends leaves the array as it was.
void endFriendship(FriendsState& state, const QString& a, const QString& b) {
    filter(state.friendships, [&](const QJsonObject& f) {
        const QString x = f.value("a"_L1).toString();
        const QString y = f.value("b"_L1).toString();
        return !((x == a && y == b) || (x == b && y == a));
    });
}

// Removes requests between the two in both directions, whoever sent them.
void dropRequests(FriendsState& state, const QString& a, const QString& b) {
    filter(state.requests, [&](const QJsonObject& r) {
        const QString from = r.value("from"_L1).toString();
        const QString to = r.value("to"_L1).toString();
        return !((from == a && to == b) || (from == b && to == a));
    });
}

// The body has a single "message" field. Handlers that also need an error code use Reply::error
// instead.
Reply message(int status, const QString& text) {
    return Reply::json(QJsonObject{{"message"_L1, text}}, status);
}

// ---- Friends ----

Reply listFriends(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QJsonArray rows;
    for (const QJsonValue& v : friendsOf(service).friendships) {
        const QJsonObject f = v.toObject();
        QString other;
        // The caller may stand on either side of the stored pair, so the friend is whichever id is
        // left. Friendships between other people are skipped.
        if (f.value("a"_L1).toString() == caller) {
            other = f.value("b"_L1).toString();
        } else if (f.value("b"_L1).toString() == caller) {
            other = f.value("a"_L1).toString();
        } else {
            continue;
        }
        QJsonObject row = personOf(service, other);
        row.insert("since"_L1, f.value("since"_L1).toInteger());
        rows.append(row);
    }
    return Reply::json(QJsonObject{{"friends"_L1, rows}});
}

Reply listRequests(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QJsonArray received;
    QJsonArray sent;
    for (const QJsonValue& v : friendsOf(service).requests) {
        const QJsonObject r = v.toObject();
        // The caller's side decides the list. For a request from u1 to u2, u2 finds it under
        // "received" as incoming with u1's face, and u1 finds it under "sent" as outgoing with
        // u2's face.
        const bool toMe = r.value("to"_L1).toString() == caller;
        const bool fromMe = r.value("from"_L1).toString() == caller;
        if (!toMe && !fromMe) {
            continue;
        }
        QJsonObject row =
            personOf(service, toMe ? r.value("from"_L1).toString() : r.value("to"_L1).toString());
        row.insert("direction"_L1, toMe ? u"incoming"_s : u"outgoing"_s);
        row.insert("created_at"_L1, r.value("created_at"_L1).toInteger());
        (toMe ? received : sent).append(row);
    }
    return Reply::json(QJsonObject{{"received"_L1, received}, {"sent"_L1, sent}});
}

Reply listBlocked(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QJsonArray rows;
    for (const QJsonValue& v : friendsOf(service).blocks) {
        // Lists the blocks the caller made. Being blocked by somebody else does not show up here.
        if (v["by"_L1].toString() != caller) {
            continue;
        }
        QJsonObject row = personOf(service, v["user"_L1].toString());
        row.insert("blocked_at"_L1, v["at"_L1].toInteger());
        rows.append(row);
    }
    return Reply::json(QJsonObject{{"blocked"_L1, rows}});
}

Reply sendRequest(FakeService& service, const Request& request) {
    FriendsState& state = friendsOf(service);
    const QString caller = bearerUser(request);
    const QString to = request.jsonObject().value_or(QJsonObject()).value("user_id"_L1).toString();
    // Asking oneself gets the same 404 as an unknown or missing id. The checks run from here in
    // order, so a blocked pair is told 403 before friendship or waiting requests are looked at.
    if (to.isEmpty() || to == caller || !exists(service, to)) {
        return message(404, u"User not found"_s);
    }
    // A block in either direction gives the same answer, so the reply does not reveal which of the
    // two made it.
    if (blocks(state, caller, to) || blocks(state, to, caller)) {
        return message(403, u"Cannot send request to this user"_s);
    }
    if (friendsSince(state, caller, to)) {
        return message(409, u"You are already friends"_s);
    }
    // A waiting request in the opposite direction also counts. If u2 has already asked u1, u1 gets
    // 409 here and has to accept that request instead of sending a second one.
    if (requestIndex(state, caller, to) >= 0 || requestIndex(state, to, caller) >= 0) {
        return message(409, u"Request already exists"_s);
    }
    state.requests.append(
        QJsonObject{{"from"_L1, caller}, {"to"_L1, to}, {"created_at"_L1, nowSeconds(service)}});
    // Sent after the request is stored, so a client that reloads its list on the event finds the
    // new entry.
    announceFriendEvent(service, u"friend_request_received"_s, caller, to);
    return Reply::json(QJsonObject{{"status"_L1, u"pending"_s}}, 201);
}

// The id in the path is the person who asked, and the caller has to be the one who was asked. A
// sender trying to accept their own request therefore finds no match and gets 404.
Reply answerRequest(FakeService& service, const Request& request, bool accept) {
    FriendsState& state = friendsOf(service);
    const QString caller = bearerUser(request);
    const QString from = request.param(u"id"_s);
    const int index = requestIndex(state, from, caller);
    if (index < 0) {
        return message(404, u"Friend request not found"_s);
    }
    // Both answers use the request up, so answering a second time gives 404 and cannot add the
    // friendship twice.
    state.requests.removeAt(index);
    if (accept) {
        state.friendships.append(
            QJsonObject{{"a"_L1, from}, {"b"_L1, caller}, {"since"_L1, nowSeconds(service)}});
    }
    // The roles turn round for the event: it comes from the person who answered and is aimed at
    // the one who sent the request.
    announceFriendEvent(service, accept ? u"friend_request_accepted"_s : u"friend_request_rejected"_s, caller,
                        from);
    return Reply::json(QJsonObject{{"status"_L1, accept ? u"accepted"_s : u"rejected"_s}});
}

Reply removeFriend(FakeService& service, const Request& request) {
    FriendsState& state = friendsOf(service);
    const QString caller = bearerUser(request);
    const QString other = request.param(u"id"_s);
    // One DELETE covers two cases: ending a friendship, or else withdrawing a request the caller
    // sent. A request the caller received is not touched and gives 404, since turning it down goes
    // through the reject route. The event type tells clients which case it was.
    if (friendsSince(state, caller, other)) {
        endFriendship(state, caller, other);
        announceFriendEvent(service, u"friend_removed"_s, caller, other);
    } else if (const int index = requestIndex(state, caller, other); index >= 0) {
        state.requests.removeAt(index);
        announceFriendEvent(service, u"friend_request_cancelled"_s, caller, other);
    } else {
        return message(404, u"Not found"_s);
    }
    return Reply::json(QJsonObject{{"status"_L1, u"removed"_s}});
}

Reply block(FakeService& service, const Request& request) {
    FriendsState& state = friendsOf(service);
    // A nonzero blockStatus makes the route fail with that status. It is tested before anything is
    // written, so a failed block leaves friendship and requests as they were.
    if (state.blockStatus != 0) {
        return Reply::error(state.blockStatus, u"The block could not be saved"_s);
    }
    const QString caller = bearerUser(request);
    const QString other = request.param(u"id"_s);
    // Blocking somebody twice keeps the first entry and its time, and still answers "blocked".
    if (!blocks(state, caller, other)) {
        state.blocks.append(
            QJsonObject{{"by"_L1, caller}, {"user"_L1, other}, {"at"_L1, nowSeconds(service)}});
    }
    // A block also ends the friendship and clears requests both ways. Lifting it later brings
    // neither back, so the two have to start again with a new request.
    endFriendship(state, caller, other);
    dropRequests(state, caller, other);
    return Reply::json(QJsonObject{{"status"_L1, u"blocked"_s}});
}

Reply unblock(FakeService& service, const Request& request) {
    FriendsState& state = friendsOf(service);
    const QString caller = bearerUser(request);
    const QString other = request.param(u"id"_s);
    // Takes away the caller's own block and leaves one made by the other person in place. With
    // nothing to remove the reply is still a success.
    filter(state.blocks, [&](const QJsonObject& b) {
        return !(b.value("by"_L1).toString() == caller && b.value("user"_L1).toString() == other);
    });
    return Reply::json(QJsonObject{{"status"_L1, u"unblocked"_s}});
}

Reply lookup(FakeService& service, const Request& request) {
    const QString identifier =
        request.jsonObject().value_or(QJsonObject()).value("identifier"_L1).toString().trimmed();
    if (identifier.isEmpty()) {
        return message(400, u"Enter a username or email"_s);
    }
    QString found;
    // The whole username has to match, though not its case: "Ann" finds "ann" but "an" does not.
    // If several profiles match, the first in the map's order is taken.
    for (const auto& [id, profile] : service.state<ProfilesState>().byUserId) {
        if (profile.value("username"_L1).toString().compare(identifier, Qt::CaseInsensitive) == 0) {
            found = id;
            break;
        }
    }
    // The user pool is asked when no username matched and the text has an @, so a username
    // containing that sign wins over an email. A pool user without a profile counts as not found.
    if (found.isEmpty() && identifier.contains(u'@')) {
        if (const PoolUser* user = service.state<UserPoolState>().find(identifier)) {
            found = exists(service, user->sub) ? user->sub : QString();
        }
    }
    if (found.isEmpty()) {
        return Reply::error(404, u"User not found"_s);
    }
    // The id came from the profile map or has passed exists(), which is why the pointer is used
    // without a null check. The name and picture go out as the profile has them, without the
    // overrides and the null picture of personOf().
    const QJsonObject* profile = service.state<ProfilesState>().find(found);
    return Reply::json(QJsonObject{{"user_id"_L1, found},
                                   {"username"_L1, profile->value("username"_L1).toString()},
                                   {"picture"_L1, profile->value("avatar_url"_L1)}});
}

// ---- Direct chats ----

bool isDirect(const QJsonObject& row) {
    return row.value("kind"_L1).toString() == "direct"_L1;
}

// Gives the participants' ids in their stored order; a row without participants gives an empty
// list.
QStringList peopleOf(const QJsonObject& row) {
    QStringList ids;
    for (const QJsonValue& p : row.value("participants"_L1).toArray()) {
        ids.append(p["user_id"_L1].toString());
    }
    return ids;
}

// Returns the first participant who is not "me". If there is none the result is empty, which
// mayMessage() turns into a refusal.
QString otherOf(const QJsonObject& row, const QString& me) {
    for (const QString& id : peopleOf(row)) {
        if (id != me) {
            return id;
        }
    }
    return {};
}

// Takes the end of the chat's list as the newest message, so it relies on messages being kept in
// time order. A chat that is unknown or has no messages gives no value.
std::optional<QJsonObject> lastMessageOf(FakeService& service, const QString& chatId) {
    const auto& all = service.state<MessagesState>().chats;
    const auto it = all.find(chatId);
    if (it == all.end() || it->second.isEmpty()) {
        return std::nullopt;
    }
    return it->second.last();
}

// Builds the chat as one person sees it. The unread, hidden and can_message values depend on the
// caller, so they go into a separate row and the two people can get different answers for the same
// stored chat.
QJsonObject directRow(FakeService& service, const QJsonObject& stored, const QString& caller) {
    FriendsState& state = friendsOf(service);
    const QString chatId = stored.value("chat_id"_L1).toString();
    QJsonObject row = withChatPlaces(service, stored);
    const QJsonObject seeded = stored.value("direct"_L1).toObject();
    const std::optional<QJsonObject> last = lastMessageOf(service, chatId);
    // A chat without messages counts as time 0 in the comparisons below.
    const qint64 lastAt = last ? last->value("created_at"_L1).toInteger() : 0;

    bool unread = false;
    // One's own last message is not unread. For the other person's, a stored read time decides: a
    // message at 500 is unread after a read at 400 and read after one at 500. Without a stored
    // time the seed's "unread" flag is used, and without that flag the message is unread.
    if (last && last->value("user_id"_L1).toString() != caller) {
        const QJsonValue readAt = state.readAt.value(chatId).toObject().value(caller);
        unread = readAt.isUndefined() ? seeded.value("unread"_L1).toBool(true) : lastAt > readAt.toInteger();
    }
    // Hiding lasts until something newer arrives. Hidden at 1000, the chat stays hidden with a
    // last message at 1000 and comes back with one at 1001. The >= also keeps a chat hidden when a
    // message was written in the same second.
    const QJsonValue hiddenAt = state.hiddenAt.value(chatId).toObject().value(caller);
    const bool hidden = !hiddenAt.isUndefined() && hiddenAt.toInteger() >= lastAt;
    row.insert("direct"_L1,
               QJsonObject{{"unread"_L1, unread},
                           {"can_message"_L1, mayMessage(service, caller, otherOf(stored, caller))},
                           {"hidden"_L1, hidden}});
    if (last) {
        // The preview is cut to the first 200 UTF-16 units of the text.
        QJsonObject m{{"message_id"_L1, last->value("message_id"_L1)},
                      {"user_id"_L1, last->value("user_id"_L1)},
                      {"preview"_L1, last->value("content"_L1).toString().left(200)},
                      {"created_at"_L1, lastAt}};
        const QJsonArray attachments = last->value("attachments"_L1).toArray();
        // Just the first attachment is named, by its type, with "file" when it has none.
        if (!attachments.isEmpty()) {
            m.insert("attachment"_L1, attachments.first()["type"_L1].toString(u"file"_s));
        }
        // An "ic" message also carries its character. The name is looked up now, so a rename shows
        // at once, and a character that no longer exists leaves the id without a name.
        if (last->value("message_type"_L1).toString() == "ic"_L1 && last->contains("character_id"_L1)) {
            m.insert("character_id"_L1, last->value("character_id"_L1));
            const auto& characters = service.state<CharactersState>().byId;
            const auto c = characters.find(last->value("character_id"_L1).toString());
            if (c != characters.end()) {
                m.insert("character_name"_L1, c->second.value("name"_L1));
            }
        }
        if (last->value("deleted"_L1).toBool()) {
            m.insert("deleted"_L1, true);
        }
        row.insert("last_message"_L1, m);
        // The later of the two times wins: a message at 900 in a chat updated at 700 gives 900.
        // listDirect() sorts by this value, so a new message moves its chat up even if the stored
        // row was not touched.
        row.insert("updated_at"_L1, qMax(lastAt, stored.value("updated_at"_L1).toInteger()));
    }
    return row;
}

Reply listDirect(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QList<QJsonObject> rows;
    for (const auto& [id, row] : service.state<ChatsState>().chats) {
        // Hidden chats stay in the list with their flag set, so leaving them out is up to the
        // client.
        if (isDirect(row) && peopleOf(row).contains(caller)) {
            rows.append(directRow(service, row, caller));
        }
    }
    // Newest first. The sort needs the finished rows, because directRow() may have raised
    // updated_at above the stored value. Chats with the same time come in no fixed order.
    std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("updated_at"_L1).toInteger() > b.value("updated_at"_L1).toInteger();
    });
    QJsonArray list;
    for (const QJsonObject& row : rows) {
        list.append(row);
    }
    return Reply::json(QJsonObject{{"chats"_L1, list}});
}

Reply openDirect(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    const QString other = request.jsonObject().value_or(QJsonObject()).value("user_id"_L1).toString();
    ChatsState& chats = service.state<ChatsState>();
    // An existing chat is returned before the friendship check, so two people who are no longer
    // friends can still open their old chat; its can_message is then false. The "created" flag and
    // the status, 200 or 201, tell the client which case it got.
    for (const auto& [id, row] : chats.chats) {
        const QStringList people = peopleOf(row);
        if (isDirect(row) && people.contains(caller) && people.contains(other)) {
            QJsonObject answer = directRow(service, row, caller);
            answer.insert("created"_L1, false);
            return Reply::json(answer);
        }
    }
    // Starting a new chat needs a known user, a friendship and no block in either direction.
    if (other.isEmpty() || !exists(service, other) || !mayMessage(service, caller, other)) {
        return Reply::error(403, u"You can only message your friends"_s, u"not_friends"_s);
    }
    const qint64 now = nowSeconds(service);
    QJsonObject row = chats::newChat(chats, caller, QString(), now);
    // The second person has to be in the row before the loop below, which gives each participant a
    // name and a picture.
    chats::addMember(row, other, now);
    QJsonArray participants;
    for (const QJsonValue& p : row.value("participants"_L1).toArray()) {
        QJsonObject person = p.toObject();
        const QJsonObject face = personOf(service, person.value("user_id"_L1).toString());
        person.insert("username"_L1, face.value("username"_L1));
        person.insert("profile_picture"_L1, face.value("picture"_L1));
        participants.append(person);
    }
    // The loop filled a separate array, so it has to be put back into the row to take effect.
    row.insert("participants"_L1, participants);
    // This value is what isDirect() looks for. Without it the chat would be missing from the
    // direct list, and opening it again would create another one.
    row.insert("kind"_L1, u"direct"_s);
    row.insert("settings"_L1, QJsonObject{{"is_public"_L1, false}});
    row.insert("max_participants"_L1, 2);
    const QString id = row.value("chat_id"_L1).toString();
    // The row is stored once it is complete. Its id also goes into directChats, just as
    // seedFriends() does for the seeded chats.
    chats.chats[id] = row;
    service.state<ChatPlacesState>().directChats.insert(id);
    QJsonObject answer = directRow(service, row, caller);
    answer.insert("created"_L1, true);
    return Reply::json(answer, 201);
}

Reply hideDirect(FakeService& service, const Request& request) {
    const QString chatId = request.param(u"id"_s);
    const QJsonObject* row = chats::find(service.state<ChatsState>(), chatId);
    const QString caller = bearerUser(request);
    // A chat the caller is not in gets the same 404 as one that does not exist, so the reply does
    // not give its existence away. Chats of other kinds cannot be hidden here.
    if (!row || !isDirect(*row) || !peopleOf(*row).contains(caller)) {
        return Reply::error(404, u"Chat not found"_s);
    }
    FriendsState& state = friendsOf(service);
    // hiddenAt maps a chat id to an object of user ids and times. value() hands back a copy, so
    // the inner object is changed and then put back. The other person's entry is kept, and the
    // chat stays visible to them.
    QJsonObject hidden = state.hiddenAt.value(chatId).toObject();
    hidden.insert(caller, nowSeconds(service));
    state.hiddenAt.insert(chatId, hidden);
    return Reply::json(QJsonObject{{"hidden"_L1, true}});
}

// A direct chat's new message reaches both people wherever they are, and counts as read by its writer.
void onNewMessage(FakeService& service, const QJsonObject& m) {
    const QString chatId = m.value("chat_id"_L1).toString();
    const QJsonObject* row = chats::find(service.state<ChatsState>(), chatId);
    // The listener hears new messages of other kinds of chat too; those stop here.
    if (!row || !isDirect(*row)) {
        return;
    }
    FriendsState& state = friendsOf(service);
    const QString sender = m.value("user_id"_L1).toString();
    // Moves the writer's read time to this message and leaves the other person's alone. It happens
    // before the permission check, so it also covers a message that is then refused.
    QJsonObject read = state.readAt.value(chatId).toObject();
    read.insert(sender, m.value("created_at"_L1).toInteger());
    state.readAt.insert(chatId, read);

    const QStringList people = peopleOf(*row);
    // Friendship or blocks may have changed since the chat was opened, so the right to write is
    // checked for each message. Returning here keeps a refused message from being sent on to the
    // other person's sockets below.
    if (!mayMessage(service, sender, otherOf(*row, sender))) {
        // Written where the writer may no longer write: the service says so to the clients.
        announceDirectMessageRefused(service, chatId);
        return;
    }
    const auto& joined = service.state<RealtimeState>().members;
    const auto inChat = joined.find(chatId);
    const QJsonObject frame{{"action"_L1, u"newMessage"_s}, {"message"_L1, m}};
    // Goes by connection, not by person, so somebody connected twice gets the frame on both.
    // Refused and closed connections, the writer's own and those of outsiders are passed over.
    for (const SocketConnect& c : service.log().socketConnects()) {
        const QString user = userOfToken(c.queryValue(u"token"_s));
        if (c.refusedStatus != 0 || user == sender || !people.contains(user) ||
            !service.sockets().isConnected(c.clientId)) {
            continue;
        }
        // Without this check a client that has joined the chat would receive the same message
        // twice.
        if (inChat != joined.end() && inChat->second.count(c.clientId)) {
            continue;  // it hears the chat's own announcement
        }
        service.sockets().sendJson(c.clientId, frame);
    }
}

// ---- Family links ----

QJsonObject characterWire(const QJsonObject& row, qint64 now) {
    // Turns a stored character into the form clients get, working on a copy. Fields already
    // present are kept, and missing ones are worked out from the seed's own keys.
    QJsonObject out = row;
    if (!out.contains("created_by"_L1)) {
        out.insert("created_by"_L1, row.value("owner_id"_L1).toString());
    }
    if (!out.contains("tag"_L1)) {
        out.insert("tag"_L1, row.value("name"_L1).toString().toLower());
    }
    if (!out.contains("created_at"_L1)) {
        // The seed gives an age in minutes: with now at 10000 and an age of 5, the result is 10000
        // - 5 * 60 = 9700. Without an age it is the current time.
        out.insert("created_at"_L1, now - row.value("created_ago_min"_L1).toInteger() * 60);
    }
    if (!out.contains("updated_at"_L1)) {
        // Reads from "out", not "row", because created_at may have been filled in just above.
        out.insert("updated_at"_L1, out.value("created_at"_L1));
    }
    // The seed's keys go last, since the steps above still read owner_id and created_ago_min.
    for (const char* seedKey : {"owner_id", "avatar_url", "created_ago_min"}) {
        out.remove(QLatin1String(seedKey));
    }
    return out;
}

// A character has its owner under created_by or, in seeded rows, under owner_id. The first wins
// when it is filled in, which matches what characterWire() reports.
QString ownerOf(const QJsonObject& row) {
    const QString by = row.value("created_by"_L1).toString();
    return by.isEmpty() ? row.value("owner_id"_L1).toString() : by;
}

Reply familyIncoming(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QJsonArray rows;
    for (const QJsonValue& v : friendsOf(service).familyRequests) {
        // Matches on the owner that familySend() stored with the request, and passes the rows on
        // as they are.
        if (v["to_user_id"_L1].toString() == caller) {
            rows.append(v);
        }
    }
    return Reply::json(QJsonObject{{"requests"_L1, rows}});
}

int familyIndex(const FriendsState& state, const QString& requestId, const QString& caller) {
    for (qsizetype i = 0; i < state.familyRequests.size(); ++i) {
        const QJsonValue r = state.familyRequests.at(i);
        // The request must also be addressed to the caller. Somebody else's request gives -1 and
        // so the same 404 as an unknown id.
        if (r["request_id"_L1].toString() == requestId && r["to_user_id"_L1].toString() == caller) {
            return int(i);
        }
    }
    return -1;
}

Reply familyAnswer(FakeService& service, const Request& request, bool accept) {
    FriendsState& state = friendsOf(service);
    const QString caller = bearerUser(request);
    const int index = familyIndex(state, request.param(u"id"_s), caller);
    if (index < 0) {
        return Reply::error(404, u"Request not found"_s);
    }
    const QJsonObject r = state.familyRequests.at(index).toObject();
    // Declining needs no further checks, so it works even after the friendship has ended or the
    // character is gone.
    if (!accept) {
        state.familyRequests.removeAt(index);
        return Reply::empty(204);
    }
    // The friendship may have ended while the request was waiting, so it is checked again on
    // accepting. The request can no longer succeed as it stands and is dropped along with the
    // refusal.
    if (!friendsSince(state, caller, r.value("from_user_id"_L1).toString())) {
        state.familyRequests.removeAt(index);
        return Reply::error(403, u"You are no longer friends"_s);
    }
    // Unlike the refusals around it, this one keeps the request, so it can be accepted later once
    // familyFull is off.
    if (state.familyFull) {
        return Reply::error(409, u"The family section is full"_s);
    }
    const auto& characters = service.state<CharactersState>().byId;
    const auto character = characters.find(r.value("to_character_id"_L1).toString());
    // The caller's own character may have gone since the request was made; the request is then
    // dropped too.
    if (character == characters.end()) {
        state.familyRequests.removeAt(index);
        return Reply::error(404, u"Character not found"_s);
    }
    state.familyRequests.removeAt(index);
    return Reply::json(characterWire(character->second, nowSeconds(service)));
}

Reply familySend(FakeService& service, const Request& request) {
    FriendsState& state = friendsOf(service);
    const QString caller = bearerUser(request);
    const auto& characters = service.state<CharactersState>().byId;
    const auto mine = characters.find(request.param(u"id"_s));
    const QString theirs =
        request.jsonObject().value_or(QJsonObject()).value("their_character_id"_L1).toString();
    const auto their = characters.find(theirs);
    // The character in the path has to belong to the caller, while the other one just has to
    // exist. The three failures share one 404, so a foreign character looks the same as a missing
    // one.
    if (mine == characters.end() || their == characters.end() || ownerOf(mine->second) != caller) {
        return Reply::error(404, u"Character not found"_s);
    }
    const QString owner = ownerOf(their->second);
    // The friendship that counts is with the owner of the other character, which is looked up here
    // because the request body names just the character.
    if (!friendsSince(state, caller, owner)) {
        return Reply::error(403, u"You are not friends"_s);
    }
    // familySendStatus makes sending fail on demand: 409 has a text of its own, other nonzero
    // values share one, and 0 lets the request through. It comes after the real checks, so their
    // 404 and 403 still win.
    if (state.familySendStatus == 409) {
        return Reply::error(409, u"A request for this character is already waiting"_s);
    }
    if (state.familySendStatus != 0) {
        return Reply::error(state.familySendStatus, u"The request could not be sent"_s);
    }
    const QJsonObject* profile = service.state<ProfilesState>().find(caller);
    // Names and avatars are copied in at this moment, so later changes to a character or profile
    // do not alter a waiting request. The id uses the counter before raising it: with nextId at 7
    // this request is famreq_7 and the next one famreq_8.
    state.familyRequests.append(
        QJsonObject{{"request_id"_L1, u"famreq_%1"_s.arg(state.nextId++)},
                    {"from_user_id"_L1, caller},
                    {"from_username"_L1, profile ? profile->value("username"_L1) : QJsonValue()},
                    {"from_character_id"_L1, mine->first},
                    {"from_character_name"_L1, mine->second.value("name"_L1)},
                    {"from_character_avatar"_L1, mine->second.value("avatar_image_id"_L1)},
                    {"to_user_id"_L1, owner},
                    {"to_character_id"_L1, their->first},
                    {"to_character_name"_L1, their->second.value("name"_L1)},
                    {"to_character_avatar"_L1, their->second.value("avatar_image_id"_L1)},
                    {"created_at"_L1, nowSeconds(service)}});
    return Reply::empty(204);
}

Reply friendRosters(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    const FriendsState& state = friendsOf(service);
    QJsonArray rosters;
    for (const QJsonValue& v : state.friendships) {
        const QString a = v["a"_L1].toString();
        const QString b = v["b"_L1].toString();
        if (a != caller && b != caller) {
            continue;
        }
        // The caller can be on either side of the friendship, so the other id is the friend.
        const QString other = a == caller ? b : a;
        QJsonObject roster = personOf(service, other);
        QJsonArray characters;
        // Goes through all characters once per friend and picks those the friend owns. A friend
        // without characters still gets a roster, with an empty list.
        for (const auto& [id, row] : service.state<CharactersState>().byId) {
            if (ownerOf(row) == other) {
                characters.append(QJsonObject{{"character_id"_L1, id},
                                              {"name"_L1, row.value("name"_L1)},
                                              {"tag"_L1, row.value("tag"_L1)},
                                              {"avatar_image_id"_L1, row.value("avatar_image_id"_L1)}});
            }
        }
        roster.insert("characters"_L1, characters);
        rosters.append(roster);
    }
    return Reply::json(QJsonObject{{"friends"_L1, rosters}});
}

// Writes the relations, times and id counter. The name overrides and the switches that force
// failures (blockStatus, familyFull, familySendStatus) are not saved. A key added here has to be
// read in fromJson() as well.
QJsonObject toJson(const FriendsState& s) {
    return {{"friendships"_L1, s.friendships}, {"requests"_L1, s.requests},
            {"blocks"_L1, s.blocks},           {"family_requests"_L1, s.familyRequests},
            {"hidden_at"_L1, s.hiddenAt},      {"read_at"_L1, s.readAt},
            {"next_id"_L1, s.nextId}};
}

// Replaces these fields outright instead of adding to them. A key missing from the saved world
// reads as an empty list or object.
void fromJson(FriendsState& s, const QJsonObject& json) {
    s.friendships = json.value("friendships"_L1).toArray();
    s.requests = json.value("requests"_L1).toArray();
    s.blocks = json.value("blocks"_L1).toArray();
    s.familyRequests = json.value("family_requests"_L1).toArray();
    s.hiddenAt = json.value("hidden_at"_L1).toObject();
    s.readAt = json.value("read_at"_L1).toObject();
    // The counter starts from at least 1: a missing, zero or negative value gives 1.
    s.nextId = qMax(1, json.value("next_id"_L1).toInt(1));
}

}  // namespace

// The one rule for writing to somebody directly: both ids filled in, a friendship, and no block
// either way. The can_message flag, opening a new chat and the check on each new message all rest
// on it, so a change here reaches all three.
bool mayMessage(FakeService& service, const QString& a, const QString& b) {
    const FriendsState& state = friendsOf(service);
    return !a.isEmpty() && !b.isEmpty() && friendsSince(state, a, b) && !blocks(state, a, b) &&
           !blocks(state, b, a);
}

int announceFriendEvent(FakeService& service, const QString& type, const QString& fromUserId,
                        const QString& targetUserId) {
    // The sender's name and picture travel in the event, with the same overrides as in the lists.
    // The frame is broadcast, so target_user_id is there for clients to tell whom it concerns. The
    // result is whatever broadcastJson() returns.
    const QJsonObject from = personOf(service, fromUserId);
    return service.sockets().broadcastJson(
        QJsonObject{{"action"_L1, u"friendEvent"_s},
                    {"data"_L1, QJsonObject{{"event_type"_L1, type},
                                            {"from_user_id"_L1, fromUserId},
                                            {"from_username"_L1, from.value("username"_L1)},
                                            {"from_picture"_L1, from.value("picture"_L1)},
                                            {"target_user_id"_L1, targetUserId}}}});
}

// Also a broadcast; it names the chat but not the writer or the message.
int announceDirectMessageRefused(FakeService& service, const QString& chatId) {
    return service.sockets().broadcastJson(
        QJsonObject{{"action"_L1, u"directMessageRefused"_s}, {"chat_id"_L1, chatId}});
}

// Adds to the state without clearing it first, so running it twice on one state would double the
// friendships, requests, blocks and family requests.
void seedFriends(FakeService& service, const QJsonObject& fixture) {
    FriendsState& state = friendsOf(service);
    // The seed's "<name>_ago_min" arrive as "<name>_at".
    for (const QJsonValue& v : fixture.value("friends"_L1).toArray()) {
        // The time is taken from since_at, or from a plain "since" if that is missing, and is 0
        // when neither is a number.
        state.friendships.append(
            QJsonObject{{"a"_L1, v["a"_L1]},
                        {"b"_L1, v["b"_L1]},
                        {"since"_L1, v["since_at"_L1].toInteger(v["since"_L1].toInteger())}});
    }
    for (const QJsonValue& v : fixture.value("requests"_L1).toArray()) {
        // Taken over unchanged, so the fixture must already use the keys the routes read: from, to
        // and created_at.
        state.requests.append(v);
    }
    for (const QJsonValue& v : fixture.value("blocked"_L1).toArray()) {
        state.blocks.append(QJsonObject{{"by"_L1, v["by"_L1]},
                                        {"user"_L1, v["user"_L1]},
                                        {"at"_L1, v["blocked_at"_L1].toInteger(v["at"_L1].toInteger())}});
    }
    ChatPlacesState& places = service.state<ChatPlacesState>();
    for (const QJsonValue& v : fixture.value("muted"_L1).toArray()) {
        places.mutedUntilSecs[v.toString()] = ChatPlacesState::kAlwaysUntilSecs;
    }
    for (const QJsonValue& v : fixture.value("pins"_L1).toArray()) {
        // Pins are kept in milliseconds while nowSeconds() counts seconds, hence the factor 1000.
        places.pinnedAtMs[v.toString()] = nowSeconds(service) * 1000;
    }
    for (const QJsonValue& v : fixture.value("chats"_L1).toArray()) {
        // This notes just the ids as direct chats. listDirect() takes its rows from ChatsState, so
        // the chats themselves must be there as well.
        places.directChats.insert(v["chat_id"_L1].toString());
    }
    for (const QJsonValue& v : fixture.value("family_requests"_L1).toArray()) {
        state.familyRequests.append(v);
    }
    for (const QJsonValue& v : fixture.value("nameless"_L1).toArray()) {
        state.namelessIn.insert(v.toString());
    }
    // Reported once, after the whole fixture has been taken in.
    service.stateChanged();
}

void addFriendsRoutes(FakeService& service) {
    service.persist<FriendsState>(u"friends"_s, toJson, fromJson);
    // Handlers here take the service and the request, while a route wants a function of the
    // request alone; this wraps one into the other. The handler is copied into the route, but the
    // service is held by reference and must outlive it.
    auto on = [&service](const QString& method, const QString& pattern, auto handler) {
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    const QString friends = base::friends + "/friends"_L1;
    on(u"GET"_s, friends, listFriends);
    on(u"GET"_s, friends + "/requests"_L1, listRequests);
    on(u"GET"_s, friends + "/blocked"_L1, listBlocked);
    on(u"POST"_s, friends + "/requests"_L1, sendRequest);
    // Accept and reject share answerRequest() and differ in the flag; the family routes below do
    // the same with familyAnswer().
    on(u"PUT"_s, friends + "/requests/<id>/accept"_L1,
       [](FakeService& s, const Request& r) { return answerRequest(s, r, true); });
    on(u"PUT"_s, friends + "/requests/<id>/reject"_L1,
       [](FakeService& s, const Request& r) { return answerRequest(s, r, false); });
    on(u"DELETE"_s, friends + "/<id>"_L1, removeFriend);
    on(u"POST"_s, friends + "/<id>/block"_L1, block);
    on(u"DELETE"_s, friends + "/blocked/<id>"_L1, unblock);
    on(u"POST"_s, base::profile + "/profile/lookup"_L1, lookup);

    on(u"GET"_s, base::chat + "/chats/direct"_L1, listDirect);
    on(u"POST"_s, base::chat + "/chats/direct"_L1, openDirect);
    on(u"PUT"_s, base::chat + "/chats/<id>/hide"_L1, hideDirect);

    on(u"GET"_s, base::character + "/family-requests"_L1, familyIncoming);
    on(u"POST"_s, base::character + "/family-requests/<id>/accept"_L1,
       [](FakeService& s, const Request& r) { return familyAnswer(s, r, true); });
    on(u"POST"_s, base::character + "/family-requests/<id>/decline"_L1,
       [](FakeService& s, const Request& r) { return familyAnswer(s, r, false); });
    on(u"POST"_s, base::character + "/characters/<id>/family-requests"_L1, familySend);
    on(u"GET"_s, base::character + "/characters/friends"_L1, friendRosters);

    // Direct chats follow new messages through this listener. Each call of addFriendsRoutes() adds
    // another one, so calling it twice for one service would send the frames twice.
    service.state<MessagesState>().newMessageListeners.push_back(
        [&service](const QJsonObject& m) { onNewMessage(service, m); });
}

}  // namespace zt::fake

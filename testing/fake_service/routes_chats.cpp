// The stand-in's chats and membership, chat slots and feature switches (chats_state.h):
//   GET /chats, POST /chats, GET|PUT|DELETE /chats/<id>, PUT /chats/<id>/join,
//   DELETE /chats/<id>/leave, POST /chats/<id>/duplicate, GET|POST /chats/slots, GET /chats/features.

#include <QJsonDocument>
#include <algorithm>

#include "testing/fake_service/chat_appearance_state.h"
#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/chat_room_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/discover_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/fake_service/roles_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"
#include "testing/fake_service/slots_state.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace chats {

// Answers the chat routes from JSON rows held in ChatsState, one object per chat with its
// participants inside. The helpers in the chats namespace look up and edit these rows; the
// handlers below them check the request, change the row and build a Reply. Rows are stored plain,
// and places, roles and message counts are laid over a copy when a chat is read. Making or copying
// a chat needs a fixed order: refusals first, then the free slot check, then newChat, useSlot and
// storing the row. addChatsRoutes ties handlers to paths and registers the JSON save and load of
// the state.
qint64 nowSeconds(FakeService& service) {
    return service.state<ServiceClock>().nowSeconds();
}

qint64 nowMs(FakeService& service) {
    return service.state<ServiceClock>().nowMs();
}

// Hands out a pointer to the row inside the map, so edits through it change the stored chat. It is
// null for an unknown id and must not be used once the chat has been erased.
QJsonObject* find(ChatsState& state, const QString& chatId) {
    const auto it = state.chats.find(chatId);
    return it == state.chats.end() ? nullptr : &it->second;
}

// Gives back a copy of the participant entry, so changing it does not reach the chat; addMember
// shows how an entry is written back.
std::optional<QJsonObject> participantOf(const QJsonObject& chat, const QString& userId) {
    for (const QJsonValue& v : chat.value("participants"_L1).toArray()) {
        if (v.toObject().value("user_id"_L1).toString() == userId) {
            return v.toObject();
        }
    }
    return std::nullopt;
}

bool isActiveMember(const QJsonObject& chat, const QString& userId) {
    const auto p = participantOf(chat, userId);
    // An entry without an is_active field counts as active, here and in activeCount, so the two
    // agree on who holds a seat.
    return p && p->value("is_active"_L1).toBool(true);
}

bool isOwner(const QJsonObject& chat, const QString& userId) {
    // Without the empty check, a request with no user would own every chat whose row has no
    // created_by, since both sides would read as an empty string.
    return !userId.isEmpty() && chat.value("created_by"_L1).toString() == userId;
}

// Keeps one entry per user. Someone already listed is just switched back to active and keeps the
// earlier role, name and joined_at; the role and username arguments count for new entries alone.
void addMember(QJsonObject& chat, const QString& userId, qint64 now, const QString& role,
               const QString& username) {
    QJsonArray people = chat.value("participants"_L1).toArray();
    for (int i = 0; i < people.size(); ++i) {
        QJsonObject p = people[i].toObject();
        if (p.value("user_id"_L1).toString() == userId) {
            p.insert("is_active"_L1, true);
            // Qt's JSON values are copies, so the entry has to go back into the array and the
            // array back into the chat, or the change is lost.
            people[i] = p;
            chat.insert("participants"_L1, people);
            return;
        }
    }
    people.append(QJsonObject{{"user_id"_L1, userId},
                              {"username"_L1, username.isEmpty() ? userId : username},
                              {"role"_L1, role},
                              {"joined_at"_L1, now},
                              {"is_active"_L1, true}});
    chat.insert("participants"_L1, people);
}

// Falls back to the id when the user has no profile or the profile has no name, so a participant
// entry still gets something to show.
QString usernameOf(FakeService& service, const QString& userId) {
    const QJsonObject* profile = service.state<ProfilesState>().find(userId);
    const QString name = profile ? profile->value("username"_L1).toString() : QString();
    return name.isEmpty() ? userId : name;
}

void addMember(FakeService& service, QJsonObject& chat, const QString& userId, const QString& role) {
    addMember(chat, userId, nowSeconds(service), role, usernameOf(service, userId));
}

// Drops the entry altogether instead of marking it inactive. A user who joins again therefore gets
// a new entry with a new joined_at. A user who isn't listed leaves the array as it was.
void removeMember(QJsonObject& chat, const QString& userId) {
    QJsonArray kept;
    for (const QJsonValue& v : chat.value("participants"_L1).toArray()) {
        if (v.toObject().value("user_id"_L1).toString() != userId) {
            kept.append(v);
        }
    }
    chat.insert("participants"_L1, kept);
}

int activeCount(const QJsonObject& chat) {
    int n = 0;
    for (const QJsonValue& v : chat.value("participants"_L1).toArray()) {
        n += v.toObject().value("is_active"_L1).toBool(true) ? 1 : 0;
    }
    return n;
}

// Builds a row but does not store it or take a slot; createChat and duplicateChat do both
// afterwards. Each call uses up an id, so with nextId at 7 the row becomes chat_7 and the counter
// moves to 8.
QJsonObject newChat(ChatsState& state, const QString& owner, const QString& title, qint64 now,
                    const QString& ownerName) {
    const QString id = u"chat_%1"_s.arg(state.nextId++);
    QJsonObject row{{"chat_id"_L1, id},
                    {"title"_L1, title},
                    {"settings"_L1, QJsonObject()},
                    {"created_by"_L1, owner},
                    {"created_at"_L1, now},
                    {"updated_at"_L1, now},
                    {"participants"_L1, QJsonArray()},
                    {"max_participants"_L1, 5},
                    {"background_images"_L1, QJsonArray()},
                    {"selected_background_index"_L1, 0}};
    // The owner is the first participant and takes one of the five seats, which leaves four for
    // others.
    addMember(row, owner, now, u"owner"_s, ownerName);
    return row;
}

QJsonObject newChat(FakeService& service, const QString& owner, const QString& title) {
    return newChat(service.state<ChatsState>(), owner, title, nowSeconds(service),
                   usernameOf(service, owner));
}

std::optional<Reply> refusalOf(const ChatsState& state, const QString& text, const QString& field) {
    return wordRefusal(state.refusedWords, text, field);
}

Reply notFound() {
    return Reply::error(404, u"Chat not found"_s, u"chat_not_found"_s);
}

Reply forbidden(const QString& message) {
    return Reply::error(403, message, u"forbidden"_s);
}

}  // namespace chats

namespace {

using namespace chats;

bool hasFreeSlot(const ChatsState& state) {
    // Missing numbers read as 0, and 0 < 0 is false, so an empty slots object means no free slot.
    // With a limit of 3, the third chat passes at used 2 and the fourth is refused at used 3.
    return state.slots.value("used"_L1).toInt() < state.slots.value("limit"_L1).toInt();
}

// Counts up without looking at the limit, so callers ask hasFreeSlot first.
void useSlot(ChatsState& state) {
    state.slots.insert("used"_L1, state.slots.value("used"_L1).toInt() + 1);
}

// A chat row carries the chat's roles once the chat has any on the roles routes.
QJsonObject withRoles(FakeService& service, QJsonObject row) {
    // The row came in by value, so the roles go into the answer and not into the stored chat.
    const RolesState& roles = service.state<RolesState>();
    if (const auto it = roles.chats.find(row.value("chat_id"_L1).toString()); it != roles.chats.end()) {
        row.insert("roles"_L1, it->second.roles);
        row.insert("member_roles"_L1, it->second.memberRoles);
    }
    return row;
}

QJsonObject withMessageCount(FakeService& service, QJsonObject row) {
    // A count already in the row wins over the stored messages, so a row can state its own number.
    // Otherwise the chat's message list is counted, and a chat with no list gets 0.
    if (!row.contains("message_count"_L1)) {
        const auto& chats = service.state<MessagesState>().chats;
        const auto it = chats.find(row.value("chat_id"_L1).toString());
        row.insert("message_count"_L1, it == chats.end() ? 0 : int(it->second.size()));
    }
    return row;
}

// The chat row as the chat routes answer it: its places, roles, message count and settings.
QJsonObject served(FakeService& service, const QJsonObject& row) {
    // Works from the inside out: message count, places, roles, and asServed last, so that it
    // receives the row with all the other additions in it. The stored row stays as it is.
    return asServed(service.state<ChatsState>(),
                    withRoles(service, withChatPlaces(service, withMessageCount(service, row))));
}

Reply listChats(FakeService& service, const Request& request) {
    const QString caller = bearerUser(request);
    QJsonArray rows;
    for (const auto& [id, row] : service.state<ChatsState>().chats) {
        // The owner check comes on top of membership, so owners still see a chat in which they
        // have no active entry.
        if (isOwner(row, caller) || isActiveMember(row, caller)) {
            rows.append(served(service, row));
        }
    }
    return Reply::json(QJsonObject{{"chats"_L1, rows}});
}

Reply createChat(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    // A missing or unreadable body becomes an empty object and ends in the title refusal below, so
    // it needs no branch of its own.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString title = body.value("title"_L1).toString().trimmed();
    if (title.isEmpty()) {
        return Reply::error(400, u"A chat needs a title"_s, u"invalid_title"_s);
    }
    if (auto refused = refusalOf(state, title, u"title"_s)) {
        return *refused;
    }
    // A chat shown in World may hold the words of 18+ chats only when it is marked 18+ itself.
    const QJsonObject settings = body.value("settings"_L1).toObject();
    if (settings.value("discoverable"_L1).toBool() && !settings.value("mature"_L1).toBool()) {
        for (auto key : {"title"_L1, "description"_L1, "background"_L1}) {
            for (const QString& word : state.matureWords) {
                // Any string contains the empty string, so an empty word in the list would refuse
                // every listed chat without the isEmpty check. Matching ignores case and finds
                // parts of words: a listed word "abc" also hits "xABCx". A field the body lacks
                // reads as empty and matches nothing.
                if (!word.isEmpty() && body.value(key).toString().contains(word, Qt::CaseInsensitive)) {
                    return Reply::json(QJsonObject{{"reason"_L1, u"listing_needs_18_plus"_s},
                                                   {"category"_L1, u"sexual"_s},
                                                   {"field"_L1, key}},
                                       422);
                }
            }
        }
    }
    // Comes after the text checks, so a caller with bad text and no slots hears about the text.
    if (!hasFreeSlot(state)) {
        return Reply::json(
            QJsonObject{{"error"_L1, u"You have used all your chat slots"_s}, {"reason"_L1, u"slot_limit"_s}},
            409);
    }
    // Every refusal lies above this line, so a refused request uses up neither an id nor a slot.
    QJsonObject row = newChat(service, bearerUser(request), title);
    for (auto key : {"description"_L1, "background"_L1}) {
        if (body.contains(key)) {
            row.insert(key, body.value(key));
        }
    }
    // Settings that are missing or not an object are stored as an empty object, so later readers
    // find an object here.
    row.insert("settings"_L1, body.value("settings"_L1).toObject());
    useSlot(state);
    state.chats[row.value("chat_id"_L1).toString()] = row;
    return Reply::json(row, 201);
}

// The blocked users by the name and picture the chat's participant rows knew them by.
QJsonArray blockedDetails(const QJsonObject& chat, const QStringList& users) {
    QJsonArray details;
    for (const QString& user : users) {
        // Starts with the id as the name, which stays when the user has no participant entry, for
        // example after leaving.
        QJsonObject detail{{"user_id"_L1, user}, {"username"_L1, user}};
        for (const QJsonValue& v : chat.value("participants"_L1).toArray()) {
            const QJsonObject p = v.toObject();
            // The avatar is taken only along with a proper name; an entry whose username is not a
            // string leaves the detail at the bare id.
            if (p.value("user_id"_L1).toString() == user && p.value("username"_L1).isString()) {
                detail.insert("username"_L1, p.value("username"_L1));
                if (p.contains("avatar"_L1)) {
                    detail.insert("avatar"_L1, p.value("avatar"_L1));
                }
            }
        }
        details.append(detail);
    }
    return details;
}

// A chat's answer names its blocked users twice: their ids, and (unless switched off) their details.
Reply getChat(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* row = find(state, id);
    if (!row) {
        return notFound();
    }
    QJsonObject answer = served(service, *row);
    const auto blocked = state.blocked.find(id);
    // joinChat looks up the blocked list with operator[], which leaves an empty list behind for a
    // chat that had none. The isEmpty check keeps such a chat from answering with an empty
    // blocked_users field.
    if (blocked != state.blocked.end() && !blocked->second.isEmpty()) {
        answer.insert("blocked_users"_L1, QJsonArray::fromStringList(blocked->second));
        if (service.state<ChatRoomState>().blockedUserDetails) {
            answer.insert("blocked_user_details"_L1, blockedDetails(*row, blocked->second));
        }
    }
    return Reply::json(answer);
}

// Runs all its refusals before the first insert into the row, so a refused request leaves the chat
// untouched. Keep new checks above the loop that copies the fields. After the copy it tells the
// other members and answers with the updated row.
Reply updateChat(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    QJsonObject* row = find(state, request.param(u"id"_s));
    if (!row) {
        return notFound();
    }
    if (!isOwner(*row, bearerUser(request))) {
        return forbidden(u"Only the owner can change this chat"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    if (body.isEmpty()) {
        return Reply::error(400, u"No fields provided"_s, u"invalid_request"_s);
    }
    for (auto key : {"title"_L1, "description"_L1, "background"_L1}) {
        if (auto refused = refusalOf(state, body.value(key).toString(), key)) {
            return *refused;
        }
    }
    const QJsonObject rowSettings = row->value("settings"_L1).toObject();
    const bool listed = rowSettings.value("discoverable"_L1).toBool();
    // The mark counts if it is stored already or comes with this request, so an owner can add 18+
    // wording to a listed chat and set mature in the same call.
    const bool mature = rowSettings.value("mature"_L1).toBool() ||
                        body.value("settings"_L1).toObject().value("mature"_L1).toBool();
    if (listed && !mature) {
        for (auto key : {"title"_L1, "description"_L1, "background"_L1}) {
            for (const QString& word : state.matureWords) {
                if (!word.isEmpty() && body.value(key).toString().contains(word, Qt::CaseInsensitive)) {
                    return Reply::json(QJsonObject{{"reason"_L1, u"listing_needs_18_plus"_s},
                                                   {"category"_L1, u"sexual"_s},
                                                   {"field"_L1, key}},
                                       422);
                }
            }
        }
    }
    // The World settings of the change: a refused tagline, and the listing refusals of publishing (or
    // switching the adult mark off on) a chat whose texts hold words World lists only as 18+ or never.
    const QJsonObject given = body.value("settings"_L1).toObject();
    if (given.contains("tagline"_L1)) {
        if (auto refused = refusalOf(state, given.value("tagline"_L1).toString(), u"tagline"_s)) {
            return *refused;
        }
    }
    // These two values are what the settings will be after the merge further down: the request's
    // value if it sends one, else the stored one.
    const bool listedAfter =
        given.contains("discoverable"_L1) ? given.value("discoverable"_L1).toBool() : listed;
    const bool matureAfter = given.contains("mature"_L1) ? given.value("mature"_L1).toBool()
                                                         : rowSettings.value("mature"_L1).toBool();
    // Picks the changes that call for a new look at the listing. For a listed chat, sending mature
    // false or a tagline triggers it, while sending mature true alone does not. Sending
    // discoverable false makes listedAfter false, so a chat being taken down is not checked.
    const bool listingChange = (given.contains("discoverable"_L1) && listedAfter) ||
                               (given.contains("mature"_L1) && !matureAfter) || given.contains("tagline"_L1);
    if (listedAfter && listingChange) {
        const QString tagline = given.contains("tagline"_L1) ? given.value("tagline"_L1).toString()
                                                             : rowSettings.value("tagline"_L1).toString();
        const std::pair<QString, QString> texts[] = {
            {u"title"_s, row->value("title"_L1).toString()},
            {u"description"_s, row->value("description"_L1).toString()},
            {u"tagline"_s, tagline}};
        for (const auto& [field, text] : texts) {
            for (const QString& word : service.state<DiscoverState>().listingRefusedWords) {
                if (!word.isEmpty() && text.contains(word, Qt::CaseInsensitive)) {
                    return Reply::json(QJsonObject{{"reason"_L1, u"listing_not_allowed"_s},
                                                   {"category"_L1, u"graphic_violence"_s},
                                                   {"field"_L1, field}},
                                       422);
                }
            }
            // The 18+ mark lifts the second word list alone. The words World refuses outright were
            // checked just above, for marked chats too.
            if (matureAfter) {
                continue;
            }
            for (const QString& word : state.matureWords) {
                if (!word.isEmpty() && text.contains(word, Qt::CaseInsensitive)) {
                    return Reply::json(QJsonObject{{"reason"_L1, u"listing_needs_18_plus"_s},
                                                   {"category"_L1, u"sexual"_s},
                                                   {"field"_L1, field}},
                                       422);
                }
            }
        }
    }
    // Being present is enough: a null or an empty list also counts as touching the pictures.
    const bool touchesPictures = body.contains("background_images"_L1) ||
                                 body.contains("selected_background_index"_L1) ||
                                 body.contains("thumbnail"_L1);
    // Applies only while the picturesNeedMature switch is on, and looks at the listing as stored
    // before this request.
    if (service.state<ChatAppearanceState>().picturesNeedMature && touchesPictures && listed && !mature) {
        return Reply::json(QJsonObject{{"reason"_L1, u"listing_needs_18_plus"_s},
                                       {"category"_L1, u"sexual"_s},
                                       {"field"_L1, u"picture"_s}},
                           422);
    }
    for (const QJsonValue& image : body.value("background_images"_L1).toArray()) {
        // A picture is refused by its text, so a test triggers this with a path such as
        // "refused_1.png". The match is case-sensitive, and a single hit refuses the whole
        // request.
        if (image.toString().contains("refused"_L1)) {
            return Reply::json(
                QJsonObject{{"reason"_L1, u"content_not_allowed"_s}, {"field"_L1, u"picture"_s}}, 422);
        }
    }
    // Just these keys are copied from the body. Others, such as created_by or participants, are
    // ignored, so a client cannot rewrite ownership or membership here.
    for (auto key : {"title"_L1, "description"_L1, "background"_L1, "thumbnail"_L1, "background_images"_L1,
                     "selected_background_index"_L1}) {
        if (body.contains(key)) {
            row->insert(key, body.value(key));
        }
    }
    if (body.value("settings"_L1).isObject()) {
        QJsonObject settings = row->value("settings"_L1).toObject();
        const QJsonObject given = body.value("settings"_L1).toObject();
        for (auto it = given.begin(); it != given.end(); ++it) {
            // Merges key by key, so settings the request leaves out survive. Stored discoverable
            // true and mature true, with mature false sent, gives discoverable true and mature
            // false. A nested object is replaced whole.
            settings.insert(it.key(), it.value());
        }
        row->insert("settings"_L1, settings);
    }
    row->insert("updated_at"_L1, nowSeconds(service));
    // Other members' clients hear of the change and fetch the chat again.
    QJsonObject changed;
    // Collects what the request sent from the same key list as the copy above; a field added to
    // one list belongs in the other too. Settings are not part of the notice.
    for (auto key : {"title"_L1, "description"_L1, "background"_L1, "thumbnail"_L1, "background_images"_L1,
                     "selected_background_index"_L1}) {
        if (body.contains(key)) {
            changed.insert(key, body.value(key));
        }
    }
    // Sent after the row has changed, so a client that fetches the chat on hearing this gets the
    // new values.
    announceChatSettingsUpdated(service, request.param(u"id"_s), changed);
    // The answer is the chat's own record (no places, no channel list) with its settings and count
    // where clients read them, or a seeded chat loses its seats and settings.
    return Reply::json(withServedSettings(withMessageCount(service, *row)));
}

Reply deleteChat(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* row = find(state, id);
    if (!row) {
        return notFound();
    }
    if (!isOwner(*row, bearerUser(request))) {
        return forbidden(u"Only the owner can delete this chat"_s);
    }
    // The row pointer refers to memory inside the map and is dead after this line; anything needed
    // from the chat has to be read before it.
    state.chats.erase(id);
    return Reply::empty(204);
}

Reply joinChat(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    QJsonObject* row = find(state, id);
    if (!row) {
        return notFound();
    }
    const QString caller = bearerUser(request);
    // The block is checked before the seats, so a blocked user gets 403 even when the chat is
    // full.
    if (state.blocked[id].contains(caller)) {
        return forbidden(u"You are blocked from this chat"_s);
    }
    // Someone already active passes even in a full chat, so repeating a join succeeds. With five
    // seats, a newcomer is let in at four active members and refused at five. Inactive entries
    // hold no seat, so a returning member needs a free one.
    if (!isActiveMember(*row, caller) && activeCount(*row) >= row->value("max_participants"_L1).toInt(5)) {
        return Reply::error(409, u"This chat is full"_s, u"chat_full"_s);
    }
    addMember(service, *row, caller);
    return Reply::json(*row);
}

Reply leaveChat(FakeService& service, const Request& request) {
    QJsonObject* row = find(service.state<ChatsState>(), request.param(u"id"_s));
    if (!row) {
        return notFound();
    }
    const QString caller = bearerUser(request);
    // Has to come before the membership check: the owner is normally an active member and would
    // otherwise pass it and be removed.
    if (isOwner(*row, caller)) {
        return forbidden(u"The owner cannot leave the chat"_s);
    }
    if (!isActiveMember(*row, caller)) {
        return Reply::json(QJsonObject{{"message"_L1, u"You are not in this chat"_s}}, 400);
    }
    removeMember(*row, caller);
    return Reply::empty(204);
}

// Makes a new chat owned by the caller from an existing one. A request_id makes the call
// repeatable: the first run answers 201 and records the new id, and a repeat answers 200 with that
// same chat.
Reply duplicateChat(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QJsonObject* original = find(state, request.param(u"id"_s));
    if (!original) {
        return notFound();
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString requestId = body.value("request_id"_L1).toString();
    // Stands before the slot check on purpose: a repeat of the copy that took the last slot still
    // gets its chat and not a 402. If that copy has been deleted since, find gives null and a
    // fresh one is made, whose id then replaces the old one.
    if (const auto done = state.byRequestId.find(requestId);
        !requestId.isEmpty() && done != state.byRequestId.end()) {
        if (const QJsonObject* made = find(state, done->second)) {
            return Reply::json(*made, 200);
        }
    }
    if (!hasFreeSlot(state)) {
        // Running out of slots is 402 with the price of a slot pack here, while createChat answers
        // 409 with a reason.
        return Reply::json(QJsonObject{{"error"_L1, u"You have used all your chat slots"_s},
                                       {"credits"_L1, state.slots.value("pack_cost_credits"_L1)}},
                           402);
    }
    const QString title = body.value("title"_L1).toString(original->value("title"_L1).toString());
    QJsonObject row = newChat(service, bearerUser(request), title);
    // Members are not copied, so the caller is the new chat's only participant. The id, the times
    // and the seat limit come from newChat.
    for (auto key : {"description"_L1, "background"_L1, "settings"_L1, "background_images"_L1}) {
        if (original->contains(key)) {
            row.insert(key, original->value(key));
        }
    }
    useSlot(state);
    const QString id = row.value("chat_id"_L1).toString();
    state.chats[id] = row;
    if (!requestId.isEmpty()) {
        state.byRequestId[requestId] = id;
    }
    return Reply::json(row, 201);
}

Reply buySlots(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    // The purchase works on a wider local copy of the balance, which is written back whatever the
    // reply says; a refusal must therefore leave the balance unchanged.
    qint64 balance = state.credits;
    Reply reply = buySlotPacks(service.state<SlotsState>(), u"chats"_s, state.slots, balance, request);
    state.credits = int(balance);
    return reply;
}

Reply features(FakeService& service) {
    const ChatsState& state = service.state<ChatsState>();
    // Setting featuresStatus to anything but 200 makes the route fail with that status, which lets
    // a test play an outage.
    if (state.featuresStatus != 200) {
        return Reply::error(state.featuresStatus, u"Features unavailable"_s);
    }
    return Reply::json(state.features);
}

// Works for any map with string keys whose values convert to a JSON value, so the chats, games and
// request ids share it.
template <typename Map>
QJsonObject objectOf(const Map& map) {
    QJsonObject json;
    for (const auto& [key, value] : map) {
        json.insert(key, value);
    }
    return json;
}

// What users made lasts: chats and what hangs on them, the slots, the balance. Test knobs (features,
// refusal words, prices) start from their defaults on every run.
QJsonObject chatsToJson(const ChatsState& state) {
    // A string list does not convert to a JSON value by itself, so the blocked lists can't go
    // through objectOf.
    QJsonObject blocked;
    for (const auto& [chat, users] : state.blocked) {
        blocked.insert(chat, QJsonArray::fromStringList(users));
    }
    return {{"chats"_L1, objectOf(state.chats)},
            {"characters"_L1, objectOf(state.characters)},
            {"invitations"_L1, state.invitations},
            {"join_requests"_L1, state.joinRequests},
            {"blocked"_L1, blocked},
            {"read_receipts"_L1, objectOf(state.readReceipts)},
            {"reaction_changes"_L1, objectOf(state.reactionChanges)},
            {"games"_L1, objectOf(state.games)},
            {"by_request_id"_L1, objectOf(state.byRequestId)},
            {"slots"_L1, state.slots},
            {"credits"_L1, state.credits},
            {"next_id"_L1, state.nextId}};
}

// Loads over the state's defaults and expects a fresh state: map entries are added or replaced,
// the invitation and join request lists are replaced, and blocked users are appended to what is
// there.
void chatsFromJson(ChatsState& state, const QJsonObject& json) {
    const QJsonObject rows = json.value("chats"_L1).toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        // A row that is not an object is skipped, so one damaged entry does not become an empty
        // chat.
        if (it.value().isObject()) {
            state.chats[it.key()] = it.value().toObject();
        }
    }
    auto arrays = [&json](QLatin1StringView key, std::map<QString, QJsonArray>& into) {
        const QJsonObject map = json.value(key).toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            into[it.key()] = it.value().toArray();
        }
    };
    arrays("characters"_L1, state.characters);
    arrays("reaction_changes"_L1, state.reactionChanges);
    arrays("games"_L1, state.games);
    state.invitations = json.value("invitations"_L1).toArray();
    state.joinRequests = json.value("join_requests"_L1).toArray();
    const QJsonObject blocked = json.value("blocked"_L1).toObject();
    for (auto it = blocked.begin(); it != blocked.end(); ++it) {
        for (const QJsonValue& user : it.value().toArray()) {
            state.blocked[it.key()].append(user.toString());
        }
    }
    const QJsonObject receipts = json.value("read_receipts"_L1).toObject();
    for (auto it = receipts.begin(); it != receipts.end(); ++it) {
        state.readReceipts[it.key()] = it.value().toObject();
    }
    const QJsonObject requests = json.value("by_request_id"_L1).toObject();
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        state.byRequestId[it.key()] = it.value().toString();
    }
    // A save without slots keeps the defaults. An empty object in their place would leave
    // hasFreeSlot false for good.
    if (json.value("slots"_L1).isObject()) {
        state.slots = json.value("slots"_L1).toObject();
    }
    state.credits = json.value("credits"_L1).toInt(state.credits);
    // The counter never moves backwards, or a new chat could take an id in use and overwrite that
    // chat. At 5 in memory, a saved 12 gives 12, while a saved 3 or a missing value keeps 5.
    state.nextId = std::max(state.nextId, json.value("next_id"_L1).toInt());
}

}  // namespace

void addChatsRoutes(FakeService& service) {
    service.persist<ChatsState>(u"chats"_s, chatsToJson, chatsFromJson);
    const QString chats = base::chat + "/chats"_L1;
    const QString one = chats + "/<id>"_L1;
    // Wraps a handler so that it also receives the service. The route keeps a reference to the
    // service, which must outlive it, and its own copy of the handler.
    auto on = [&service](const QString& method, const QString& pattern, auto handler) {
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, chats, listChats);
    on(u"POST"_s, chats, createChat);
    on(u"GET"_s, one, getChat);
    on(u"PUT"_s, one, updateChat);
    on(u"DELETE"_s, one, deleteChat);
    on(u"PUT"_s, one + "/join"_L1, joinChat);
    on(u"DELETE"_s, one + "/leave"_L1, leaveChat);
    on(u"POST"_s, one + "/duplicate"_L1, duplicateChat);
    // Literal paths after "/chats/<id>": the later route wins.
    on(u"GET"_s, chats + "/slots"_L1, [](FakeService& s, const Request&) {
        return Reply::json(
            answeredSlotReport(s.state<SlotsState>(), u"chats"_s, s.state<ChatsState>().slots));
    });
    on(u"POST"_s, chats + "/slots"_L1, buySlots);
    on(u"GET"_s, chats + "/features"_L1, [](FakeService& s, const Request&) { return features(s); });
}

}  // namespace zt::fake

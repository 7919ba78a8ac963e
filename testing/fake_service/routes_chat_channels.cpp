// The stand-in's channels, threads, seats and games of a chat (chats_state.h):
//   GET|POST|PUT /chats/<id>/channels, PUT /chats/<id>/channels/<cid>, POST …/<cid>/join|request,
//   PUT …/<cid>/members/<user> (400 for someone not in the chat, 403 for someone blocked from the
//   channel); a create past "max_channels" is a plain 409; DELETE /chats/<id>/join-requests (the caller's own
//   pending request to a channel or chat: 204, 404 when there is none); GET|PUT /chats/<id>/threads, PUT
//   /chats/<id>/threads/<tid>, PUT …/threads/<tid>/members/<user> (409 when the thread is full; the
//   chat's own id as <tid> adds to the chat itself); GET|POST /chats/<id>/seats; GET /chats/<id>/games.
// The listing of channels says per channel how many are in it ("member_count"), whether the caller is
// ("mine") and whether the caller asked to join ("requested"); asking twice, or asking for a channel
// the caller is in, is a 409.
// Channels are chats whose row has "channel" with the parent's id. Threads are chats whose row has
// "started_from" with the parent's id, their 1-based "position" and their "name"; rows of the older
// form ("channel" with "thread": true) are still read as threads.

#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/farkle_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/seats_state.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace chats;

// Seeded rows name a chat's settings at their top, beside the title; clients read them only under
// "settings". A key the settings already hold (saved by a client since) wins over the seeded one.
QJsonObject withSeededSettings(QJsonObject row) {
    // The keys that are lifted from the top of a row into its settings. The copy at the top stays
    // where it was. max_participants is missing here because withServedSettings() handles it, and
    // by the opposite rule: there the top wins.
    static const QLatin1String kKeys[] = {
        "allow_ai_characters"_L1, "auto_ai_responses"_L1, "background_opacity"_L1, "is_public"_L1,
        "discoverable"_L1,        "language"_L1,          "genre"_L1,              "tagline"_L1,
        "mature"_L1,              "nameplate"_L1,         "narrator_for_everyone"_L1};
    QJsonObject settings = row.value("settings"_L1).toObject();
    bool lifted = false;
    for (const QLatin1String key : kKeys) {
        if (row.contains(key) && !settings.contains(key)) {
            settings.insert(key, row.value(key));
            lifted = true;
        }
    }
    // Written back only if something was lifted, so a row with neither settings nor any of these
    // keys isn't given an empty "settings" object.
    if (lifted) {
        row.insert("settings"_L1, settings);
    }
    return row;
}

// Where a child row keeps its parent, position and name: "started_from" for a thread, else "channel".
QString factsKey(const QJsonObject& row) {
    // If a row has both objects, "started_from" wins. A main chat has neither and gets "channel",
    // which then reads as an empty object, so callers needn't treat it apart.
    return row.value("started_from"_L1).isObject() ? u"started_from"_s : u"channel"_s;
}

bool isThreadRow(const QJsonObject& row) {
    // False means a channel or a main chat alike; telling those two apart takes parentOf(), which
    // is empty for a main chat.
    return row.value("started_from"_L1).isObject() ||
           row.value("channel"_L1).toObject().value("thread"_L1).toBool();
}

QString parentOf(const QJsonObject& row) {
    const QJsonObject facts = row.value(factsKey(row)).toObject();
    // The two forms name the parent differently: "chat_id" inside started_from, "parent_id" inside
    // channel. A main chat has neither and gives an empty string.
    return facts.value(factsKey(row) == "started_from"_L1 ? "chat_id"_L1 : "parent_id"_L1).toString();
}

// The children of a chat (channels or threads), by position.
QList<QJsonObject> childrenOf(ChatsState& state, const QString& parentId, bool threads) {
    // The result holds copies, so changing them doesn't reach the state; use childOf() for a row
    // to be written. parentId must not be empty, since main chats have an empty parent and would
    // all match as channels.
    QList<QJsonObject> rows;
    for (const auto& [id, row] : state.chats) {
        if (parentOf(row) == parentId && isThreadRow(row) == threads) {
            rows.append(row);
        }
    }
    // The stable sort matters for rows with the same position or none, which reads as 0: they stay
    // in the order of state.chats, so repeated listings agree.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(factsKey(a)).toObject().value("position"_L1).toInt() <
               b.value(factsKey(b)).toObject().value("position"_L1).toInt();
    });
    return rows;
}

// The child chat of the parent, or none.
QJsonObject* childOf(ChatsState& state, const QString& parentId, const QString& childId) {
    QJsonObject* row = find(state, childId);
    // Checking the parent keeps a channel of another chat from being reached through this chat's
    // address. The kind isn't checked, which reorder() needs, as it serves channels and threads
    // alike. The pointer leads into the state, so writing through it changes the stored chat.
    if (!row || parentOf(*row) != parentId) {
        return nullptr;
    }
    return row;
}

// Whether the caller has a pending request to join the chat.
bool hasPendingRequest(const ChatsState& state, const QString& chatId, const QString& caller) {
    // A request with another status doesn't count, so a person whose earlier request is no longer
    // pending can ask again. The person is matched by invited_user_id, where joinChannel() puts
    // the caller.
    for (const QJsonValue& v : state.joinRequests) {
        const QJsonObject r = v.toObject();
        if (r.value("chat_id"_L1).toString() == chatId &&
            r.value("invited_user_id"_L1).toString() == caller &&
            r.value("status"_L1).toString() == "pending"_L1) {
            return true;
        }
    }
    return false;
}

Reply listChannels(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    QString id = request.param(u"id"_s);
    const QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    // Asked for a channel, the listing is its main chat's.
    const QJsonObject facts = chat->value("channel"_L1).toObject();
    // For a channel c2 of chat c1, this goes on with c1, so its siblings are listed. The flag
    // keeps out threads of the older form, which also have a parent_id; asked for one of those,
    // the listing covers its own children.
    if (!facts.value("parent_id"_L1).toString().isEmpty() && !facts.value("thread"_L1).toBool()) {
        id = facts.value("parent_id"_L1).toString();
    }
    const QString caller = bearerUser(request);
    QJsonArray list;
    for (const QJsonObject& row : childrenOf(state, id, false)) {
        const QJsonObject channel = row.value("channel"_L1).toObject();
        list.append(QJsonObject{
            {"id"_L1, row.value("chat_id"_L1)},
            {"name"_L1, channel.value("name"_L1)},
            {"access"_L1, channel.value("access"_L1)},
            {"member_count"_L1, activeCount(row)},
            {"mine"_L1, isActiveMember(row, caller)},
            {"requested"_L1, hasPendingRequest(state, row.value("chat_id"_L1).toString(), caller)},
            {"mature"_L1, channel.value("mature"_L1).toBool()}});
    }
    // The price and the maximum go along because createChannel() expects the client to send the
    // price back as expected_cost.
    return Reply::json(QJsonObject{{"channels"_L1, list},
                                   {"channel_cost_credits"_L1, state.channelCostCredits},
                                   {"max_channels"_L1, state.maxChannels}});
}

Reply createChannel(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* parent = find(state, id);
    if (!parent) {
        return notFound();
    }
    const QString caller = bearerUser(request);
    if (!isOwner(*parent, caller)) {
        return forbidden(u"Only the owner can add channels"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    const QString requestId = body.value("request_id"_L1).toString();
    // A repeated request_id answers the channel made the first time, with 200 instead of 201 and
    // without a second charge. It comes before the other checks so that a retry still succeeds
    // when the first attempt took the last free place or the last credits. If that channel is
    // gone, creation goes on as usual. An empty id switches this off.
    if (const auto done = state.byRequestId.find(requestId);
        !requestId.isEmpty() && done != state.byRequestId.end()) {
        if (const QJsonObject* made = find(state, done->second)) {
            return Reply::json(QJsonObject{{"chat"_L1, *made}});
        }
    }
    const QString name = body.value("name"_L1).toString().trimmed();
    // Measured after trimming, in UTF-16 units: 40 pass, 41 are refused, and a character outside
    // the basic plane, such as most emoji, counts as two.
    if (name.isEmpty() || name.size() > 40) {
        return Reply::error(400, u"A channel needs a name of 1 to 40 characters"_s, u"channel_name"_s);
    }
    if (auto refused = refusalOf(state, name, u"channel"_s)) {
        return *refused;
    }
    // Threads aren't counted, so they don't use up room for channels.
    if (childrenOf(state, id, false).size() >= state.maxChannels) {
        return Reply::error(409, u"This chat has all the channels it can have"_s, u"channel_limit"_s);
    }
    // A body without expected_cost gives -1, which doesn't match a price of 0 or more, so the
    // client has to name even a price of 0. The 409 carries the current price for another try.
    if (body.value("expected_cost"_L1).toInt(-1) != state.channelCostCredits) {
        return Reply::json(
            QJsonObject{{"error"_L1, u"price_changed"_s}, {"credits"_L1, state.channelCostCredits}}, 409);
    }
    if (state.credits < state.channelCostCredits) {
        return Reply::json(QJsonObject{{"error"_L1, u"Not enough credits"_s}, {"credits"_L1, state.credits}},
                           402);
    }
    // The refusals all lie above this line, so a failed attempt costs nothing.
    state.credits -= state.channelCostCredits;
    QJsonObject row = newChat(service, caller, parent->value("title"_L1).toString() + " #"_L1 + name);
    // The new row has no parent until this object is in it, so childrenOf() doesn't count it. With
    // channels at 0 and 1 already there, the count is 2 and the new one goes to position 2, at the
    // end.
    row.insert("channel"_L1, QJsonObject{{"parent_id"_L1, id},
                                         {"name"_L1, name},
                                         {"access"_L1, body.value("access"_L1).toString(u"ask"_s)},
                                         {"mature"_L1, body.value("mature"_L1).toBool()},
                                         {"position"_L1, int(childrenOf(state, id, false).size())}});
    const QString channelId = row.value("chat_id"_L1).toString();
    // Stored once the channel facts are complete. Without them the row would pass for a main chat.
    state.chats[channelId] = row;
    if (!requestId.isEmpty()) {
        state.byRequestId[requestId] = channelId;
    }
    // Goes to the main chat rather than to the new channel, because it is the main chat's list
    // that changed.
    announceChatSettingsUpdated(service, id, QJsonObject{{"channels_changed"_L1, true}});
    return Reply::json(QJsonObject{{"chat"_L1, row}}, 201);
}

Reply reorder(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* parent = find(state, id);
    if (!parent) {
        return notFound();
    }
    if (!isOwner(*parent, bearerUser(request))) {
        return forbidden(u"Only the owner can order these"_s);
    }
    const QJsonArray order = request.jsonObject().value_or(QJsonObject()).value("order"_L1).toArray();
    // A full pass before any write: if one id is no longer a child of this chat, the client worked
    // from an outdated list, and nothing is moved. A single loop would leave the order half
    // changed.
    for (const QJsonValue& v : order) {
        if (!childOf(state, id, v.toString())) {
            return Reply::error(409, u"The list changed"_s, u"order_changed"_s);
        }
    }
    int position = 0;
    for (const QJsonValue& v : order) {
        QJsonObject* child = childOf(state, id, v.toString());
        const QString key = factsKey(*child);
        QJsonObject facts = child->value(key).toObject();
        // Channels count from 0, threads from 1.
        facts.insert("position"_L1, key == "started_from"_L1 ? position + 1 : position);
        ++position;
        child->insert(key, facts);
    }
    // Threads are announced under the same key, as this handler serves both PUT routes. An empty
    // order changes nothing but is announced too.
    announceChatSettingsUpdated(service, id, QJsonObject{{"channels_changed"_L1, true}});
    return Reply::json(QJsonObject{{"ok"_L1, true}});
}

Reply updateChannel(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    QJsonObject* row = childOf(state, request.param(u"id"_s), request.param(u"cid"_s));
    if (!row) {
        return notFound();
    }
    // Asks for the owner of the channel's own row, not of the main chat.
    if (!isOwner(*row, bearerUser(request))) {
        return forbidden(u"Only the owner can change this channel"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // A body without a name skips these checks, so other settings can be changed alone. The checks
    // on name and pictures all come before the first write, so a refused update leaves the channel
    // as it was.
    if (body.contains("name"_L1)) {
        const QString name = body.value("name"_L1).toString().trimmed();
        if (name.isEmpty() || name.size() > 40) {
            return Reply::error(400, u"A channel needs a name of 1 to 40 characters"_s, u"channel_name"_s);
        }
        if (auto refused = refusalOf(state, name, u"channel"_s)) {
            return *refused;
        }
    }
    for (const QJsonValue& image : body.value("backgrounds"_L1).toObject().value("images"_L1).toArray()) {
        // Lets a test choose the outcome by the picture's name: one with "refused" in it plays a
        // picture that isn't allowed, and it fails the whole update.
        if (image.toString().contains("refused"_L1)) {
            return Reply::error(422, u"picture_not_allowed"_s);
        }
    }
    // A copy of the facts, which the steps below change; it reaches the row when it is inserted
    // again near the end.
    QJsonObject channel = row->value("channel"_L1).toObject();
    for (auto key : {"name"_L1, "access"_L1, "mature"_L1, "backgrounds"_L1, "nameplate"_L1}) {
        if (body.contains(key)) {
            channel.insert(key, body.value(key));
        }
    }
    // Own photos are the channel's pictures; null goes back to following the main chat's.
    if (body.contains("backgrounds"_L1)) {
        // An object brings the channel's own pictures, selection and opacity. Anything else takes
        // these three from the main chat, and own_backgrounds records which case applies. The
        // pictures and the selection lie at the top of the row, the opacity inside its settings,
        // hence the separate write for the latter.
        const QJsonValue given = body.value("backgrounds"_L1);
        const QJsonObject from = given.isObject() ? given.toObject() : QJsonObject();
        const QJsonObject* parent = find(state, request.param(u"id"_s));
        const QJsonObject mainSettings = parent ? parent->value("settings"_L1).toObject() : QJsonObject();
        channel.insert("own_backgrounds"_L1, given.isObject());
        row->insert("background_images"_L1, given.isObject() ? from.value("images"_L1)
                                                             : (parent ? parent->value("background_images"_L1)
                                                                       : QJsonValue(QJsonArray())));
        row->insert("selected_background_index"_L1,
                    given.isObject()
                        ? from.value("selected"_L1)
                        : (parent ? parent->value("selected_background_index"_L1) : QJsonValue(0)));
        QJsonObject settings = row->value("settings"_L1).toObject();
        // If the source has no opacity, the value is undefined, and QJsonObject::insert() then
        // removes the key instead of storing a null.
        settings.insert("background_opacity"_L1, given.isObject()
                                                     ? from.value("opacity"_L1)
                                                     : mainSettings.value("background_opacity"_L1));
        row->insert("settings"_L1, settings);
    }
    // The loop above has just copied the null into the facts, so it is taken out again here: a
    // cleared nameplate is a missing key.
    if (body.contains("nameplate"_L1) && body.value("nameplate"_L1).isNull()) {
        channel.remove("nameplate"_L1);
    }
    row->insert("channel"_L1, channel);
    // Told to the channel itself, not to the main chat, with the request's body as the description
    // of what changed.
    announceChatSettingsUpdated(service, row->value("chat_id"_L1).toString(), body);
    return Reply::json(QJsonObject{{"chat"_L1, *row}});
}

Reply joinChannel(FakeService& service, const Request& request, bool ask) {
    ChatsState& state = service.state<ChatsState>();
    QJsonObject* row = childOf(state, request.param(u"id"_s), request.param(u"cid"_s));
    if (!row) {
        return notFound();
    }
    const QString caller = bearerUser(request);
    const QJsonObject* parent = find(state, request.param(u"id"_s));
    // Membership of the main chat comes first for both routes: someone outside it can neither join
    // a channel nor ask for one.
    if (!parent || !isActiveMember(*parent, caller)) {
        return forbidden(u"Join the chat first"_s);
    }
    const bool open = row->value("channel"_L1).toObject().value("access"_L1).toString() == "open"_L1;
    if (ask) {
        // Keeps a person to one pending request per channel. The channel's access isn't looked at
        // for a request, so asking works for an open channel too.
        if (isActiveMember(*row, caller) ||
            hasPendingRequest(state, row->value("chat_id"_L1).toString(), caller)) {
            return Reply::error(409, u"Already asked or already in"_s, u"conflict"_s);
        }
        // The caller asks on their own behalf, so the same id stands as inviter and as invited.
        // hasPendingRequest() and withdrawRequest() find the entry by chat_id, invited_user_id and
        // the pending status; the three have to stay in step.
        state.joinRequests.append(QJsonObject{{"chat_id"_L1, row->value("chat_id"_L1)},
                                              {"invited_user_id"_L1, caller},
                                              {"invited_username"_L1, caller},
                                              {"inviter_user_id"_L1, caller},
                                              {"chat_title"_L1, row->value("title"_L1)},
                                              {"status"_L1, u"pending"_s},
                                              {"created_at"_L1, nowSeconds(service)}});
        return Reply::json(QJsonObject{{"requested"_L1, true}}, 201);
    }
    if (!open) {
        return forbidden(u"This channel takes requests only"_s);
    }
    addMember(service, *row, caller);
    // The joined channel's chat row itself, as the chat interface answers a join.
    return Reply::json(*row);
}

Reply withdrawRequest(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QString caller = bearerUser(request);
    // Builds the list anew without the caller's pending entries for this chat. Requests of other
    // people, for other chats or with another status are kept in their order.
    QJsonArray kept;
    bool removed = false;
    for (const QJsonValue& v : state.joinRequests) {
        const QJsonObject r = v.toObject();
        if (r.value("chat_id"_L1).toString() == id && r.value("invited_user_id"_L1).toString() == caller &&
            r.value("status"_L1).toString() == "pending"_L1) {
            removed = true;
            continue;
        }
        kept.append(r);
    }
    // Returns before the list is replaced, so a call that finds nothing leaves the state
    // untouched.
    if (!removed) {
        return Reply::error(404, u"Request not found"_s, u"not_found"_s);
    }
    state.joinRequests = kept;
    return Reply::empty(204);
}

Reply addMember(FakeService& service, const Request& request, bool thread) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QString target = request.param(thread ? u"tid"_s : u"cid"_s);
    // A thread's member added to the chat itself: the chat's own id stands for it.
    QJsonObject* row = thread && target == id ? find(state, id) : childOf(state, id, target);
    if (!row) {
        return notFound();
    }
    if (!isOwner(*row, bearerUser(request))) {
        return forbidden(u"Only the owner can add members"_s);
    }
    // A row without max_participants has 5 seats, the same default as in listThreads() and the
    // seat routes. The fifth person still gets in, the sixth is refused. Channels have no such
    // limit here.
    if (thread && activeCount(*row) >= row->value("max_participants"_L1).toInt(5)) {
        return Reply::error(409, u"This thread is full"_s, u"chat_full"_s);
    }
    const QString user = request.param(u"user"_s);
    if (thread) {
        // The person as the chat or another of its threads knows them, name and picture kept.
        std::optional<QJsonObject> known = participantOf(*find(state, id), user);
        for (const QJsonObject& other : childrenOf(state, id, true)) {
            // The first match stays: the main chat is asked before the threads, and those follow
            // by position.
            if (!known) {
                known = participantOf(other, user);
            }
        }
        // The qualifier is needed because the handler of the same name in this unnamed namespace
        // hides the function of chats here. The person must be added before the loop below can
        // find their entry and put the known name and picture on it.
        chats::addMember(service, *row, user);
        if (known) {
            QJsonArray people = row->value("participants"_L1).toArray();
            for (int i = 0; i < people.size(); ++i) {
                QJsonObject p = people[i].toObject();
                if (p.value("user_id"_L1).toString() == user) {
                    for (auto key : {"username"_L1, "profile_picture"_L1}) {
                        if (known->contains(key)) {
                            p.insert(key, known->value(key));
                        }
                    }
                    people[i] = p;
                }
            }
            // toArray() gave a copy, so the changed entries don't count until the array is put
            // back into the row.
            row->insert("participants"_L1, people);
        }
        announceParticipantChanged(service, row->value("chat_id"_L1).toString(), u"added"_s, user, user,
                                   bearerUser(request));
        return Reply::json(QJsonObject{{"ok"_L1, true}});
    }
    if (!thread) {
        // Only people of the main chat, and not those blocked from the channel.
        const QJsonObject* parent = find(state, request.param(u"id"_s));
        // Unlike for a thread, where someone new to the chat can be added, a channel takes only
        // people who are active in its main chat. That makes it a 400 about the person, not a 403
        // about the caller.
        if (!parent || !isActiveMember(*parent, user)) {
            return Reply::error(400, u"Not a member of this chat"_s, u"not_in_chat"_s);
        }
        // Blocks are kept under the channel's own id, so being blocked from one channel doesn't
        // keep a person out of its siblings.
        if (state.blocked[row->value("chat_id"_L1).toString()].contains(user)) {
            return forbidden(u"Blocked from this channel"_s);
        }
    }
    chats::addMember(service, *row, user);
    announceParticipantChanged(service, row->value("chat_id"_L1).toString(), u"added"_s, user, user,
                               bearerUser(request));
    return Reply::json(QJsonObject{{"ok"_L1, true}});
}

Reply listThreads(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    if (!find(state, id)) {
        return notFound();
    }
    const QString caller = bearerUser(request);
    QJsonArray list;
    for (const QJsonObject& row : childrenOf(state, id, true)) {
        const QJsonObject channel = row.value(factsKey(row)).toObject();
        // "active" against "seats" lets a client see whether a thread has room; addMember()
        // refuses by the same two numbers.
        QJsonObject thread{{"position"_L1, channel.value("position"_L1).toInt()},
                           {"active"_L1, activeCount(row)},
                           {"seats"_L1, row.value("max_participants"_L1).toInt(5)},
                           {"chat_id"_L1, row.value("chat_id"_L1)},
                           {"mine"_L1, isActiveMember(row, caller)}};
        // A thread without a name gets no "name" key at all, rather than a null, and its position
        // is left to tell it apart.
        if (channel.value("name"_L1).isString()) {
            thread.insert("name"_L1, channel.value("name"_L1));
        }
        list.append(thread);
    }
    return Reply::json(QJsonObject{{"threads"_L1, list}});
}

Reply renameThread(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    QJsonObject* row = childOf(state, request.param(u"id"_s), request.param(u"tid"_s));
    if (!row) {
        return notFound();
    }
    if (!isOwner(*row, bearerUser(request))) {
        return forbidden(u"Only the owner can rename this thread"_s);
    }
    // A null or blank name clears it: the thread is then shown by its number.
    const QString key = factsKey(*row);
    QJsonObject facts = row->value(key).toObject();
    // A body without a name, a null and a string of blanks all end up as an empty string here, and
    // so all three clear the name.
    const QString name = request.jsonObject().value_or(QJsonObject()).value("name"_L1).toString().trimmed();
    if (name.isEmpty()) {
        facts.remove("name"_L1);
    } else {
        facts.insert("name"_L1, name);
    }
    // Written back under the key it was read from, so a thread of the older form stays in that
    // form. The rename isn't announced to the chat.
    row->insert(key, facts);
    return Reply::json(QJsonObject{{"ok"_L1, true}});
}

QJsonObject seatOffer(const ChatsState& state, const SeatsState& seats, const QJsonObject& chat,
                      std::optional<int> shownLimit = std::nullopt) {
    // A shownLimit takes the place of the real seat count for the whole offer, including which
    // prices are listed.
    const int limit = shownLimit.value_or(chat.value("max_participants"_L1).toInt(5));
    QJsonObject offer{{"max_participants"_L1, limit}, {"max"_L1, state.maxSeats}};
    // At the maximum the offer has neither "next" nor "costs", which tells the client that there
    // is nothing more to buy.
    if (limit < state.maxSeats) {
        offer.insert("next"_L1, state.seatPack);
        if (!seats.costs.isEmpty()) {
            QJsonArray costs;
            // Entry i is the price of buying i + 1 seats at once, as buySeats() reads it. The list
            // stops where the seats would pass the maximum: with 8 seats and a maximum of 10, two
            // prices are listed, for one and for two more.
            for (qsizetype i = 0; i < seats.costs.size() && limit + i < state.maxSeats; ++i) {
                costs.append(seats.costs[i]);
            }
            offer.insert("costs"_L1, costs);
        }
    }
    return offer;
}

Reply getSeats(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    SeatsState& seats = service.state<SeatsState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    std::optional<int> shown;
    // An outdated count left by buySeats() is shown once and then dropped: after a purchase from 5
    // to 7 seats, the first read can still say 5, while the next says 7. The value has to be read
    // before erase(), which makes the iterator invalid.
    if (const auto it = seats.staleLimit.find(id); it != seats.staleLimit.end()) {
        shown = it->second;
        seats.staleLimit.erase(it);
    }
    return Reply::json(seatOffer(state, seats, *chat, shown));
}

Reply buySeats(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    SeatsState& knobs = service.state<SeatsState>();
    QJsonObject* chat = find(state, request.param(u"id"_s));
    if (!chat) {
        return notFound();
    }
    if (!isOwner(*chat, bearerUser(request))) {
        return Reply::error(403, u"Only the chat owner can add seats"_s);
    }
    // Taking the status also resets it, so one purchase fails and the next goes through. It stands
    // after the checks for chat and owner, so a request refused by those doesn't use it up.
    if (const int status = std::exchange(knobs.failNextPurchase, 0); status != 0) {
        return Reply::json(QJsonObject{{"error"_L1, u"Seats refused (%1)"_s.arg(status)},
                                       {"credits"_L1, state.seatPack.value("credits"_L1)}},
                           status);
    }
    const int seats = chat->value("max_participants"_L1).toInt(5);
    if (seats >= state.maxSeats) {
        return Reply::error(409, u"This chat has all its seats"_s);
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // Two ways of selling: without a price list, a purchase is one fixed pack and the body's
    // "seats" is ignored. With a list, the client picks the number of seats and the list gives the
    // price.
    int added = state.seatPack.value("seats_added"_L1).toInt();
    int cost = state.seatPack.value("credits"_L1).toInt();
    if (!knobs.costs.isEmpty()) {
        const int wanted = body.value("seats"_L1).toInt(0);
        // Also guards the index below: for 3 prices, 1 to 3 seats are accepted, read from entries
        // 0 to 2. A body without "seats" counts as 0 and is refused.
        if (wanted < 1 || wanted > knobs.costs.size()) {
            return Reply::error(400, u"Seat count out of range"_s);
        }
        added = wanted;
        cost = knobs.costs[wanted - 1].toInt();
    }
    // As with channels, a missing expected_cost becomes -1 and so fails against a real price. The
    // answer carries the price that holds now.
    if (body.value("expected_cost"_L1).toInt(-1) != cost) {
        return Reply::json(QJsonObject{{"error"_L1, u"The seat price changed"_s}, {"credits"_L1, cost}}, 409);
    }
    if (state.credits < cost) {
        return Reply::json(QJsonObject{{"error"_L1, u"Not enough credits"_s}, {"credits"_L1, state.credits}},
                           402);
    }
    state.credits -= cost;
    // Caps the result: 9 seats and 5 added under a maximum of 10 give 10.
    const int now = std::min(state.maxSeats, seats + added);
    chat->insert("max_participants"_L1, now);
    if (knobs.limitLags) {
        // Remembers the count from before the purchase for the next getSeats(), which plays a
        // service whose reads lag behind its writes. The answer to the purchase itself already has
        // the new count.
        knobs.staleLimit[chat->value("chat_id"_L1).toString()] = seats;
    }
    return Reply::json(QJsonObject{{"max_participants"_L1, now}, {"credits_spent"_L1, cost}});
}

Reply games(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    if (!find(state, id)) {
        return notFound();
    }
    // A missing or unreadable limit reads as 0 and becomes 1; 500 becomes 50.
    const int limit = std::clamp(request.queryValue(u"limit"_s).toInt(), 1, 50);
    bool hasBefore = false;
    // hasBefore stays false when the parameter is missing or isn't a number, and the listing then
    // starts from the beginning.
    const qint64 before = request.queryValue(u"before"_s).toLongLong(&hasBefore);
    QJsonArray page;
    QJsonValue next;
    // Paging relies on the games being stored with falling ids. With 9, 7, 4, 2 and a limit of 2,
    // the first page is 9, 7 with the cursor 7. Asked with before=7, the next page is 4, 2 and the
    // cursor is null, as nothing follows.
    for (const QJsonValue& v : state.games[id]) {
        const qint64 gameId = v.toObject().value("id"_L1).toInteger();
        if (hasBefore && gameId >= before) {
            continue;
        }
        // Tested before the game is added, so a cursor is set only when at least one more game
        // exists. A page that is exactly full at the end of the list has a null cursor.
        if (page.size() >= limit) {
            next = page.last().toObject().value("id"_L1);
            break;
        }
        page.append(v);
    }
    // Affects follow-up pages only; the first page keeps its proper cursor, so a client gets as
    // far as asking with it.
    if (service.state<FarkleState>().repeatCursor && hasBefore) {
        next = before;  // a faulty service: the same cursor again
    }
    return Reply::json(QJsonObject{{"games"_L1, page}, {"next_before"_L1, next}});
}

}  // namespace

QJsonObject chats::withServedSettings(QJsonObject row) {
    if (row.contains("max_participants"_L1)) {
        // The top is what the stand-in's seat routes count and change.
        QJsonObject settings = row.value("settings"_L1).toObject();
        // Overwrites what the settings say, because buySeats() changes the number at the top alone
        // and a stale one in the settings would otherwise be served. For the seeded keys lifted
        // afterwards, the settings win instead.
        settings.insert("max_participants"_L1, row.value("max_participants"_L1));
        row.insert("settings"_L1, settings);
    }
    return withSeededSettings(std::move(row));
}

// Works on its own copy of the row, so the list of channels made here goes into the answer and not
// into the state.
QJsonObject chats::asServed(ChatsState& state, QJsonObject row) {
    row = withServedSettings(std::move(row));
    // Only a main chat gets the list, as channels and threads don't carry one of their own. A row
    // that already has "channels" keeps it as given.
    if (row.contains("channels"_L1) || row.value("channel"_L1).isObject() || isThreadRow(row)) {
        return row;
    }
    QJsonArray refs;
    for (const QJsonObject& child : childrenOf(state, row.value("chat_id"_L1).toString(), false)) {
        const QJsonObject facts = child.value("channel"_L1).toObject();
        refs.append(QJsonObject{{"id"_L1, child.value("chat_id"_L1)},
                                {"name"_L1, facts.value("name"_L1).toString()},
                                {"position"_L1, facts.value("position"_L1).toInt()},
                                {"access"_L1, facts.value("access"_L1).toString(u"ask"_s)},
                                {"mature"_L1, facts.value("mature"_L1).toBool()}});
    }
    // A chat without channels is served without the key, not with an empty list.
    if (!refs.isEmpty()) {
        row.insert("channels"_L1, refs);
    }
    return row;
}

void addChatChannelsRoutes(FakeService& service) {
    const QString one = base::chat + "/chats/<id>"_L1;
    // Takes a std::function, while the handlers with an extra flag, joinChannel() and addMember(),
    // are wrapped in lambdas that fix it: join or request, channel or thread. The route copies the
    // handler and refers to the service.
    auto on = [&service](const QString& method, const QString& pattern,
                         std::function<Reply(FakeService&, const Request&)> handler) {
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, one + "/channels"_L1, listChannels);
    on(u"POST"_s, one + "/channels"_L1, createChannel);
    on(u"PUT"_s, one + "/channels"_L1, reorder);
    on(u"PUT"_s, one + "/channels/<cid>"_L1, updateChannel);
    on(u"POST"_s, one + "/channels/<cid>/join"_L1,
       [](FakeService& s, const Request& r) { return joinChannel(s, r, false); });
    on(u"POST"_s, one + "/channels/<cid>/request"_L1,
       [](FakeService& s, const Request& r) { return joinChannel(s, r, true); });
    on(u"DELETE"_s, one + "/join-requests"_L1, withdrawRequest);
    on(u"PUT"_s, one + "/channels/<cid>/members/<user>"_L1,
       [](FakeService& s, const Request& r) { return addMember(s, r, false); });
    on(u"GET"_s, one + "/threads"_L1, listThreads);
    // The same handler as for the channels above; it tells the two kinds apart by each row it
    // moves.
    on(u"PUT"_s, one + "/threads"_L1, reorder);
    on(u"PUT"_s, one + "/threads/<tid>"_L1, renameThread);
    on(u"PUT"_s, one + "/threads/<tid>/members/<user>"_L1,
       [](FakeService& s, const Request& r) { return addMember(s, r, true); });
    on(u"GET"_s, one + "/seats"_L1, getSeats);
    on(u"POST"_s, one + "/seats"_L1, buySeats);
    on(u"GET"_s, one + "/games"_L1, games);
}

}  // namespace zt::fake

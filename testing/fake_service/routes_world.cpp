// The stand-in's World routes: the discovery feed, a listing's card, join requests, boosts, the
// discovery score and sessions (discover_state.h).

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>

#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/discover_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace chats;

// Three hours: how long after its start a session still counts as running, both for the "upcoming"
// feed and for refusing a second session in schedule().
constexpr qint64 kLiveSecs = 10'800;

QJsonObject settingsOf(const QJsonObject& chat) {
    return chat.value("settings"_L1).toObject();
}

// A setting of the chat, from its settings or (seeded rows) its row.
QJsonValue setting(const QJsonObject& chat, QLatin1String key) {
    const QJsonObject settings = settingsOf(chat);
    // The presence of the key decides, not its value: a false or null in the settings still wins
    // over the row.
    return settings.contains(key) ? settings.value(key) : chat.value(key);
}

// A chat with a channel object stays out of World even when it is marked discoverable.
bool listed(const QJsonObject& chat) {
    return setting(chat, "discoverable"_L1).toBool() && !chat.value("channel"_L1).isObject();
}

// Here the row wins over the settings, the reverse of setting(). A row with 8 and settings with 20
// give 8, settings alone give 20, and neither gives 5.
int seatsOf(const QJsonObject& chat) {
    return chat.value("max_participants"_L1).toInt(setting(chat, "max_participants"_L1).toInt(5));
}

// Empty when the creator has no participant row in the chat.
QString ownerName(const QJsonObject& chat) {
    const QString owner = chat.value("created_by"_L1).toString();
    const std::optional<QJsonObject> row = participantOf(chat, owner);
    return row ? row->value("username"_L1).toString() : QString();
}

// Walks all chats on each call and counts those whose channel names this chat as parent and is
// flagged as a thread. A chat without a channel reads as an empty object and adds nothing.
int threadCount(ChatsState& state, const QString& chatId) {
    int count = 0;
    for (const auto& [id, row] : state.chats) {
        const QJsonObject channel = row.value("channel"_L1).toObject();
        count +=
            channel.value("parent_id"_L1).toString() == chatId && channel.value("thread"_L1).toBool() ? 1 : 0;
    }
    return count;
}

// The listing of a chat as the caller sees it.
QJsonObject listingOf(FakeService& service, const QJsonObject& chat, const QString& caller) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = chat.value("chat_id"_L1).toString();
    // The lookup adds an empty entry for a chat that has no extras yet; worldToJson() leaves such
    // entries out when saving.
    const QJsonObject extra = service.state<DiscoverState>().listings[id];
    const int active = activeCount(chat);
    const QJsonArray rsvps = extra.value("rsvps"_L1).toArray();
    QJsonObject listing{{"chat_id"_L1, id},
                        {"title"_L1, chat.value("title"_L1).toString()},
                        {"description"_L1, chat.value("description"_L1).toString()},
                        {"mature"_L1, setting(chat, "mature"_L1).toBool()},
                        {"max_participants"_L1, seatsOf(chat)},
                        {"active_participant_count"_L1, active},
                        {"message_count"_L1, int(service.state<MessagesState>().chats[id].size())},
                        {"owner_user_id"_L1, chat.value("created_by"_L1).toString()},
                        {"owner_username"_L1, ownerName(chat)},
                        {"is_own"_L1, isOwner(chat, caller)},
                        {"is_full"_L1, active >= seatsOf(chat)},
                        {"created_at"_L1, chat.value("created_at"_L1).toInteger()},
                        {"session_rsvps"_L1, int(rsvps.size())},
                        {"going"_L1, rsvps.contains(caller)},
                        {"is_member"_L1, isActiveMember(chat, caller)},
                        {"thread_count"_L1, threadCount(state, id)}};
    for (auto key : {"thumbnail"_L1}) {
        if (chat.value(key).isString()) {
            listing.insert(key, chat.value(key));
        }
    }
    // Optional texts are left out rather than sent as null. These three may sit in the settings or
    // the row, unlike the thumbnail above, which is read from the row alone.
    for (auto key : {"language"_L1, "genre"_L1, "tagline"_L1}) {
        if (setting(chat, key).isString()) {
            listing.insert(key, setting(chat, key));
        }
    }
    // Copied without a look at the clock, so a boost or session that is over still shows its time
    // here. Callers that care compare it with now, as discover() does.
    for (auto key : {"boost_expires_at"_L1, "session_at"_L1, "nameplate"_L1}) {
        if (extra.contains(key)) {
            listing.insert(key, extra.value(key));
        }
    }
    return listing;
}

// A query value as the hosted service reads it: "+" is a blank.
QString queryText(const Request& request, const QString& key) {
    // The value stays encoded until the plus signs are replaced, because decoding first would make
    // a real plus look like a blank. "a+b%2Bc" turns into "a b%2Bc" and then "a b+c".
    QString raw = request.query.queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

// Encodes the position of the next page's first item. For offset 100 the text "offset:100?>" ends
// in "MD8+" once encoded; a client that sends that plus unescaped has it read as a blank by
// queryText(), and offsetOf() then gets 10 instead of 100.
QString cursorFor(int offset) {
    // Opaque on purpose, and with the characters a careless client would mangle.
    return QString::fromLatin1(QByteArray("offset:" + QByteArray::number(offset) + "?>").toBase64());
}

// Undoes cursorFor(): mid(7) drops "offset:" and chopped(2) drops the "?>" tail. Text without the
// prefix starts again at the first page.
int offsetOf(const QString& cursor) {
    const QByteArray text = QByteArray::fromBase64(cursor.toLatin1());
    return text.startsWith("offset:") ? text.mid(7).chopped(2).toInt() : 0;
}

// Filters all chats, sorts what is left and then cuts out one page. Nothing is kept between
// requests, so a cursor is a position in the order of the moment: a chat that joins, leaves or
// moves in between shifts the items after it.
Reply discover(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString caller = bearerUser(request);
    const qint64 now = nowSeconds(service);
    const QString sort = queryText(request, u"sort"_s);
    // A missing or non-numeric limit parses as 0 and is raised to 1; 500 is cut to 50.
    const int limit = std::clamp(queryText(request, u"limit"_s).toInt(), 1, 50);
    const bool mature = queryText(request, u"include_mature"_s) == "true"_L1;
    const bool own = queryText(request, u"include_own"_s) == "true"_L1;
    const bool mine = queryText(request, u"in"_s) == "me"_L1;
    const QString lang = queryText(request, u"lang"_s);
    const QString genre = queryText(request, u"genre"_s);
    const QString q = queryText(request, u"q"_s).trimmed();
    QList<QJsonObject> items;
    for (const auto& [id, chat] : state.chats) {
        if (!listed(chat)) {
            continue;
        }
        const QJsonObject listing = listingOf(service, chat, caller);
        // Mature chats and the caller's own are left out unless asked for. The own filter also
        // applies with in=me, so a caller who wants owned chats there must send include_own=true
        // as well. Language and genre must match exactly, and a listing that lacks the field fails
        // a filter on it.
        if ((!mature && listing.value("mature"_L1).toBool()) ||
            (!own && listing.value("is_own"_L1).toBool()) ||
            (mine && !listing.value("is_member"_L1).toBool() && !listing.value("is_own"_L1).toBool()) ||
            (!lang.isEmpty() && listing.value("language"_L1).toString() != lang) ||
            (!genre.isEmpty() && listing.value("genre"_L1).toString() != genre)) {
            continue;
        }
        if (!q.isEmpty()) {
            // The blanks keep a single search word from matching across the end of one field and
            // the start of the next.
            const QString haystack = listing.value("title"_L1).toString() + u" "_s +
                                     listing.value("description"_L1).toString() + u" "_s +
                                     listing.value("tagline"_L1).toString();
            if (!haystack.contains(q, Qt::CaseInsensitive)) {
                continue;
            }
        }
        const qint64 session = listing.value("session_at"_L1).toInteger();
        // A running session still counts as upcoming: one that starts at 1,000 is kept while now
        // is at most 11,799 and dropped at 11,800. A chat without a session reads as 0 and is
        // dropped too.
        if (sort == "upcoming"_L1 && (session <= 0 || session + kLiveSecs <= now)) {
            continue;
        }
        items.append(listing);
    }
    // Uses the one clock reading taken at the top, so a boost cannot run out halfway through the
    // sort and make the comparison contradict itself. A missing expiry reads as 0, which is not
    // boosted.
    const auto boosted = [now](const QJsonObject& l) {
        return l.value("boost_expires_at"_L1).toInteger() > now;
    };
    const auto id = [](const QJsonObject& l) { return l.value("chat_id"_L1).toString(); };
    if (sort == "upcoming"_L1) {
        // Soonest start first. The sort is stable, so sessions with equal starts keep the order in
        // which state.chats was walked, and pages of an unchanged feed fit together.
        std::stable_sort(items.begin(), items.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("session_at"_L1).toInteger() < b.value("session_at"_L1).toInteger();
        });
    } else if (sort == "recent"_L1) {
        std::stable_sort(items.begin(), items.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("created_at"_L1).toInteger() > b.value("created_at"_L1).toInteger();
        });
    } else if (sort == "random"_L1) {
        // The same shuffle for every page of one day.
        const qint64 day = now / 86'400;
        // The day number seeds the hash of the chat id, so the order depends on nothing but the
        // ids and the day. It changes when now passes a multiple of 86,400.
        std::stable_sort(items.begin(), items.end(), [&](const QJsonObject& a, const QJsonObject& b) {
            return qHash(id(a), size_t(day)) < qHash(id(b), size_t(day));
        });
    } else {
        // The default order puts running boosts first, then more active members, then the smaller
        // id. A boosted chat with 1 member comes before an unboosted one with 9. The id settles
        // ties, so paging does not depend on how the chats are stored.
        std::stable_sort(items.begin(), items.end(), [&](const QJsonObject& a, const QJsonObject& b) {
            if (boosted(a) != boosted(b)) {
                return boosted(a);
            }
            const int activeA = a.value("active_participant_count"_L1).toInt();
            const int activeB = b.value("active_participant_count"_L1).toInt();
            return activeA != activeB ? activeA > activeB : id(a) < id(b);
        });
    }
    const QString cursor = queryText(request, u"cursor"_s);
    const int offset = cursor.isEmpty() ? 0 : offsetOf(cursor);
    QJsonArray page;
    for (int i = offset; i < items.size() && i < offset + limit; ++i) {
        page.append(items[i]);
    }
    // With 45 items and a limit of 20, offset 20 leaves more (40 < 45), while offset 40 returns
    // the last 5 and no cursor. An offset past the end gives an empty page.
    const bool more = offset + limit < items.size();
    QJsonObject answer{{"items"_L1, page}, {"has_more"_L1, more}};
    if (more) {
        answer.insert("next_cursor"_L1, cursorFor(offset + limit));
    }
    return Reply::json(answer);
}

Reply card(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QJsonObject* chat = find(state, request.param(u"id"_s));
    // Unknown and unlisted chats get the same answer, so the caller cannot tell them apart.
    if (!chat || !listed(*chat)) {
        return notFound();
    }
    const QJsonObject listing = listingOf(service, *chat, bearerUser(request));
    // Unlike the feed, which goes by include_mature, a single card is opened to adults' chats by
    // the matureCards switch in the state. The "mature" argument marks this refusal apart from
    // other 403s.
    if (listing.value("mature"_L1).toBool() && !service.state<DiscoverState>().matureCards) {
        return Reply::error(403, u"This chat is for adults"_s, u"mature"_s);
    }
    return Reply::json(listing);
}

// The first check that fails decides the answer, and the request is stored after all have passed.
// A blocked caller of a full chat is therefore told that it is full.
Reply askToJoin(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString id = request.param(u"id"_s);
    const QString caller = bearerUser(request);
    const QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    if (isActiveMember(*chat, caller)) {
        return Reply::error(409, u"You are already a member of this chat"_s);
    }
    if (activeCount(*chat) >= seatsOf(*chat)) {
        return Reply::error(409, u"This chat is full"_s);
    }
    if (state.blocked[id].contains(caller)) {
        return Reply::error(403, u"You cannot join this chat."_s);
    }
    for (const QJsonValue& v : state.joinRequests) {
        const QJsonObject r = v.toObject();
        // Just a pending request stands in the way; one with another status lets the caller ask
        // again.
        if (r.value("chat_id"_L1) == id && r.value("invited_user_id"_L1) == caller &&
            r.value("status"_L1) == "pending"_L1) {
            return Reply::error(409, u"You already requested to join this chat"_s);
        }
    }
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // The asking caller is entered as the invited user and the chat's creator as the inviter. The
    // user id doubles as the username.
    QJsonObject row{{"chat_id"_L1, id},
                    {"invited_user_id"_L1, caller},
                    {"invited_username"_L1, caller},
                    {"inviter_user_id"_L1, chat->value("created_by"_L1)},
                    {"chat_title"_L1, chat->value("title"_L1)},
                    {"status"_L1, u"pending"_s},
                    {"created_at"_L1, nowSeconds(service)}};
    if (body.value("message"_L1).isString()) {
        row.insert("message"_L1, body.value("message"_L1));
    }
    // Stored before the announcement, so a client that reacts to the event by asking for the
    // requests can find this one.
    state.joinRequests.append(row);
    announceParticipantChanged(service, id, u"join_requested"_s, caller);
    return Reply::json(QJsonObject{{"status"_L1, u"pending"_s}, {"chat_id"_L1, id}}, 201);
}

// Spends the caller's credits; false (and nothing spent) when they do not cover `cost`.
bool spend(FakeService& service, const QString& user, qint64 cost, qint64* left) {
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const qint64 balance = wallet.balanceOf(user);
    // A balance equal to the cost is enough and leaves 0. On false, *left keeps the value the
    // caller gave it.
    if (balance < cost) {
        return false;
    }
    wallet.balances[user] = balance - cost;
    *left = balance - cost;
    return true;
}

// Spending comes after the other checks, so a refusal leaves the balance as it was. The
// boostConflict switch also answers before credits are taken, which lets a client try again
// without paying twice.
Reply boost(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    DiscoverState& world = service.state<DiscoverState>();
    const QString id = request.param(u"id"_s);
    const QString caller = bearerUser(request);
    const QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    if (!isOwner(*chat, caller)) {
        return Reply::error(403, u"Only the chat owner can boost it."_s);
    }
    if (!listed(*chat)) {
        return Reply::error(400, u"Publish this chat to World before boosting it."_s);
    }
    if (world.boostConflict) {
        return Reply::error(409, u"This chat's boost changed \u2014 try again."_s);
    }
    qint64 left = 0;
    if (!spend(service, caller, world.boostCostCredits, &left)) {
        return Reply::error(402, u"Not enough credits to boost this chat."_s);
    }
    QJsonObject& extra = world.listings[id];
    const qint64 now = nowSeconds(service);
    // A running boost is extended rather than restarted. With now at 1,000, an expiry of 1,600 and
    // a duration of 3,600, the new expiry is 5,200; a boost that is over or missing counts from
    // now and gives 4,600.
    const qint64 from = std::max(now, extra.value("boost_expires_at"_L1).toInteger());
    extra.insert("boost_expires_at"_L1, from + world.boostDurationSecs);
    extra.insert("boost_count"_L1, extra.value("boost_count"_L1).toInt() + 1);
    return Reply::json(QJsonObject{{"boost_expires_at"_L1, from + world.boostDurationSecs},
                                   {"credits_spent"_L1, world.boostCostCredits},
                                   {"boost_count"_L1, extra.value("boost_count"_L1).toInt()},
                                   {"new_balance"_L1, left}});
}

Reply score(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    DiscoverState& world = service.state<DiscoverState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* chat = find(state, id);
    // Three cases share this 404: no such chat, boosts switched off for the whole service, and a
    // chat listed in withoutBoosts.
    if (!chat || !world.boostsOffered || world.withoutBoosts.contains(id)) {
        return Reply::error(404, u"Not found"_s);
    }
    QJsonArray suggestions;
    // Adds a key when its check finds something lacking, so the suggestions come in the order of
    // the calls below. There are eight calls, and the completeness figure divides by that 8:
    // change both together.
    const auto missing = [&](bool lacks, const char* key) {
        if (lacks) {
            suggestions.append(QString::fromLatin1(key));
        }
    };
    missing(chat->value("title"_L1).toString().size() < 12, "title");
    missing(!chat->value("thumbnail"_L1).isString(), "thumbnail");
    missing(chat->value("description"_L1).toString().size() < 40, "description");
    missing(!setting(*chat, "tagline"_L1).isString() || setting(*chat, "tagline"_L1).toString().isEmpty(),
            "tagline");
    missing(!setting(*chat, "genre"_L1).isString(), "genre");
    missing(!setting(*chat, "language"_L1).isString(), "language");
    // The chat's background text is reported under the key "story".
    missing(chat->value("background"_L1).toString().isEmpty(), "story");
    // A chat without a seat count falls back to 5 in seatsOf() and so gets this suggestion too.
    missing(seatsOf(*chat) <= 5, "seats");
    const QJsonObject extra = world.listings[id];
    // Each suggestion costs 12 points: three give 64 percent and a completeness of 0.625. All
    // eight would give 4, which is raised to 5. Activity reaches its top of 1.0 at ten active
    // members.
    QJsonObject answer{{"strength_percent"_L1, std::max(5, 100 - 12 * int(suggestions.size()))},
                       {"completeness"_L1, 1.0 - suggestions.size() / 8.0},
                       {"activity"_L1, std::min(1.0, activeCount(*chat) / 10.0)},
                       {"owner"_L1, 0.5},
                       {"suggestions"_L1, suggestions},
                       {"is_full"_L1, activeCount(*chat) >= seatsOf(*chat)},
                       {"boost_cost_credits"_L1, world.boostCostCredits},
                       {"boost_duration_secs"_L1, world.boostDurationSecs},
                       {"session_rsvps"_L1, int(extra.value("rsvps"_L1).toArray().size())},
                       {"session_cost_credits"_L1, world.sessionCostCredits},
                       {"session_min_lead_secs"_L1, world.sessionMinLeadSecs},
                       {"session_max_lead_secs"_L1, world.sessionMaxLeadSecs}};
    for (auto key : {"boost_expires_at"_L1, "session_at"_L1}) {
        if (extra.contains(key)) {
            answer.insert(key, extra.value(key));
        }
    }
    return Reply::json(answer);
}

Reply schedule(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    DiscoverState& world = service.state<DiscoverState>();
    const QString id = request.param(u"id"_s);
    const QString caller = bearerUser(request);
    const QJsonObject* chat = find(state, id);
    if (!chat) {
        return notFound();
    }
    if (!isOwner(*chat, caller)) {
        return forbidden(u"Only the chat owner can schedule a session"_s);
    }
    QJsonObject& extra = world.listings[id];
    const qint64 now = nowSeconds(service);
    // The old session blocks a new one until it has run its time: with a start at 50,000 the chat
    // is free again at 60,800. The contains() test is needed because a missing start reads as 0,
    // which would look like a running session while the clock is below 10,800.
    if (extra.value("session_at"_L1).toInteger() + kLiveSecs > now && extra.contains("session_at"_L1)) {
        return Reply::error(409, u"This chat already has a session"_s);
    }
    // A missing body or starts_at reads as 0 and goes through the same window check as a real
    // time. Both ends of the window are allowed.
    const qint64 start = request.jsonObject().value_or(QJsonObject()).value("starts_at"_L1).toInteger();
    if (start < now + world.sessionMinLeadSecs || start > now + world.sessionMaxLeadSecs) {
        return Reply::error(400, u"Pick another start"_s);
    }
    qint64 left = 0;
    if (!spend(service, caller, world.sessionCostCredits, &left)) {
        return Reply::error(402, u"Not enough credits"_s);
    }
    extra.insert("session_at"_L1, start);
    // Starts with an empty list, so people who signed up for an earlier session are not counted
    // for this one.
    extra.insert("rsvps"_L1, QJsonArray());
    return Reply::json(QJsonObject{{"session_at"_L1, start},
                                   {"credits_spent"_L1, world.sessionCostCredits},
                                   {"session_rsvps"_L1, 0},
                                   {"new_balance"_L1, left}});
}

Reply cancelSession(FakeService& service, const Request& request) {
    DiscoverState& world = service.state<DiscoverState>();
    const QString id = request.param(u"id"_s);
    const QJsonObject* chat = find(service.state<ChatsState>(), id);
    QJsonObject& extra = world.listings[id];
    // Tested before ownership, so someone else's chat without a session answers 404, not 403. A
    // session that has ended but was not replaced still counts as present here and can be removed.
    if (!chat || !extra.contains("session_at"_L1)) {
        return Reply::error(404, u"No session"_s);
    }
    if (!isOwner(*chat, bearerUser(request))) {
        return forbidden(u"Only the chat owner can cancel the session"_s);
    }
    // Start and sign-ups go together, as schedule() sets them together. The wallet is not touched:
    // the credits spent on scheduling stay spent.
    extra.remove("session_at"_L1);
    extra.remove("rsvps"_L1);
    return Reply::json(QJsonObject{{"ok"_L1, true}});
}

// Serves both signing up and backing out; the routes differ just in the going flag.
Reply rsvp(FakeService& service, const Request& request, bool going) {
    DiscoverState& world = service.state<DiscoverState>();
    const QString id = request.param(u"id"_s);
    const QString caller = bearerUser(request);
    QJsonObject& extra = world.listings[id];
    if (!find(service.state<ChatsState>(), id) || !extra.contains("session_at"_L1)) {
        return Reply::error(404, u"No session"_s);
    }
    const qint64 start = extra.value("session_at"_L1).toInteger();
    // Sign-ups close at the start itself, although the session counts as running for kLiveSecs
    // after it.
    if (start <= nowSeconds(service)) {
        return Reply::error(409, u"This session has already started"_s);
    }
    QJsonArray rsvps = extra.value("rsvps"_L1).toArray();
    QJsonArray kept;
    // Taking the caller out first and adding them again when going keeps one entry per user. From
    // [a, b], a repeated sign-up by a gives [b, a], still 2, and backing out twice gives the same
    // list as once.
    for (const QJsonValue& user : rsvps) {
        if (user.toString() != caller) {
            kept.append(user);
        }
    }
    if (going) {
        kept.append(caller);
    }
    extra.insert("rsvps"_L1, kept);
    return Reply::json(
        QJsonObject{{"session_rsvps"_L1, int(kept.size())}, {"going"_L1, going}, {"session_at"_L1, start}});
}

Reply mySessions(FakeService& service, const Request& request) {
    ChatsState& state = service.state<ChatsState>();
    const QString caller = bearerUser(request);
    const qint64 now = nowSeconds(service);
    QJsonArray sessions;
    for (const auto& [id, extra] : service.state<DiscoverState>().listings) {
        const QJsonObject* chat = find(state, id);
        const qint64 start = extra.value("session_at"_L1).toInteger();
        // Sessions that have begun are left out, unlike in the "upcoming" feed. The same test
        // drops entries without a session, whose start reads as 0, and the null check drops extras
        // whose chat does not exist.
        if (!chat || start <= now) {
            continue;
        }
        if (isOwner(*chat, caller) || extra.value("rsvps"_L1).toArray().contains(caller)) {
            sessions.append(QJsonObject{
                {"chat_id"_L1, id}, {"title"_L1, chat->value("title"_L1)}, {"session_at"_L1, start}});
        }
    }
    return Reply::json(QJsonObject{{"sessions"_L1, sessions}});
}

QJsonObject worldToJson(const DiscoverState& s) {
    QJsonObject listings;
    for (const auto& [id, extra] : s.listings) {
        // Skips the empty entries that lookups such as the one in listingOf() create, so reading a
        // feed does not fill the saved data.
        if (!extra.isEmpty()) {
            listings.insert(id, extra);
        }
    }
    // Prices, lead times and switches such as matureCards are not saved, so they do not come back
    // through worldFromJson().
    return {{"listings"_L1, listings}, {"without_boosts"_L1, QJsonArray::fromStringList(s.withoutBoosts)}};
}

void worldFromJson(DiscoverState& s, const QJsonObject& json) {
    const QJsonObject listings = json.value("listings"_L1).toObject();
    for (auto it = listings.begin(); it != listings.end(); ++it) {
        // A loaded entry replaces the whole extras of that chat, while chats the JSON does not
        // name keep theirs.
        s.listings[it.key()] = it.value().toObject();
    }
    for (const QJsonValue& id : json.value("without_boosts"_L1).toArray()) {
        s.withoutBoosts.append(id.toString());
    }
}

}  // namespace

// Puts listings into the running state in the same way as worldFromJson(): entries are replaced
// per chat, and the ids without boosts are added to those already there. score() just asks whether
// an id is contained, so a duplicate changes nothing.
void seedListings(FakeService& service, const QJsonObject& listings, const QJsonArray& withoutBoosts) {
    DiscoverState& world = service.state<DiscoverState>();
    for (auto it = listings.begin(); it != listings.end(); ++it) {
        world.listings[it.key()] = it.value().toObject();
    }
    for (const QJsonValue& id : withoutBoosts) {
        world.withoutBoosts.append(id.toString());
    }
}

void addWorldRoutes(FakeService& service) {
    // Ties the two JSON functions to the name "world_listings"; data saved under that name is
    // found again as long as the name and the JSON keys stay the same.
    service.persist<DiscoverState>(u"world_listings"_s, worldToJson, worldFromJson);
    const QString chats = base::chat + "/chats"_L1;
    const QString one = chats + "/<id>"_L1;
    auto on = [&service](const QString& method, const QString& pattern,
                         std::function<Reply(FakeService&, const Request&)> handler) {
        // The handler is captured by value because the parameter is gone once on() returns, long
        // before a request comes in. The service is held by reference and must outlive its routes.
        service.route(method, pattern, [&service, handler](const Request& r) { return handler(service, r); });
    };
    on(u"GET"_s, chats + "/discover"_L1, discover);
    on(u"GET"_s, chats + "/discover/<id>"_L1, card);
    on(u"POST"_s, one + "/join-requests"_L1, askToJoin);
    on(u"POST"_s, one + "/boost"_L1, boost);
    on(u"GET"_s, one + "/discovery-score"_L1, score);
    on(u"PUT"_s, one + "/session"_L1, schedule);
    on(u"DELETE"_s, one + "/session"_L1, cancelSession);
    // rsvp() takes a third argument that on() cannot pass, so small lambdas fix it: PUT means
    // going, DELETE means not going.
    on(u"PUT"_s, one + "/session/rsvp"_L1, [](FakeService& s, const Request& r) { return rsvp(s, r, true); });
    on(u"DELETE"_s, one + "/session/rsvp"_L1,
       [](FakeService& s, const Request& r) { return rsvp(s, r, false); });
    on(u"GET"_s, chats + "/sessions/mine"_L1, mySessions);
}

}  // namespace zt::fake

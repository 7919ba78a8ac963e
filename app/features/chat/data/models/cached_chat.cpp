/*
 * Flattens a chat into a database row and rebuilds it, and moves that row through a SQLite
 * statement. On the way in, fromChat() turns times into milliseconds and nested parts into JSON
 * text, and bind() hands the fields to a write. On the way out, read() fills the same fields by
 * position and toChatModel() makes the chat from them. Reading back is lenient: a number out of
 * range or an unreadable part falls back to a default and the rest of the row survives. kColumns,
 * bind() and read() rely on one column order and have to change together.
 */
#include "features/chat/data/models/cached_chat.h"

#include <QJsonArray>
#include <QJsonObject>
#include <limits>

#include "core/utils/username_rules.h"
#include "features/chat/data/models/cache_json.h"
#include "features/chat/data/models/cached_time.h"
#include "libs/sqlite/statement.h"

namespace zt {

namespace {

using namespace Qt::StringLiterals;

// A stored number read back into a 32-bit field: a row no run of ours wrote reads as the default.
std::optional<int> fitsInt(qint64 v) {
    // The test runs on the 64-bit value, because after the cast an oversized number would already
    // have become another one: 4294967301 cast to a 32-bit int gives 5.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(v);
}

// An absent column gives no time, and a present one goes through cachedInstantOrNone(), which can
// give none as well. A present column is therefore no promise of a present time.
std::optional<QDateTime> timeOf(const std::optional<qint64>& ms) {
    if (!ms) {
        return std::nullopt;
    }
    return cachedInstantOrNone(*ms);
}

// Has no absent case, unlike timeOf(): the 0 that msOr0() stores for an invalid time comes back as
// the start of 1970.
QDateTime timeOr1970(qint64 ms) {
    return cachedInstant(ms);
}

// An invalid QDateTime counts as no time, so it becomes an absent column and not a number made
// from a meaningless date.
std::optional<qint64> msOf(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return std::nullopt;
    }
    return cachedEpochMs(*time);
}

// Serves createdAt and updatedAt, whose columns are not optional, so an invalid time needs a
// number to stand for it.
qint64 msOr0(const QDateTime& time) {
    return time.isValid() ? cachedEpochMs(time) : 0;
}

// The picture key is left out when there is no picture. memberFromJson() treats a missing key and
// an empty string alike, so an empty picture comes back as none.
QJsonObject memberToJson(const ChatMember& m) {
    QJsonObject o{{"id"_L1, m.id}, {"name"_L1, m.name}};
    if (m.picture) {
        o.insert("picture"_L1, *m.picture);
    }
    return o;
}

// Only a string id is required: without it the result is none and directFromJson() drops the
// member. A missing name merely reads as empty, so {"id":"u1"} gives member u1 with no name and no
// picture.
std::optional<ChatMember> memberFromJson(const QJsonValue& v) {
    if (!v.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = v.toObject();
    if (!o.value("id"_L1).isString()) {
        return std::nullopt;
    }
    ChatMember m;
    m.id = o.value("id"_L1).toString();
    m.name = o.value("name"_L1).toString();
    const QString picture = o.value("picture"_L1).toString();
    if (!picture.isEmpty()) {
        m.picture = picture;
    }
    return m;
}

// Keeps the strings in order and passes over other elements: ["a", 3, "b"] gives a and b. A value
// that is not an array gives an empty list, because toArray() then returns an empty array.
QStringList textList(const QJsonValue& v) {
    QStringList list;
    for (const QJsonValue& element : v.toArray()) {
        if (element.isString()) {
            list.append(element.toString());
        }
    }
    return list;
}

}  // namespace

// The row id is left out because bind() does not write it, so read() counts one further than
// bind(): title is bound at i + 1 and read at c + 2. A name inserted in the middle shifts every
// later offset in both methods.
const char* const CachedChat::kColumns =
    "chatId, title, description, ownerId, ownerName, createdAtMs, updatedAtMs, messageCount, lastMessage, "
    "lastMessageAtMs, thumbnail, backgroundImages, selectedBackgroundIndex, allowAiCharacters, "
    "autoAiResponses, isPublic, discoverable, maxParticipants, language, genre, mature, tagline, nameplate, "
    "narratorOwnerOnly, boostExpiresAtMs, boostCount, startedFromJson, channelsJson, cachedAtMs, kind, "
    "directJson, unread, mutedUntilMs, pinnedAtMs, archivedAtMs";

// The keys are those directFromJson() looks up. Renaming one on both sides still loses that fact
// from rows already stored under the old key.
QString CachedChat::directToJson(const DirectInfo& d) {
    QJsonArray members;
    for (const ChatMember& m : d.members) {
        members.append(memberToJson(m));
    }
    QJsonObject o{{"members"_L1, members},
                  {"unread"_L1, d.unread},
                  {"can_message"_L1, d.canMessage},
                  {"hidden"_L1, d.hidden}};
    if (d.lastMessage) {
        const DirectLastMessage& l = *d.lastMessage;
        // The reader of the service's form reads this back (times in whole seconds).
        QJsonObject last{{"message_id"_L1, l.messageId},
                         {"user_id"_L1, l.userId},
                         {"preview"_L1, l.preview},
                         {"created_at"_L1, l.createdAt.isValid() ? wire::secondsOf(l.createdAt) : 0},
                         {"deleted"_L1, l.deleted}};
        // The optional parts are written only when set, so an absent one stays a missing key and
        // does not turn into an empty string.
        if (l.attachment) {
            last.insert("attachment"_L1, *l.attachment);
        }
        if (l.characterId) {
            last.insert("character_id"_L1, *l.characterId);
        }
        if (l.characterName) {
            last.insert("character_name"_L1, *l.characterName);
        }
        o.insert("last_message"_L1, last);
    }
    return cache_json::text(o);
}

// Gives none only when the text as a whole is absent or is not an object. Inside an object each
// fact falls back on its own.
std::optional<DirectInfo> CachedChat::directFromJson(const std::optional<QString>& text) {
    const auto v = cache_json::decode(text, "Error deserializing direct facts from cache: ");
    if (!v || !v->isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = v->toObject();
    DirectInfo d;
    for (const QJsonValue& m : o.value("members"_L1).toArray()) {
        // A broken member costs only itself, so the list can come back shorter than it was stored.
        if (auto member = memberFromJson(m)) {
            d.members.append(*member);
        }
    }
    d.unread = wire::isTrue(o.value("unread"_L1));
    // Messaging stays allowed unless the value counts as false, whereas unread and hidden are set
    // only by a value that counts as true.
    d.canMessage = !wire::isFalse(o.value("can_message"_L1));
    d.hidden = wire::isTrue(o.value("hidden"_L1));
    // A last message that cannot be read may throw. Catching it here keeps the members and flags
    // already gathered.
    try {
        d.lastMessage = DirectLastMessage::fromJson(o.value("last_message"_L1));
    } catch (const std::exception&) {
        d.lastMessage.reset();
    }
    return d;
}

// The owner's name goes in unchanged and is sanitized only in toChatModel(), so a changed name
// rule also reaches rows stored earlier.
CachedChat CachedChat::fromChat(const Chat& c, qint64 nowMs) {
    CachedChat row;
    row.allowAiCharacters = c.allowAiCharacters;
    row.autoAiResponses = c.autoAiResponses;
    row.backgroundImages = c.backgroundImages;
    row.boostCount = c.boostCount;
    row.boostExpiresAtMs = msOf(c.boostExpiresAt);
    row.cachedAtMs = nowMs;
    // The channel and the channel list share one column, and toChatModel() unpacks both from it.
    row.channelsJson = channelFieldsToCache(c.channel, c.channels);
    row.chatId = c.id;
    row.createdAtMs = msOr0(c.createdAt);
    row.description = c.description;
    row.discoverable = c.discoverable;
    row.genre = c.genre;
    row.isPublic = c.isPublic;
    row.language = c.language;
    row.lastMessage = c.lastMessage;
    row.lastMessageAtMs = msOf(c.lastMessageAt);
    row.mature = c.mature;
    row.maxParticipants = c.maxParticipants;
    row.messageCount = c.messageCount;
    row.nameplate = c.nameplate;
    // Stored in the opposite sense to the chat's flag, and turned back in toChatModel(). Removing
    // the negation on one side only would flip the setting on each round trip.
    row.narratorOwnerOnly = !c.narratorForEveryone;
    row.ownerId = c.createdBy;
    row.ownerName = c.ownerName;
    row.selectedBackgroundIndex = c.selectedBackgroundIndex;
    if (c.startedFrom) {
        row.startedFromJson = c.startedFrom->toCache();
    }
    row.tagline = c.tagline;
    row.thumbnail = c.thumbnail;
    row.title = c.title;
    row.updatedAtMs = msOr0(c.updatedAt);
    // The kind is stored as a word and not as the enum's number, so reordering the enum does not
    // change what stored rows mean.
    row.kind = c.kind == ChatKind::direct ? u"direct"_s : u"group"_s;
    // Written whenever the facts are present, whatever the kind, though toChatModel() reads the
    // column only for a direct chat.
    if (c.direct) {
        row.directJson = directToJson(*c.direct);
    }
    row.unread = c.unread;
    row.mutedUntilMs = msOf(c.mutedUntil);
    row.pinnedAtMs = msOf(c.pinnedAt);
    row.archivedAtMs = msOf(c.archivedAt);
    return row;
}

ChatModel CachedChat::toChatModel() const {
    ChatModel c;
    c.id = chatId;
    c.title = title;
    c.description = description;
    c.createdBy = ownerId;
    c.ownerName = sanitizeUsername(ownerName);
    c.createdAt = timeOr1970(createdAtMs);
    c.updatedAt = timeOr1970(updatedAtMs);
    c.messageCount = messageCount;
    c.lastMessage = lastMessage;
    c.lastMessageAt = timeOf(lastMessageAtMs);
    // The chat never holds an empty thumbnail.
    if (thumbnail && !thumbnail->isEmpty()) {
        c.thumbnail = thumbnail;
    }
    c.backgroundImages = backgroundImages;
    // Numbers that do not fit an int take the row's own default: 0 here and for the boost count, 5
    // for the participants. A stored maxParticipants of 3000000000 reads as 5 and not as a
    // negative number.
    c.selectedBackgroundIndex = fitsInt(selectedBackgroundIndex).value_or(0);
    c.allowAiCharacters = allowAiCharacters;
    c.autoAiResponses = autoAiResponses;
    c.isPublic = isPublic;
    c.discoverable = discoverable;
    c.maxParticipants = fitsInt(maxParticipants).value_or(5);
    c.language = language;
    c.genre = genre;
    c.mature = mature;
    c.tagline = tagline;
    c.nameplate = nameplate;
    c.narratorForEveryone = !narratorOwnerOnly;
    c.boostExpiresAt = timeOf(boostExpiresAtMs);
    c.boostCount = fitsInt(boostCount).value_or(0);
    c.startedFrom = StartedFrom::fromCache(startedFromJson);
    auto [channel, channels] = channelFieldsFromCache(channelsJson);
    c.channel = std::move(channel);
    c.channels = std::move(channels);
    // Any word other than "direct", empty text included, gives a group, and directJson is then
    // ignored.
    c.kind = kind == QLatin1String("direct") ? ChatKind::direct : ChatKind::group;
    if (c.kind == ChatKind::direct) {
        c.direct = directFromJson(directJson);
    }
    c.unread = unread;
    c.mutedUntil = timeOf(mutedUntilMs);
    c.pinnedAt = timeOf(pinnedAtMs);
    c.archivedAt = timeOf(archivedAtMs);
    return c;
}

// The offsets follow kColumns name by name, from chatId at i to archivedAtMs at i + 34. With the
// default starting points, a field has the same number here and in read(): title is parameter 2
// and result column 2.
void CachedChat::bind(sqlite::Statement& q, int i) const {
    q.bind(i, chatId);
    q.bind(i + 1, title);
    q.bind(i + 2, description);
    q.bind(i + 3, ownerId);
    q.bind(i + 4, ownerName);
    q.bind(i + 5, createdAtMs);
    q.bind(i + 6, updatedAtMs);
    q.bind(i + 7, messageCount);
    q.bind(i + 8, lastMessage);
    q.bind(i + 9, lastMessageAtMs);
    q.bind(i + 10, thumbnail);
    // An empty list is stored as the text [] and not as an absent column. Both read back as an
    // empty list.
    q.bind(i + 11, cache_json::text(QJsonArray::fromStringList(backgroundImages)));
    q.bind(i + 12, selectedBackgroundIndex);
    q.bind(i + 13, allowAiCharacters);
    q.bind(i + 14, autoAiResponses);
    q.bind(i + 15, isPublic);
    q.bind(i + 16, discoverable);
    q.bind(i + 17, maxParticipants);
    q.bind(i + 18, language);
    q.bind(i + 19, genre);
    q.bind(i + 20, mature);
    q.bind(i + 21, tagline);
    q.bind(i + 22, nameplate);
    q.bind(i + 23, narratorOwnerOnly);
    q.bind(i + 24, boostExpiresAtMs);
    q.bind(i + 25, boostCount);
    q.bind(i + 26, startedFromJson);
    q.bind(i + 27, channelsJson);
    q.bind(i + 28, cachedAtMs);
    q.bind(i + 29, kind);
    q.bind(i + 30, directJson);
    q.bind(i + 31, unread);
    q.bind(i + 32, mutedUntilMs);
    q.bind(i + 33, pinnedAtMs);
    q.bind(i + 34, archivedAtMs);
}

// Works by position alone, so the query has to select the id first and then the kColumns in their
// order.
CachedChat CachedChat::read(const sqlite::Statement& q, int c) {
    CachedChat row;
    row.id = q.int64(c);
    row.chatId = q.text(c + 1);
    row.title = q.text(c + 2);
    row.description = q.optText(c + 3);
    row.ownerId = q.text(c + 4);
    row.ownerName = q.text(c + 5);
    row.createdAtMs = q.int64(c + 6);
    row.updatedAtMs = q.int64(c + 7);
    row.messageCount = q.int64(c + 8);
    row.lastMessage = q.optText(c + 9);
    row.lastMessageAtMs = q.optInt64(c + 10);
    row.thumbnail = q.optText(c + 11);
    // If the column does not decode, the list keeps its empty default and reading goes on with the
    // next column.
    if (auto images =
            cache_json::decode(q.optText(c + 12), "Error deserializing background images from cache: ")) {
        row.backgroundImages = textList(*images);
    }
    // Numbers keep their stored 64 bits in the row and are narrowed only in toChatModel().
    row.selectedBackgroundIndex = q.int64(c + 13);
    row.allowAiCharacters = q.boolean(c + 14);
    row.autoAiResponses = q.boolean(c + 15);
    row.isPublic = q.boolean(c + 16);
    row.discoverable = q.boolean(c + 17);
    row.maxParticipants = q.int64(c + 18);
    row.language = q.optText(c + 19);
    row.genre = q.optText(c + 20);
    row.mature = q.boolean(c + 21);
    row.tagline = q.optText(c + 22);
    row.nameplate = q.optText(c + 23);
    row.narratorOwnerOnly = q.boolean(c + 24);
    row.boostExpiresAtMs = q.optInt64(c + 25);
    row.boostCount = q.int64(c + 26);
    row.startedFromJson = q.optText(c + 27);
    row.channelsJson = q.optText(c + 28);
    row.cachedAtMs = q.int64(c + 29);
    row.kind = q.text(c + 30);
    row.directJson = q.optText(c + 31);
    row.unread = q.boolean(c + 32);
    row.mutedUntilMs = q.optInt64(c + 33);
    row.pinnedAtMs = q.optInt64(c + 34);
    row.archivedAtMs = q.optInt64(c + 35);
    return row;
}

}  // namespace zt

/*
 * Turns the feed's JSON answers into listings, pages and own sessions. One small reader per key
 * gives a default for a missing or null value and throws WorldReadError for a wrong kind; nothing
 * here catches it, so one bad value ends the whole read. Listed times are the exception: an
 * unreadable one becomes none or a fallback. A page is built listing by listing through
 * DiscoverChatModel::fromJson, and counts come from the world_wire readers.
 */
#include "features/world/domain/discover_chat.h"

#include <QJsonArray>
#include <cmath>

#include "core/utils/username_rules.h"
#include "features/chat/domain/json_values.h"
#include "features/world/domain/world_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// QJsonObject::value gives Undefined for a missing key and Null for an explicit null; the readers
// below treat both as not given.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<QString> optionalText(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (absent(value)) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw WorldReadError(u"\"%1\" is not a text"_s.arg(key));
    }
    return value.toString();
}

QString text(const QJsonObject& json, const QString& key) {
    return optionalText(json, key).value_or(QString());
}

bool flag(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (absent(value)) {
        return false;
    }
    if (!value.isBool()) {
        throw WorldReadError(u"\"%1\" is not a flag"_s.arg(key));
    }
    return value.toBool();
}

// Only a missing or null count is 0; a value that world_wire::count refuses, such as -1 or 12.9,
// throws.
int count(const QJsonObject& json, const QString& key) {
    return world_wire::count(json, key).value_or(0);
}

// Epoch seconds as a number (fractions kept to the millisecond) or as the decimal text of an integer,
// within what a date-time holds; anything else none.
std::optional<QDateTime> seconds(const QJsonValue& value) {
    // The text must be a whole 64-bit integer: "99" is second 99, "soon" is none. A text that
    // parses can still lie beyond what a date-time holds, and then it is none too.
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? wire::instantFromSeconds(parsed) : std::nullopt;
    }
    return wire::instantOf(value, wire::EpochUnit::Seconds);
}

// The test comes after the conversion to milliseconds, so 0 and -30 are no time while half a
// second, 500 ms, is kept.
std::optional<QDateTime> listedTime(const QJsonObject& json, const QString& key) {
    const std::optional<QDateTime> at = seconds(json.value(key));
    return at && at->toMSecsSinceEpoch() > 0 ? at : std::nullopt;
}

}  // namespace

// A start at second 10,000 is live from 10,000 to 20,799. Keep the 10,800 equal to kLiveSecs in
// world_values.cpp, or sessionWhen would disagree with this about when a session is live.
bool DiscoverChat::isSessionLiveAt(const QDateTime& now) const {
    return sessionAt && *sessionAt <= now && now < sessionAt->addSecs(10'800);
}

// The count is taken as given, not worked out from the answer, so the caller passes the new total.
DiscoverChat DiscoverChat::withRsvp(bool going, int rsvps) const {
    DiscoverChat copy = *this;
    copy.going = going;
    copy.sessionRsvps = rsvps;
    return copy;
}

DiscoverChat DiscoverChatModel::fromJson(const QJsonObject& json) {
    DiscoverChat chat;
    const QJsonValue id = json.value("chat_id"_L1);
    if (!id.isString()) {
        throw WorldReadError(u"a listing without \"chat_id\""_s);
    }
    chat.chatId = id.toString();
    chat.title = text(json, u"title"_s);
    chat.description = text(json, u"description"_s);
    chat.thumbnail = optionalText(json, u"thumbnail"_s);
    if (chat.thumbnail && chat.thumbnail->isEmpty()) {
        chat.thumbnail.reset();
    }
    chat.language = optionalText(json, u"language"_s);
    chat.genre = optionalText(json, u"genre"_s);
    chat.mature = flag(json, u"mature"_s);
    chat.maxParticipants = count(json, u"max_participants"_s);
    chat.activeParticipantCount = count(json, u"active_participant_count"_s);
    chat.messageCount = count(json, u"message_count"_s);
    chat.ownerUserId = text(json, u"owner_user_id"_s);
    chat.ownerUsername = sanitizeUsername(optionalText(json, u"owner_username"_s));
    chat.isOwn = flag(json, u"is_own"_s);
    chat.boostExpiresAt = listedTime(json, u"boost_expires_at"_s);
    chat.tagline = optionalText(json, u"tagline"_s);
    chat.nameplate = optionalText(json, u"nameplate"_s);
    chat.isFull = flag(json, u"is_full"_s);
    // A number (fractions kept to the millisecond), else its text as a decimal integer; the epoch itself
    // when neither or when no date-time holds it.
    chat.createdAt = seconds(json.value("created_at"_L1)).value_or(QDateTime::fromSecsSinceEpoch(0));
    chat.sessionAt = listedTime(json, u"session_at"_s);
    chat.sessionRsvps = count(json, u"session_rsvps"_s);
    chat.going = flag(json, u"going"_s);
    chat.isMember = flag(json, u"is_member"_s);
    chat.threadCount = count(json, u"thread_count"_s);
    return chat;
}

DiscoverFeedPage DiscoverFeedPage::fromJson(const QJsonObject& json) {
    DiscoverFeedPage page;
    const QJsonValue items = json.value("items"_L1);
    // A missing or null list passes, and toArray then yields an empty one, so the page has no
    // items.
    if (!absent(items) && !items.isArray()) {
        throw WorldReadError(u"\"items\" is not a list"_s);
    }
    for (const QJsonValue& item : items.toArray()) {
        if (!item.isObject()) {
            throw WorldReadError(u"a listing that is not an object"_s);
        }
        page.items.append(DiscoverChatModel::fromJson(item.toObject()));
    }
    page.nextCursor = optionalText(json, u"next_cursor"_s);
    page.hasMore = flag(json, u"has_more"_s);
    return page;
}

MySession MySession::fromJson(const QJsonObject& json, const QDateTime& now) {
    MySession session;
    session.chatId = text(json, u"chat_id"_s);
    session.title = text(json, u"title"_s);
    // Read without strictness: a start below 1 or one that is no time becomes `now` instead of
    // failing the session.
    session.sessionAt = world_wire::epoch(json, u"session_at"_s, false).value_or(now);
    return session;
}

QString wireName(DiscoverSort sort) {
    switch (sort) {
        case DiscoverSort::hot:
            return u"hot"_s;
        case DiscoverSort::upcoming:
            return u"upcoming"_s;
        case DiscoverSort::recent:
            return u"recent"_s;
        case DiscoverSort::random:
            return u"random"_s;
    }
    // Reached only by a value outside the four enumerators. Leaving out a default case lets
    // compilers warn when a new order has no name.
    return u"hot"_s;
}

}  // namespace zt

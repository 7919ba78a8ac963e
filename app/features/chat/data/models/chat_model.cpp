/*
 * Turns the service's chat JSON into a ChatModel and writes a reduced JSON form back. Reading
 * mixes two policies: strict keys go through the wire helpers or requireSeconds and throw on a
 * wrong type, while lenient ones go through lenientTime or a plain comparison and fall back to a
 * default. A throw abandons the whole chat, since the model is returned only at the end of
 * fromJson. Owner name and direct facts are both derived from the participants list, but with
 * different tolerance for bad entries.
 */
#include "features/chat/data/models/chat_model.h"

#include <QJsonArray>

#include "core/utils/username_rules.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Takes 1700000000 and the text "1700000000" alike, but not 1700000000.5, null or a missing key. A
// whole number too large for a date-time, such as 9000000000000000000, passes the first check and
// fails the second.
QDateTime requireSeconds(const QJsonObject& json, QLatin1StringView key) {
    const QJsonValue v = json.value(key);
    const auto n = wire::integerOrDecimalText(v);
    if (!n) {
        wire::typeError(key, "whole seconds");
    }
    auto t = wire::instantFromSeconds(*n);
    if (!t) {
        wire::typeError(key, "a representable time");
    }
    return *t;
}

// A listed time: a number (fractions of a second kept) or a decimal text; less than one second after
// 1970, or another type, is no time (such a time is written back in whole seconds as 0, which reads as
// none); a number beyond the instants a date-time holds fails the read.
std::optional<QDateTime> lenientTime(const QJsonValue& v, wire::EpochUnit unit, const QString& beyond) {
    // The limit is one second in the value's own unit, so 999 in milliseconds is no time and 1000
    // is one.
    const qint64 oneSecond = unit == wire::EpochUnit::Seconds ? 1 : 1000;
    if (v.isDouble()) {
        // Written as a negated comparison so that a NaN also ends as no time; a plain less-than
        // test would let it through.
        if (!(v.toDouble() >= double(oneSecond))) {
            return std::nullopt;
        }
        auto t = wire::instantOf(v, unit);
        if (!t) {
            throw JsonTypeError(beyond);
        }
        return t;
    }
    if (!v.isString()) {
        return std::nullopt;  // a truth value, list or object has no decimal text
    }
    // Text is read as a whole number, so unlike a JSON number it cannot bring a fraction of a
    // second along.
    const std::optional<qint64> n = wire::parseDecimal(v.toString());
    if (!n || *n < oneSecond) {
        return std::nullopt;
    }
    auto t = unit == wire::EpochUnit::Seconds ? wire::instantFromSeconds(*n) : wire::instantFromMs(*n);
    if (!t) {
        throw JsonTypeError(beyond);
    }
    return t;
}

// Finds the first participant whose id equals createdBy and otherwise takes the first in the list,
// so an owner who is not listed yields another member's name. Unreadable data gives "Unknown" here
// and never throws.
QString ownerNameOf(const QJsonObject& json, const QString& createdBy) {
    const QString unknown = u"Unknown"_s;
    const QJsonValue participants = json.value("participants"_L1);
    if (!participants.isArray() || participants.toArray().isEmpty()) {
        return unknown;
    }
    const QJsonArray list = participants.toArray();
    std::optional<QJsonObject> owner;
    for (const QJsonValue& entry : list) {
        // An entry that is not an object ends the search only if it comes before the owner;
        // entries after the match are not looked at.
        if (!entry.isObject()) {
            return unknown;
        }
        // Both sides are compared as JSON values, so a numeric user_id does not match a text id
        // with the same digits.
        if (entry.toObject().value("user_id"_L1) == QJsonValue(createdBy)) {
            owner = entry.toObject();
            break;
        }
    }
    if (!owner) {
        // The list is not empty, and the loop has seen that its entries are objects, so the first
        // one can be taken without another check.
        owner = list.first().toObject();
    }
    const QJsonValue username = owner->value("username"_L1);
    if (wire::isAbsent(username)) {
        return unknown;
    }
    if (!username.isString()) {
        return unknown;
    }
    return sanitizeUsername(username.toString());
}

// Stricter than ownerNameOf: a participants value that is not a list throws, and so does a name or
// picture of the wrong type.
DirectInfo directOf(const QJsonObject& json) {
    DirectInfo info;
    const QJsonValue participants = json.value("participants"_L1);
    if (!wire::isAbsent(participants)) {
        if (!participants.isArray()) {
            wire::typeError("participants"_L1, "a list");
        }
        for (const QJsonValue& entry : participants.toArray()) {
            // An entry without a text id is skipped, so members may be shorter than the list
            // received.
            if (!entry.isObject() || !entry.toObject().value("user_id"_L1).isString()) {
                continue;
            }
            const QJsonObject p = entry.toObject();
            ChatMember m;
            m.id = p.value("user_id"_L1).toString();
            m.name = sanitizeUsername(wire::optText(p, "username"_L1));
            auto picture = wire::optText(p, "profile_picture"_L1);
            if (picture && !picture->isEmpty()) {
                m.picture = picture;
            }
            info.members.append(m);
        }
    }
    const QJsonObject direct = json.value("direct"_L1).toObject();  // empty when not an object
    info.unread = wire::isTrue(direct.value("unread"_L1));
    // The default is the opposite of its neighbours: messaging stays allowed unless the value is
    // exactly false, whereas unread and hidden need exactly true.
    info.canMessage = !wire::isFalse(direct.value("can_message"_L1));
    info.hidden = wire::isTrue(direct.value("hidden"_L1));
    info.lastMessage = DirectLastMessage::fromJson(json.value("last_message"_L1));
    return info;
}

}  // namespace

std::optional<QDateTime> ChatModel::epochSeconds(const QJsonValue& value) {
    return lenientTime(value, wire::EpochUnit::Seconds,
                       u"a time in seconds beyond the representable range"_s);
}

std::optional<QDateTime> ChatModel::epochMillis(const QJsonValue& value) {
    return lenientTime(value, wire::EpochUnit::Milliseconds,
                       u"a time in milliseconds beyond the representable range"_s);
}

ChatModel ChatModel::fromJson(const QJsonObject& json) {
    ChatModel c;
    c.id = wire::requireText(json, "chat_id"_L1);
    c.title = wire::requireText(json, "title"_L1);
    c.description = wire::optText(json, "description"_L1);
    c.background = wire::optText(json, "background"_L1);
    c.createdBy = wire::optText(json, "created_by"_L1).value_or(QString());
    // Must follow the createdBy line, because the search for the owner compares against it.
    c.ownerName = ownerNameOf(json, c.createdBy);
    c.createdAt = requireSeconds(json, "created_at"_L1);
    c.updatedAt = requireSeconds(json, "updated_at"_L1);
    c.messageCount = wire::optInteger(json, "message_count"_L1).value_or(0);
    c.lastMessageAt = epochSeconds(json.value("last_message_at"_L1));
    auto thumbnail = wire::optText(json, "thumbnail"_L1);
    // Empty text becomes no thumbnail, so users of the model need only test for presence.
    if (thumbnail && !thumbnail->isEmpty()) {
        c.thumbnail = thumbnail;
    }
    const QJsonValue images = json.value("background_images"_L1);
    if (!wire::isAbsent(images)) {
        if (!images.isArray()) {
            wire::typeError("background_images"_L1, "a list of texts");
        }
        for (const QJsonValue& image : images.toArray()) {
            if (!image.isString()) {
                wire::typeError("background_images"_L1, "a list of texts");
            }
            c.backgroundImages.append(image.toString());
        }
    }
    c.selectedBackgroundIndex = wire::optInt(json, "selected_background_index"_L1).value_or(0);
    // The key may be absent, but once present it is as strict as created_at, and a text like "x"
    // fails the read.
    if (!wire::isAbsent(json.value("messages_updated_at"_L1))) {
        c.messagesUpdatedAt = requireSeconds(json, "messages_updated_at"_L1);
    }
    c.boostExpiresAt = epochSeconds(json.value("boost_expires_at"_L1));
    c.boostCount = wire::optInt(json, "boost_count"_L1).value_or(0);
    c.sessionAt = epochSeconds(json.value("session_at"_L1));
    c.sessionRsvps = wire::optInt(json, "session_rsvps"_L1).value_or(0);
    // A missing kind, a number or an unknown text all count as a group chat.
    c.kind = json.value("kind"_L1) == QJsonValue(u"direct"_s) ? ChatKind::direct : ChatKind::group;
    c.unread = wire::isTrue(json.value("unread"_L1));

    const QJsonValue direct = json.value("direct"_L1);
    QJsonValue muted = json.value("muted_until"_L1);
    // The nested time is used only when the outer key is absent. An outer value that is present
    // but unreadable, such as "soon", gives no time and does not fall through to the nested one.
    if (wire::isAbsent(muted) && direct.isObject()) {
        muted = direct.toObject().value("muted_until"_L1);
    }
    c.mutedUntil = epochSeconds(muted);
    QJsonValue pinned = json.value("pinned_at"_L1);
    if (wire::isAbsent(pinned) && direct.isObject()) {
        pinned = direct.toObject().value("pinned_at"_L1);
    }
    // The one time here in milliseconds: read as seconds, 1700000000000 would land beyond the year
    // 50000.
    c.pinnedAt = epochMillis(pinned);
    c.archivedAt = epochSeconds(json.value("archived_at"_L1));
    c.startedFrom = StartedFrom::fromChatJson(json);
    c.channel = ChannelInfo::tryFromJson(json.value("channel"_L1));
    c.channels = ChannelRef::listFromJson(json.value("channels"_L1));
    // Depends on the kind read above. A group chat skips directOf and with it that function's
    // checks on the participants.
    if (c.kind == ChatKind::direct) {
        c.direct = directOf(json);
    }

    const QJsonValue settingsValue = json.value("settings"_L1);
    if (!wire::isAbsent(settingsValue) && !settingsValue.isObject()) {
        wire::typeError("settings"_L1, "an object");
    }
    // Absent settings become an empty object, so the reads below give their defaults: public,
    // opacity 1.0 and five seats.
    const QJsonObject settings = settingsValue.toObject();
    c.allowAiCharacters = wire::optBool(settings, "allow_ai_characters"_L1, false);
    c.autoAiResponses = wire::optBool(settings, "auto_ai_responses"_L1, false);
    c.backgroundOpacity = wire::optNumber(settings, "background_opacity"_L1).value_or(1.0);
    c.isPublic = wire::optBool(settings, "is_public"_L1, true);
    c.discoverable = wire::optBool(settings, "discoverable"_L1, false);
    const int seats = wire::optInt(settings, "max_participants"_L1).value_or(5);
    // A count below one is replaced by the default and not raised to one: 0 gives 5, while 12
    // stays 12.
    c.maxParticipants = seats < 1 ? 5 : seats;
    c.language = wire::optText(settings, "language"_L1);
    c.genre = wire::optText(settings, "genre"_L1);
    c.mature = wire::optBool(settings, "mature"_L1, false);
    c.tagline = wire::optText(settings, "tagline"_L1);
    c.nameplate = wire::optText(settings, "nameplate"_L1);
    // Null or a text like "no" leaves narration open to everyone; it takes a real false to turn it
    // off.
    c.narratorForEveryone = !wire::isFalse(settings.value("narrator_for_everyone"_L1));
    return c;
}

QJsonObject ChatModel::toJson() const {
    QJsonObject o;
    o.insert("chat_id"_L1, id);
    o.insert("title"_L1, title);
    o.insert("description"_L1, wire::orNull(description));
    o.insert("background"_L1, wire::orNull(background));
    o.insert("created_by"_L1, createdBy);
    // fromJson does not look at this key. It derives the name from participants, which are not
    // written, so the name reads back as "Unknown".
    o.insert("owner_name"_L1, ownerName);
    o.insert("created_at"_L1, wire::secondsOf(createdAt));
    o.insert("updated_at"_L1, wire::secondsOf(updatedAt));
    o.insert("message_count"_L1, messageCount);
    // Written as plain text, although fromJson reads this key as the last message of a direct
    // conversation, so the text does not return to lastMessage.
    o.insert("last_message"_L1, wire::orNull(lastMessage));
    o.insert("last_message_at"_L1,
             lastMessageAt ? QJsonValue(wire::secondsOf(*lastMessageAt)) : QJsonValue());
    o.insert("thumbnail"_L1, wire::orNull(thumbnail));
    o.insert("background_images"_L1, QJsonArray::fromStringList(backgroundImages));
    o.insert("selected_background_index"_L1, selectedBackgroundIndex);
    // Left out when there is none, unlike the optional fields above, which are written as null.
    if (messagesUpdatedAt) {
        o.insert("messages_updated_at"_L1, wire::secondsOf(*messagesUpdatedAt));
    }
    return o;
}

}  // namespace zt

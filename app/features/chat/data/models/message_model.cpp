#include "features/chat/data/models/message_model.h"

#include <QJsonArray>
#include <algorithm>

#include "features/chat/data/models/cached_time.h"
#include "features/chat/domain/message_tail.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

constexpr qint64 kSecondsUpTo = 10'000'000'000LL;

// An instant in the form readTime reads back as that same instant: milliseconds, except where the
// milliseconds would be read as seconds (up to 10,000,000,000 ms, that is before late April 1970,
// every time before 1970 among them), which go as whole seconds, rounded down. Every instant read from
// such a number was whole seconds to begin with, so nothing the reader gave is changed by the trip.
qint64 writtenTime(const QDateTime& t) {
    const qint64 ms = wire::msOf(t);
    if (ms > kSecondsUpTo) {
        return ms;
    }
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

QDateTime requireTime(const QJsonObject& json, QLatin1StringView key) {
    auto t = MessageModel::readTime(json.value(key));
    if (!t) {
        wire::typeError(key, "a time in epoch seconds or milliseconds");
    }
    return *t;
}

}  // namespace

QDateTime wire::instantFromTrustedSeconds(qint64 seconds) {
    constexpr qint64 kMaxSeconds = kMaxEpochMs / 1000;
    return *instantFromSeconds(std::clamp(seconds, -kMaxSeconds, kMaxSeconds));
}

std::optional<QDateTime> MessageModel::readTime(const QJsonValue& value) {
    std::optional<qint64> n;
    if (value.isDouble()) {
        n = wire::wholeNumber(value);  // a fraction fails
    } else if (value.isString()) {
        n = wire::parseDecimal(value.toString());
    }
    if (!n) {
        return std::nullopt;
    }
    return timeFromWhole(*n);
}

std::optional<QDateTime> MessageModel::timeFromWhole(qint64 n) {
    // Seconds and milliseconds that fit the representable range, in the user's zone through the
    // remembered offset span (Qt's own local time asks the C library, which re-reads the zone file,
    // for every message).
    if (n <= kSecondsUpTo) {
        constexpr qint64 kMaxSeconds = wire::kMaxEpochMs / 1000;
        if (n > kMaxSeconds || n < -kMaxSeconds) {
            return std::nullopt;
        }
        return cachedInstantOrNone(n * 1000);
    }
    return cachedInstantOrNone(n);
}

MessageModel MessageModel::fromJson(const QJsonObject& json) {
    MessageModel m;
    m.messageId = wire::requireText(json, "message_id"_L1);
    m.chatId = wire::requireText(json, "chat_id"_L1);
    m.userId = wire::requireText(json, "user_id"_L1);
    m.content = wire::requireText(json, "content"_L1);
    m.messageType = parseMessageType(wire::optText(json, "message_type"_L1));
    m.createdAt = requireTime(json, "created_at"_L1);
    if (!wire::isAbsent(json.value("updated_at"_L1))) {
        m.updatedAt = requireTime(json, "updated_at"_L1);
    }
    m.edited = wire::optBool(json, "edited"_L1, false);
    m.deleted = wire::optBool(json, "deleted"_L1, false);
    m.characterId = wire::optText(json, "character_id"_L1);
    m.status = MessageStatus::sent;
    m.isReadByMe = wire::optBool(json, "is_read_by_me"_L1, false);

    const QJsonValue attachments = json.value("attachments"_L1);
    if (!wire::isAbsent(attachments)) {
        if (!attachments.isArray()) {
            wire::typeError("attachments"_L1, "a list");
        }
        const QJsonArray list = attachments.toArray();
        m.attachments.reserve(list.size());
        for (const QJsonValue& item : list) {
            // One unreadable attachment must not take the whole line (and its page) down with it.
            if (auto a = Attachment::tryFromJson(item)) {
                m.attachments.append(std::move(*a));
            }
        }
    }

    readMessageTail(json, m);
    m.reactions = reactionsFromJson(json.value("all_reactions"_L1), json.value("reactions"_L1));
    return m;
}

QJsonObject MessageModel::toJson() const {
    QJsonObject o;
    o.insert("message_id"_L1, messageId);
    o.insert("chat_id"_L1, chatId);
    o.insert("user_id"_L1, userId);
    o.insert("content"_L1, content);
    o.insert("message_type"_L1, messageTypeName(messageType));
    o.insert("created_at"_L1, writtenTime(createdAt));
    o.insert("updated_at"_L1, updatedAt ? QJsonValue(writtenTime(*updatedAt)) : QJsonValue());
    o.insert("edited"_L1, edited);
    o.insert("character_id"_L1, wire::orNull(characterId));
    o.insert("is_read_by_me"_L1, isReadByMe);
    QJsonArray list;
    for (const Attachment& a : attachments) {
        list.append(a.toJson());
    }
    o.insert("attachments"_L1, list);
    o.insert("reply_to_message_id"_L1, wire::orNull(replyToMessageId));
    o.insert("triggered_by"_L1, wire::orNull(triggeredBy));
    o.insert("username"_L1, wire::orNull(username));
    if (diceRoll) {
        o.insert("dice_roll"_L1, diceRoll->toJson());
    }
    if (!reactions.isEmpty()) {
        o.insert("all_reactions"_L1, reactionsToJson(reactions));
        o.insert("reactions"_L1, latestReactionsToJson(reactions));
    }
    if (!mentions.isEmpty()) {
        QJsonArray arr;
        for (const Mention& mention : mentions) {
            arr.append(mention.toJson());
        }
        o.insert("mentions"_L1, arr);
    }
    if (chatEvent) {
        o.insert("chat_event"_L1, chatEvent->toJson());
    }
    if (game) {
        o.insert("game"_L1, game->toJson());
    }
    if (coinFlip) {
        o.insert("coin_flip"_L1, coinFlip->toJson());
    }
    if (safetyWarning) {
        o.insert("safety_warning"_L1, safetyWarningToJson(*safetyWarning));
    }
    return o;
}

}  // namespace zt

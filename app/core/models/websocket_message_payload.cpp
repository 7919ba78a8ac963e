/*
 * Builds a message payload from a parsed JSON object and writes one back with its keys in a fixed
 * order. Reading is strict about the message's own fields and lenient about the items of its
 * attachment list. The fields are filled in two steps: fromJson reads the head and the attachments
 * itself, then hands the same payload to readMessageTail for the rest. A refusal leaves as an
 * exception from one of the readers, so a caller never receives a half-filled payload.
 */
#include "core/models/websocket_message_payload.h"

#include <QJsonArray>

#include "core/services/transport_log.h"
#include "features/chat/domain/json_values.h"
#include "features/chat/domain/message_tail.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// For a key that must be there. The failure names the key, and the dereference at the end relies
// on typeError throwing instead of returning.
qint64 requireInteger(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    const auto n = wire::wholeNumber(v);
    if (!n) {
        wire::typeError(key, "an integer");
    }
    return *n;
}

// The fallback stands in for a missing or null value only. A value of the wrong type, such as a
// text, is still refused rather than replaced.
qint64 truncatedOr(const QJsonObject& o, QLatin1StringView key, qint64 fallback) {
    const QJsonValue v = o.value(key);
    if (wire::isAbsent(v)) {
        return fallback;
    }
    const auto n = wire::wholeNumber(v);
    if (!n) {
        wire::typeError(key, "a number");
    }
    return *n;
}

}  // namespace

QList<Attachment> attachmentsFromJson(const QJsonValue& value) {
    QList<Attachment> attachments;
    if (!value.isArray()) {
        return attachments;
    }
    const QJsonArray list = value.toArray();
    // The full length is the upper bound, since items can only be dropped.
    attachments.reserve(list.size());
    for (const QJsonValue& item : list) {
        if (auto attachment = Attachment::tryFromJson(item)) {
            attachments.append(std::move(*attachment));
        }
    }
    return attachments;
}

// The fields are read in a fixed order, so when several are broken the exception names the first
// one in this order.
WebSocketMessagePayload WebSocketMessagePayload::fromJson(const QJsonObject& json) {
    WebSocketMessagePayload p;
    p.messageId = wire::requireText(json, "message_id"_L1);
    p.chatId = wire::requireText(json, "chat_id"_L1);
    p.userId = wire::requireText(json, "user_id"_L1);
    p.content = wire::requireText(json, "content"_L1);
    p.messageType = wire::requireText(json, "message_type"_L1);
    p.characterId = wire::optText(json, "character_id"_L1);
    p.createdAt = requireInteger(json, "created_at"_L1);
    // A whole number can still lie outside the range of times that can be represented. It is
    // refused here, so code that later turns createdAt into a time need not expect that.
    if (!wire::instantFromEither(p.createdAt)) {
        wire::typeError("created_at"_L1, "a representable time");
    }
    p.updatedAt = wire::optInteger(json, "updated_at"_L1);
    p.edited = wire::optBool(json, "edited"_L1, false);
    p.deleted = wire::optBool(json, "deleted"_L1, false);
    p.ttl = truncatedOr(json, "ttl"_L1, 0);

    const QJsonValue attachments = json.value("attachments"_L1);
    // A null list counts as a missing one and leaves the attachments empty; only a present value
    // of another type is refused.
    if (!wire::isAbsent(attachments)) {
        if (!attachments.isArray()) {
            wire::typeError("attachments"_L1, "a list");
        }
        p.attachments = attachmentsFromJson(attachments);
        // attachmentsFromJson does not report what it dropped, so the count comes from the
        // lengths: three items of which two were readable give 3 - 2 = 1.
        const qsizetype skipped = attachments.toArray().size() - p.attachments.size();
        if (skipped > 0) {
            qCDebug(lcTransport).noquote()
                << QStringLiteral("newMessage %1: skipped %2 unreadable attachment(s)")
                       .arg(p.messageId)
                       .arg(skipped);
        }
    }

    // Goes last and writes into the same payload, adding what has not been read above, such as the
    // reply, the mentions and the game.
    readMessageTail(json, p);
    return p;
}

// The insertion order below is the order of the keys in the text, so moving a line changes the
// output.
OrderedJsonObject WebSocketMessagePayload::toJson() const {
    OrderedJsonObject o;
    o.insert(u"message_id"_s, messageId);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"user_id"_s, userId);
    o.insert(u"content"_s, content);
    o.insert(u"message_type"_s, messageType);
    o.insert(u"created_at"_s, createdAt);
    o.insert(u"edited"_s, edited);
    o.insert(u"deleted"_s, deleted);
    o.insert(u"ttl"_s, ttl);
    QJsonArray list;
    for (const Attachment& attachment : attachments) {
        list.append(attachment.toJson());
    }
    o.insert(u"attachments"_s, list);
    if (characterId) {
        o.insert(u"character_id"_s, *characterId);
    }
    if (updatedAt) {
        o.insert(u"updated_at"_s, *updatedAt);
    }
    if (replyToMessageId) {
        o.insert(u"reply_to_message_id"_s, *replyToMessageId);
    }
    if (triggeredBy) {
        o.insert(u"triggered_by"_s, *triggeredBy);
    }
    if (username) {
        o.insert(u"username"_s, *username);
    }
    if (diceRoll) {
        o.insert(u"dice_roll"_s, diceRoll->toJson());
    }
    // Unlike the attachments, an empty list of mentions leaves no key at all.
    if (!mentions.isEmpty()) {
        QJsonArray items;
        for (const Mention& mention : mentions) {
            items.append(mention.toJson());
        }
        o.insert(u"mentions"_s, items);
    }
    if (chatEvent) {
        o.insert(u"chat_event"_s, chatEvent->toJson());
    }
    if (game) {
        o.insert(u"game"_s, game->toJson());
    }
    if (coinFlip) {
        o.insert(u"coin_flip"_s, coinFlip->toJson());
    }
    if (safetyWarning) {
        o.insert(u"safety_warning"_s, safetyWarningToJson(*safetyWarning));
    }
    return o;
}

}  // namespace zt

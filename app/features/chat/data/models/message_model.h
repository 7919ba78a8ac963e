#pragma once
// A Message with its wire forms: the chat service's message JSON, the socket's new-message payload,
// and the JSON it is written back as (the outbox and the local cache keep that form).

#include <QJsonObject>

#include "features/chat/domain/json_values.h"
#include "features/chat/domain/message.h"

namespace zt {

struct MessageModel : Message {
    MessageModel() = default;
    explicit MessageModel(const Message& message) : Message(message) {}

    // Reads the service's message object (snake_case keys only). Throws JsonTypeError on a missing or
    // mistyped required key, a present value of the wrong type in a typed key, an unreadable or
    // out-of-range "created_at"/"updated_at", or a "dice_roll" that is not an object. Times up to and
    // including 10^10 are seconds, larger ones milliseconds. A malformed attachment drops only itself;
    // the lenient parts (reactions, mentions, chat event, game, coin flip, safety warning) never fail
    // the read.
    static MessageModel fromJson(const QJsonObject& json);

    // Builds the message from the socket's decoded new-message payload, whose times are always epoch
    // seconds. Never fails: a time beyond the representable range is pinned to its edge. `Payload` is
    // the transport's payload type (its fields carry the names of the wire keys); taking it as a
    // template parameter keeps the chat model free of the transport layer.
    template <typename Payload>
    static MessageModel fromWebSocketPayload(const Payload& payload);

    static MessageModel fromMessage(const Message& message) { return MessageModel(message); }

    // Writes the message; "deleted" and "status" are not written, times are epoch milliseconds but
    // where milliseconds would read as seconds (before late April 1970), which go as whole seconds.
    // Reading it back gives the same message but for those two fields.
    QJsonObject toJson() const;

    // The time rule of the service's message JSON; none for what fromJson refuses.
    static std::optional<QDateTime> readTime(const QJsonValue& value);
    // The same rule for a whole number already read: seconds up to 10^10, milliseconds above.
    static std::optional<QDateTime> timeFromWhole(qint64 n);
};

namespace wire {
// Epoch seconds as an instant, pinned to the representable range instead of overflowing.
QDateTime instantFromTrustedSeconds(qint64 seconds);
}  // namespace wire

template <typename Payload>
MessageModel MessageModel::fromWebSocketPayload(const Payload& p) {
    MessageModel m;
    m.messageId = p.messageId;
    m.chatId = p.chatId;
    m.userId = p.userId;
    m.content = p.content;
    m.messageType = parseMessageType(p.messageType);
    m.createdAt = wire::instantFromTrustedSeconds(p.createdAt);
    if (p.updatedAt) {
        m.updatedAt = wire::instantFromTrustedSeconds(*p.updatedAt);
    }
    m.edited = p.edited;
    m.deleted = p.deleted;
    m.characterId = p.characterId;
    m.status = MessageStatus::sent;
    m.isReadByMe = false;
    m.attachments = p.attachments;
    m.replyToMessageId = p.replyToMessageId;
    m.triggeredBy = p.triggeredBy;
    m.username = p.username;
    m.diceRoll = p.diceRoll;
    m.mentions = p.mentions;
    m.chatEvent = p.chatEvent;
    m.game = p.game;
    m.coinFlip = p.coinFlip;
    m.safetyWarning = p.safetyWarning;
    return m;
}

}  // namespace zt

#pragma once
// The message of a "newMessage" event as the socket delivers it, read field by field without
// interpretation (the chat model is built from it elsewhere), and the tolerant reader of attachment
// lists shared with the "messageAttachments" event and the messages repository.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "core/models/ordered_json.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat_event.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/message.h"
#include "features/coin/domain/coin_flip.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/games/domain/farkle_game.h"

namespace zt {

struct WebSocketMessagePayload {
    QString messageId;                           // "message_id", required
    QString chatId;                              // "chat_id", required
    QString userId;                              // "user_id", required: the sender
    QString content;                             // "content", required
    QString messageType;                         // "message_type", required: the wire name, passed through
    std::optional<QString> characterId;          // "character_id"
    qint64 createdAt = 0;                        // "created_at", required integer: epoch seconds
    std::optional<qint64> updatedAt;             // "updated_at", integer: epoch seconds
    bool edited = false;                         // "edited"
    bool deleted = false;                        // "deleted"
    qint64 ttl = 0;                              // "ttl", a whole number
    QList<Attachment> attachments;               // "attachments"
    std::optional<QString> replyToMessageId;     // "reply_to_message_id"
    std::optional<QString> triggeredBy;          // "triggered_by"
    std::optional<QString> username;             // "username"
    std::optional<DiceRoll> diceRoll;            // "dice_roll"
    QList<Mention> mentions;                     // "mentions"
    std::optional<ChatEvent> chatEvent;          // "chat_event"
    std::optional<FarkleGame> game;              // "game", written back exactly as received
    std::optional<CoinFlip> coinFlip;            // "coin_flip"
    std::optional<SafetyWarning> safetyWarning;  // "safety_warning"

    // Throws JsonTypeError when a required key is missing, null or mistyped, or an optional key holds a
    // value of the wrong type ("dice_roll" that is not an object included). "attachments" must be a list
    // when present; an item of it that cannot be read is skipped, so one broken picture never loses the
    // whole message. Mentions, chat event, game, coin flip and safety warning never reject.
    static WebSocketMessagePayload fromJson(const QJsonObject& json);

    // Keys: message_id, chat_id, user_id, content, message_type, created_at, edited, deleted, ttl,
    // attachments (always, [] when none), then when set: character_id, updated_at, reply_to_message_id,
    // triggered_by, username, dice_roll, mentions (only when there is one), chat_event, game, coin_flip,
    // safety_warning.
    OrderedJsonObject toJson() const;

    bool operator==(const WebSocketMessagePayload&) const = default;
};

// The readable attachments of a list, in order: a value that is not a list gives none, and items that
// are not objects or cannot be read are skipped. Never throws.
QList<Attachment> attachmentsFromJson(const QJsonValue& value);

}  // namespace zt

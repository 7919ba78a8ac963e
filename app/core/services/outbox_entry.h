#pragma once
// One message the user wrote that the service has not confirmed yet, as the outbox keeps it, and
// its stored form (one element of the list under "message_outbox.v1.<user id>").
//
// Stored form, keys in this order: "temp_id", "chat_id", "content", "message_type", "character_id"
// (null when none), "attachments", "reply_to_message_id" (null when none), "mentions" (left out when
// there are none), "created_at" (epoch ms), "state" ("failed", else "waiting": a send that was under
// way is read back as waiting), "failure" (null when none), "failure_category" and "failure_field"
// (left out when none), "attempts". `unanswered` and `retryAfter` are not stored.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/models/ordered_json.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/mention.h"

namespace zt {

enum class OutboxState { waiting, sending, failed };

QString outboxStateName(OutboxState state);

struct OutboxEntry {
    QString tempId;  // "temp_" + a version 4 UUID; identifies the entry
    QString chatId;
    QString content;
    QString messageType;  // the wire type ("ic", "ooc", "narrator", …)
    std::optional<QString> characterId;
    QList<Attachment> attachments;
    std::optional<QString> replyToMessageId;
    QList<Mention> mentions;
    QDateTime createdAt;  // local time; orders the stored queue
    OutboxState state = OutboxState::waiting;
    std::optional<QString> failure;  // "no_answer", "refused", "http_<status>" or the service's code
    std::optional<QString> failureCategory;
    std::optional<QString> failureField;
    int attempts = 0;    // sends started, over either route
    int unanswered = 0;  // socket sends that went unacknowledged while the socket still answered
    std::optional<QDateTime> retryAfter;

    // "temp_" followed by a random (version 4) UUID without braces.
    static QString newTempId();

    struct Changes {
        std::optional<int> attempts = std::nullopt;
        bool clearFailure = false;  // drops failure, category and field together; wins over given ones
        bool clearRetryAfter = false;
        std::optional<QString> failure = std::nullopt;
        std::optional<QString> failureCategory = std::nullopt;
        std::optional<QString> failureField = std::nullopt;
        std::optional<QDateTime> retryAfter = std::nullopt;
        std::optional<int> unanswered = std::nullopt;
    };
    // A copy in `state`; every other field keeps its value unless given.
    OutboxEntry copyWith(OutboxState newState, const Changes& changes) const;
    OutboxEntry copyWith(OutboxState newState) const { return copyWith(newState, Changes{}); }

    // The content refusal the last failure stands for: only the content-refusal codes give one.
    std::optional<ContentRefusal> refusal() const;

    OrderedJsonObject toJson() const;
    // The compact JSON text of toJson().
    QByteArray toStoredText() const { return toJson().toJson(); }
    // Throws JsonTypeError when "temp_id" or "chat_id" is not a text, or a key holds a value of the
    // wrong kind.
    static OutboxEntry fromJson(const QJsonObject& json);

    bool operator==(const OutboxEntry&) const = default;
};

}  // namespace zt

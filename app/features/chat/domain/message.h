#pragma once
// One chat line as every part of the client sees it: written in character, out of character or as the
// narrator, a system line carrying a chat event, or a line carrying a dice roll, coin flip or game.
// A message never changes; every change produces a new value.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat_event.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/reactions.h"
#include "features/coin/domain/coin_flip.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/games/domain/farkle_game.h"

namespace zt {

// In this order; screens pick their icons by it.
enum class MessageType { ic, ooc, narrator, system };

QString messageTypeName(MessageType type);
// Lower-cased: "ooc", "narrator" and "system" give those types; anything else, none included, is ic.
MessageType parseMessageType(const std::optional<QString>& text);

enum class MessageStatus { sending, sent, failed };

enum class SafetyWarning { selling, money };

// An object whose "kind" is "selling" gives selling, any other object money, anything else none.
std::optional<SafetyWarning> safetyWarningFromJson(const QJsonValue& json);
QJsonObject safetyWarningToJson(SafetyWarning warning);

struct Message {
    QString messageId;  // "temp_" + a UUID until the service acknowledges an own line
    QString chatId;
    QString userId;  // "ai" for lines of AI characters
    QString content;
    MessageType messageType = MessageType::ic;
    QDateTime createdAt;  // local time
    std::optional<QDateTime> updatedAt;
    bool edited = false;
    bool deleted = false;
    std::optional<QString> characterId;
    MessageStatus status = MessageStatus::sent;
    bool isReadByMe = false;
    QList<Attachment> attachments;
    std::optional<QString> replyToMessageId;
    std::optional<QString> triggeredBy;  // on an AI line: whose request produced it
    std::optional<QString> username;     // the author's name as the service sent it
    std::optional<DiceRoll> diceRoll;
    ReactionMap reactions;
    QList<Mention> mentions;
    std::optional<ChatEvent> chatEvent;
    std::optional<FarkleGame> game;
    std::optional<CoinFlip> coinFlip;
    std::optional<SafetyWarning> safetyWarning;

    struct Changes {
        std::optional<QString> messageId = std::nullopt;
        std::optional<QString> content = std::nullopt;
        std::optional<QDateTime> updatedAt = std::nullopt;
        std::optional<bool> edited = std::nullopt;
        std::optional<bool> deleted = std::nullopt;
        std::optional<MessageStatus> status = std::nullopt;
        std::optional<QList<Attachment>> attachments = std::nullopt;
        std::optional<QString> replyToMessageId = std::nullopt;
        std::optional<ReactionMap> reactions = std::nullopt;
        std::optional<FarkleGame> game = std::nullopt;
        std::optional<SafetyWarning> safetyWarning = std::nullopt;
    };
    // A copy with the given fields replaced; absent ones keep their value, so nothing is cleared here.
    Message copyWith(const Changes& changes) const;

    bool operator==(const Message&) const = default;
};

// Published for each acknowledgement of a sent line.
struct MessageStatusUpdate {
    QString messageId;  // the service's id
    QString chatId;
    MessageStatus status = MessageStatus::sent;
    std::optional<QString> tempMessageId;  // the temporary id the acknowledged line had

    bool operator==(const MessageStatusUpdate&) const = default;
};

enum class TranslationStatus { pending, translated, same, limited, failed };

// One message's translation as the translation service keeps it.
struct MessageTranslation {
    QString target;  // the language code asked for
    TranslationStatus status = TranslationStatus::pending;
    std::optional<QString> text;
    std::optional<QString> source;  // the language the service detected
    bool showingOriginal = false;

    MessageTranslation copyWith(bool showingOriginalNow) const {
        MessageTranslation t = *this;
        t.showingOriginal = showingOriginalNow;
        return t;
    }

    bool operator==(const MessageTranslation&) const = default;
};

}  // namespace zt

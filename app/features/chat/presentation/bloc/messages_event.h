/*
 * Plain value types that are joined in one `std::variant` at the end, so a receiver can take a
 * single event type and branch on the alternative it holds. Some events name their chat by id,
 * while others, such as `MessagesRefreshRequested`, carry nothing and can only mean the
 * conversation the receiver already has. A default-constructed `MessagesEvent` holds the first
 * alternative, a `MessagesLoadRequested` with an empty chat id, so the order of the list matters.
 */
#pragma once
// The events of MessagesBloc. The screen sends the loads, the composer `MessageAdded`, rows the edit,
// delete, react, retry and throw-away requests; the holder turns the repository's streams, the socket
// and the outbox into the others.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <variant>

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/reactions.h"
#include "features/games/domain/farkle_game.h"

namespace zt {

struct MessagesLoadRequested {
    QString chatId;
};
struct MessagesRefreshRequested {};
struct MessagesLoadMoreRequested {};
struct MessagesJumpToMessageRequested {
    QString messageId;
};
struct MessagesCacheRefreshRequested {
    QString chatId;
};
// The map has the same type as `MessagesState::quoted`, so it can be taken over without
// conversion.
struct QuotedMessagesLoaded {
    QString chatId;
    QMap<QString, Message> messages;
};
struct ParticipantsLoaded {
    QMap<QString, ChatParticipant> participants;
};
struct MessageAdded {
    QString chatId;
    QString content;
    QString messageType;  // the speaker's wire type
    std::optional<QString> characterId;
    QList<Attachment> attachments;
    std::optional<QString> replyToMessageId;
    QList<Mention> mentions;
};
// Carries no data: a receiver has to read the outbox itself to learn which sends changed.
struct OutboxChanged {};
struct MessageStatusUpdated {
    QString chatId;
    QString messageId;
    // An event built without a status announces `sent`, so any other status must be set
    // explicitly.
    MessageStatus status = MessageStatus::sent;
    // Empty when the sender knows no temporary id; `messageId` is then the one key left to find
    // the message by.
    std::optional<QString> tempId;
};
struct MessageRetryRequested {
    QString tempId;
};
struct FailedMessageDeleted {
    QString tempId;
};
struct DirectMessageRefusedReceived {
    QString tempId;
};
struct MessageReceived {
    Message message;
};
struct MessageEditRequested {
    QString chatId;
    QString messageId;
    QString content;
};
struct MessageEdited {
    QString chatId;
    QString messageId;
    QString content;
    // Seconds here, but milliseconds in `ReadUpToRequested`: 1700000000 here is the same moment as
    // 1700000000000 there, so the two need a factor of 1000 before they are compared.
    qint64 updatedAt = 0;  // epoch seconds
};
struct GameCardUpdated {
    QString chatId;
    QString messageId;
    QString content;
    FarkleGame game;
};
struct MessageDeleteRequested {
    QString chatId;
    QString messageId;
};
struct MessageDeleted {
    QString chatId;
    QString messageId;
    bool byModerator = false;
};
struct MessageReactionRequested {
    QString chatId;
    QString messageId;
    QString reaction;
    // One event type serves both directions: true asks to add the reaction, false to take it back.
    bool add = true;
};
struct MessageReactionsUpdated {
    QString chatId;
    QString messageId;
    ReactionMap reactions;
};
struct MessageReactionRefused {
    QString chatId;
    QString messageId;
    QString reason;
};
struct MessageReactionsSyncRequested {
    QString chatId;
};
struct MessageSafetyUpdated {
    QString chatId;
    QString messageId;
    SafetyWarning warning = SafetyWarning::money;
};
struct MessageAttachmentsUpdated {
    QString chatId;
    QString messageId;
    QList<Attachment> attachments;
    bool loaded = false;
};
struct ReadUpToRequested {
    QString chatId;
    // Epoch milliseconds are beyond the range of a 32-bit integer, hence the 64-bit type.
    qint64 timestamp = 0;  // epoch ms
};
struct ReadReceiptUpdated {
    QString userId;
    qint64 timestamp = 0;
};
struct MessagesMarkedAsReadLocally {
    qint64 timestamp = 0;
};
struct SyncFirstUnreadIndex {};

using MessagesEvent =
    std::variant<MessagesLoadRequested, MessagesRefreshRequested, MessagesLoadMoreRequested,
                 MessagesJumpToMessageRequested, MessagesCacheRefreshRequested, QuotedMessagesLoaded,
                 ParticipantsLoaded, MessageAdded, OutboxChanged, MessageStatusUpdated, MessageRetryRequested,
                 FailedMessageDeleted, DirectMessageRefusedReceived, MessageReceived, MessageEditRequested,
                 MessageEdited, GameCardUpdated, MessageDeleteRequested, MessageDeleted,
                 MessageReactionRequested, MessageReactionsUpdated, MessageReactionRefused,
                 MessageReactionsSyncRequested, MessageSafetyUpdated, MessageAttachmentsUpdated,
                 ReadUpToRequested, ReadReceiptUpdated, MessagesMarkedAsReadLocally, SyncFirstUnreadIndex>;

}  // namespace zt

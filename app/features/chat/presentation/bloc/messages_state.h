#pragma once
// What an open conversation shows: the window of messages (oldest first, the user's unconfirmed ones
// with "temp_" ids among them), the chat's queued sends, read marks, the first unread message, the
// people of the chat and the replied-to messages outside the window. An immutable value; MessagesBloc
// publishes a new one for every change.
//
// `copyWith` keeps every field not given except `error` and `errorMessage`, which a new state carries
// only when it sets them again.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/message.h"

namespace zt {

struct OutboxEntry;

enum class MessagesStatus { initial, loading, loadingMore, success, failure };

// One queued send of the chat as the outbox holds it.
struct PendingMessage {
    QString chatId;
    QString content;
    QString messageType;  // the wire name
    std::optional<QString> characterId;
    QDateTime createdAt;
    QString tempId;
    QList<Attachment> attachments;
    std::optional<QString> replyToMessageId;
    bool failed = false;

    static PendingMessage of(const OutboxEntry& entry);
    bool operator==(const PendingMessage&) const = default;
};

// A slash command's answer: its text, and whether the service refused the command.
struct CommandFeedback {
    QString text;
    bool refusal = false;
    bool operator==(const CommandFeedback&) const = default;
};

struct MessagesState {
    MessagesStatus status = MessagesStatus::initial;
    QList<Message> messages;
    std::optional<QString> chatId;  // set by the first load
    std::optional<QString> error;
    std::optional<QString> errorMessage;  // the user text of `error`
    bool hasReachedMax = false;           // nothing older exists beyond the window
    QList<PendingMessage> pendingMessages;
    QMap<QString, qint64> readReceipts;  // user id -> read up to (epoch ms), the own one included
    std::optional<qint64> localReadTimestamp;
    int firstUnreadIndex = -1;
    QMap<QString, ChatParticipant> participants;
    bool chatGone = false;
    QMap<QString, Message> quoted;  // replied-to messages outside the window, from the cache
    bool olderCached = false;       // the cache holds older messages than the window's first

    struct Changes {
        std::optional<MessagesStatus> status = std::nullopt;
        std::optional<QList<Message>> messages = std::nullopt;
        std::optional<QString> chatId = std::nullopt;
        std::optional<QString> error = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<bool> hasReachedMax = std::nullopt;
        std::optional<QList<PendingMessage>> pendingMessages = std::nullopt;
        std::optional<QMap<QString, qint64>> readReceipts = std::nullopt;
        std::optional<qint64> localReadTimestamp = std::nullopt;
        std::optional<int> firstUnreadIndex = std::nullopt;
        std::optional<QMap<QString, ChatParticipant>> participants = std::nullopt;
        std::optional<bool> chatGone = std::nullopt;
        std::optional<QMap<QString, Message>> quoted = std::nullopt;
        std::optional<bool> olderCached = std::nullopt;
    };
    MessagesState copyWith(const Changes& changes) const;

    bool operator==(const MessagesState&) const = default;
};

}  // namespace zt

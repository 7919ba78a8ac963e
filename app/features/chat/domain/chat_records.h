#pragma once
// Small records that travel between the chat services and the screens: invitations, join requests,
// seat purchases, the old offline queue's entries and the pre-signed upload slots.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zt {

// An invitation of a user into a chat. Two invitations are the same when chat, invited user and status
// are (the lists compare them that way).
struct ChatInvitation {
    QString chatId;
    QString invitedUserId;
    QString inviterUsername;
    QString chatTitle;
    std::optional<QString> chatThumbnail;
    QString status;
    QDateTime createdAt;

    // Throws JsonTypeError on a missing or mistyped key; "created_at" is whole epoch seconds.
    static ChatInvitation fromJson(const QJsonObject& json);

    bool operator==(const ChatInvitation& o) const {
        return chatId == o.chatId && invitedUserId == o.invitedUserId && status == o.status;
    }
};

struct JoinRequestChannel {
    QString parentId;  // the main chat
    QString parentTitle;
    QString name;  // never empty

    static std::optional<JoinRequestChannel> tryFromJson(const QJsonValue& json);
    bool operator==(const JoinRequestChannel&) const = default;
};

// A request to join a chat, or one of its channels. Compared like invitations.
struct JoinRequest {
    QString chatId;
    QString invitedUserId;  // who asks
    QString invitedUsername;
    std::optional<QString> invitedAvatar;
    QString chatTitle;
    std::optional<QString> chatThumbnail;
    QString status;  // "pending" while undecided
    QDateTime createdAt;
    std::optional<QString> message;  // what the user wrote, trimmed
    std::optional<JoinRequestChannel> channel;

    static JoinRequest fromJson(const QJsonObject& json);
    bool isPending() const { return status == QLatin1String("pending"); }

    bool operator==(const JoinRequest& o) const {
        return chatId == o.chatId && invitedUserId == o.invitedUserId && status == o.status;
    }
};

struct SeatPurchaseResult {
    int maxParticipants = 0;  // the chat's seats after the purchase
    int creditsSpent = 0;

    static SeatPurchaseResult fromJson(const QJsonObject& json);
    bool operator==(const SeatPurchaseResult&) const = default;
};

enum class SeatPurchaseErrorKind {
    insufficientCredits,
    notOwner,
    notFound,
    conflict,
    rateLimited,
    offline,
    generic
};

class SeatPurchaseException : public std::runtime_error {
public:
    SeatPurchaseException(const QString& message, SeatPurchaseErrorKind kind)
        : std::runtime_error(message.toStdString()), message_(message), kind_(kind) {}
    const QString& message() const { return message_; }
    SeatPurchaseErrorKind kind() const { return kind_; }

private:
    QString message_;
    SeatPurchaseErrorKind kind_;
};

enum class PendingActionType { sendMessage };

// An entry of the old persisted offline queue; the outbox turns them into its own entries.
struct PendingAction {
    QString id;
    PendingActionType type = PendingActionType::sendMessage;
    QJsonObject data;  // the message to send
    QDateTime createdAt;
    int retryCount = 0;

    // Throws JsonTypeError on a missing or mistyped key, an unknown type or a "createdAt" that is
    // not ISO-8601 text.
    static PendingAction fromJson(const QJsonObject& json);
    // "createdAt" as ISO-8601 text in UTC.
    QJsonObject toJson() const;

    bool operator==(const PendingAction&) const = default;
};

// One pre-signed upload slot.
struct ChatImageUploadInfo {
    QString uploadUrl;  // where to PUT the file
    QString cdnUrl;     // the file's public address once uploaded
    QString imageId;

    static ChatImageUploadInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ChatImageUploadInfo&) const = default;
};

// Slots by name: "thumbnail" for the chat picture, "background_0", "background_1", … for backdrops.
struct ChatBatchImageUploadResponse {
    QHash<QString, ChatImageUploadInfo> uploads;

    // Throws JsonTypeError unless "uploads" is an object of slot objects.
    static ChatBatchImageUploadResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    std::optional<ChatImageUploadInfo> thumbnail() const;

    bool operator==(const ChatBatchImageUploadResponse&) const = default;
};

}  // namespace zt

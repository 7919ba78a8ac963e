#pragma once
// What a push of the mobile builds carries and how it is read: the message a messaging client hands
// over, its kind and the fields each kind needs (`PushRoute.of`). The desktop receives no pushes; these
// readers serve the mobile path, which tests feed directly.

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace zt {

// One push as the messaging client delivers it.
struct PushMessage {
    std::optional<QString> messageId;
    QJsonObject data;  // string keys; values as sent
    bool hasNotification = false;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<std::int64_t> sentTimeMs;
};

enum class PushKind {
    chatMessage,
    chatInvite,
    chatJoinRequest,
    friendRequest,
    friendAccepted,
    familyRequestReceived,
    familyRequestAccepted,
    sessionReminder,
    creditsReward,
    gameTurn,
    reaction,
    unknown,
};

struct PushRoute {
    PushKind kind = PushKind::unknown;
    std::optional<QString> chatId;
    std::optional<QString> messageId;
    std::optional<QString> senderId;
    std::optional<QString> senderName;
    std::optional<QString> content;
    std::optional<QString> messageType;  // wire message type
    std::optional<std::int64_t> createdAt;
    std::optional<QString> characterId;
    std::optional<QString> joinStatus;
    std::optional<QString> familyRequestId;
    std::optional<QString> familyCharacterId;
    bool isMention = false;

    // Reads a payload: values as text (non-text turned into text, empty counts as none), the kind by
    // "type" in lower case with its fallbacks on the message type and the title.
    static PushRoute of(const QJsonObject& data, const std::optional<QString>& title);

    friend bool operator==(const PushRoute&, const PushRoute&) = default;
};

// A payload value read as text: none for a missing, null or empty value; numbers and booleans as
// their text.
std::optional<QString> pushText(const QJsonObject& data, const QString& key);

}  // namespace zt

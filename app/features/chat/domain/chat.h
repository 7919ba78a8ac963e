#pragma once
// A chat as the client knows it: one group chat, channel, thread or direct conversation. Immutable;
// every change produces a new value.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/domain/channels.h"
#include "features/chat/domain/direct_info.h"
#include "features/chat/domain/started_from.h"

namespace zt {

enum class ChatKind { group, direct };

struct Chat {
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<QString> background;  // the background story
    QString createdBy;                  // the owner's user id; empty when the wire names none
    QString ownerName;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 messageCount = 0;
    std::optional<QString> lastMessage;  // a preview; never read from the wire
    std::optional<QDateTime> lastMessageAt;
    std::optional<QString> thumbnail;  // never the empty text
    QStringList backgroundImages;
    int selectedBackgroundIndex = 0;
    std::optional<QDateTime> messagesUpdatedAt;
    bool allowAiCharacters = false;
    bool autoAiResponses = false;
    double backgroundOpacity = 1.0;
    bool isPublic = true;
    bool discoverable = false;
    int maxParticipants = 5;
    std::optional<QString> language;
    std::optional<QString> genre;
    bool mature = false;
    std::optional<QString> tagline;  // the discovery message
    bool narratorForEveryone = true;
    std::optional<QString> nameplate;
    std::optional<QDateTime> boostExpiresAt;
    int boostCount = 0;
    std::optional<QDateTime> sessionAt;
    int sessionRsvps = 0;
    ChatKind kind = ChatKind::group;
    std::optional<DirectInfo> direct;
    bool unread = false;  // marked unread on the service
    std::optional<QDateTime> mutedUntil;
    std::optional<QDateTime> pinnedAt;
    std::optional<QDateTime> archivedAt;
    std::optional<StartedFrom> startedFrom;
    std::optional<ChannelInfo> channel;  // set when this chat is a channel of another chat
    QList<ChannelRef> channels;          // the channels this chat lists, by position

    struct Changes {
        std::optional<QString> id = std::nullopt;
        std::optional<QString> title = std::nullopt;
        std::optional<QString> description = std::nullopt;
        std::optional<QString> background = std::nullopt;
        std::optional<QDateTime> createdAt = std::nullopt;
        std::optional<QDateTime> updatedAt = std::nullopt;
        std::optional<qint64> messageCount = std::nullopt;
        std::optional<QString> lastMessage = std::nullopt;
        std::optional<QDateTime> lastMessageAt = std::nullopt;
        std::optional<QString> thumbnail = std::nullopt;
        std::optional<QStringList> backgroundImages = std::nullopt;
        std::optional<int> selectedBackgroundIndex = std::nullopt;
        std::optional<double> backgroundOpacity = std::nullopt;
        std::optional<int> maxParticipants = std::nullopt;
        std::optional<bool> mature = std::nullopt;
        std::optional<QString> nameplate = std::nullopt;
        bool clearNameplate = false;  // empties the nameplate whatever `nameplate` says
        std::optional<bool> narratorForEveryone = std::nullopt;
        std::optional<DirectInfo> direct = std::nullopt;
        std::optional<StartedFrom> startedFrom = std::nullopt;
        std::optional<ChannelInfo> channel = std::nullopt;
        std::optional<QList<ChannelRef>> channels = std::nullopt;
    };
    // Given fields replace theirs; nothing else can be cleared this way but the nameplate.
    Chat copyWith(const Changes& changes) const;

    // The chosen backdrop, the index clamped into the list; none without images or with a negative
    // index.
    std::optional<QString> currentBackgroundImage() const;
    // Never in a direct conversation; for everyone when the chat allows it, else for the owner only.
    bool mayNarrate(const QString& userId) const;
    bool isBoostedAt(const QDateTime& time) const;
    // The scheduled session until three hours after its start.
    std::optional<QDateTime> listedSessionAt(const QDateTime& now) const;

    bool operator==(const Chat&) const = default;
};

// A pin the places service keeps on the device.
struct ChatPin {
    QDateTime at;
    bool direct = false;
    bool operator==(const ChatPin&) const = default;
};

// The service's feature switches as one value (the roles switch is not part of it).
struct ChatFeatures {
    bool threads = false;
    bool games = true;
    bool channels = false;
    bool richPush = false;
    bool sessions = false;
    bool operator==(const ChatFeatures&) const = default;
};

// One role of a group chat.
struct ChatRole {
    QString id;
    QString name;
    std::optional<quint32> color;  // 0xAARRGGBB
    QSet<QString> perms;           // permission wire names
    int memberCount = 0;

    // Fails (JsonTypeError) only on a "name" or "member_count" of the wrong type.
    static ChatRole fromJson(const QJsonObject& json);
    // {"name", "color" ("#RRGGBB" or null), "perms" (sorted)}; id and member count are not written.
    QJsonObject toJson() const;

    bool operator==(const ChatRole&) const = default;
};

}  // namespace zt

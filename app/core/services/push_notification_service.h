#pragma once
// The push path's records that the root reads, and the push service itself (push_service.h holds the
// service; this header stays light for the routing that only reads the records).

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/notifications/notification_settings.h"

namespace zt {

// A notification that arrived while the application is in front (built from a push).
struct InAppNotification {
    std::optional<QString> chatId;
    std::optional<QString> messageId;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> senderId;
    std::optional<QString> content;
    std::optional<QString> messageType;  // wire text
    // As received: epoch seconds or milliseconds (see epochMsFrom).
    std::optional<std::int64_t> createdAt;
    std::optional<QString> characterId;
    bool isFriend = false;
    bool isInvite = false;
    bool isJoinRequest = false;
    bool isSession = false;
    bool isReward = false;
    bool isGameTurn = false;
    bool isReaction = false;
    QString joinStatus;  // empty: none
    int friendsTab = 1;  // 1 requests, 0 friends
    bool isFamily = false;
    bool familyAccepted = false;
    std::optional<QString> familyRequestId;
    std::optional<QString> familyCharacterId;
    bool isMention = false;

    // The switch that governs this notice; none for a notice that is not about a chat and of no kind.
    std::optional<NotificationSwitch> settingFor(bool isDirect) const;
    // Whether the user switched this kind off.
    bool turnedOffBy(const std::function<bool(NotificationSwitch)>& isOn, bool isDirect) const;
    // Whether the chat's mute holds it back: plain messages and reactions only (never a mention).
    bool silencedBy(const std::function<bool(const QString& chatId)>& isMuted) const;

    friend bool operator==(const InAppNotification&, const InAppNotification&) = default;
};

// A creation time as pushes and frames carry it, in epoch milliseconds: a value up to
// 10,000,000,000 reads as seconds and is multiplied by 1000, a larger one is already milliseconds.
// None when the multiplication would not fit 64 bits.
std::optional<std::int64_t> epochMsFrom(std::int64_t value);

}  // namespace zt

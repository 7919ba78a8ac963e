/*
 * Maps a notification's flags to the one settings switch that governs it, and tells whether that
 * switch or a muted chat holds it back. The two answers are separate: turnedOffBy goes through
 * settingFor, while silencedBy reads the flags itself. Settings and mutes come in as callbacks, so
 * nothing is stored here. A free function brings times given in seconds or milliseconds to
 * milliseconds.
 */
#include "core/services/push_notification_service.h"

namespace zt {

std::optional<NotificationSwitch> InAppNotification::settingFor(bool isDirect) const {
    // The first flag that is set wins, so the order of these checks is the priority when several
    // are set.
    if (isFriend) {
        return NotificationSwitch::friends;
    }
    if (isFamily) {
        return NotificationSwitch::family;
    }
    if (isInvite) {
        return NotificationSwitch::chatInvites;
    }
    if (isJoinRequest) {
        const bool answer =
            joinStatus == QLatin1String("join_approved") || joinStatus == QLatin1String("join_rejected") ||
            joinStatus == QLatin1String("join_cancelled") || joinStatus == QLatin1String("join_expired");
        return answer ? NotificationSwitch::joinAnswers : NotificationSwitch::joinRequests;
    }
    if (isSession) {
        return NotificationSwitch::sessionReminders;
    }
    if (isReward) {
        return NotificationSwitch::rewards;
    }
    if (isGameTurn) {
        return NotificationSwitch::games;
    }
    if (isReaction) {
        return NotificationSwitch::reactions;
    }
    // Only chat messages are left here. Without a chat there is no governing switch, and
    // turnedOffBy then answers false.
    if (!chatId) {
        return std::nullopt;
    }
    if (isMention) {
        return NotificationSwitch::mentions;
    }
    return isDirect ? NotificationSwitch::directMessages : NotificationSwitch::groupMessages;
}

bool InAppNotification::turnedOffBy(const std::function<bool(NotificationSwitch)>& isOn,
                                    bool isDirect) const {
    const std::optional<NotificationSwitch> governing = settingFor(isDirect);
    return governing && !isOn(*governing);
}

bool InAppNotification::silencedBy(const std::function<bool(const QString& chatId)>& isMuted) const {
    if (!chatId) {
        return false;
    }
    // Reactions follow the chat's mute, while a mention gets through a muted chat because it is
    // not plain.
    if (isReaction) {
        return isMuted(*chatId);
    }
    const bool plain = !isInvite && !isJoinRequest && !isSession && !isFriend && !isFamily && !isReward &&
                       !isGameTurn && !isMention;
    return plain && isMuted(*chatId);
}

std::optional<std::int64_t> epochMsFrom(std::int64_t value) {
    // 1,700,000,000 is read as seconds and becomes 1,700,000,000,000; that larger value passes
    // unchanged.
    constexpr std::int64_t kLargestSeconds = 10'000'000'000;
    if (value > kLargestSeconds) {
        return value;
    }
    std::int64_t ms = 0;
    // Only a very negative value can overflow, since positive ones are at most 10,000,000,000
    // here.
    if (__builtin_mul_overflow(value, std::int64_t(1000), &ms)) {
        return std::nullopt;
    }
    return ms;
}

}  // namespace zt

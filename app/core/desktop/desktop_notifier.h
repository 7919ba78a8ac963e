#pragma once
// Where a notification click or tap leads. Built by the desktop notifier and the push service and
// performed by the root; read, never changed.

#include <QString>
#include <cstdint>
#include <optional>

namespace zt {

struct NotificationNavigation {
    QString targetChatId;  // may be empty
    // The notified message, stored locally when every part is present.
    std::optional<QString> messageId;
    std::optional<QString> senderId;
    std::optional<QString> content;
    std::optional<QString> messageType;  // wire text
    std::optional<std::int64_t> sentAtMs;
    std::optional<QString> characterId;
    // Kind flags.
    bool friends = false;
    bool chatsList = false;
    bool joinRequest = false;
    bool worldChat = false;
    bool credits = false;
    bool showMessage = false;
    bool family = false;
    QString joinStatus;  // "join_requested", "join_rejected", "join_cancelled" or another
    int friendsSubTab = 0;
    bool instant = false;  // open the chat without the usual transition
    // Family requests.
    bool familyAccepted = false;
    std::optional<QString> highlightId;
    std::optional<QString> familyCharacterId;

    friend bool operator==(const NotificationNavigation&, const NotificationNavigation&) = default;
};

}  // namespace zt

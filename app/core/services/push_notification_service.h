#pragma once
// The push service's records that the root reads. The push service itself is switched off in the
// desktop build.

#include <QString>
#include <cstdint>
#include <optional>

namespace zt {

// A notification that arrived while the application is in front.
struct InAppNotification {
    std::optional<QString> chatId;
    std::optional<QString> messageId;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> senderId;
    std::optional<QString> content;
    std::optional<QString> messageType;  // wire text
    std::optional<std::int64_t> sentAtMs;
    std::optional<QString> characterId;
    // Kind flags.
    bool friend_ = false;
    bool invite = false;
    bool joinRequest = false;
    bool session = false;
    bool reward = false;
    bool gameTurn = false;
    bool reaction = false;
    bool family = false;
    bool mention = false;
    QString joinStatus;
    int friendsSubTab = 0;
    bool familyAccepted = false;
    std::optional<QString> highlightId;
    std::optional<QString> familyCharacterId;

    friend bool operator==(const InAppNotification&, const InAppNotification&) = default;
};

}  // namespace zt

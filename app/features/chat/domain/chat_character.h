#pragma once
// A character that has been added to a chat, with its owner and its AI settings.

#include <QDateTime>
#include <QString>
#include <optional>

namespace zt {

struct ChatCharacter {
    QString characterId;
    QString ownerId;  // the user who owns the character
    bool isPublic = false;
    QDateTime addedAt;                // local time
    bool isAi = false;                // played by the AI
    std::optional<QString> aiPrompt;  // the chat's own instructions for the AI

    struct Changes {
        std::optional<bool> isPublic = std::nullopt;
        std::optional<bool> isAi = std::nullopt;
        std::optional<QString> aiPrompt = std::nullopt;
    };
    // Absent arguments keep the current value (so the AI prompt cannot be cleared this way).
    ChatCharacter copyWith(const Changes& changes) const;

    bool operator==(const ChatCharacter&) const = default;
};

}  // namespace zt

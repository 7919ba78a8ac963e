#pragma once
// The row of a character taking part in a chat, as last fetched (table "CachedChatCharacter").

#include <QString>
#include <optional>

#include "features/chat/domain/chat_character.h"

namespace zt {

struct CachedChatCharacter {
    qint64 id = 0;
    QString chatId;
    QString characterId;
    QString ownerId;
    bool isPublic = false;
    qint64 addedAtMs = 0;  // whole ms since 1970; finer parts are dropped
    bool isAi = false;
    std::optional<QString> aiPrompt;

    static CachedChatCharacter fromEntity(const QString& chatId, const ChatCharacter& character);
    // The chat id is not part of the result.
    ChatCharacter toEntity() const;

    bool operator==(const CachedChatCharacter&) const = default;
};

}  // namespace zt

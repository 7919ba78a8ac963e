/*
 * Copies a chat's character into a cache row and back, field by field, with the time it was added
 * held as milliseconds.
 */
#include "features/chat/data/models/cached_chat_character.h"

#include "features/chat/data/models/cached_time.h"

namespace zt {

CachedChatCharacter CachedChatCharacter::fromEntity(const QString& chatId, const ChatCharacter& c) {
    CachedChatCharacter row;
    row.chatId = chatId;
    row.characterId = c.characterId;
    row.ownerId = c.ownerId;
    row.isPublic = c.isPublic;
    // An invalid time is stored as 0, which toEntity() hands to cachedInstant() like any other
    // number.
    row.addedAtMs = c.addedAt.isValid() ? cachedEpochMs(c.addedAt) : 0;
    row.isAi = c.isAi;
    row.aiPrompt = c.aiPrompt;
    return row;
}

ChatCharacter CachedChatCharacter::toEntity() const {
    ChatCharacter c;
    c.characterId = characterId;
    c.ownerId = ownerId;
    c.isPublic = isPublic;
    c.addedAt = cachedInstant(addedAtMs);
    c.isAi = isAi;
    c.aiPrompt = aiPrompt;
    return c;
}

}  // namespace zt

/*
 * Copies a chat character with the given settings replaced; ids, owner and time of adding always
 * come from the source.
 */
#include "features/chat/domain/chat_character.h"

namespace zt {

ChatCharacter ChatCharacter::copyWith(const Changes& changes) const {
    ChatCharacter c = *this;
    if (changes.isPublic) {
        c.isPublic = *changes.isPublic;
    }
    if (changes.isAi) {
        c.isAi = *changes.isAi;
    }
    if (changes.aiPrompt) {
        c.aiPrompt = changes.aiPrompt;
    }
    return c;
}

}  // namespace zt

#pragma once
// The service's moderation refusal of characters that were to join a chat, as a chat's character state
// carries it: the refusal and how many characters the refused request asked for (1 for a single AI
// character), so the explanation can speak of one character or several.

#include "features/chat/domain/content_refusal.h"

namespace zt {

struct CharacterJoinRefusal {
    ContentRefusal refusal;
    int characterCount = 1;

    bool operator==(const CharacterJoinRefusal&) const = default;
};

}  // namespace zt

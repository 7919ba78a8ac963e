#pragma once
// A ChatCharacter with its JSON form (the chat's character list and the local character store).

#include <QJsonObject>

#include "features/chat/domain/chat_character.h"

namespace zt {

struct ChatCharacterModel : ChatCharacter {
    ChatCharacterModel() = default;
    explicit ChatCharacterModel(const ChatCharacter& c) : ChatCharacter(c) {}

    // Throws JsonTypeError on a missing "character_id", "owner_id" or "added_at" (epoch seconds) or a
    // value of the wrong type.
    static ChatCharacterModel fromJson(const QJsonObject& json);
    // "added_at" in whole epoch seconds; "ai_prompt" only when there is one.
    QJsonObject toJson() const;
};

}  // namespace zt

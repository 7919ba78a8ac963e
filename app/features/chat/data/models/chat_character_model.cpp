/*
 * Reads a chat character strictly from JSON and writes it back, with addedAt crossing as whole
 * seconds, so a round trip drops its milliseconds.
 */
#include "features/chat/data/models/chat_character_model.h"

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

ChatCharacterModel ChatCharacterModel::fromJson(const QJsonObject& json) {
    ChatCharacterModel c;
    c.characterId = wire::requireText(json, "character_id"_L1);
    c.ownerId = wire::requireText(json, "owner_id"_L1);
    c.isPublic = wire::optBool(json, "is_public"_L1, false);
    auto addedAt = wire::optInteger(json, "added_at"_L1);
    // typeError throws, so the dereference below is reached with a value; the second check then
    // rejects a number that no date-time can hold.
    if (!addedAt) {
        wire::typeError("added_at"_L1, "an integer");
    }
    auto instant = wire::instantFromSeconds(*addedAt);
    if (!instant) {
        wire::typeError("added_at"_L1, "a representable time");
    }
    c.addedAt = *instant;
    c.isAi = wire::optBool(json, "is_ai"_L1, false);
    c.aiPrompt = wire::optText(json, "ai_prompt"_L1);
    return c;
}

QJsonObject ChatCharacterModel::toJson() const {
    QJsonObject o{{"character_id"_L1, characterId},
                  {"owner_id"_L1, ownerId},
                  {"is_public"_L1, isPublic},
                  {"added_at"_L1, wire::secondsOf(addedAt)},
                  {"is_ai"_L1, isAi}};
    // Without a prompt the key is left out, while an empty prompt is written as empty text, which
    // keeps the two apart.
    if (aiPrompt) {
        o.insert("ai_prompt"_L1, *aiPrompt);
    }
    return o;
}

}  // namespace zt

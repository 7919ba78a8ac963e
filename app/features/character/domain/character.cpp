/*
 * Reads and writes the two prose positions with one pair of key names, and holds the single shared
 * no-batch failure.
 */
#include "features/character/domain/character.h"

#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

int position(const QJsonObject& character, QLatin1StringView key, int fallback) {
    // A fraction or a number beyond 32 bits fails as another type does.
    return wire::optInt(character, key).value_or(fallback);
}

}  // namespace

ProsePositions ProsePositions::fromJson(const QJsonObject& character) {
    // Each key falls back on its own: an object with only a background position of 4 gives {0, 4}.
    return {position(character, "personality_position"_L1, 0),
            position(character, "background_position"_L1, 1)};
}

QJsonObject ProsePositions::toJson() const {
    return {{"personality_position"_L1, personalityPosition}, {"background_position"_L1, backgroundPosition}};
}

const CharacterBatchUnsupported& CharacterBatchUnsupported::instance() {
    // Built on the first call, which the language makes thread-safe.
    static const CharacterBatchUnsupported shared;
    return shared;
}

}  // namespace zt

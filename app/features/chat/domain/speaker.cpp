/*
 * Turns a speaker into its stored text, message type and log text, and reads the stored text back.
 * The narrator flag is tested before the character id in each output, so it wins if both are set.
 */
#include "features/chat/domain/speaker.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {
constexpr auto kCharacterPrefix = "character:"_L1;
}

Speaker Speaker::decode(const std::optional<QString>& stored) {
    if (!stored) {
        return yourself();
    }
    if (*stored == "narrator"_L1) {
        return narratorSpeaker();
    }
    // The prefix is 10 characters long, so "character:abc" gives the id "abc", while a bare
    // "character:" names nobody and falls through.
    if (stored->startsWith(kCharacterPrefix) && stored->size() > kCharacterPrefix.size()) {
        return character(stored->mid(kCharacterPrefix.size()));
    }
    return yourself();
}

std::optional<QString> Speaker::encode() const {
    if (narrator) {
        return u"narrator"_s;
    }
    if (characterId) {
        return kCharacterPrefix + *characterId;
    }
    return std::nullopt;
}

QString Speaker::wireType() const {
    if (narrator) {
        return u"narrator"_s;
    }
    return characterId ? u"ic"_s : u"ooc"_s;
}

QString Speaker::toString() const {
    if (narrator) {
        return u"Speaker.narrator"_s;
    }
    if (characterId) {
        return "Speaker.character("_L1 + *characterId + QLatin1Char(')');
    }
    return u"Speaker.yourself"_s;
}

}  // namespace zt

/*
 * Converts a character between its JSON object, the wire model and the domain entity. Reading goes
 * from JSON through fromJson to toEntity, writing from fromEntity to toJson, and the two free
 * functions at the end chain these steps. JSON types are checked in the first reading step, but
 * whether a time can be represented is checked only when the entity is made. A new field therefore
 * has to be added to all four conversions, at the right position in the two that fill a struct by
 * order.
 */
#include "features/character/data/models/character_model.h"

#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A text, or none for null or absent; another type throws.
std::optional<QString> prose(const QJsonObject& json, QLatin1StringView key) {
    const std::optional<QString> text = wire::optText(json, key);
    // The trimmed copy serves only for the test: "  hi " is returned with its spaces, while "   "
    // becomes none.
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

qint64 requiredSeconds(const QJsonObject& json, QLatin1StringView key) {
    const QJsonValue v = json.value(key);
    // QJsonValue reports every JSON number as a double, whole ones included, so this refuses
    // absent, null and text values. A number such as 1.5 passes here and is refused by wholeNumber
    // below.
    if (!v.isDouble()) {
        wire::typeError(key, "a whole number");
    }
    const std::optional<qint64> seconds = wire::wholeNumber(v);
    if (!seconds) {
        wire::typeError(key, "a whole number");
    }
    return *seconds;
}

// `key` serves only to name the field in the error.
QDateTime instantOf(qint64 seconds, QLatin1StringView key) {
    const std::optional<QDateTime> at = wire::instantFromSeconds(seconds);
    if (!at) {
        wire::typeError(key, "a representable time");
    }
    return *at;
}

// Tests for presence, not for content: a value that is present but empty is still written.
void putIf(QJsonObject& json, QLatin1StringView key, const std::optional<QString>& value) {
    if (value) {
        json.insert(key, *value);
    }
}

}  // namespace

CharacterModel CharacterModel::fromJson(const QJsonObject& json) {
    CharacterModel m;
    m.id = wire::requireText(json, "character_id"_L1);
    m.name = wire::requireText(json, "name"_L1);
    // The three prose fields go through prose(), so a blank text reads as none; the optional ids
    // and style names below use optText directly.
    m.description = prose(json, "description"_L1);
    m.avatarImageId = wire::optText(json, "avatar_image_id"_L1);
    m.personality = prose(json, "personality"_L1);
    m.background = prose(json, "background"_L1);
    m.profileSections = ProfileSection::listFromJson(json.value("profile_sections"_L1));
    // Takes the whole object because the positions are keys of the character itself, not of a
    // nested object.
    m.prosePositions = ProsePositions::fromJson(json);
    m.tag = wire::requireText(json, "tag"_L1);
    m.createdBy = wire::requireText(json, "created_by"_L1);
    // Kept as a plain number here, so a whole number too large for a date still gives a model and
    // fails only in toEntity.
    m.createdAt = requiredSeconds(json, "created_at"_L1);
    m.updatedAt = requiredSeconds(json, "updated_at"_L1);
    m.bannerUrl = wire::optText(json, "banner_url"_L1);
    m.bannerFraming = BannerFraming::fromJson(json.value("banner_framing"_L1));
    m.bannerHidden = wire::isTrue(json.value("banner_hidden"_L1));
    m.border = wire::optText(json, "border"_L1);
    m.avatarEffect = wire::optText(json, "avatar_effect"_L1);
    m.profileEffect = wire::optText(json, "profile_effect"_L1);
    m.cardFrame = wire::optText(json, "card_frame"_L1);
    m.bubble = wire::optText(json, "bubble"_L1);
    m.nameplate = wire::optText(json, "nameplate"_L1);
    return m;
}

QJsonObject CharacterModel::toJson() const {
    QJsonObject json{{"character_id"_L1, id}, {"name"_L1, name}};
    putIf(json, "description"_L1, description);
    putIf(json, "avatar_image_id"_L1, avatarImageId);
    putIf(json, "personality"_L1, personality);
    putIf(json, "background"_L1, background);
    if (!profileSections.isEmpty()) {
        json.insert("profile_sections"_L1, ProfileSection::listToJson(profileSections));
    }
    // The two positions are written as a pair: once they are not the default, both keys appear,
    // even if one of them alone would not need to.
    if (!prosePositions.isDefault()) {
        json.insert("personality_position"_L1, prosePositions.personalityPosition);
        json.insert("background_position"_L1, prosePositions.backgroundPosition);
    }
    json.insert("tag"_L1, tag);
    json.insert("created_by"_L1, createdBy);
    json.insert("created_at"_L1, createdAt);
    json.insert("updated_at"_L1, updatedAt);
    putIf(json, "banner_url"_L1, bannerUrl);
    if (bannerFraming) {
        json.insert("banner_framing"_L1, bannerFraming->toJson());
    }
    // Left out when false, which reads back as false because fromJson accepts only the JSON value
    // true.
    if (bannerHidden) {
        json.insert("banner_hidden"_L1, true);
    }
    putIf(json, "border"_L1, border);
    putIf(json, "avatar_effect"_L1, avatarEffect);
    putIf(json, "profile_effect"_L1, profileEffect);
    putIf(json, "card_frame"_L1, cardFrame);
    putIf(json, "bubble"_L1, bubble);
    putIf(json, "nameplate"_L1, nameplate);
    return json;
}

// The values are matched to the members of Character by position. Many neighbours share the type
// std::optional<QString>, so two swapped lines would still compile and silently exchange fields.
Character CharacterModel::toEntity() const {
    return Character{id,
                     name,
                     description,
                     avatarImageId,
                     personality,
                     background,
                     profileSections,
                     prosePositions,
                     tag,
                     createdBy,
                     instantOf(createdAt, "created_at"_L1),
                     instantOf(updatedAt, "updated_at"_L1),
                     bannerUrl,
                     bannerFraming,
                     bannerHidden,
                     border,
                     avatarEffect,
                     profileEffect,
                     cardFrame,
                     bubble,
                     nameplate};
}

// Follows the declaration order of CharacterModel in the same positional way. The times become
// whole seconds, so a fraction of a second in the entity is not kept.
CharacterModel CharacterModel::fromEntity(const Character& c) {
    return CharacterModel{c.id,
                          c.name,
                          c.description,
                          c.avatarImageId,
                          c.personality,
                          c.background,
                          c.profileSections,
                          c.prosePositions,
                          c.tag,
                          c.createdBy,
                          wire::secondsOf(c.createdAt),
                          wire::secondsOf(c.updatedAt),
                          c.bannerUrl,
                          c.bannerFraming,
                          c.bannerHidden,
                          c.border,
                          c.avatarEffect,
                          c.profileEffect,
                          c.cardFrame,
                          c.bubble,
                          c.nameplate};
}

Character characterFromJson(const QJsonObject& json) {
    return CharacterModel::fromJson(json).toEntity();
}

QJsonObject characterToJson(const Character& character) {
    return CharacterModel::fromEntity(character).toJson();
}

}  // namespace zt

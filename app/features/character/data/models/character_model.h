#pragma once
// The wire model of a character: the fields of Character with its two times as whole seconds since
// 1970. It reads and writes the one character JSON of the system (the service's answers, the local
// cache, other interfaces that carry characters).
//
// Reading (`fromJson`) is strict where a character would be wrong without the value and lenient
// elsewhere:
// - "character_id", "name", "tag", "created_by" (texts) and "created_at", "updated_at" (whole numbers)
//   are required; missing, null, another type or a time with a fraction throws JsonTypeError;
// - every other listed key of the wrong JSON type throws too (a number for "avatar_image_id", a
//   section that is no object), except "banner_framing" (none unless an object of three finite
//   numbers) and "banner_hidden" (true only for the JSON value true);
// - "description", "personality" and "background" are kept as given when something but white space
//   is in them, else none.
// Writing (`toJson`) leaves out what is none, empty sections, the default prose positions and a
// false "banner_hidden". `toEntity` throws JsonTypeError for a time outside the representable range.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "features/character/domain/character.h"

namespace zt {

struct CharacterModel {
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> avatarImageId;
    std::optional<QString> personality;
    std::optional<QString> background;
    QList<ProfileSection> profileSections;
    ProsePositions prosePositions;
    QString tag;
    QString createdBy;
    qint64 createdAt = 0;  // seconds since 1970
    qint64 updatedAt = 0;
    std::optional<QString> bannerUrl;
    std::optional<BannerFraming> bannerFraming;
    bool bannerHidden = false;
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> profileEffect;
    std::optional<QString> cardFrame;
    std::optional<QString> bubble;
    std::optional<QString> nameplate;

    static CharacterModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    Character toEntity() const;
    static CharacterModel fromEntity(const Character& character);

    bool operator==(const CharacterModel&) const = default;
};

// The character of a JSON object: fromJson, then toEntity. Throws as they do.
Character characterFromJson(const QJsonObject& json);
// The JSON object of a character: fromEntity, then toJson.
QJsonObject characterToJson(const Character& character);

}  // namespace zt

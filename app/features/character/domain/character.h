#pragma once
// A character: one of the user's role-play personas as the whole client knows it. An immutable value;
// its one JSON form (the service's, the cache's) is read and written by CharacterModel
// (features/character/data/models/character_model.h):
//
//     Character c = CharacterModel::fromJson(json).toEntity();
//     QJsonObject stored = CharacterModel::fromEntity(c).toJson();
//
// Also here: where the two prose blocks stand among the profile sections, the outcome of a name check
// and the failures that travel with characters.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "core/cosmetics/banner_framing.h"
#include "core/errors/app_exception.h"
#include "core/utils/name_problem.h"
#include "features/character/domain/profile_section.h"

namespace zt {

enum class ProseField { personality, background };

// Where the personality and background blocks stand in the profile's combined order of blocks (the
// two prose blocks and the sections), counted from 0. The default puts them first, in that order.
struct ProsePositions {
    int personalityPosition = 0;
    int backgroundPosition = 1;

    bool isDefault() const { return personalityPosition == 0 && backgroundPosition == 1; }
    // Reads "personality_position" and "background_position" from the character object itself:
    // numbers cut toward zero, the defaults when absent; another type throws JsonTypeError.
    static ProsePositions fromJson(const QJsonObject& character);
    QJsonObject toJson() const;

    bool operator==(const ProsePositions&) const = default;
};

struct Character {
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
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> bannerUrl;
    std::optional<BannerFraming> bannerFraming;
    bool bannerHidden = false;
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> profileEffect;
    std::optional<QString> cardFrame;
    std::optional<QString> bubble;
    std::optional<QString> nameplate;

    bool operator==(const Character&) const = default;
};

// The character no longer exists on the service.
class CharacterGoneException : public Exception {
public:
    explicit CharacterGoneException(QString characterId)
        : Exception(u"Character " + characterId + u" no longer exists", FailureKind::service),
          characterId_(std::move(characterId)) {}
    QString typeName() const override { return QStringLiteral("CharacterGoneException"); }
    const QString& characterId() const { return characterId_; }

private:
    QString characterId_;
};

// The service has no batch route for characters. One shared instance (`instance()`).
class CharacterBatchUnsupported : public std::exception {
public:
    static const CharacterBatchUnsupported& instance();
    const char* what() const noexcept override { return "POST /characters/batch is not on this server"; }
};

// The batch route's answer: the character objects in answer order and the ids reported as not existing.
struct CharacterBatch {
    QList<QJsonObject> characters;
    QSet<QString> missing;
};

}  // namespace zt

#pragma once
// What users wear and how it travels: the look drawn wherever a user is shown (avatar border and
// effect, chat bubble with its bubble-on-characters switch, nameplate), the signed-in user's whole
// appearance (with bio, profile effect, card frame and banner), another user's public profile, and
// the failure of a change to an appearance.
//
// Wire rules: an id counts only when it is a non-empty text (anything else reads as none); optional
// keys are written only when set and booleans only when true, in the order of the fields.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/cosmetics/banner_framing.h"

namespace zt {

struct AvatarLook {
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> bubble;
    bool bubbleOnCharacters = false;
    std::optional<QString> nameplate;

    // All four ids absent and the switch off.
    bool isEmpty() const { return !border && !avatarEffect && !bubble && !bubbleOnCharacters && !nameplate; }

    static AvatarLook fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The wire form as compact JSON text with the keys in field order (QJsonObject sorts them).
    QByteArray toJsonText() const;
    bool operator==(const AvatarLook&) const = default;
};

size_t qHash(const AvatarLook& look, size_t seed = 0);

struct ProfileAppearance {
    std::optional<QString> bio;
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> profileEffect;
    std::optional<QString> bubble;
    std::optional<QString> bannerUrl;
    std::optional<BannerFraming> bannerFraming;
    bool bannerHidden = false;
    std::optional<QString> cardFrame;
    bool bubbleOnCharacters = false;
    std::optional<QString> nameplate;

    AvatarLook look() const {
        return AvatarLook{border, avatarEffect, bubble, bubbleOnCharacters, nameplate};
    }
    ProfileAppearance withBubbleOnCharacters(bool value) const;

    static ProfileAppearance fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The wire form as compact JSON text with the keys in field order.
    QByteArray toJsonText() const;
    bool operator==(const ProfileAppearance&) const = default;
};

struct PublicProfile {
    QString username;  // empty when absent
    std::optional<QString> picture;
    std::optional<QDateTime> memberSince;  // local time
    ProfileAppearance appearance;

    // Throws FormatException without a text "user_id", for a "username" that is not a text and for a
    // "member_since" that is not a number or out of range.
    static PublicProfile fromJson(const QJsonObject& json);
    bool operator==(const PublicProfile&) const = default;
};

enum class AppearanceFailure { notOwned, bioTooLong, bioNotAllowed, offline, generic };

QString toString(AppearanceFailure failure);

class AppearanceException : public std::exception {
public:
    explicit AppearanceException(AppearanceFailure failure, std::optional<QString> detail = std::nullopt);

    AppearanceFailure failure() const { return failure_; }
    const std::optional<QString>& detail() const { return detail_; }
    // "AppearanceException(<failure>, <detail or null>)".
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    AppearanceFailure failure_;
    std::optional<QString> detail_;
    QByteArray what_;
};

namespace appearance_wire {
// A non-empty text, else none.
std::optional<QString> id(const QJsonValue& value);
// `json` as compact JSON text, the keys named in `order` first in that order, then the others.
QByteArray orderedText(const QJsonObject& json, const QStringList& order);
// The keys of a JSON object text's top level in the order written (QJsonObject sorts them); empty
// for text that is not an object.
QStringList keysInOrder(const QByteArray& text);
}  // namespace appearance_wire

}  // namespace zt

/*
 * Converts the cosmetic choices of avatars and profiles to and from JSON, reads public profiles,
 * and puts appearance failures into text. Ids and flags are read leniently: a missing, empty or
 * wrongly typed id becomes unset, and writing leaves out unset ids and false flags. The text forms
 * pass the object from toJson through orderedText with a fixed key list, because QJsonObject does
 * not keep insertion order. PublicProfile is stricter about its own fields and throws
 * FormatException when member_since, user_id or username has a wrong form.
 */
#include "core/cosmetics/appearance.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <cmath>
#include <limits>

#include "core/errors/format_exception.h"

namespace zt {

namespace appearance_wire {

// An empty string counts as unset, so callers need not tell "" from a missing key.
std::optional<QString> id(const QJsonValue& value) {
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// Writes the keys named in order first, skipping absent ones, then the remaining keys in the
// object's own order, so a key missing from the list is still written. An empty object gives {}.
QByteArray orderedText(const QJsonObject& json, const QStringList& order) {
    QByteArray text = "{";
    QStringList keys;
    for (const QString& key : order) {
        if (json.contains(key)) {
            keys.append(key);
        }
    }
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        if (!keys.contains(it.key())) {
            keys.append(it.key());
        }
    }
    for (const QString& key : keys) {
        // Only the opening brace is there before the first entry, so no comma goes in front of it.
        if (text.size() > 1) {
            text += ',';
        }
        // One-entry documents write a key and a value exactly as JSON does.
        const QByteArray entry =
            QJsonDocument(QJsonObject{{key, json.value(key)}}).toJson(QJsonDocument::Compact);
        // Cuts the outer braces off the one-entry document: {"border":"x"} becomes "border":"x".
        text += entry.mid(1, entry.size() - 2);
    }
    return text + '}';
}

// Scans the raw text because a parsed QJsonObject has lost the order of its keys. Only keys of the
// outermost object are returned: {"b":1,"a":{"c":2}} gives b, a. The text is not validated, and a
// repeated key is listed each time it occurs.
QStringList keysInOrder(const QByteArray& text) {
    QStringList keys;
    int depth = 0;
    bool inString = false;
    qsizetype stringStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // Inside a string, braces and brackets are plain text and must not change the depth.
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                qsizetype next = i + 1;
                while (next < text.size() && QChar::isSpace(uchar(text.at(next)))) {
                    ++next;
                }
                // A string followed by a colon is a key, otherwise it is a value; depth 1 rules
                // out the keys of nested objects.
                if (depth == 1 && next < text.size() && text.at(next) == ':') {
                    const QByteArray quoted = text.mid(stringStart, i - stringStart + 1);
                    // Parsing the quoted key decodes its escapes; the brackets make it a complete
                    // JSON document.
                    keys.append(QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString());
                }
            }
        } else if (c == '"') {
            inString = true;
            stringStart = i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

}  // namespace appearance_wire

namespace {

// The order in which the text form lists its keys. A key that toJson writes but this list lacks
// would end up after the listed ones.
const QStringList kLookOrder{QStringLiteral("border"), QStringLiteral("avatar_effect"),
                             QStringLiteral("bubble"), QStringLiteral("bubble_on_characters"),
                             QStringLiteral("nameplate")};
const QStringList kAppearanceOrder{QStringLiteral("bio"),
                                   QStringLiteral("border"),
                                   QStringLiteral("avatar_effect"),
                                   QStringLiteral("profile_effect"),
                                   QStringLiteral("bubble"),
                                   QStringLiteral("banner_url"),
                                   QStringLiteral("banner_framing"),
                                   QStringLiteral("banner_hidden"),
                                   QStringLiteral("card_frame"),
                                   QStringLiteral("bubble_on_characters"),
                                   QStringLiteral("nameplate")};

using appearance_wire::id;

// Only a JSON true counts; 1 and "true" read as false.
bool isTrue(const QJsonValue& value) {
    return value.isBool() && value.toBool();
}

void putId(QJsonObject& json, const char* key, const std::optional<QString>& value) {
    if (value) {
        json.insert(QLatin1String(key), *value);
    }
}

// A false flag is left out, which isTrue reads back as false.
void putTrue(QJsonObject& json, const char* key, bool value) {
    if (value) {
        json.insert(QLatin1String(key), true);
    }
}

}  // namespace

AvatarLook AvatarLook::fromJson(const QJsonObject& json) {
    // The values are matched to the fields by position, so they must follow the order of
    // declaration; two swapped ids would still compile.
    return AvatarLook{
        id(json.value(QStringLiteral("border"))), id(json.value(QStringLiteral("avatar_effect"))),
        id(json.value(QStringLiteral("bubble"))), isTrue(json.value(QStringLiteral("bubble_on_characters"))),
        id(json.value(QStringLiteral("nameplate")))};
}

QJsonObject AvatarLook::toJson() const {
    QJsonObject json;
    putId(json, "border", border);
    putId(json, "avatar_effect", avatarEffect);
    putId(json, "bubble", bubble);
    putTrue(json, "bubble_on_characters", bubbleOnCharacters);
    putId(json, "nameplate", nameplate);
    return json;
}

QByteArray AvatarLook::toJsonText() const {
    return appearance_wire::orderedText(toJson(), kLookOrder);
}

QByteArray ProfileAppearance::toJsonText() const {
    return appearance_wire::orderedText(toJson(), kAppearanceOrder);
}

size_t qHash(const AvatarLook& look, size_t seed) {
    // An unset id hashes like an empty one. That can only cause a collision, never different
    // hashes for equal looks.
    return qHashMulti(seed, look.border.value_or(QString()), look.avatarEffect.value_or(QString()),
                      look.bubble.value_or(QString()), look.bubbleOnCharacters,
                      look.nameplate.value_or(QString()));
}

ProfileAppearance ProfileAppearance::withBubbleOnCharacters(bool value) const {
    ProfileAppearance copy = *this;
    copy.bubbleOnCharacters = value;
    return copy;
}

ProfileAppearance ProfileAppearance::fromJson(const QJsonObject& json) {
    ProfileAppearance a;
    a.bio = id(json.value(QStringLiteral("bio")));
    a.border = id(json.value(QStringLiteral("border")));
    a.avatarEffect = id(json.value(QStringLiteral("avatar_effect")));
    a.profileEffect = id(json.value(QStringLiteral("profile_effect")));
    a.bubble = id(json.value(QStringLiteral("bubble")));
    a.bannerUrl = id(json.value(QStringLiteral("banner_url")));
    a.bannerFraming = BannerFraming::fromJson(json.value(QStringLiteral("banner_framing")));
    a.bannerHidden = isTrue(json.value(QStringLiteral("banner_hidden")));
    a.cardFrame = id(json.value(QStringLiteral("card_frame")));
    a.bubbleOnCharacters = isTrue(json.value(QStringLiteral("bubble_on_characters")));
    a.nameplate = id(json.value(QStringLiteral("nameplate")));
    return a;
}

QJsonObject ProfileAppearance::toJson() const {
    QJsonObject json;
    putId(json, "bio", bio);
    putId(json, "border", border);
    putId(json, "avatar_effect", avatarEffect);
    putId(json, "profile_effect", profileEffect);
    putId(json, "bubble", bubble);
    putId(json, "banner_url", bannerUrl);
    if (bannerFraming) {
        json.insert(QStringLiteral("banner_framing"), bannerFraming->toJson());
    }
    putTrue(json, "banner_hidden", bannerHidden);
    putId(json, "card_frame", cardFrame);
    putTrue(json, "bubble_on_characters", bubbleOnCharacters);
    putId(json, "nameplate", nameplate);
    return json;
}

PublicProfile PublicProfile::fromJson(const QJsonObject& json) {
    PublicProfile profile;
    const QJsonValue since = json.value(QStringLiteral("member_since"));
    // A missing or null date leaves memberSince unset; any other value must be a number in range.
    if (!since.isUndefined() && !since.isNull()) {
        const double seconds = since.toDouble(std::numeric_limits<double>::quiet_NaN());
        // QDateTime holds about ±292 million years in milliseconds; past that the value is refused.
        if (!since.isDouble() || !std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) {
            throw FormatException(QStringLiteral("member_since out of range"));
        }
        // The range check has to come first: 9.0e15 seconds are 9.0e18 milliseconds, just within a
        // qint64 (about 9.22e18). Fractions are cut toward zero, so −1.9 becomes −1.
        profile.memberSince = QDateTime::fromSecsSinceEpoch(qint64(std::trunc(seconds)));
    }
    // The id is only checked to be a string here, not stored.
    if (!json.value(QStringLiteral("user_id")).isString()) {
        throw FormatException(QStringLiteral("a public profile needs a \"user_id\""));
    }
    const QJsonValue username = json.value(QStringLiteral("username"));
    // Unlike picture, which falls back to unset, a username of the wrong type is refused; a
    // missing or null one becomes an empty string.
    if (!username.isUndefined() && !username.isNull() && !username.isString()) {
        throw FormatException(QStringLiteral("\"username\" must be a text"));
    }
    profile.username = username.toString();
    profile.picture = id(json.value(QStringLiteral("picture")));
    // The appearance keys lie in the same object as the profile's own, not in a nested one.
    profile.appearance = ProfileAppearance::fromJson(json);
    return profile;
}

QString toString(AppearanceFailure failure) {
    switch (failure) {
        case AppearanceFailure::notOwned:
            return QStringLiteral("AppearanceFailure.notOwned");
        case AppearanceFailure::bioTooLong:
            return QStringLiteral("AppearanceFailure.bioTooLong");
        case AppearanceFailure::bioNotAllowed:
            return QStringLiteral("AppearanceFailure.bioNotAllowed");
        case AppearanceFailure::offline:
            return QStringLiteral("AppearanceFailure.offline");
        case AppearanceFailure::generic:
            return QStringLiteral("AppearanceFailure.generic");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is not handled.
    return {};
}

// what_ is built by toString, which reads failure_ and detail_, so both must be declared before it
// in the class: members are initialised in order of declaration, not of this list.
AppearanceException::AppearanceException(AppearanceFailure failure, std::optional<QString> detail)
    : failure_(failure), detail_(std::move(detail)), what_(toString().toUtf8()) {}

QString AppearanceException::toString() const {
    // The zt:: is needed because the member toString hides the free function. Without a detail the
    // text reads AppearanceException(AppearanceFailure.offline, null).
    return QStringLiteral("AppearanceException(") + zt::toString(failure_) + QStringLiteral(", ") +
           detail_.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

}  // namespace zt

/*
 * Turns a moderation answer into a ContentRefusal, and that value into names, a catalogue key and
 * body text. fromResponse filters by status and parses the bytes, then fromJson decodes the codes
 * through byCode. Going out, contentRefusalBody joins the key from refusalWhere with the category
 * and character names. The tables are indexed by enum value, so their order is tied to the enums
 * in the header.
 */
#include "features/chat/domain/content_refusal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <array>

#include "features/chat/domain/json_values.h"
#include "l10n/app_localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Entry i is the wire code of RefusalReason value i, so "listing_not_allowed" at index 1 reads as
// notAllowed. Reordering the table or the enum alone would decode wrong reasons without a compile
// error.
constexpr std::array<QLatin1StringView, 3> kReasonCodes = {
    "listing_needs_18_plus"_L1, "listing_not_allowed"_L1, "content_not_allowed"_L1};
constexpr std::array<QLatin1StringView, 3> kReasonNames = {"needs18Plus"_L1, "notAllowed"_L1,
                                                           "notAllowedAnywhere"_L1};

// One entry shorter than the names below: none has no wire code and must stay last in the enum for
// the other indexes to line up.
constexpr std::array<QLatin1StringView, 9> kCategoryCodes = {
    "sexual"_L1,  "nudity"_L1,    "graphic_violence"_L1, "sexual_minors"_L1, "hate"_L1,
    "illegal"_L1, "self_harm"_L1, "harassment"_L1,       "spam_scam"_L1};
constexpr std::array<QLatin1StringView, 10> kCategoryNames = {
    "sexual"_L1,  "nudity"_L1,   "graphicViolence"_L1, "sexualMinors"_L1, "hate"_L1,
    "illegal"_L1, "selfHarm"_L1, "harassment"_L1,      "spamScam"_L1,     "none"_L1};

// Works both ways, as the wire codes in fromJson and as the names in refusalFieldName.
constexpr std::array<QLatin1StringView, 14> kFieldNames = {
    "title"_L1, "description"_L1, "tagline"_L1,    "character"_L1, "picture"_L1,
    "name"_L1,  "personality"_L1, "background"_L1, "details"_L1,   "text"_L1,
    "bio"_L1,   "role"_L1,        "channel"_L1,    "none"_L1};

// Looks for an exact, case-sensitive match and casts its index to E. A value that is not a string,
// or not in the table, gives nullopt and leaves the default to the caller.
template <typename E, size_t N>
std::optional<E> byCode(const QJsonValue& v, const std::array<QLatin1StringView, N>& codes) {
    if (!v.isString()) {
        return std::nullopt;
    }
    const QString s = v.toString();
    for (size_t i = 0; i < N; ++i) {
        if (s == codes[i]) {
            return E(i);
        }
    }
    return std::nullopt;
}

}  // namespace

QString refusalReasonName(RefusalReason reason) {
    return QString(kReasonNames.at(size_t(reason)));
}
QString refusalCategoryName(RefusalCategory category) {
    return QString(kCategoryNames.at(size_t(category)));
}
QString refusalFieldName(RefusalField field) {
    return QString(kFieldNames.at(size_t(field)));
}

std::optional<ContentRefusal> ContentRefusal::fromResponse(int status, const QByteArray& body) {
    // The status is checked before the body, so a well-formed refusal sent with 409 still gives
    // nullopt.
    if (status != 422) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    // A document that is an array becomes a null value here, which fromJson rejects.
    return fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
}

std::optional<ContentRefusal> ContentRefusal::fromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    QJsonValue code = o.value("reason"_L1);
    // A reason that is present but unknown is not rescued by a known "code": the whole refusal
    // then reads as nullopt.
    if (wire::isAbsent(code)) {
        code = o.value("code"_L1);
    }
    auto reason = byCode<RefusalReason>(code, kReasonCodes);
    if (!reason) {
        return std::nullopt;
    }
    ContentRefusal r;
    r.reason = *reason;
    r.category =
        byCode<RefusalCategory>(o.value("category"_L1), kCategoryCodes).value_or(RefusalCategory::none);
    // Field codes are the value names; "none" itself is not a code the service sends.
    const auto field = byCode<RefusalField>(o.value("field"_L1), kFieldNames);
    r.field = field.value_or(RefusalField::none);
    // Blank text counts as no value, so a name of only spaces leaves characterName empty and
    // refusalWhere picks the unnamed key.
    r.characterId = wire::trimmedText(o.value("character_id"_L1));
    r.characterName = wire::trimmedText(o.value("character_name"_L1));
    return r;
}

QString ContentRefusal::toString() const {
    QString s = "ContentRefusal("_L1 + refusalReasonName(reason) + ", "_L1 + refusalCategoryName(category) +
                ", "_L1 + refusalFieldName(field);
    if (characterId) {
        s += ", "_L1 + *characterId;
    }
    return s + QLatin1Char(')');
}

// The subject is chosen first, then the field. A field without a case of its own falls to the
// subject's general key, so bio with the character subject gives "character".
QString refusalWhere(const ContentRefusal& refusal, RefusalSubject subject) {
    switch (subject) {
        case RefusalSubject::message:
            return refusal.field == RefusalField::picture ? u"messagePicture"_s : u"message"_s;
        case RefusalSubject::chat:
            switch (refusal.field) {
                case RefusalField::title:
                    return u"chatTitle"_s;
                case RefusalField::description:
                    return u"chatDescription"_s;
                case RefusalField::tagline:
                    return u"chatTagline"_s;
                case RefusalField::character:
                    return refusal.characterName ? u"namedCard"_s : u"chatCharacter"_s;
                case RefusalField::picture:
                    return u"chatPicture"_s;
                default:
                    return u"chat"_s;
            }
        case RefusalSubject::character:
            switch (refusal.field) {
                case RefusalField::name:
                    return u"characterName"_s;
                case RefusalField::description:
                    return u"characterDescription"_s;
                case RefusalField::personality:
                    return u"characterPersonality"_s;
                case RefusalField::background:
                    return u"characterBackground"_s;
                case RefusalField::details:
                    return u"characterDetails"_s;
                case RefusalField::picture:
                    return u"characterPicture"_s;
                default:
                    return u"character"_s;
            }
    }
    return u"chat"_s;
}

QString contentRefusalBody(const AppLocalizations& texts, const ContentRefusal& refusal,
                           RefusalSubject subject) {
    // The reason is not passed on, so refusals that differ only in reason read the same. A missing
    // name goes in as a null string; refusalWhere does not pick "namedCard" in that case.
    return texts.contentNotAllowedBody(refusalWhere(refusal, subject), refusalCategoryName(refusal.category),
                                       QVariant(refusal.characterName.value_or(QString())));
}

}  // namespace zt

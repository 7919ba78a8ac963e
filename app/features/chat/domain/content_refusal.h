#pragma once
// The service's moderation refusal of content (a chat title, a character's personality, a message
// picture, a discovery listing), from a 422 answer or the socket's error event, as one value. Services
// throw it as their failure; screens explain it with contentRefusalBody.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zt {

class AppLocalizations;

enum class RefusalReason { needs18Plus, notAllowed, notAllowedAnywhere };

enum class RefusalCategory {
    sexual,
    nudity,
    graphicViolence,
    sexualMinors,
    hate,
    illegal,
    selfHarm,
    harassment,
    spamScam,
    none,
};

enum class RefusalField {
    title,
    description,
    tagline,
    character,
    picture,
    name,
    personality,
    background,
    details,
    text,
    bio,
    role,
    channel,
    none,
};

// What the screen was saving or sending when the refusal came.
enum class RefusalSubject { chat, character, message };

// The value names (the catalogue selects its wording by the category's name).
QString refusalReasonName(RefusalReason reason);
QString refusalCategoryName(RefusalCategory category);
QString refusalFieldName(RefusalField field);

struct ContentRefusal {
    RefusalReason reason = RefusalReason::notAllowedAnywhere;
    RefusalCategory category = RefusalCategory::none;
    RefusalField field = RefusalField::none;
    std::optional<QString> characterId;
    std::optional<QString> characterName;

    // None unless the status is 422 and the body is a JSON refusal.
    static std::optional<ContentRefusal> fromResponse(int status, const QByteArray& body);
    // None unless an object whose "reason" (or, when that is missing, "code") is a known reason code;
    // an unknown category or field reads as none. Never throws.
    static std::optional<ContentRefusal> fromJson(const QJsonValue& json);

    // "ContentRefusal(<reason>, <category>, <field>[, <character id>])".
    QString toString() const;

    bool operator==(const ContentRefusal&) const = default;
};

// The failure a service throws for a refused change.
class ContentRefusalException : public std::runtime_error {
public:
    explicit ContentRefusalException(const ContentRefusal& refusal)
        : std::runtime_error(refusal.toString().toStdString()), refusal_(refusal) {}
    const ContentRefusal& refusal() const { return refusal_; }

private:
    ContentRefusal refusal_;
};

// The catalogue's key of the place that was refused ("chatTitle", "namedCard", "messagePicture", …).
QString refusalWhere(const ContentRefusal& refusal, RefusalSubject subject);

// The body text that explains the refusal.
QString contentRefusalBody(const AppLocalizations& texts, const ContentRefusal& refusal,
                           RefusalSubject subject);

}  // namespace zt

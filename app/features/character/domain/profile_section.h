#pragma once
// The structured sections of a character's profile (facts, people, a timeline, free text) and their
// entries, with their JSON inside the character object ("profile_sections").
//
//     QList<ProfileSection> sections = ProfileSection::listFromJson(json.value("profile_sections"));
//     if (auto linked = withReciprocalLink(a.id, texts.familyPreset, a.name, b.profileSections)) …
//
// Reading is strict: a value of another JSON type anywhere (a title that is a number, an entry that is
// not an object) throws JsonTypeError, which fails the whole character. Writing drops empty optional
// texts, so a section read and written again is unchanged but for those. Every producer keeps to at
// most kMaxSections sections of at most kMaxEntries entries.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace zt {

enum class ProfileSectionKind { facts, people, timeline, text };

// A token that tells two sections or entries apart while an editor holds them ("the same one", as
// against one that only reads the same). Every new value takes a fresh token, a plain copy keeps its
// source's token and copyWith gives the copy a fresh one. Never written to JSON and never compared by
// ==. Any thread.
quint64 newProfileIdentity();

// The kind's wire name ("facts", "people", "timeline", "text").
QString nameOf(ProfileSectionKind kind);
// The kind whose name is exactly `name` (case counts); any other text, and none, give timeline.
ProfileSectionKind profileSectionKindFromName(const std::optional<QString>& name);

struct ProfileEntry {
    std::optional<QString> label;
    QString value;
    std::optional<QString> period;
    std::optional<QString> notes;
    std::optional<QString> characterId;  // the character this entry links to
    quint64 identity = newProfileIdentity();

    static ProfileEntry fromJson(const QJsonObject& json);
    // "label", "value" (always), "period", "notes", "character_id"; empty optional texts are left out.
    QJsonObject toJson() const;

    // Equal contents; the identity does not count.
    bool operator==(const ProfileEntry& other) const;
    bool isSame(const ProfileEntry& other) const { return identity == other.identity; }
};

struct ProfileSection {
    static constexpr int kMaxSections = 20;
    static constexpr int kMaxEntries = 50;

    QString title;
    ProfileSectionKind kind = ProfileSectionKind::timeline;
    bool spoiler = false;
    QList<ProfileEntry> entries;
    quint64 identity = newProfileIdentity();

    static ProfileSection fromJson(const QJsonObject& json);
    // An array of section objects, or null/absent for none; anything else throws JsonTypeError.
    static QList<ProfileSection> listFromJson(const QJsonValue& value);
    static QJsonArray listToJson(const QList<ProfileSection>& sections);
    // "title", "kind", "spoiler" only when set, "entries" (always an array).
    QJsonObject toJson() const;

    // The kind never changes; the copy has an identity of its own.
    ProfileSection copyWith(std::optional<QList<ProfileEntry>> entries = std::nullopt,
                            std::optional<bool> spoiler = std::nullopt,
                            std::optional<QString> title = std::nullopt) const;

    // Equal contents; the identities do not count.
    bool operator==(const ProfileSection& other) const;
    bool isSame(const ProfileSection& other) const { return identity == other.identity; }
};

// B's sections with a people entry that links back to A appended, or none when nothing is to change:
// some entry of B already links to A, B's first people section is full, or B has no people section
// and no room for another. `sections` is never changed.
std::optional<QList<ProfileSection>> withReciprocalLink(const QString& characterId,
                                                        const QString& sectionTitle,
                                                        const QString& entryValue,
                                                        const QList<ProfileSection>& sections);

enum class FamilyLinkFailure { notFriends, gone, full, offline, failed };

// "FamilyLinkFailure." followed by the value's name.
QString toString(FamilyLinkFailure failure);

// A family-link request failed. Text "FamilyLinkException(FamilyLinkFailure.<name>)".
class FamilyLinkException : public std::exception {
public:
    explicit FamilyLinkException(FamilyLinkFailure failure);
    FamilyLinkFailure failure() const { return failure_; }
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

    // 403 notFriends, 404 gone, 409 full, any other unsuccessful status failed.
    static FamilyLinkException forStatus(int status);
    // offline for a lost connection, else failed.
    static FamilyLinkException forFailure(const std::exception_ptr& failure);

private:
    FamilyLinkFailure failure_;
    QByteArray what_;
};

}  // namespace zt

/*
 * Reads profile sections and their entries from JSON, writes them back, and adds a link to a
 * character without changing its input. A wrong type throws, while a missing or unknown kind
 * becomes timeline. Writing leaves out a false spoiler flag and empty optional texts, which read
 * back as their defaults. Sections also carry an identity that equality ignores. The last part
 * turns a failed family link into one of a few causes, from a status or from a caught exception.
 */
#include "features/character/domain/profile_section.h"

#include <atomic>

#include "core/errors/error_messages.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A text or null; another type throws.
std::optional<QString> optionalText(const QJsonObject& json, QLatin1StringView key) {
    return wire::optText(json, key);
}

void putNonEmpty(QJsonObject& json, const QString& key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) {
        json.insert(key, *value);
    }
}

}  // namespace

quint64 newProfileIdentity() {
    static std::atomic<quint64> next{1};
    // Numbers start at 1 and are unique within the process. Relaxed order is enough, since no
    // other data is published through the counter.
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool ProfileEntry::operator==(const ProfileEntry& other) const {
    return label == other.label && value == other.value && period == other.period && notes == other.notes &&
           characterId == other.characterId;
}

bool ProfileSection::operator==(const ProfileSection& other) const {
    // The identity is not compared: a copyWith() without arguments equals its source though its
    // identity is new.
    return title == other.title && kind == other.kind && spoiler == other.spoiler && entries == other.entries;
}

QString nameOf(ProfileSectionKind kind) {
    switch (kind) {
        case ProfileSectionKind::facts:
            return u"facts"_s;
        case ProfileSectionKind::people:
            return u"people"_s;
        case ProfileSectionKind::timeline:
            return u"timeline"_s;
        case ProfileSectionKind::text:
            break;
    }
    // Text is returned outside the switch, so a value that is none of the kinds also gets a name,
    // and without a default the compiler can still warn about a kind not handled.
    return u"text"_s;
}

ProfileSectionKind profileSectionKindFromName(const std::optional<QString>& name) {
    if (name) {
        for (const ProfileSectionKind kind : {ProfileSectionKind::facts, ProfileSectionKind::people,
                                              ProfileSectionKind::timeline, ProfileSectionKind::text}) {
            // Comparing with nameOf keeps reading and writing on one set of names. A new kind must
            // join the list above, or its name reads back as timeline.
            if (*name == nameOf(kind)) {
                return kind;
            }
        }
    }
    return ProfileSectionKind::timeline;
}

ProfileEntry ProfileEntry::fromJson(const QJsonObject& json) {
    ProfileEntry entry;
    entry.label = optionalText(json, "label"_L1);
    // Only the value cannot be none; null or a missing key becomes an empty text.
    entry.value = optionalText(json, "value"_L1).value_or(QString());
    entry.period = optionalText(json, "period"_L1);
    entry.notes = optionalText(json, "notes"_L1);
    entry.characterId = optionalText(json, "character_id"_L1);
    return entry;
}

QJsonObject ProfileEntry::toJson() const {
    QJsonObject json;
    putNonEmpty(json, u"label"_s, label);
    // Inserted even when empty, unlike its neighbours, so a written entry always has this key.
    json.insert("value"_L1, value);
    putNonEmpty(json, u"period"_s, period);
    putNonEmpty(json, u"notes"_s, notes);
    putNonEmpty(json, u"character_id"_s, characterId);
    return json;
}

ProfileSection ProfileSection::fromJson(const QJsonObject& json) {
    ProfileSection section;
    section.title = optionalText(json, "title"_L1).value_or(QString());
    section.kind = profileSectionKindFromName(optionalText(json, "kind"_L1));
    section.spoiler = wire::optBool(json, "spoiler"_L1, false);
    const QJsonValue entries = json.value("entries"_L1);
    // A missing list leaves the section with no entries; one bad element fails the whole section.
    if (!wire::isAbsent(entries)) {
        if (!entries.isArray()) {
            wire::typeError("entries"_L1, "a list");
        }
        for (const QJsonValue& entry : entries.toArray()) {
            if (!entry.isObject()) {
                wire::typeError("entries"_L1, "a list of objects");
            }
            section.entries.append(ProfileEntry::fromJson(entry.toObject()));
        }
    }
    return section;
}

QList<ProfileSection> ProfileSection::listFromJson(const QJsonValue& value) {
    QList<ProfileSection> sections;
    if (wire::isAbsent(value)) {
        return sections;
    }
    if (!value.isArray()) {
        wire::typeError("profile_sections"_L1, "a list");
    }
    for (const QJsonValue& section : value.toArray()) {
        if (!section.isObject()) {
            wire::typeError("profile_sections"_L1, "a list of objects");
        }
        sections.append(fromJson(section.toObject()));
    }
    return sections;
}

QJsonArray ProfileSection::listToJson(const QList<ProfileSection>& sections) {
    QJsonArray array;
    for (const ProfileSection& section : sections) {
        array.append(section.toJson());
    }
    return array;
}

QJsonObject ProfileSection::toJson() const {
    QJsonObject json{{"title"_L1, title}, {"kind"_L1, nameOf(kind)}};
    if (spoiler) {
        json.insert("spoiler"_L1, true);
    }
    QJsonArray list;
    for (const ProfileEntry& entry : entries) {
        list.append(entry.toJson());
    }
    json.insert("entries"_L1, list);
    return json;
}

ProfileSection ProfileSection::copyWith(std::optional<QList<ProfileEntry>> newEntries,
                                        std::optional<bool> newSpoiler,
                                        std::optional<QString> newTitle) const {
    ProfileSection copy = *this;
    // A new identity is given even when nothing else changes, so code that tracks sections by
    // identity sees the copy as another section.
    copy.identity = newProfileIdentity();
    if (newEntries) {
        copy.entries = std::move(*newEntries);
    }
    if (newSpoiler) {
        copy.spoiler = *newSpoiler;
    }
    if (newTitle) {
        copy.title = std::move(*newTitle);
    }
    return copy;
}

std::optional<QList<ProfileSection>> withReciprocalLink(const QString& characterId,
                                                        const QString& sectionTitle,
                                                        const QString& entryValue,
                                                        const QList<ProfileSection>& sections) {
    // All sections are searched, whatever their kind, before anything is added: one entry with
    // this id anywhere means no link is made.
    for (const ProfileSection& section : sections) {
        for (const ProfileEntry& entry : section.entries) {
            if (entry.characterId == characterId) {
                return std::nullopt;
            }
        }
    }
    ProfileEntry link;
    link.value = entryValue;
    link.characterId = characterId;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sections[i].kind != ProfileSectionKind::people) {
            continue;
        }
        // The first people section decides. When it is full the result is none, even if a later
        // people section or a new one would have room.
        if (sections[i].entries.size() >= ProfileSection::kMaxEntries) {
            return std::nullopt;
        }
        QList<ProfileSection> result = sections;
        result[i].entries.append(link);
        return result;
    }
    // Reached only without a people section, so a profile already at the section limit can still
    // gain an entry in an existing one.
    if (sections.size() >= ProfileSection::kMaxSections) {
        return std::nullopt;
    }
    QList<ProfileSection> result = sections;
    result.append(ProfileSection{sectionTitle, ProfileSectionKind::people, false, {link}});
    return result;
}

QString toString(FamilyLinkFailure failure) {
    // Indexed by the enum's number, so the names must stay in the order of its declaration.
    static const char* const names[] = {"notFriends", "gone", "full", "offline", "failed"};
    return u"FamilyLinkFailure."_s + QLatin1String(names[static_cast<int>(failure)]);
}

// what_ is built from toString(), which reads failure_, so failure_ has to be initialised first;
// members are initialised in the order of their declaration.
FamilyLinkException::FamilyLinkException(FamilyLinkFailure failure)
    : failure_(failure), what_(toString().toUtf8()) {}

QString FamilyLinkException::toString() const {
    // The qualifier is needed: inside the class the member toString hides the free function.
    return u"FamilyLinkException("_s + zt::toString(failure_) + u")"_s;
}

FamilyLinkException FamilyLinkException::forStatus(int status) {
    switch (status) {
        case 403:
            return FamilyLinkException(FamilyLinkFailure::notFriends);
        case 404:
            return FamilyLinkException(FamilyLinkFailure::gone);
        case 409:
            return FamilyLinkException(FamilyLinkFailure::full);
        default:
            return FamilyLinkException(FamilyLinkFailure::failed);
    }
}

// Only network errors become offline; a caught exception is not sorted into the finer causes that
// a status gives.
FamilyLinkException FamilyLinkException::forFailure(const std::exception_ptr& failure) {
    return FamilyLinkException(ErrorMessages::isNetworkError(failure) ? FamilyLinkFailure::offline
                                                                      : FamilyLinkFailure::failed);
}

}  // namespace zt

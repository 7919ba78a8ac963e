/*
 * Turns the nested JSON of release notes into hashes and looks single notes up in them. Parsing
 * builds a level in a local hash and hands it to its parent only when something usable was found
 * below it, so a stored release has at least one readable note. The lookup walks the same three
 * levels and shortens the text only on the way out, so the stored notes stay whole.
 */
#include "core/code_push/code_push_notes.h"

#include <QJsonObject>

#include "core/utils/text_rules.h"

namespace zt {

namespace {

// A patch key as the document writes it: "4" (or a number) must read as a whole number.
std::optional<qint64> patchNumber(const QString& key) {
    // "4a", "4.0", an empty key or a number beyond 64 bits leave `ok` false, and fromJson skips
    // that patch; " 4 " reads as 4.
    bool ok = false;
    const qint64 number = key.trimmed().toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

CodePushNotes CodePushNotes::fromJson(const QJsonValue& value) {
    CodePushNotes notes;
    if (!value.isObject()) {
        return notes;
    }
    const QJsonObject releases = value.toObject();
    for (auto release = releases.begin(); release != releases.end(); ++release) {
        if (!release.value().isObject()) {
            continue;
        }
        Patches patches;
        const QJsonObject byPatch = release.value().toObject();
        for (auto patch = byPatch.begin(); patch != byPatch.end(); ++patch) {
            const std::optional<qint64> number = patchNumber(patch.key());
            if (!number || !patch.value().isObject()) {
                continue;
            }
            Languages languages;
            const QJsonObject byLanguage = patch.value().toObject();
            for (auto language = byLanguage.begin(); language != byLanguage.end(); ++language) {
                if (!language.value().isString()) {
                    continue;
                }
                const QString note = language.value().toString().trimmed();
                if (!note.isEmpty()) {
                    languages.insert(language.key(), note);
                }
            }
            if (!languages.isEmpty()) {
                // Two keys such as "4" and " 4" give the same number; the one visited later
                // replaces the other's languages, they are not merged.
                patches.insert(*number, languages);
            }
        }
        if (!patches.isEmpty()) {
            notes.releases.insert(release.key(), patches);
        }
    }
    return notes;
}

std::optional<QString> CodePushNotes::noteFor(const QString& language, qint64 patch,
                                              const QString& release) const {
    const auto byRelease = releases.constFind(release);
    if (byRelease == releases.constEnd()) {
        return std::nullopt;
    }
    const auto byPatch = byRelease->constFind(patch);
    if (byPatch == byRelease->constEnd()) {
        return std::nullopt;
    }
    auto note = byPatch->constFind(language);
    if (note == byPatch->constEnd()) {
        // Blank notes were dropped while parsing, so a blank German note also ends up here.
        note = byPatch->constFind(QStringLiteral("en"));
    }
    if (note == byPatch->constEnd()) {
        return std::nullopt;
    }
    return clip(*note);
}

QString CodePushNotes::clip(const QString& text) {
    if (TextRules::count(text) <= kMaxNote) {
        return text;
    }
    // One place is left for the ellipsis: 301 characters become 299 plus "…", which is 300 again.
    QString kept = TextRules::leftGraphemes(text, kMaxNote - 1);
    qsizetype end = kept.size();
    while (end > 0 && kept.at(end - 1).isSpace()) {
        --end;
    }
    kept.truncate(end);
    return kept + QChar(0x2026);
}

}  // namespace zt

#pragma once
// The release notes of code-push patches, as the remote app configuration carries them under
// "code_push_notes": release key → patch number → language code → note.
//
//     const CodePushNotes notes = CodePushNotes::fromJson(document.value("code_push_notes"));
//     std::optional<QString> note = notes.noteFor("de", 4, "1.18.0+30");   // German, else English
//
// Reading never fails: entries of the wrong shape are left out, blank notes are dropped, and a
// patch or release left with nothing is left out as well.

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zt {

struct CodePushNotes {
    using Languages = QHash<QString, QString>;
    using Patches = QHash<qint64, Languages>;

    // The longest note shown, in user-perceived characters.
    static constexpr int kMaxNote = 300;

    QHash<QString, Patches> releases;

    static CodePushNotes fromJson(const QJsonValue& value);

    // The note of that release and patch in `language`, else its English note, else none; clipped.
    std::optional<QString> noteFor(const QString& language, qint64 patch, const QString& release) const;
    // At most 300 characters unchanged; longer texts keep 299, lose their trailing white space and
    // end with "…".
    static QString clip(const QString& text);

    bool isEmpty() const { return releases.isEmpty(); }
    bool operator==(const CodePushNotes&) const = default;
};

}  // namespace zt

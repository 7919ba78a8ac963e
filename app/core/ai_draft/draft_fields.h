#pragma once
// How a form links its text fields to AI drafts: which fields are empty and which the user wrote,
// drafted values put into the empty fields only (and taken back on request), the names recent drafts
// invented (so the next ones do not reuse them), and where the character editor starts from when the
// user creates a character a chat draft suggested.
//
//     DraftFields fields({{"name", nameEdit}, {"description", descriptionEdit}}, {{"name", 100}});
//     const std::function<void()> undo = fields.fill(draft.texts());   // empty fields only
//     service.draftCharacter(chat, fields.written(), language, idea);  // what the user wrote
//
// Fields are QLineEdit, QPlainTextEdit or QTextEdit (plain text); the form owns them. Limits count
// user-perceived characters (grapheme clusters). UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai_draft/ai_draft_service.h"

class QWidget;

namespace zt {

// The text cut to its first `max` user-perceived characters; unchanged when `max` is none or the text
// is not longer. Characters are counted by `TextRules::count`.
QString clipCharacters(const QString& text, std::optional<int> max);

// The plain text of a QLineEdit, QPlainTextEdit or QTextEdit ("" for anything else).
QString editorText(const QWidget* editor);
// Replaces the whole text and puts the cursor, collapsed, after its last character.
void setEditorText(QWidget* editor, const QString& text);

class DraftFields {
public:
    using Controllers = QList<QPair<QString, QWidget*>>;

    // The form's fields by key, in the form's order; `limits` by key (a key without one takes any
    // length). The character editor: "name" 100, "description" 500, "personality" 1000,
    // "background" 2000; chat creation: "title" 200, "description" 2000, "tagline" 200.
    explicit DraftFields(Controllers controllers, QHash<QString, int> limits = {});

    // Trimmed texts of the non-empty fields, without the keys in `exclude`.
    DraftTexts current(const QStringList& exclude = {}) const;
    // Trimmed texts of the non-empty fields whose text is not what the last fill put there.
    DraftTexts written() const;
    // Puts each drafted value (trimmed, cut to its field's limit) into its field when that field is
    // empty, and answers how to take them back: the undo restores every field it filled (whatever was
    // typed there since) and forgets `lastFilled` when no newer fill replaced it.
    std::function<void()> fill(const DraftTexts& values);
    // Some value is non-blank and its key has an empty field.
    bool wouldFill(const DraftTexts& values) const;
    // Some field is empty (after trimming).
    bool hasEmpty() const;
    // What the last fill put into each field; empty after its undo.
    DraftTexts lastFilled() const;

    const Controllers& controllers() const { return controllers_; }
    const QHash<QString, int>& limits() const { return limits_; }

private:
    struct State {
        std::shared_ptr<const DraftTexts> lastFilled;
    };
    QWidget* editorOf(const QString& key) const;

    Controllers controllers_;
    QHash<QString, int> limits_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What the character editor starts from for a character a chat draft suggested: it opens its draft
// card with `idea` (the suggestion's hook) and drafts for `chat`.
struct CharacterSeed {
    QString name;
    QString idea;
    DraftChatContext chat;
    bool operator==(const CharacterSeed&) const = default;
};

// The names recent drafts invented, newest first, at most 24, kept for the installation under
// "recent_draft_names" (not per account). Without a preferences store: empty and inert.
class RecentDraftNames {
public:
    RecentDraftNames() = delete;
    static inline const QString kKey = QStringLiteral("recent_draft_names");
    static constexpr int kKept = 24;
    static constexpr int kAvoided = 30;

    static QStringList all();
    // The names (trimmed, blank ones dropped) in front, the stored ones not among them after.
    static QCoro::Task<void> remember(QStringList names);
    // `seen` followed by the stored names, without repeats, at most 30.
    static QStringList avoiding(const QStringList& seen);
};

}  // namespace zt

/*
 * Reads and writes the text editors of a form on behalf of AI drafts, and keeps the stored list of
 * recently invented names. A field counts as empty when its trimmed text is empty; that one test
 * decides what a fill may overwrite, what counts as written and whether there is room for a draft.
 * Each fill records what it put in as a shared list, which written() compares with the editors and
 * which the undo uses to tell its own fill from a later one. The name list works apart from this,
 * on a preferences store that may be absent.
 */
#include "core/ai_draft/draft_fields.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "core/utils/text_rules.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

prefs::Preferences* preferencesOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<prefs::Preferences>() ? &registry.get<prefs::Preferences>() : nullptr;
}

// The pointer leads into texts, so the list must outlive its use; with a repeated key the first
// entry wins.
const QString* valueOf(const DraftTexts& texts, const QString& key) {
    for (const auto& [k, v] : texts) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

}  // namespace

QString clipCharacters(const QString& text, std::optional<int> max) {
    if (!max) {
        return text;
    }
    return TextRules::leftGraphemes(text, *max);
}

// A null editor also reads as empty text, since qobject_cast gives null for null.
QString editorText(const QWidget* editor) {
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) {
        return line->text();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(editor)) {
        return plain->toPlainText();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(editor)) {
        return rich->toPlainText();
    }
    return {};
}

void setEditorText(QWidget* editor, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        line->setCursorPosition(int(text.size()));
        return;
    }
    // setPlainText() leaves the cursor at the start. textCursor() returns a copy, so the moved
    // cursor has to be set back.
    auto placeAtEnd = [](auto* edit) {
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        plain->setPlainText(text);
        placeAtEnd(plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        rich->setPlainText(text);
        placeAtEnd(rich);
    }
}

DraftFields::DraftFields(Controllers controllers, QHash<QString, int> limits)
    : controllers_(std::move(controllers)), limits_(std::move(limits)) {}

QWidget* DraftFields::editorOf(const QString& key) const {
    for (const auto& [k, editor] : controllers_) {
        if (k == key) {
            return editor;
        }
    }
    return nullptr;
}

DraftTexts DraftFields::current(const QStringList& exclude) const {
    DraftTexts out;
    for (const auto& [key, editor] : controllers_) {
        const QString text = editorText(editor).trimmed();
        if (!text.isEmpty() && !exclude.contains(key)) {
            out.append({key, text});
        }
    }
    return out;
}

DraftTexts DraftFields::written() const {
    DraftTexts out;
    const DraftTexts filled = lastFilled();
    for (const auto& [key, editor] : controllers_) {
        const QString text = editorText(editor);
        const QString trimmed = text.trimmed();
        const QString* drafted = valueOf(filled, key);
        // Compares the untrimmed text, so an added trailing space already makes a drafted field
        // the user's own: with "Long ago" drafted and "Long ago " in the editor, "Long ago" is
        // reported.
        if (!trimmed.isEmpty() && !(drafted && *drafted == text)) {
            out.append({key, trimmed});
        }
    }
    return out;
}

DraftTexts DraftFields::lastFilled() const {
    return state_->lastFilled ? *state_->lastFilled : DraftTexts{};
}

std::function<void()> DraftFields::fill(const DraftTexts& values) {
    DraftTexts previous;
    DraftTexts filled;
    for (const auto& [key, value] : values) {
        QString text = value.trimmed();
        if (const auto limit = limits_.constFind(key); limit != limits_.constEnd()) {
            // Trimming comes first, so outer spaces don't use up the limit.
            text = clipCharacters(text, *limit);
        }
        QWidget* editor = editorOf(key);
        // A key repeated in values fills its field once, with the first usable value.
        if (!editor || text.isEmpty() || !editorText(editor).trimmed().isEmpty() || valueOf(filled, key)) {
            continue;
        }
        // The old text is kept untrimmed, so a field of three spaces gets them back.
        previous.append({key, editorText(editor)});
        setEditorText(editor, text);
        filled.append({key, text});
    }
    // The pointer itself identifies this fill: two fills with equal texts still have different
    // lists, so an undo clears only its own record.
    auto mine = std::make_shared<const DraftTexts>(std::move(filled));
    state_->lastFilled = mine;
    QList<QPair<QPointer<QWidget>, QString>> restore;
    for (const auto& [key, text] : previous) {
        restore.append({QPointer<QWidget>(editorOf(key)), text});
    }
    // The undo may be called after the form or this object is gone, so it holds the editors by
    // QPointer and the state by weak_ptr.
    return [restore, weakState = std::weak_ptr<State>(state_), mine] {
        for (const auto& [editor, text] : restore) {
            if (editor) {
                setEditorText(editor, text);
            }
        }
        if (const std::shared_ptr<State> state = weakState.lock(); state && state->lastFilled == mine) {
            state->lastFilled.reset();
        }
    };
}

bool DraftFields::wouldFill(const DraftTexts& values) const {
    for (const auto& [key, value] : values) {
        QWidget* editor = editorOf(key);
        if (editor && !value.trimmed().isEmpty() && editorText(editor).trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

bool DraftFields::hasEmpty() const {
    for (const auto& [key, editor] : controllers_) {
        if (editorText(editor).trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

QStringList RecentDraftNames::all() {
    prefs::Preferences* preferences = preferencesOrNull();
    if (!preferences) {
        return {};
    }
    return preferences->getStringList(kKey).value_or(QStringList());
}

QCoro::Task<void> RecentDraftNames::remember(QStringList names) {
    prefs::Preferences* preferences = preferencesOrNull();
    if (!preferences) {
        co_return;
    }
    // With a, b, c stored, remembering " b " and d gives b, d, a, c.
    QStringList next;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !next.contains(trimmed)) {
            next.append(trimmed);
        }
    }
    if (next.isEmpty()) {
        co_return;
    }
    for (const QString& stored : all()) {
        if (!next.contains(stored)) {
            next.append(stored);
        }
    }
    preferences->setStringList(kKey, next.mid(0, kKept));
}

QStringList RecentDraftNames::avoiding(const QStringList& seen) {
    QStringList out;
    for (const QStringList& list : {seen, all()}) {
        for (const QString& name : list) {
            // Checked before each append, so the result stops at kAvoided; the names in seen take
            // their places first, and stored ones get what is left.
            if (out.size() == kAvoided) {
                return out;
            }
            if (!out.contains(name)) {
                out.append(name);
            }
        }
    }
    return out;
}

}  // namespace zt

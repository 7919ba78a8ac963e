#pragma once
// The composer's text together with the mentions that stand in it.
//
//     MentionTextEditingController controller;           // owned by the chat screen
//     controller.setValue({u"Hi @"_s, TextSelection::collapsed(4)});
//     controller.insertMention(ann, /*end*/ 4, /*start*/ 3);   // "Hi @Ann ", caret after the space
//     send(controller.text(), controller.mentions());            // the standing mentions only
//
// Every change of the value goes through `setValue`, which keeps each mention's place in step with
// the edit (`followEdit`): a mention is always whole or gone. Typing into a token drops the mention
// and keeps its letters; a deletion that cuts into a token removes the rest of it. `valueChanged`
// is emitted after the value and the mentions are both updated, and only when the value changed.
//
// Offsets are UTF-16 code units, as QString counts them. A mention whose offsets no longer match
// the text does not stand: it is neither highlighted nor sent. UI thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <optional>

#include "features/chat/domain/mention.h"

class QWidget;

namespace zt {

// A caret or a selection, by its base and extent offsets; -1 when there is none.
struct TextSelection {
    int base = -1;
    int extent = -1;

    static TextSelection collapsed(int offset) { return {offset, offset}; }
    bool isValid() const { return base >= 0 && extent >= 0; }
    bool isCollapsed() const { return base == extent; }
    bool operator==(const TextSelection&) const = default;
};

// The input method's uncommitted range; -1 when there is none.
struct TextRange {
    int start = -1;
    int end = -1;

    bool isValid() const { return start >= 0 && end >= 0; }
    bool isEmpty() const { return start == end; }
    bool operator==(const TextRange&) const = default;
};

struct TextEditingValue {
    QString text;
    TextSelection selection;
    TextRange composing;

    // Valid and not empty: an input method is still composing.
    bool isComposing() const { return composing.isValid() && !composing.isEmpty(); }
    bool operator==(const TextEditingValue&) const = default;
};

// One mention standing in the composer text: its "@" at `start`, the token ending before `end`.
struct ComposerMention {
    Mention mention;
    int start = 0;
    int end = 0;

    // Whether the text still holds exactly "@" + name between start and end.
    bool standsIn(const QString& text) const;
    // "ComposerMention(@Ann 3-7)".
    QString toString() const;
    bool operator==(const ComposerMention&) const = default;
};

size_t qHash(const ComposerMention& mention, size_t seed = 0);

struct FollowedEdit {
    TextEditingValue value;
    QList<ComposerMention> mentions;
};

// The value to store for an edit from `old` to `next`, and the mentions that survive it, moved.
// Linear in the text and the mentions; unchanged when the texts are equal or there are no mentions.
FollowedEdit followEdit(const TextEditingValue& old, const TextEditingValue& next,
                        const QList<ComposerMention>& mentions);

// The "@" query the user is typing before the caret: what follows the "@", and the "@"'s offset.
struct MentionQuery {
    QString query;
    int at = 0;
    bool operator==(const MentionQuery&) const = default;
};

// Looks back at most 120 code units from the caret and stops at a line break or at the first "@".
std::optional<MentionQuery> mentionQueryAt(const QString& text, int caret,
                                           const QList<ComposerMention>& mentions);

// `style` in the theme's primary colour, weight 600, on the primary colour at alpha 0.12.
QTextCharFormat composerMentionStyle(const QWidget* context, QTextCharFormat style = {});

// A run of the drawn text: plain, or a standing mention's token.
struct MentionRun {
    int start = 0;
    int length = 0;
    bool mention = false;
    bool operator==(const MentionRun&) const = default;
};

class MentionTextEditingController : public QObject {
    Q_OBJECT

public:
    explicit MentionTextEditingController(QObject* parent = nullptr);

    const TextEditingValue& value() const { return value_; }
    const QString& text() const { return value_.text; }
    const TextSelection& selection() const { return value_.selection; }
    // Passes the change through followEdit while mentions exist and the text changes.
    void setValue(const TextEditingValue& value);
    // The text with the caret at its end.
    void setText(const QString& text);
    // Empties the text (and so drops every mention).
    void clear();

    // Every recorded mention, sorted by start, standing or not.
    const QList<ComposerMention>& composerMentions() const { return mentions_; }
    // What a send carries: the standing mentions, first of each (kind, id), at most 20.
    QList<Mention> mentions() const;

    // Replaces [start, end) (the typed "@" and query) by the mention's token and one space, and
    // records it; the caret goes after that space.
    void insertMention(const Mention& mention, int end, int start);

    // The runs to draw: one plain run when nothing stands or while composing (`withComposing`),
    // else plain text between the standing mentions' tokens. An overlapping mention draws plain.
    QList<MentionRun> runs(bool withComposing = true) const;

Q_SIGNALS:
    void valueChanged();

private:
    void store(TextEditingValue value);

    TextEditingValue value_;
    QList<ComposerMention> mentions_;
};

}  // namespace zt

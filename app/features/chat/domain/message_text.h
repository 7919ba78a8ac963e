#pragma once
// The rules that read a message's text before it is drawn: links, role-play actions between single
// underscores, and whether a line is only emoji (drawn large). Each result is memoised per text; the
// memos are process-wide and meant for the UI thread.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <optional>

namespace zt {

// ":" + optional "e:" or "s:" + a UUID + ":", any case; group 2 is the emoji id.
const QRegularExpression& customEmojiCode();

struct LinkPiece {
    std::optional<QUrl> link;  // none for plain text
    QString text;              // what is shown
    bool operator==(const LinkPiece&) const = default;
};

// Plain pieces and links: "[label](http…)" links and bare "http(s)://" or "www." addresses. Only
// http(s) addresses whose host has a dot become links. An empty text gives no pieces.
QList<LinkPiece> splitLinks(const QString& text);
// The text with labelled links replaced by their labels.
QString withoutLinkMarks(const QString& text);

struct ActionPiece {
    bool action = false;
    QString text;  // without the underscores when it is an action
    bool operator==(const ActionPiece&) const = default;
};

// Plain pieces and actions written _between single underscores_ (not inside words like snake_case).
QList<ActionPiece> splitActions(const QString& text);
// The text with the underscores around actions dropped.
QString withoutActionMarks(const QString& text);

// A line made only of emoji and custom emoji codes (white space between them allowed).
struct JumboEmoji {
    static constexpr int kMaxCount = 27;

    int count = 0;  // 1..27

    // None unless the text is 1 to 27 emoji and custom emoji codes alone.
    static std::optional<JumboEmoji> of(const QString& text);

    bool operator==(const JumboEmoji&) const = default;
};

// A stretch of a text, in UTF-16 units.
struct TextRun {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextRun&) const = default;
};

// The emoji of a text that show as emoji rather than as text, in text order: flag pairs, keycaps,
// pictographs whose usual form is the emoji one (unless U+FE0E asks for text) and any pictograph
// asked for as emoji by U+FE0F or a skin tone, each with its modifier, tags and joined parts.
QList<TextRun> emojiRuns(const QString& text);

}  // namespace zt

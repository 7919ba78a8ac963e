#pragma once
// The text of a message bubble as one plain string with format ranges for QTextLayout: links,
// action text, mentions and the slots that custom emoji and inline stickers stand in. Nothing here
// reads markup beyond the message grammar (links, _actions_, @mentions, emoji codes), so HTML or
// Markdown written in a message is shown as written.
//
//     MessageSpanStyle style{ink, primary};
//     const MessageSpans spans = MessageSpans::of(text, m.mentions, me, style);
//     QTextLayout layout(spans.text, style.font()); layout.setFormats(spans.formats); ...
//     for (const auto& slot : spans.slots) paintEmojiAt(slot.at, slot.size);
//
// An emoji or sticker slot is one no-break space whose font and letter spacing make it exactly the
// slot's box (with its side space) wide and at least that tall, so the line grows around it; the
// painter draws the picture over it. Pure values, any thread.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <functional>
#include <optional>

#include "features/chat/domain/mention.h"

namespace zt {

struct MessageSpanStyle {
    QColor ink;
    QColor primary;
    double fontSize = 15;

    QFont font() const;
};

struct MessageSpans {
    static constexpr QChar kSlot = QChar(0x00A0);

    struct Link {
        int start = 0;
        int length = 0;
        QUrl uri;
        QString key() const { return uri.toString(); }
    };
    struct MentionRun {
        int start = 0;
        int length = 0;
        Mention mention;
        bool mine = false;  // the mention targets the reader
        // The kind's name, ":" and the id ("user:" + id), which keys its hit region.
        QString key() const { return mentionKindName(mention.kind) + QLatin1Char(':') + mention.id; }
    };
    enum class SlotKind { emoji, sticker };
    struct Slot {
        SlotKind kind = SlotKind::emoji;
        int at = 0;           // index of the slot character in `text`
        QString id;           // the emoji id (lower case), or the sticker's attachment id
        int attachment = -1;  // a sticker's index among the message's attachments
        double width = 0;     // the picture's box
        double height = 0;
        double side = 1;  // space on each side
    };

    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<Link> links;
    QList<MentionRun> mentions;
    QList<Slot> slots;

    // The spans of a plain stretch: links, then actions in the narration, then mentions in both.
    // A mention targets the reader when `me` is set and not empty and `Mention::isFor` holds.
    void appendText(const QString& stretch, const QList<Mention>& known, const std::optional<QString>& me,
                    const MessageSpanStyle& style);
    // A slot of `width` × `height` with `side` px on each side.
    void appendSlot(Slot slot, const MessageSpanStyle& style);
    void appendPlain(const QString& plain, const QTextCharFormat& format);

    // The whole text: stretches between custom emoji codes as text spans, each code as an emoji slot
    // of `emojiSize` (1 px each side).
    static MessageSpans of(const QString& text, const QList<Mention>& known, const std::optional<QString>& me,
                           const MessageSpanStyle& style, double emojiSize = 36);

    // Formats of the pieces.
    static QTextCharFormat baseFormat(const MessageSpanStyle& style, bool action);
    static QTextCharFormat linkFormat(const MessageSpanStyle& style);
    static QTextCharFormat mentionFormat(const MessageSpanStyle& style, bool action, bool mine);
    static QTextCharFormat slotFormat(const MessageSpanStyle& style, double width, double height);

    // `formats` with the emoji of `text` (emojiRuns) set in the colour emoji faces over them, as the
    // emoji picker shows them: the text's own face may hold plain outline forms of many emoji, and
    // would be chosen for them before any colour face.
    static QList<QTextLayout::FormatRange> withColourEmoji(const QString& text,
                                                           QList<QTextLayout::FormatRange> formats);
};

// The faces that draw emoji in colour, as the emoji picker does. Put first in a font (a reaction's
// emoji) or over a text's emoji (MessageSpans::withColourEmoji), they are chosen before the text
// face's plain outline forms of many emoji.
const QStringList& colourEmojiFamilies();

// The content filter applied everywhere except inside custom emoji codes: without a code the whole
// text goes through `filterText`; otherwise each stretch before a code through `censor` (when the
// filter is on), the code unchanged, and the rest through `filterText`.
QString filterContentPreservingEmojis(const QString& text,
                                      const std::function<QString(const QString&)>& filterText,
                                      const std::function<QString(const QString&)>& censor);

}  // namespace zt

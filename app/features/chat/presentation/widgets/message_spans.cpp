/*
 * Builds the string and format ranges of a message bubble. MessageSpans::of cuts the message at
 * custom emoji codes and passes the stretches between them to appendText, which splits out links
 * first, then actions, then mentions. Each piece and each slot ends in appendPlain, the one place
 * that grows the string and its formats together. Start positions are read from the string's size
 * before a piece is appended, so that order must stay. The emoji code pattern also drives
 * filterContentPreservingEmojis, which filters the words around the codes.
 */
#include "features/chat/presentation/widgets/message_spans.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <cmath>

#include "features/chat/domain/message_text.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

QFont MessageSpanStyle::font() const {
    QFont f;
    // Rounded to whole pixels, so 14.6 gives 15. The floor of 1 is needed because QFont rejects a
    // pixel size of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(fontSize))));
    return f;
}

QTextCharFormat MessageSpans::baseFormat(const MessageSpanStyle& style, bool action) {
    QTextCharFormat f;
    f.setForeground(style.ink);
    if (action)
        f.setFontItalic(true);
    return f;
}

const QStringList& colourEmojiFamilies() {
    static const QStringList families{u"Noto Color Emoji"_s, u"Segoe UI Emoji"_s, u"Apple Color Emoji"_s};
    return families;
}

QList<QTextLayout::FormatRange> MessageSpans::withColourEmoji(const QString& text,
                                                              QList<QTextLayout::FormatRange> formats) {
    const QList<TextRun> emoji = emojiRuns(text);
    if (emoji.isEmpty())
        return formats;
    // Later ranges are merged over earlier ones: only the faces change, size, weight and ink stay.
    QTextCharFormat colour;
    colour.setFontFamilies(colourEmojiFamilies());
    formats.reserve(formats.size() + emoji.size());
    // The runs are offsets into `text`, so `formats` must have been built for that same string.
    for (const TextRun& run : emoji)
        formats.append({int(run.start), int(run.length), colour});
    return formats;
}

QTextCharFormat MessageSpans::linkFormat(const MessageSpanStyle& style) {
    // Links are never italic, even inside action text.
    QTextCharFormat f = baseFormat(style, false);
    f.setFontUnderline(true);
    f.setUnderlineColor(style.ink);
    f.setFontWeight(QFont::DemiBold);
    return f;
}

QTextCharFormat MessageSpans::mentionFormat(const MessageSpanStyle& style, bool action, bool mine) {
    QTextCharFormat f = baseFormat(style, action);
    f.setFontWeight(QFont::Bold);
    QColor tint = style.primary;
    // Replaces whatever alpha the primary colour had. A mention of the reader gets the stronger
    // tint.
    tint.setAlphaF(mine ? 0.28 : 0.16);
    f.setBackground(tint);
    return f;
}

// With a 15 px font whose line is 18 px, a 38 px box gives ceil(15 * 38 / 18) = 32 px. If the
// space is then 9 px wide, the letter spacing becomes 29.
QTextCharFormat MessageSpans::slotFormat(const MessageSpanStyle& style, double width, double height) {
    // A font whose line is as tall as the box, and letter spacing that makes the one character as wide.
    QFont f = style.font();
    const double base = QFontMetricsF(f).height();
    const int pixels = std::max(1, int(std::ceil(f.pixelSize() * height / std::max(1.0, base))));
    f.setPixelSize(pixels);
    // Measured only after the new pixel size is set, since the advance grows with the font. The
    // spacing turns negative when the space is wider than the box.
    const double advance = QFontMetricsF(f).horizontalAdvance(kSlot);
    f.setLetterSpacing(QFont::AbsoluteSpacing, width - advance);
    QTextCharFormat out;
    out.setFont(f, QTextCharFormat::FontPropertiesAll);
    out.setForeground(Qt::transparent);
    return out;
}

// An empty piece leaves no zero-length range behind. Each range starts where the string ended
// before, so ranges added here never overlap.
void MessageSpans::appendPlain(const QString& plain, const QTextCharFormat& format) {
    if (plain.isEmpty())
        return;
    QTextLayout::FormatRange range;
    range.start = int(text.size());
    range.length = int(plain.size());
    range.format = format;
    text += plain;
    formats.append(range);
}

void MessageSpans::appendSlot(Slot slot, const MessageSpanStyle& style) {
    // Overwrites any position the caller put in the slot. The side space counts twice: a 36 px
    // picture with side 1 reserves 38 px.
    slot.at = int(text.size());
    appendPlain(QString(kSlot), slotFormat(style, slot.width + 2 * slot.side, slot.height + 2 * slot.side));
    slots.append(std::move(slot));
}

void MessageSpans::appendText(const QString& stretch, const QList<Mention>& known,
                              const std::optional<QString>& me, const MessageSpanStyle& style) {
    const bool haveMe = me && !me->isEmpty();
    for (const LinkPiece& piece : splitLinks(stretch)) {
        // A link piece is taken whole and not split further, so underscores or an @ inside an
        // address start no action or mention.
        if (piece.link) {
            const int start = int(text.size());
            appendPlain(piece.text, linkFormat(style));
            links.append(Link{start, int(piece.text.size()), *piece.link});
            continue;
        }
        for (const ActionPiece& part : splitActions(piece.text)) {
            // Mentions are looked for inside one action part at a time, so one that crosses the
            // edge of an action is not found as a whole.
            for (const MentionPiece& m : splitMentions(part.text, known)) {
                if (!m.mention) {
                    appendPlain(m.text, baseFormat(style, part.action));
                    continue;
                }
                const bool mine = haveMe && m.mention->isFor(me);
                const int start = int(text.size());
                appendPlain(m.text, mentionFormat(style, part.action, mine));
                mentions.append(MentionRun{start, int(m.text.size()), *m.mention, mine});
            }
        }
    }
}

// A code at 3 to 10 in a 14-character text becomes one slot character at index 3, and the text
// from 10 on continues at 4. Positions in the result are therefore not positions in the message.
MessageSpans MessageSpans::of(const QString& text, const QList<Mention>& known,
                              const std::optional<QString>& me, const MessageSpanStyle& style,
                              double emojiSize) {
    MessageSpans out;
    qsizetype from = 0;
    auto it = customEmojiCode().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Empty when a code opens the text or directly follows another; appendPlain drops empty
        // pieces.
        out.appendText(text.mid(from, match.capturedStart() - from), known, me, style);
        Slot slot;
        slot.kind = SlotKind::emoji;
        slot.id = match.captured(2).toLower();
        slot.width = slot.height = emojiSize;
        out.appendSlot(std::move(slot), style);
        from = match.capturedEnd();
    }
    out.appendText(text.mid(from), known, me, style);
    return out;
}

QString filterContentPreservingEmojis(const QString& text,
                                      const std::function<QString(const QString&)>& filterText,
                                      const std::function<QString(const QString&)>& censor) {
    auto it = customEmojiCode().globalMatch(text);
    // Either function may be empty, and its stretches then pass unchanged.
    if (!it.hasNext())
        return filterText ? filterText(text) : text;
    QString out;
    qsizetype from = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString before = text.mid(from, match.capturedStart() - from);
        out += censor ? censor(before) : before;
        // The code is copied as it was written, case included, unlike the lower-cased id in `of`.
        out += match.captured(0);
        from = match.capturedEnd();
    }
    // Only the text after the last code reaches filterText here. When a code ends the message,
    // filterText is not called at all.
    const QString rest = text.mid(from);
    if (!rest.isEmpty())
        out += filterText ? filterText(rest) : rest;
    return out;
}

}  // namespace zt

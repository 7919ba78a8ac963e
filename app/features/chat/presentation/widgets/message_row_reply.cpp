// The reply preview above a message's bubble (message_row.h): who wrote the quoted message and what
// it said (a label for what it holds, its text with custom emoji, or the moderator's notice), its
// picture at the right, in a frosted frame whose start edge takes the quoted message's type colour.
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "features/chat/domain/chat_event.h"
#include "features/chat/domain/message_text.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/reply_preview.h"
#include "features/chat/presentation/widgets/row_backdrop.h"

namespace zt {

namespace {

// Without a picture the text gets at most 320 - 2 * 8 - 2 = 302 px. A picture takes another 36 +
// 8, which leaves 258.
constexpr double kPadX = 8, kPadY = 4, kEdge = 2, kThumb = 36, kThumbGap = 8, kEmoji = 16, kMaxWidth = 320;
constexpr int kBodyLines = 2;

// Layout and painting each build their fonts here, so the sizes and weights passed in both places
// have to agree, or the elided name and the ellipsis would no longer fit what was measured.
// Fractions of a pixel are cut off.
QFont replyFont(double px, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f;
    f.setPixelSize(int(px));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 given 0.35 ends
// up at 0.175.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

bool isVisual(AttachmentType type) {
    return type == AttachmentType::image || type == AttachmentType::gif || type == AttachmentType::sticker;
}

}  // namespace

// Works out the whole preview, stores it in l for paintReply, and returns the height it takes up
// including a 4 px gap below, or 0 with l untouched when the message is no reply. l.own must be
// set beforehand, since it decides the side. Spans, slot boxes and hits are appended, so l should
// come in without an earlier reply.
double MessageRowKind::layoutReply(const MessageRow& r, MessageRowLayout& l, double left, double right,
                                   double top) const {
    const Message& m = r.message;
    if (!m.replyToMessageId)
        return 0;
    // An emoji counts as known only when it has a URL, and a missing name merely becomes an empty
    // string. Ids are lowercased before the lookup, and either source may be unset.
    const ReplyEmojiLookup emojis = [this](const QString& id) -> std::optional<ReplyEmoji> {
        const std::optional<QString> url = sources_.emojiUrl ? sources_.emojiUrl(id.toLower()) : std::nullopt;
        if (!url)
            return std::nullopt;
        const std::optional<QString> name =
            sources_.emojiName ? sources_.emojiName(id.toLower()) : std::nullopt;
        return ReplyEmoji{name.value_or(QString()), *url};
    };
    const ReplyLabels labels{texts_.photo, texts_.stickerLabel, texts_.videoLabel, texts_.voiceLabel,
                             texts_.customEmoji};
    const MessageSpanStyle style{QColor(), QColor(), 12};
    QTextCharFormat plain;
    plain.setFont(replyFont(12));
    QTextCharFormat italic;
    italic.setFont(replyFont(12, QFont::Normal, true));
    // This is a reference into the layout, so the slots added here are the ones paintReply later
    // walks through.
    MessageSpans& body = l.replySpans;
    QString jumpTo = *m.replyToMessageId;

    // l.replyType stays unset in this branch, which is how paintReply recognises the placeholder.
    if (!r.repliedTo) {
        // Neither loaded nor quoted: the placeholder, which still asks to jump.
        body.appendPlain(texts_.replyPlaceholder, italic);
    } else {
        const Message& q = *r.repliedTo;
        jumpTo = q.messageId;
        l.replyType = q.messageType;
        l.replyOwn = r.me && *r.me == q.userId;
        // The name: the character's, else the sender's for an out-of-character line, else none.
        if (q.characterId) {
            std::optional<QString> name;
            // The full character is tried first and the plain name lookup second. If both fail the
            // name stays empty and takes no height; it does not fall back to the sender, which
            // would put a player's name on a character's line.
            if (sources_.character)
                if (const std::optional<Character> c = sources_.character(*q.characterId))
                    name = c->name;
            if (!name && sources_.characterName)
                name = sources_.characterName(*q.characterId);
            l.replyName = name.value_or(QString());
        } else if (q.messageType == MessageType::ooc) {
            // A temporary row around the quoted message lets senderName work out the name from the
            // same account and participants as this row.
            MessageRow quoted;
            quoted.message = q;
            quoted.me = r.me;
            quoted.account = r.account;
            quoted.participants = r.participants;
            l.replyName = quoted.senderName(texts_.unknownUser);
        }
        // The notice replaces everything the message held. The picture is only set in the other
        // branch, so a removed message shows no thumbnail either.
        if (q.chatEvent && q.chatEvent->kind == ChatEventKind::messageDeleted) {
            body.appendPlain(texts_.deletedByModerator, italic);
        } else {
            // The marks are stripped from a copy, so the quoted message itself stays as it was.
            Message shown = q;
            shown.content = withoutActionMarks(withoutLinkMarks(q.content));
            // A picture, GIF or sticker is named by its kind whatever the text says.
            if (!shown.attachments.isEmpty() && isVisual(shown.attachments.first().type) &&
                ReplyPreview::isSingleEmojiContent(shown.content))
                shown.content.clear();
            const ReplyLine line = ReplyPreview::lineFor(shown, emojis, labels);
            if (line.label) {
                body.appendPlain(*line.label, italic);
            } else {
                for (const ReplyPiece& piece : line.pieces) {
                    // A known emoji becomes a 16 px slot whose picture is painted later. An
                    // unknown one falls through to its text in italics, so the reader still sees
                    // that something stood there.
                    if (piece.emojiId && emojis(*piece.emojiId)) {
                        MessageSpans::Slot slot;
                        slot.kind = MessageSpans::SlotKind::emoji;
                        slot.id = piece.emojiId->toLower();
                        slot.width = slot.height = kEmoji;
                        slot.side = 1;
                        body.appendSlot(slot, style);
                    } else {
                        body.appendPlain(piece.text, piece.emojiId ? italic : plain);
                    }
                }
            }
            // This stands outside the choice between label and pieces, so a picture can accompany
            // either of them.
            if (line.pictureUrl && !line.pictureUrl->isEmpty()) {
                l.replyThumbUrl = *line.pictureUrl;
                l.replyThumbCropped = line.pictureCropped;
            }
        }
    }

    const double room = std::min(right - left, kMaxWidth);
    const double thumb = l.replyThumbUrl.isEmpty() ? 0 : kThumb + kThumbGap;
    // The floor of 20 keeps the line width positive in a very narrow row: with 50 px of room and a
    // picture, 50 - 16 - 2 - 44 would give -12.
    const double textRoom = std::max(20.0, room - 2 * kPadX - kEdge - thumb);
    const QFont nameFont = replyFont(11, QFont::DemiBold);
    const QFontMetricsF nm(nameFont);
    const QString name = nm.elidedText(l.replyName, Qt::ElideRight, textRoom);
    double textWidth = l.replyName.isEmpty() ? 0 : nm.horizontalAdvance(name);
    // The elided name is stored back because paintReply draws it as it is, without cutting it
    // again.
    l.replyName = name;

    // The body: two lines at most, the second cut with an ellipsis when more follows.
    l.replyBody = std::make_unique<QTextLayout>(body.text, replyFont(12));
    l.replyBody->setFormats(MessageSpans::withColourEmoji(body.text, body.formats));
    // Drawn at every frame the row shows: its shaped glyphs are kept rather than shaped again.
    l.replyBody->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l.replyBody->setTextOption(option);
    const double ellipsis = QFontMetricsF(replyFont(12)).horizontalAdvance(QChar(0x2026));
    l.replyBody->beginLayout();
    double bodyHeight = 0;
    for (int i = 0; i < kBodyLines; ++i) {
        QTextLine line = l.replyBody->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textRoom);
        // Text remaining after the second line means it must be cut. Setting a smaller width
        // breaks that line again, which frees room for the ellipsis. If the line starts at 40 and
        // holds 35 characters of a 120-character text, it ends at 75 and is cut.
        if (i == kBodyLines - 1 && line.textStart() + line.textLength() < body.text.size()) {
            line.setLineWidth(std::max(0.0, textRoom - ellipsis));
            l.replyElided = true;
        }
        line.setPosition(QPointF(0, bodyHeight));
        bodyHeight += line.height();
        // The ellipsis is not part of the text layout, so its width has to be added by hand or the
        // frame could come out too narrow for it.
        textWidth = std::max(textWidth,
                             line.naturalTextWidth() + (l.replyElided && i == kBodyLines - 1 ? ellipsis : 0));
    }
    l.replyBody->endLayout();

    const double nameHeight = l.replyName.isEmpty() ? 0 : nm.height();
    // With a picture the frame is at least 36 + 2 * 4 = 44 high, however short the text is.
    const double height = std::max(kPadY + nameHeight + bodyHeight + kPadY,
                                   l.replyThumbUrl.isEmpty() ? 0.0 : kThumb + 2 * kPadY);
    // The frame hugs its text: 100 px of text without a picture gives 2 + 8 + 100 + 8 = 118, and
    // with one 162, but not more than the room. Rounding the text width up keeps a fraction of a
    // pixel from being lost.
    const double width = std::min(room, kEdge + kPadX + std::ceil(textWidth) + thumb + kPadX);
    l.reply = QRectF(l.own ? right - width : left, top, width, height);
    const double textLeft = l.reply.left() + kEdge + kPadX;
    l.replyNameAt = QPointF(textLeft, top + kPadY);
    l.replyBodyAt = QPointF(textLeft, top + kPadY + nameHeight);
    if (!l.replyThumbUrl.isEmpty())
        l.replyThumb = QRectF(l.reply.right() - kPadX - kThumb, top + kPadY, kThumb, kThumb);
    // Each slot gets exactly one box, so the two lists share their indexes. A slot whose text was
    // not laid out gets an empty box instead of being skipped, which would shift the boxes after
    // it.
    for (const MessageSpans::Slot& slot : body.slots) {
        const QTextLine line = l.replyBody->lineForTextPosition(slot.at);
        if (!line.isValid()) {
            l.replySlotBoxes.append(QRectF());
            continue;
        }
        const double x = line.cursorToX(slot.at) + slot.side;
        l.replySlotBoxes.append(QRectF(l.replyBodyAt.x() + x,
                                       l.replyBodyAt.y() + line.y() + (line.height() - kEmoji) / 2, kEmoji,
                                       kEmoji));
    }
    l.replyText = body.text;
    // The whole frame is one tap target and carries the id to jump to: that of the loaded message,
    // or the id named in the reply when only the placeholder is shown.
    l.hits.append({l.reply, replyPreview, jumpTo});
    return height + 4;
}

// Draws what layoutReply stored, from back to front: backdrop, tint and edge inside the rounded
// clip, then name, body, emoji and picture on top. An empty frame means the row has no reply.
void MessageRowKind::paintReply(QPainter& painter, const MessageRowLayout& l, const ZtTokens& tokens) const {
    if (l.reply.isEmpty())
        return;
    const double radius = tokens.borderRadius(8);
    const QColor frame =
        tokens.colors.surfaceMuted.isValid() ? tokens.colors.surfaceMuted : tokens.colors.surface;
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(l.reply, radius, radius);
    // Intersecting keeps any clip the caller has already set. The restore further down ends the
    // rounded clip before the text is drawn.
    painter.setClipPath(shape, Qt::IntersectClip);
    if (sources_.backdrop)
        sources_.backdrop->paintUnder(painter, l.reply, radius);
    painter.fillRect(l.reply, withAlpha(frame, 0.35));
    // The two tints add up: for an opaque frame colour, 0.65 * 0.5 = 0.325 of what lies beneath
    // still shows through, a cover of 0.675.
    painter.fillRect(l.reply, withAlpha(frame, 0.5));
    // The start edge in the quoted message's type colour; the placeholder's in the outline colour.
    painter.fillRect(
        QRectF(l.reply.left(), l.reply.top(), kEdge, l.reply.height()),
        l.replyType ? MessagePresentation::typeColor(*l.replyType, tokens, l.replyOwn) : tokens.colors.line);
    painter.restore();

    const QColor ink = tokens.colors.ink;
    const QColor muted = tokens.colors.inkMuted.isValid() ? tokens.colors.inkMuted : ink;
    if (!l.replyName.isEmpty()) {
        const QFont nameFont = replyFont(11, QFont::DemiBold);
        const QRectF box(l.replyNameAt,
                         QSizeF(l.reply.right() - l.replyNameAt.x(), QFontMetricsF(nameFont).height()));
        painter.setFont(nameFont);
        painter.setPen(QColor(0, 0, 0, 77));  // its shadow: black at 0.3, 1 px down
        painter.drawText(box.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, l.replyName);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, l.replyName);
    }
    if (l.replyBody) {
        painter.setPen(muted);
        l.replyBody->draw(&painter, l.replyBodyAt);
        // The ellipsis goes right after the text of the last line. Drawing at a point places the
        // baseline there, so the line's ascent is added to its top.
        if (l.replyElided && l.replyBody->lineCount() > 0) {
            const QTextLine last = l.replyBody->lineAt(l.replyBody->lineCount() - 1);
            painter.setFont(replyFont(12));
            painter.drawText(QPointF(l.replyBodyAt.x() + last.naturalTextWidth(),
                                     l.replyBodyAt.y() + last.y() + last.ascent()),
                             QString(QChar(0x2026)));
        }
        for (qsizetype i = 0; i < l.replySpans.slots.size() && i < l.replySlotBoxes.size(); ++i) {
            const std::optional<QString> url =
                sources_.emojiUrl ? sources_.emojiUrl(l.replySpans.slots[i].id) : std::nullopt;
            // Pictures are asked for at every paint. While one is missing its slot stays blank,
            // and since the space was reserved in the layout, nothing moves when it appears.
            const QImage* picture = url && sources_.picture ? sources_.picture(*url, 128) : nullptr;
            if (picture && !picture->isNull()) {
                const QRectF box = l.replySlotBoxes[i];
                // The picture keeps its proportions and is centred in the box: one of 32 × 16 is
                // drawn at 16 × 8.
                const QSizeF fit = QSizeF(picture->size()).scaled(box.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(box.center() - QPointF(fit.width() / 2, fit.height() / 2), fit),
                                  *picture);
            }
        }
    }
    if (!l.replyThumb.isEmpty()) {
        // The avatar source is preferred when it is set, then the general picture source. With
        // neither, the thumbnail's space simply stays empty.
        const QImage* picture = sources_.avatarPicture ? sources_.avatarPicture(l.replyThumbUrl, QString())
                                : sources_.picture     ? sources_.picture(l.replyThumbUrl, 128)
                                                       : nullptr;
        if (picture && !picture->isNull()) {
            painter.save();
            if (l.replyThumbCropped) {
                // A picture covers its box, with corners of 4.
                QPainterPath round;
                round.addRoundedRect(l.replyThumb, 4, 4);
                painter.setClipPath(round, Qt::IntersectClip);
                // The largest centred square is cut out of the picture: from 200 × 100 it takes
                // 100 × 100 starting at x = 50, so nothing is stretched.
                const double side = std::min(picture->width(), picture->height());
                painter.drawImage(
                    l.replyThumb, *picture,
                    QRectF((picture->width() - side) / 2, (picture->height() - side) / 2, side, side));
            } else {
                // An uncropped picture is shown whole instead: 200 × 100 shrinks to 36 × 18 in the
                // middle of the box.
                const QSizeF fit = QSizeF(picture->size()).scaled(l.replyThumb.size(), Qt::KeepAspectRatio);
                painter.drawImage(
                    QRectF(l.replyThumb.center() - QPointF(fit.width() / 2, fit.height() / 2), fit),
                    *picture);
            }
            painter.restore();
        }
    }
}

}  // namespace zt

// The voice and video bubbles of message rows: a row with audio (else video) attachments takes a
// bubble strip from the list's pool while it is on screen, placed over the boxes its layout gave
// the recordings. A row holds one strip, so a message with both keeps its videos painted (their
// play mark) while its voice bubbles play.

#include <QWidget>

#include "features/chat/presentation/widgets/bubble_strip.h"
#include "features/chat/presentation/widgets/message_attachments.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/video/video_message_bubble.h"
#include "features/chat/voice/voice_message_bubble.h"

namespace zt {

int MessageRowKind::embedKind(const PaintedRow& row) const {
    const Message& m = dataAs<MessageRow>(row).message;
    bool video = false;
    for (const Attachment& a : m.attachments) {
        if (a.type == AttachmentType::audio)
            return kVoiceEmbed;
        video = video || a.type == AttachmentType::video;
    }
    return video ? kVideoEmbed : 0;
}

QWidget* MessageRowKind::createEmbed(int embedKind, QWidget* parent) const {
    if (embedKind == kVideoEmbed)
        return new VideoBubbleStrip(parent);
    return embedKind == kVoiceEmbed ? new VoiceBubbleStrip(parent) : nullptr;
}

QRectF MessageRowKind::bindEmbed(QWidget* embed, const PaintedRow& row, const PaintedRowLayout& base,
                                 double shownHeight) const {
    (void)shownHeight;
    auto* strip = qobject_cast<VoiceBubbleStrip*>(embed);
    auto* videoStrip = qobject_cast<VideoBubbleStrip*>(embed);
    const AttachmentType kind = videoStrip ? AttachmentType::video : AttachmentType::audio;
    const auto& r = dataAs<MessageRow>(row);
    const auto& l = static_cast<const MessageRowLayout&>(base);
    QList<Attachment> voices;
    QList<QRectF> boxes;
    QRectF all;
    for (const AttachmentBox& b : l.attachments) {
        if (b.index < 0 || b.index >= r.message.attachments.size() ||
            r.message.attachments[b.index].type != kind)
            continue;
        voices.append(r.message.attachments[b.index]);
        // Room for the bubble's soft shadow below its box (attachments stand 8 px apart).
        const QRectF box = b.box.adjusted(0, 0, 0, kBubbleShadowRoom);
        boxes.append(box);
        all = all.isNull() ? box : all.united(box);
    }
    for (QRectF& b : boxes)
        b.translate(-all.topLeft());
    if (strip)
        strip->bind(r.message.messageId, voices, boxes, true);
    if (videoStrip)
        videoStrip->bind(r.message.messageId, voices, boxes, true);
    return voices.isEmpty() ? QRectF() : all;
}

}  // namespace zt

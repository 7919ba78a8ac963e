#pragma once
// The attachments of a message row: their sizes (a picture's box never jumps when it arrives), the
// wrap they stand in, and their painted forms (image, file card, video and voice boxes, sticker,
// GIF with its badge). The voice and video players proper are chat media's; the row paints their
// boxes and hands them the playback id.
//
//     const QList<AttachmentBox> boxes = MessageAttachments::wrap(m.attachments, all, 520, 8);
//     MessageAttachments::paint(painter, a, box, tokens, pictureOrNull, texts);

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "features/chat/domain/attachment.h"

class QPainter;

namespace zt {

struct ZtTokens;

struct AttachmentBox {
    int index = 0;  // among the message's attachments
    QRectF box;     // relative to the wrap's top-left
};

class MessageAttachments {
public:
    MessageAttachments() = delete;

    static constexpr double kImage = 200;
    static constexpr double kFileWidth = 200;
    static constexpr double kFileHeight = 56;
    static constexpr double kVoiceWidth = 264;  // the voice bubble's box
    static constexpr double kVoiceHeight = 62;
    static constexpr double kVideoWidth = 240;
    static constexpr double kVideoHeight = 135;
    static constexpr double kSticker = 180;
    static constexpr double kStickerInline = 24;

    // "512 B", "1.5 KB", "1.0 MB".
    static QString formatFileSize(qint64 bytes);
    // 280 × 200 without dimensions; else 280 wide at the GIF's aspect, capped at 300 high.
    static QSizeF gifSize(const Attachment& gif);
    // S = 180 (24 inline) wide, narrower for a portrait sticker; the height from its proportions.
    static QSizeF stickerSize(const Attachment& sticker, bool inlined);
    static QSizeF itemSize(const Attachment& attachment);
    // Where the message's pictures come from: the sticker's thumbnail, a GIF's preview, else the URL.
    static QString sourceOf(const Attachment& attachment);
    // The request width in pixels: 400 for images, 360 stickers, 560 GIFs.
    static int sourcePixels(const Attachment& attachment);
    // The id the voice and video players know a recording by.
    static QString playbackId(const QString& messageId, const QString& attachmentId) {
        return messageId + QLatin1Char('/') + attachmentId;
    }
    // The hero tag of a picture opened in the viewer ("attachment_", "sticker_", "gif_" + ids).
    static QString heroTag(const Attachment& attachment, const QString& messageId);

    // The `indexes` of `attachments`, in order, in rows no wider than `maxWidth`, `spacing` apart.
    static QList<AttachmentBox> wrap(const QList<Attachment>& attachments, const QList<int>& indexes,
                                     double maxWidth, double spacing, bool inlinedStickers = false);
    static QSizeF extent(const QList<AttachmentBox>& boxes);

    struct Texts {
        QString gif = QStringLiteral("GIF");
    };
    // `picture` is the decoded picture when it is at hand (null otherwise: the loading box).
    static void paint(QPainter& painter, const Attachment& attachment, const QRectF& box,
                      const ZtTokens& tokens, const QImage* picture, bool failed, const Texts& texts);
};

}  // namespace zt

/*
 * Works out how large each attachment is, where it sits in the bubble, which address its picture
 * comes from and how it is drawn. wrap takes its sizes from itemSize or stickerSize and flows them
 * into rows, extent measures the result, and paint draws one attachment into one box. Nothing is
 * kept between calls and nothing is loaded here: the caller hands in the picture, or none together
 * with whether it failed.
 */
#include "features/chat/presentation/widgets/message_attachments.h"

#include "features/chat/video/video_message_bubble.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>

#include "core/theme/zt_tokens.h"

namespace zt {

namespace {

// Missing, zero and negative sizes all count as unknown, which keeps the ratios below from
// dividing by zero.
bool known(const std::optional<int>& v) {
    return v && *v > 0;
}

// Fits `picture` to cover `box` (cropping the overflow), centred.
QRectF coverSource(const QImage& picture, const QRectF& box) {
    // Picture pixels per unit of the box. The smaller ratio keeps the cut inside the picture: 400
    // x 200 into a 100 x 100 box gives 4 and 2, so the middle 200 x 200 is used, starting at x =
    // 100. The box must not be empty.
    const double sx = picture.width() / box.width();
    const double sy = picture.height() / box.height();
    const double s = std::min(sx, sy);
    const QSizeF part(box.width() * s, box.height() * s);
    return QRectF(QPointF((picture.width() - part.width()) / 2, (picture.height() - part.height()) / 2),
                  part);
}

void spinner(QPainter& painter, const QPointF& centre, double size, double stroke, const QColor& colour) {
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF r(centre.x() - size / 2, centre.y() - size / 2, size, size);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this starts at
    // the top and runs clockwise to nine o'clock, leaving the upper left quarter open. The angle
    // is fixed, so repainting alone does not turn it.
    painter.drawArc(r, 90 * 16, -270 * 16);
}

void brokenPicture(QPainter& painter, const QRectF& box, double icon, const QColor& colour) {
    const QRectF r(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r, 2, 2);
    painter.drawLine(r.topLeft() + QPointF(icon * 0.2, icon * 0.8), r.center());
    painter.drawLine(r.center(), r.topRight() + QPointF(-icon * 0.2, icon * 0.7));
}

}  // namespace

// Units step by 1024 and end at MB: 1536 gives "1.5 KB", and 2 GB gives "2048.0 MB".
// QString::number writes a decimal point whatever the user's locale.
QString MessageAttachments::formatFileSize(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

QSizeF MessageAttachments::gifSize(const Attachment& gif) {
    double w = 280, h = 200;
    // Width is fixed first and height follows, unless that passes 300: 560 x 400 becomes 280 x
    // 200, while 300 x 600 would be 560 high and so becomes 150 x 300.
    if (known(gif.width) && known(gif.height)) {
        const double r = double(*gif.width) / *gif.height;
        h = 280 / r;
        if (h > 300) {
            h = 300;
            w = r * 300;
        }
    }
    return {w, h};
}

QSizeF MessageAttachments::stickerSize(const Attachment& sticker, bool inlined) {
    const double s = inlined ? kStickerInline : kSticker;
    if (!known(sticker.width) || !known(sticker.height))
        return {s, s};
    const double r = double(*sticker.width) / *sticker.height;
    // The longer side gets the full size: a 1:2 sticker is s/2 wide and s high, a 2:1 one s wide
    // and s/2 high.
    const double w = r < 1 ? s * r : s;
    return {w, w / r};
}

QSizeF MessageAttachments::itemSize(const Attachment& a) {
    switch (a.type) {
        case AttachmentType::image:
            return {kImage, kImage};
        case AttachmentType::file:
            return {kFileWidth, kFileHeight};
        case AttachmentType::video:
            // The bubble's own size rule, so the player lands exactly on the painted box.
            return VideoMessageBubble::sizeFor(a.width, a.height);
        case AttachmentType::audio:
            return {kVoiceWidth, kVoiceHeight};
        case AttachmentType::sticker:
            return stickerSize(a, false);
        case AttachmentType::gif:
            return gifSize(a);
    }
    // Reached only by a value outside the cases above, which then takes a file's size.
    return {kFileWidth, kFileHeight};
}

QString MessageAttachments::sourceOf(const Attachment& a) {
    if (a.type == AttachmentType::sticker && a.thumbnailUrl && !a.thumbnailUrl->isEmpty())
        return *a.thumbnailUrl;
    if (a.type == AttachmentType::gif && a.previewUrl && !a.previewUrl->isEmpty())
        return *a.previewUrl;
    return a.url;
}

int MessageAttachments::sourcePixels(const Attachment& a) {
    switch (a.type) {
        case AttachmentType::sticker:
            // Larger than the default, like the gif's 560, which is twice the 280 width gifSize
            // lays out.
            return 360;
        case AttachmentType::gif:
            return 560;
        default:
            return 400;
    }
}

// The message id keeps the same attachment apart when it appears in two messages. Files, audio and
// video get an empty tag.
QString MessageAttachments::heroTag(const Attachment& a, const QString& messageId) {
    switch (a.type) {
        case AttachmentType::image:
            return QStringLiteral("attachment_") + messageId + QLatin1Char('_') + a.id;
        case AttachmentType::sticker:
            return QStringLiteral("sticker_") + messageId + QLatin1Char('_') + a.id;
        case AttachmentType::gif:
            return QStringLiteral("gif_") + messageId + QLatin1Char('_') + a.id;
        default:
            return {};
    }
}

// Each index must be valid for the attachments, as it is not checked here; the box carries it
// along so the caller can find its attachment again.
QList<AttachmentBox> MessageAttachments::wrap(const QList<Attachment>& attachments, const QList<int>& indexes,
                                              double maxWidth, double spacing, bool inlinedStickers) {
    QList<AttachmentBox> out;
    double x = 0, y = 0, rowHeight = 0;
    for (const int i : indexes) {
        const Attachment& a = attachments[i];
        QSizeF size =
            (inlinedStickers && a.type == AttachmentType::sticker) ? stickerSize(a, true) : itemSize(a);
        // Only the width is cut, the height stays. The floor of 1 keeps a box from vanishing when
        // maxWidth is zero or negative.
        size.setWidth(std::min(size.width(), std::max(1.0, maxWidth)));
        // The first item of a row never breaks, so no row is left empty. With maxWidth 300 and
        // spacing 8, three items 140 wide go two and one: the second ends at 288, the third would
        // end at 436.
        if (x > 0 && x + size.width() > maxWidth) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        out.append(AttachmentBox{i, QRectF(QPointF(x, y), size)});
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return out;
}

QSizeF MessageAttachments::extent(const QList<AttachmentBox>& boxes) {
    // Uniting with a null rectangle yields the other one, so the first box sets the start and an
    // empty list gives a zero size.
    QRectF all;
    for (const AttachmentBox& b : boxes)
        all = all.united(b.box);
    return all.size();
}

void MessageAttachments::paint(QPainter& painter, const Attachment& a, const QRectF& box,
                               const ZtTokens& tokens, const QImage* picture, bool failed,
                               const Texts& texts) {
    // The cases change clip, pen, brush and font. They leave by break, not return, so that the
    // restore at the end is reached and the next attachment is not clipped to this box.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor muted = tokens.colors.inkMuted;
    const QColor well = tokens.colors.surfaceMuted;
    switch (a.type) {
        case AttachmentType::image:
        case AttachmentType::gif: {
            const double r = a.type == AttachmentType::gif ? 12 : 8;
            QPainterPath clip;
            clip.addRoundedRect(box, r, r);
            painter.setClipPath(clip);
            if (picture && !picture->isNull())
                painter.drawImage(box, *picture, coverSource(*picture, box));
            else {
                painter.fillRect(box, well);
                if (failed)
                    brokenPicture(painter, box, 24, muted);
                else
                    spinner(painter, box.center(), 20, 2, muted);
            }
            if (a.type == AttachmentType::gif) {
                QFont f;
                f.setPixelSize(10);
                f.setBold(true);
                const QFontMetricsF m(f);
                // The width follows the measured label, so a longer translation widens the badge.
                // It is drawn after the picture to lie on top of it.
                const QRectF badge(box.left() + 8, box.bottom() - 8 - 16, m.horizontalAdvance(texts.gif) + 10,
                                   16);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0, 0, 0, 150));
                painter.drawRoundedRect(badge, 4, 4);
                painter.setFont(f);
                painter.setPen(Qt::white);
                painter.drawText(badge, Qt::AlignCenter, texts.gif);
            }
            break;
        }
        case AttachmentType::sticker:
            if (picture && !picture->isNull()) {
                // Unlike images, stickers are fitted whole: 200 x 100 in a 100 x 100 box is drawn
                // 100 x 50, centred.
                const QSizeF fit = QSizeF(picture->size()).scaled(box.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(box.center() - QPointF(fit.width() / 2, fit.height() / 2), fit),
                                  *picture);
            } else if (failed) {
                brokenPicture(painter, box, box.width() < 48 ? 16 : 36, muted);
            } else {
                spinner(painter, box.center(), 12, 1.5, muted);
            }
            break;
        case AttachmentType::file: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tokens.colors.surface);
            painter.drawRoundedRect(box, tokens.borderRadius(10), tokens.borderRadius(10));
            const QRectF icon(box.left() + 12, box.center().y() - 12, 20, 24);
            painter.setPen(QPen(muted, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(icon, 3, 3);
            QFont name;
            name.setPixelSize(13);
            name.setBold(true);
            QFont size;
            size.setPixelSize(11);
            const double textLeft = icon.right() + 10;
            // Also the limit for eliding the name, so it must match the rectangle the text is
            // drawn in; the metrics use the same font for that reason.
            const double textWidth = box.right() - 10 - textLeft;
            painter.setFont(name);
            painter.setPen(tokens.colors.ink);
            painter.drawText(QRectF(textLeft, box.top() + 9, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(name).elidedText(a.fileName, Qt::ElideRight, textWidth));
            painter.setFont(size);
            painter.setPen(muted);
            painter.drawText(QRectF(textLeft, box.top() + 29, textWidth, 16),
                             Qt::AlignLeft | Qt::AlignVCenter, formatFileSize(a.fileSize));
            break;
        }
        case AttachmentType::audio: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tokens.colors.surface);
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            const QRectF play(box.left() + 8, box.top() + 8, box.height() - 16, box.height() - 16);
            painter.setBrush(tokens.colors.primary);
            painter.drawEllipse(play);
            QPolygonF tri;
            // The points reach further right than left, which puts the triangle's centre of mass
            // close to the circle's centre.
            tri << play.center() + QPointF(-4, -6) << play.center() + QPointF(7, 0)
                << play.center() + QPointF(-4, 6);
            painter.setBrush(tokens.colors.onPrimary);
            painter.drawPolygon(tri);
            // The waveform the recording carries, else an even line.
            const QList<int> levels = a.waveform.value_or(QList<int>(28, 30));
            const double left = play.right() + 10, right = box.right() - 14;
            // One bar per 5 units, 3 wide with a gap of 2: a span of 140 holds 28 bars.
            const int bars = std::max<int>(1, int((right - left) / 5));
            painter.setBrush(muted);
            for (int i = 0; i < bars; ++i) {
                // Spreads the levels over the bars: of 56 levels for 28 bars every second is
                // drawn, of 14 each is drawn twice. As i stays below bars, the index stays inside
                // the list.
                const int level = levels.isEmpty() ? 30 : levels[i * levels.size() / bars];
                // In a box 44 high, level 50 gives 4 + 20 * 0.5 = 14; level 0 still leaves a stub
                // of 4.
                const double h = 4 + (box.height() - 24) * std::clamp(level, 0, 100) / 100.0;
                painter.drawRoundedRect(QRectF(left + i * 5, box.center().y() - h / 2, 3, h), 1.5, 1.5);
            }
            break;
        }
        case AttachmentType::video: {
            QPainterPath clip;
            clip.addRoundedRect(box, 12, 12);
            painter.setClipPath(clip);
            // The ground is the same dark fill whether or not a picture was passed; this case
            // reads neither picture nor failed.
            painter.fillRect(box, QColor(0, 0, 0, 200));
            const QPointF c = box.center();
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 220));
            painter.drawEllipse(c, 20, 20);
            QPolygonF tri;
            tri << c + QPointF(-6, -9) << c + QPointF(10, 0) << c + QPointF(-6, 9);
            painter.setBrush(QColor(0, 0, 0, 200));
            painter.drawPolygon(tri);
            break;
        }
    }
    painter.restore();
}

}  // namespace zt

/*
 * Paints the header in one pass: a avatar circle at the left, a title and a details line beside
 * it, and a chevron at the right unless the message is the AI's. The avatar's box fixes where the
 * text starts, and the `ai` flag decides both the circle's content and the text's width. Painter
 * state is saved on entry and restored at the end, so the caller's pen, brush and font survive.
 */
#include "features/chat/presentation/widgets/message_sender_header.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/toolkit_theme.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"

namespace zt {

QString MessageSenderHeader::title(const AppLocalizations& l10n) const {
    return ai ? l10n.messageWrittenByAi() : l10n.messageSentBy(senderName);
}

// Centred in kHeight, not in the height of `box`: a diameter of 36 would leave 12 px above and
// below.
QRectF MessageSenderHeader::avatarBox(const QRectF& box) {
    const double d = diameterOf(AvatarSize::small);
    return QRectF(box.left() + 16, box.top() + (kHeight - d) / 2, d, d);
}

void MessageSenderHeader::paint(QPainter& painter, const QRectF& box, const ColorScheme& scheme,
                                const AppLocalizations& l10n, const QFont& base, const Face& face) const {
    const QRectF avatar = avatarBox(box);
    const double y = box.top();
    painter.save();
    painter.setPen(Qt::NoPen);
    if (ai) {
        // The robot on the primary container.
        painter.setBrush(scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary);
        painter.drawEllipse(avatar);
        const QColor on = scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
        paintGlyph(painter, Glyph::smartToyOutline, QRectF(avatar.center() - QPointF(9, 9), QSizeF(18, 18)),
                   on);
    } else {
        painter.setBrush(scheme.surfaceContainerHighest);
        painter.drawEllipse(avatar);
        // Captures locals by reference, so a face may call it only while it is painting, not store
        // it. It sets its own pen because NoPen is in force here and would hide the letter.
        const Initial initial = [&](QPainter& p, const QRectF& b) {
            QFont letter = base;
            letter.setPixelSize(14);
            letter.setWeight(QFont::DemiBold);
            p.setFont(letter);
            p.setPen(scheme.onSurfaceVariant);
            p.drawText(b, Qt::AlignCenter, senderName.left(1).toUpper());
        };
        if (face) {
            // Intersecting keeps a clip the caller already set; the restore lifts the circle's
            // clip, which would otherwise cut off the chevron and text.
            painter.save();
            QPainterPath round;
            round.addEllipse(avatar);
            painter.setClipPath(round, Qt::IntersectClip);
            face(painter, avatar, initial);
            painter.restore();
        } else {
            initial(painter, avatar);
        }
        // A tap opens the sender's profile.
        paintGlyph(painter, Glyph::chevronRight,
                   QRectF(box.right() - 16 - 20, y + (kHeight - 20) / 2, 20, 20), scheme.onSurfaceVariant);
    }
    const double tx = avatar.right() + 12;
    // The 28 px are the 20 px chevron and an 8 px gap: with box.right() at 360 and tx at 64, the
    // text ends at 316 and the chevron starts at 324.
    const double tw = box.right() - 16 - tx - (ai ? 0 : 28);
    QFont name = base;
    name.setPixelSize(15);
    name.setWeight(QFont::Bold);
    painter.setFont(name);
    painter.setPen(scheme.onSurface);
    painter.drawText(QRectF(tx, y + 10, tw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(name).elidedText(title(l10n), Qt::ElideRight, tw));
    QFont small = base;
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRectF(tx, y + 31, tw, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(small).elidedText(details, Qt::ElideRight, tw));
    painter.restore();
}

}  // namespace zt

/*
 * Paints three icons as vector shapes on a 24-unit grid fitted to the box given, and wraps the
 * same painting in a QIcon by way of a transparent pixmap.
 */
#include "features/chat/voice/voice_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zt {

void paintVoiceIcon(QPainter& painter, VoiceIcon icon, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    painter.translate(box.topLeft());
    // Pen widths scale too: in a 48-pixel box a width of 2 becomes 4. A box that is not square
    // stretches the icon.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    switch (icon) {
        case VoiceIcon::pause:
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(QRectF(6, 5, 4, 14));
            painter.drawRect(QRectF(14, 5, 4, 14));
            break;
        case VoiceIcon::stopCircle:
            painter.setPen(QPen(colour, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(3, 3, 18, 18));
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRect(QRectF(8.5, 8.5, 7, 7));
            break;
        case VoiceIcon::mic: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(9, 2, 6, 12), 3, 3);
            painter.setPen(QPen(colour, 2));
            painter.setBrush(Qt::NoBrush);
            QPainterPath cup;
            cup.moveTo(5.5, 11);
            // The curve's lowest point is y 17, halfway between its ends, so the stem starting at
            // 17.5 overlaps the 2-unit stroke.
            cup.cubicTo(5.5, 19, 18.5, 19, 18.5, 11);
            painter.drawPath(cup);
            painter.drawLine(QPointF(12, 17.5), QPointF(12, 21.5));
            break;
        }
    }
    painter.restore();
}

QIcon voiceIcon(VoiceIcon icon, const QColor& colour, int size) {
    // Twice the size in pixels with a ratio of 2: size 24 gives 48 x 48 pixels, still painted in
    // coordinates 0 to 24.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    paintVoiceIcon(painter, icon, QRectF(0, 0, size, size), colour);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace zt

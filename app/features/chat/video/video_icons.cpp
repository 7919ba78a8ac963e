/*
 * Paints the video icons as strokes and filled shapes on a 24-unit grid that is scaled to the
 * given box. The painter is saved first and restored last, so the caller's pen, brush and
 * transform survive the call.
 */
#include "features/chat/video/video_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace zt {

void paintVideoIcon(QPainter& p, VideoIcon icon, const QRectF& box, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    p.translate(box.topLeft());
    // The pen scales with the grid: in a 12-pixel box its 2 units become 1 pixel. A box that is
    // not square stretches the icon.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case VideoIcon::fullScreen:
            // Each entry is a corner and its inward direction: (19, 5, -1, 1) draws the angle (19,
            // 10), (19, 5), (14, 5).
            for (const auto& [x, y, dx, dy] : {std::tuple{5, 5, 1, 1}, std::tuple{19, 5, -1, 1},
                                               std::tuple{5, 19, 1, -1}, std::tuple{19, 19, -1, -1}}) {
                p.drawPolyline(QPolygonF({QPointF(x, y + 5 * dy), QPointF(x, y), QPointF(x + 5 * dx, y)}));
            }
            break;
        case VideoIcon::soundOn:
        case VideoIcon::soundOff: {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20),
                                     QPointF(7, 15), QPointF(3, 15)}));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (icon == VideoIcon::soundOn) {
                // Qt counts arc angles in sixteenths of a degree from three o'clock, so this runs
                // from -60 to 60 degrees and the wave bulges to the right, away from the speaker.
                p.drawArc(QRectF(9, 8, 7, 8), -60 * 16, 120 * 16);
                p.drawArc(QRectF(8, 4.5, 12, 15), -60 * 16, 120 * 16);
            } else {
                p.drawLine(QPointF(15, 9), QPointF(21, 15));
                p.drawLine(QPointF(21, 9), QPointF(15, 15));
            }
            break;
        }
        case VideoIcon::movie:
            p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            for (int x : {7, 11, 15}) {
                p.drawLine(QPointF(x, 5), QPointF(x + 2, 9));
            }
            p.drawLine(QPointF(3, 9), QPointF(21, 9));
            break;
        case VideoIcon::close:
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case VideoIcon::pause:
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRect(QRectF(6, 5, 4, 14));
            p.drawRect(QRectF(14, 5, 4, 14));
            break;
    }
    p.restore();
}

}  // namespace zt

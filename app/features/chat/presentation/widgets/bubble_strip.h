#pragma once
// The player bubbles of one message row (voice notes, videos), placed over the boxes the row's layout
// gave its attachments. A strip keeps the bubbles it made and reuses them for the next row it serves.
//
//     bindBubbles(bubbles_, this, messageId, attachments, boxes, shadow);
//
// UI thread only.

#include <QColor>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "features/chat/domain/attachment.h"

namespace zt {

// How far a bubble's soft shadow reaches below its box; the row leaves that much room under it.
inline constexpr double kBubbleShadowRoom = 3;

// The soft shadow message rows give their player bubbles: three faint rings stepping down under the
// rounded `box`.
inline void paintBubbleShadow(QPainter& painter, const QRectF& box, qreal radius, QColor shade) {
    shade.setAlphaF(0.05f);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    for (int i = 1; i <= int(kBubbleShadowRoom); ++i) {
        painter.drawRoundedRect(box.translated(0, i).adjusted(-i * 0.5, 0, i * 0.5, 0), radius, radius);
    }
    painter.restore();
}

// One bubble per attachment, made on `strip` while too few, each on the clip "<message>/<attachment>"
// in its box; the bubbles left over hide.
template <typename Bubble>
void bindBubbles(QList<Bubble*>& bubbles, QWidget* strip, const QString& messageId,
                 const QList<Attachment>& attachments, const QList<QRectF>& boxes, bool shadow) {
    while (bubbles.size() < attachments.size()) {
        bubbles.append(new Bubble(strip));
    }
    for (qsizetype i = 0; i < bubbles.size(); ++i) {
        Bubble* bubble = bubbles[i];
        if (i >= attachments.size()) {
            bubble->hide();
            continue;
        }
        bubble->setClip(attachments[i], messageId + QLatin1Char('/') + attachments[i].id, shadow);
        bubble->setGeometry(boxes.value(i).toAlignedRect());
        bubble->show();
    }
}

}  // namespace zt

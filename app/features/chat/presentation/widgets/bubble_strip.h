#pragma once
// The player bubbles of one message row (voice notes, videos), placed over the boxes the row's layout
// gave its attachments. A strip keeps the bubbles it made and reuses them for the next row it serves.
//
//     bindBubbles(bubbles_, this, messageId, attachments, boxes, shadow);
//
// UI thread only.

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "features/chat/domain/attachment.h"

namespace zt {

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

#pragma once
// The bubble of a message that replaces a typing row, growing out of the 62 × 36 typing bubble, and the
// dots of the typing bubble.
//
//     const EntranceClock clock = EntranceClock::read(motion, rowKey);
//     BubbleReveal reveal;
//     reveal.fromTyping = clock.entrance && clock.entrance->kind == EntranceKind::fromTyping;
//     reveal.progress = clock.progress;
//     reveal.value = clock.value;
//     reveal.paint(painter, bubbleBox, [&](QPainter& p) { paintBubble(p, bubbleBox); });
//
// While it reveals: the outline grows from the typing bubble (its top-left corner fixed) to the bubble's
// box with the spring value, overshooting by at most 3 %; its fill blends from the typing colour to the
// bubble colour and its shadows follow it; the bubble itself (its content painter) fades in clipped to the
// outline between 16 % and 58 % of the entrance; three still dots fade out over its first 20 %. When not
// revealing, the content is painted unchanged. Painting reads only these values (no state between frames).

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>

#include "core/theme/zt_tokens.h"

class QPainter;

namespace zt {

struct BubbleReveal {
    static constexpr double kTypingWidth = 62;
    static constexpr double kTypingHeight = 36;

    bool fromTyping = false;
    double progress = 1;  // the entrance's linear progress
    double value = 1;     // its spring value (may pass 1)
    QSizeF dotsSize{kTypingWidth, kTypingHeight};
    QColor fromColor;  // the typing bubble's colour
    QColor toColor;    // the message bubble's colour
    qreal radius = 0;
    QColor ink;  // the dots' colour
    QList<BoxShadow> shadows;

    // The outline at this moment, its top-left corner on `box`'s.
    QRectF outline(const QRectF& box) const;
    QColor fill() const;
    // 0 up to 16 % of the entrance, 1 from 58 %; painted in whole alpha steps (`contentAlpha`, 0..255).
    double contentOpacity() const;
    int contentAlpha() const;
    // The factor on the ink's alpha: 0.65 at the start, 0 from 20 %.
    double dotsAlpha() const;

    void paint(QPainter& painter, const QRectF& box, const std::function<void(QPainter&)>& content) const;
};

// Three filled circles of radius 4, 12 apart, centred on `centre`.
void paintTypingDots(QPainter& painter, const QPointF& centre, const QColor& colour);

// The typing bubble's bouncing dots at `phase` (0..1 of a 1,300 ms cycle), centred in `area`: each rises
// 2.5 px and brightens during the first half of its cycle, the dots 0.18 cycles apart.
void paintBouncingDots(QPainter& painter, const QRectF& area, double phase, const QColor& colour);

}  // namespace zt

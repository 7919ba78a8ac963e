#pragma once
// The review kit of the bubble decorations, shared by the gallery, the smoke test and the bubble
// benchmark: every registered bubble art, and all four passes of one art round a bubble as the
// decoration view draws them (mirrored for right-hand bubbles).
//
//     for (const auto& entry : review::bubbleArts()) {
//         auto art = entry.make();
//         review::paintBubble(canvas, *art, QRectF(20, 20, 304, 85), colour, false, t);
//     }
//
// A painter joins by landing its line in the bubble registry.

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {
class BubbleArt;
}

namespace zt::cosmetics::review {

struct ReviewedBubble {
    QString id;
    std::function<std::shared_ptr<BubbleArt>()> make;
};

// Every id of the bubble registry that gives a painter, in registry order.
std::vector<ReviewedBubble> bubbleArts();

// The sizes and times every bubble is checked at.
std::vector<QSizeF> reviewSizes();

// The passes of one art round the bubble `box` at time t: with `content`, the bubble's fill first and
// a few grey text lines between the back and the front passes.
void paintBubble(canvas::Canvas& canvas, BubbleArt& art, const QRectF& box, const QColor& colour,
                 bool mirrored, double t, bool content = false);

}  // namespace zt::cosmetics::review

/*
 * Lists the bubble arts that can be made and paints one of them round a bubble. The art is drawn
 * by four painters that share it and differ in being front or back, still or moving. Placeholder
 * text, when asked for, goes between the back pair and the front pair.
 */
#include "tools/cosmetics_gallery/bubble_review.h"

#include "core/cosmetics/bubble_decoration.h"
#include "core/cosmetics/bubble_decorations.h"

namespace zt::cosmetics::review {

std::vector<ReviewedBubble> bubbleArts() {
    std::vector<ReviewedBubble> arts;
    for (const BubbleEntry& entry : bubbleEntries()) {
        if (entry.make) {
            arts.push_back({entry.id, entry.make});
        }
    }
    return arts;
}

std::vector<QSizeF> reviewSizes() {
    return {{40, 30}, {40, 50}, {120, 34}, {304, 85}, {600, 240}};
}

void paintBubble(canvas::Canvas& canvas, BubbleArt& art, const QRectF& box, const QColor& colour,
                 bool mirrored, double t, bool content) {
    // Shared ownership without owning: the painters only read the art during the call.
    const std::shared_ptr<BubbleArt> shared(&art, [](BubbleArt*) {});
    // `animating` and `still` are set as opposites, so each layer is painted by exactly one still
    // and one moving painter.
    auto pass = [&](bool front, bool still) {
        BubblePainter painter;
        painter.art = shared;
        painter.animating = !still;
        painter.front = front;
        painter.still = still;
        painter.color = colour;
        painter.radius = 12;
        painter.mirrored = mirrored;
        return painter;
    };
    const BubbleShape shape(box.size(), colour, 12);
    canvas.save();
    canvas.translate(box.left(), box.top());
    if (content) {
        canvas.drawRRect(shape.rrect(), canvas::Paint::fill(bubble::colourOf(colour)));
    }
    // The order is symmetric about the text: moving back, still back, text, still front, moving
    // front.
    pass(false, false).paint(canvas, box.size(), t);
    pass(false, true).paint(canvas, box.size(), t);
    if (content) {
        const canvas::Color ink = shape.dark() ? 0x66FFFFFFu : 0x55000000u;
        // A bar needs 11 units below its top. At height 34 only y = 12 fits; at height 85 the bars
        // start at 12, 26, 40, 54 and 68, and the last is cut to 0.6 of the width (68 + 25 > 85),
        // like the end of a paragraph.
        for (double y = 12; y + 11 < box.height(); y += 14) {
            const double share = y + 25 > box.height() ? 0.6 : 0.9;
            canvas.drawRect(QRectF(12, y, (box.width() - 24) * share, 5), canvas::Paint::fill(ink));
        }
    }
    pass(true, true).paint(canvas, box.size(), t);
    pass(true, false).paint(canvas, box.size(), t);
    canvas.restore();
}

}  // namespace zt::cosmetics::review

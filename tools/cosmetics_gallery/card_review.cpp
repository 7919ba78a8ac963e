/*
 * Lists the card frames that can be made, gives the profile card's keep-clear areas, and paints
 * one frame round a card. The frame is drawn by two painters, one behind and one in front of the
 * card's content, which share the art, the clock and the keep-clear areas. The painters work in a
 * box 10 units larger on each side than the card, while the content is drawn in the card's own
 * coordinates.
 */
#include "tools/cosmetics_gallery/card_review.h"

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/theme/contrast.h"

namespace zt::cosmetics::review {

std::vector<ReviewedCard> cardArts() {
    std::vector<ReviewedCard> arts;
    for (const CardEntry& entry : cardEntries()) {
        if (entry.make) {
            arts.push_back({entry.id, entry.make});
        }
    }
    return arts;
}

std::vector<QSizeF> reviewCardSizes() {
    return {{150, 180}, {340, 480}, {544, 650}};
}

// Rects are relative to the card's top left corner. At width 340 the avatar's is (110, -60, 120,
// 120), half of it above the card, and the actions are 50-unit squares centred at x = 306, 254 and
// 202, y = 34, counted from the right edge.
KeepClear profileKeepClear(double width) {
    std::vector<QRectF> rects{QRectF(width / 2 - 60, -60, 120, 120)};
    for (int i = 0; i < 3; ++i) {
        const QPointF centre(width - 10 - 24 - 52 * i, 10 + 24);
        rects.emplace_back(centre - QPointF(25, 25), QSizeF(50, 50));
    }
    return std::make_shared<const std::vector<QRectF>>(std::move(rects));
}

void paintCard(canvas::Canvas& canvas, CardArt& art, const QRectF& box, const QColor& surface,
               const KeepClear& keepClear, std::optional<double> t, bool content) {
    // Shared ownership without owning: the painters only read the art during the call.
    const std::shared_ptr<CardArt> shared(&art, [](CardArt*) {});
    // The painters hold a bare pointer to this clock, so it must outlive both passes. Without a
    // time it stands at 0 and `animating` is false.
    CosmeticClock clock(t.value_or(0));
    auto pass = [&](bool front) {
        CardFramePainter painter;
        painter.art = shared;
        painter.front = front;
        painter.clock = &clock;
        painter.animating = t.has_value();
        painter.surface = surface;
        painter.radius = 24;
        painter.keepClear = keepClear;
        return painter;
    };
    // The extra 20 is the margin of 10 on each side; the canvas origin moves out by the same 10,
    // and the content moves back in by it.
    const QSizeF passSize = box.size() + QSizeF(20, 20);
    const CardShape shape(box.size(), 24, surface, keepClear);
    canvas.save();
    canvas.translate(box.left() - 10, box.top() - 10);
    if (content) {
        canvas.save();
        canvas.translate(10, 10);
        canvas.drawRRect(shape.rrect(), canvas::Paint::fill(canvas::Color(quint32(surface.rgba()))));
        canvas.restore();
    }
    pass(false).paint(canvas, passSize);
    if (content) {
        canvas.save();
        canvas.translate(10, 10);
        const canvas::Color ink = shape.isDark() ? 0x55FFFFFFu : 0x40000000u;
        // Marks the kept-clear areas as discs, so a frame that strays into one is easy to see.
        for (const QRectF& rect : shape.keepClear()) {
            canvas.drawOval(rect, canvas::Paint::fill(ink));
        }
        // Bars run from 30 % to 80 % of the height: on a card 480 high they start at 144 and step
        // by 18 to 360, thirteen in all.
        for (double y = 0.3 * box.height(); y + 12 < box.height() * 0.8; y += 18) {
            canvas.drawRRect(
                canvas::RRect::fromRectAndRadius(QRectF(box.width() * 0.2, y, box.width() * 0.6, 7), 4),
                canvas::Paint::fill(ink));
        }
        canvas.restore();
    }
    pass(true).paint(canvas, passSize);
    canvas.restore();
}

}  // namespace zt::cosmetics::review

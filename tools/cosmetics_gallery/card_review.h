#pragma once
// The review kit of the card frames, shared by the gallery, the smoke test and the card benchmark:
// every registered card frame, the profile card's keep-clear rects, and both passes of one frame
// round a card as the frame view draws them.
//
//     for (const auto& entry : review::cardArts()) {
//         auto art = entry.make();
//         review::paintCard(canvas, *art, QRectF(20, 20, 340, 480), surface, keepClear, t, true);
//     }
//
// A frame joins by landing its line in the card registry.

#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/cosmetics/card_art.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics::review {

struct ReviewedCard {
    QString id;
    std::function<std::shared_ptr<CardArt>()> make;
};

// Every id of the card registry that gives a frame, in registry order.
std::vector<ReviewedCard> cardArts();

// The card sizes every frame is checked at: the sample's card, the profile card and a tall large one.
std::vector<QSizeF> reviewCardSizes();

// The profile card of `width` with its avatar on the top edge (banner hidden) and three actions.
KeepClear profileKeepClear(double width);

// Both passes of `art` round the card `box` at t (`t` none: the still time), with `content` the
// card's surface and a few placeholder bars between them. The radius is 24.
void paintCard(canvas::Canvas& canvas, CardArt& art, const QRectF& box, const QColor& surface,
               const KeepClear& keepClear, std::optional<double> t, bool content = false);

}  // namespace zt::cosmetics::review

#pragma once
// Where a card frame makes its first paint at a new card. That paint lays the frame out and bakes its
// still layers, which takes tens to hundreds of milliseconds for the painted frames, so it is not
// made on the UI thread: a fresh frame (held by no one else) goes with the card's values to the
// executor, both passes are painted once into a scratch image there, and the frame, its pictures
// baked, comes back to the UI thread. The view shows the card without its frame until then.
//
//     CardBakes::bake(cardArtFor(id), inputs, [guard](std::shared_ptr<CardArt> baked, QImage back) {
//         if (guard && baked) guard->adopt(std::move(baked), std::move(back));    // on the UI thread
//     });
//
// The bakes go through the queue every first-paint bake shares (bake_queue.h): the executor is handed
// the work (values in, the baked frame out; a null frame when the bake was given up) and calls
// `deliver` with its result on the UI thread, now or on a later turn; tests put an executor of their
// own to decide when work runs and arrives. The executor is set and used on the UI thread.

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/card_art.h"

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

// The card a frame is baked for, as values a worker may read.
struct CardBakeInputs {
    QSizeF card;  // without the 10 px overhang
    double radius = 0;
    QColor surface;
    KeepClear keepClear;                // immutable and shared
    double pixelRatio = 1;              // of the surface the frame will be drawn on
    std::optional<double> windowRatio;  // the first window's, as the UI thread sees it

    // Equal cards and ratios (the keep-clear rects by value).
    bool sameAs(const CardBakeInputs& other) const;
};

class CardBakes {
public:
    using Work = BakeQueue<CardArt>::Work;
    using Deliver = BakeQueue<CardArt>::Deliver;
    using Executor = BakeQueue<CardArt>::Executor;
    // The baked frame (null: given up) and its back pass as painted in the bake (`paintOnce`).
    using DeliverWithBack = std::function<void(std::shared_ptr<CardArt>, QImage back)>;

    // Null puts the worker back.
    static void setExecutor(Executor executor);
    // Sends `art` to be baked for `inputs`; `deliver` gets it back (or null, when `wanted` says the
    // bake is no longer wanted before it began) with its back pass painted there.
    static void bake(std::shared_ptr<CardArt> art, CardBakeInputs inputs, DeliverWithBack deliver,
                     std::function<bool()> wanted = nullptr);
    // The bake itself on the calling thread: both passes once, at the inputs' ratios. The back pass
    // is painted into an image of the pass at the surface's ratio, as a card view keeps it while the
    // frame stays (handed back; null for an empty card), the front into a scratch image dropped.
    static QImage paintOnce(const std::shared_ptr<CardArt>& art, const CardBakeInputs& inputs);
    // Both passes of `art` round the card of `inputs`, over an area of `pass` (the card and its
    // overhang), as a card view paints them.
    static void paintPasses(canvas::Canvas& canvas, const std::shared_ptr<CardArt>& art,
                            const CardBakeInputs& inputs, const QSizeF& pass);
};

}  // namespace zt::cosmetics

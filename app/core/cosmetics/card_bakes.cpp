/*
 * Runs a card frame's first paint away from the view and hands the frame back with its back pass
 * as an image. bake queues the work, paintOnce does it on whichever thread runs it, and the
 * delivery passes both results on. The layout and pictures made while painting stay in the frame
 * object itself, which is why the same instance travels through the queue and returns.
 */
#include "core/cosmetics/card_bakes.h"

#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

bool CardBakeInputs::sameAs(const CardBakeInputs& other) const {
    static const std::vector<QRectF> none;
    // A null list equals an empty one, and a new list with the same rects equals the old, so
    // neither makes CardFrameDecoration bake again.
    return card == other.card && radius == other.radius && surface == other.surface &&
           pixelRatio == other.pixelRatio && windowRatio == other.windowRatio &&
           sameRects(keepClear ? *keepClear : none, other.keepClear ? *other.keepClear : none);
}

namespace {

// One pass of `art` round the card of `inputs`, as a card view paints it.
CardFramePainter passPainter(const std::shared_ptr<CardArt>& art, const CardBakeInputs& inputs, bool front) {
    // Clock and animating keep their defaults: a bake has no running clock to follow.
    CardFramePainter painter;
    painter.art = art;
    painter.front = front;
    painter.surface = inputs.surface;
    painter.radius = inputs.radius;
    painter.keepClear = inputs.keepClear;
    return painter;
}

}  // namespace

void CardBakes::setExecutor(Executor executor) {
    BakeQueue<CardArt>::setExecutor(std::move(executor));
}

void CardBakes::bake(std::shared_ptr<CardArt> art, CardBakeInputs inputs, DeliverWithBack deliver,
                     std::function<bool()> wanted) {
    // Written by the work, read by the delivery that follows it.
    auto back = std::make_shared<QImage>();
    // The work can return only the frame, so the image travels beside it in the shared holder. If
    // the bake is given up before it starts, the holder is never written and the delivery gets a
    // null image.
    BakeQueue<CardArt>::submit(
        [art = std::move(art), inputs = std::move(inputs), back]() -> std::shared_ptr<CardArt> {
            *back = paintOnce(art, inputs);
            return art;
        },
        [deliver = std::move(deliver), back](std::shared_ptr<CardArt> baked) {
            deliver(std::move(baked), std::move(*back));
        },
        std::move(wanted));
}

QImage CardBakes::paintOnce(const std::shared_ptr<CardArt>& art, const CardBakeInputs& inputs) {
    if (!art || !(inputs.card.width() > 0) || !(inputs.card.height() > 0)) {
        return {};
    }
    // A named local, so that it lasts through both passes below.
    const PictureImages::WorkerRatio ratio(inputs.windowRatio);
    // Ten pixels of overhang on each side: a 340 x 480 card is painted as 360 x 500.
    const QSizeF pass = inputs.card + QSizeF(20, 20);
    const double r = std::isfinite(inputs.pixelRatio) && inputs.pixelRatio > 0 ? inputs.pixelRatio : 1.0;
    // The back pass as the view's still of it is made: the same size, ratio and painting.
    QImage back((pass * r).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (!back.isNull()) {
        // The view reuses this image as its still only while pixel size and ratio both match its
        // own; otherwise it draws the back pass again.
        back.setDevicePixelRatio(r);
        back.fill(Qt::transparent);
        QPainter into(&back);
        canvas::RasterCanvas canvas(into);
        passPainter(art, inputs, false).paint(canvas, pass);
        canvas.end();
    }
    // Rounded up, where the back image rounds to nearest: 361 px at 1.25 is 451.25, giving 452
    // here and 451 there.
    QImage scratch(int(std::ceil(pass.width() * r)), int(std::ceil(pass.height() * r)),
                   QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) {
        return back;
    }
    scratch.setDevicePixelRatio(r);
    scratch.fill(0);
    canvas::RasterCanvas canvas(scratch);
    // Painted for what it leaves in the frame, its layout and baked pictures; the pixels are
    // dropped.
    passPainter(art, inputs, true).paint(canvas, pass);
    canvas.end();
    return back;
}

void CardBakes::paintPasses(canvas::Canvas& canvas, const std::shared_ptr<CardArt>& art,
                            const CardBakeInputs& inputs, const QSizeF& pass) {
    // Back first, so that the front pass lies over it.
    for (const bool front : {false, true}) {
        passPainter(art, inputs, front).paint(canvas, pass);
    }
}

}  // namespace zt::cosmetics

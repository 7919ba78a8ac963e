#include "core/cosmetics/card_bakes.h"

#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>
#include <cmath>

#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/picture_images.h"
#include "libs/async/ui_thread.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

namespace {

CardBakes::Executor& installed() {
    static CardBakes::Executor executor;
    return executor;
}

// One worker for every first paint: a profile shows one card at a time, and bakes one after another
// keep the painters' per-thread caches to two (the UI thread's and this one's).
QThreadPool& bakers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

void onWorker(CardBakes::Work work, CardBakes::Deliver deliver) {
    runOnBakeWorker([work = std::move(work), deliver = std::move(deliver)]() mutable {
        std::shared_ptr<CardArt> baked = work();
        return std::function<void()>(
            [deliver = std::move(deliver), baked = std::move(baked)]() mutable { deliver(std::move(baked)); });
    });
}

}  // namespace

void runOnBakeWorker(std::function<std::function<void()>()> job) {
    bakers().start([job = std::move(job)]() mutable { async::postToUiThread(job()); });
}

bool CardBakeInputs::sameAs(const CardBakeInputs& other) const {
    static const std::vector<QRectF> none;
    return card == other.card && radius == other.radius && surface == other.surface &&
           pixelRatio == other.pixelRatio && windowRatio == other.windowRatio &&
           sameRects(keepClear ? *keepClear : none, other.keepClear ? *other.keepClear : none);
}

void CardBakes::setExecutor(Executor executor) {
    installed() = std::move(executor);
}

void CardBakes::bake(std::shared_ptr<CardArt> art, CardBakeInputs inputs, Deliver deliver,
                     std::function<bool()> wanted) {
    Work work = [art = std::move(art), inputs = std::move(inputs),
                 wanted = std::move(wanted)]() -> std::shared_ptr<CardArt> {
        if (wanted && !wanted()) {
            return nullptr;
        }
        paintOnce(art, inputs);
        return art;
    };
    if (installed()) {
        installed()(std::move(work), std::move(deliver));
    } else {
        onWorker(std::move(work), std::move(deliver));
    }
}

void CardBakes::paintOnce(const std::shared_ptr<CardArt>& art, const CardBakeInputs& inputs) {
    if (!art || !(inputs.card.width() > 0) || !(inputs.card.height() > 0)) {
        return;
    }
    const PictureImages::WorkerRatio ratio(inputs.windowRatio);
    const QSizeF pass = inputs.card + QSizeF(20, 20);
    const double r = std::isfinite(inputs.pixelRatio) && inputs.pixelRatio > 0 ? inputs.pixelRatio : 1.0;
    QImage scratch(int(std::ceil(pass.width() * r)), int(std::ceil(pass.height() * r)),
                   QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) {
        return;
    }
    scratch.setDevicePixelRatio(r);
    scratch.fill(0);
    canvas::RasterCanvas canvas(scratch);
    paintPasses(canvas, art, inputs, pass);
    canvas.end();
}

void CardBakes::paintPasses(canvas::Canvas& canvas, const std::shared_ptr<CardArt>& art,
                            const CardBakeInputs& inputs, const QSizeF& pass) {
    for (const bool front : {false, true}) {
        CardFramePainter painter;
        painter.art = art;
        painter.front = front;
        painter.surface = inputs.surface;
        painter.radius = inputs.radius;
        painter.keepClear = inputs.keepClear;
        painter.paint(canvas, pass);
    }
}

}  // namespace zt::cosmetics

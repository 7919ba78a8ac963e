/*
 * Has a fresh scene paint one throwaway frame on the bake queue, so that what it builds for its
 * card is ready when a view adopts it. The card's values are gathered first, `send` numbers the
 * bake and queues it, and the result reaches `adopt` while that number is still the latest. The
 * view asks `ready` before it sends, and `adopt` must call `arrived`, or the card goes on counting
 * as not baked.
 */
#include "core/cosmetics/scene_bakes.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <utility>

#include "core/cosmetics/bake_queue.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

SceneBakeInputs SceneBakeInputs::of(const ScenePainter& painter, QSizeF size, double deviceRatio) {
    SceneBakeInputs inputs;
    inputs.size = size;
    inputs.edgeFade = painter.edgeFade;
    inputs.cornerRadius = painter.cornerRadius;
    inputs.surface = painter.surface;
    inputs.pixelRatio = painter.pixelRatio;
    inputs.deviceRatio = deviceRatio;
    inputs.windowRatio = PictureImages::windowRatio();
    return inputs;
}

void SceneBakes::setExecutor(Executor executor) {
    BakeQueue<SceneArt>::setExecutor(std::move(executor));
}

void SceneBakes::bake(std::shared_ptr<SceneArt> scene, SceneBakeInputs inputs, double t, Deliver deliver,
                      std::function<bool()> wanted) {
    BakeQueue<SceneArt>::submit(
        [scene = std::move(scene), inputs = std::move(inputs), t]() -> std::shared_ptr<SceneArt> {
            if (!scene) {
                return nullptr;
            }
            paintOnce(*scene, inputs, t);
            return scene;
        },
        std::move(deliver), std::move(wanted));
}

void SceneBakes::paintOnce(SceneArt& scene, const SceneBakeInputs& inputs, double t) {
    // Written as negated comparisons so that a NaN side is turned away as well as a zero or
    // negative one.
    if (!(inputs.size.width() > 0) || !(inputs.size.height() > 0)) {
        return;
    }
    const PictureImages::WorkerRatio ratio(inputs.windowRatio);
    const double r = std::isfinite(inputs.deviceRatio) && inputs.deviceRatio > 0 ? inputs.deviceRatio : 1.0;
    // The 1e-9 absorbs rounding noise: 110 × 1.1 comes out as 121.00000000000001, which would
    // otherwise round up to 122 pixels.
    QImage scratch(int(std::ceil(inputs.size.width() * r - 1e-9)),
                   int(std::ceil(inputs.size.height() * r - 1e-9)), QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) {
        return;
    }
    scratch.setDevicePixelRatio(r);
    scratch.fill(0);
    ScenePainter painter;
    painter.scene = &scene;
    painter.edgeFade = inputs.edgeFade;
    painter.cornerRadius = inputs.cornerRadius;
    painter.surface = inputs.surface;
    painter.pixelRatio = inputs.pixelRatio;
    // Through a QPainter, as the views paint: the canvas then sees the transform they see.
    QPainter p(&scratch);
    canvas::RasterCanvas canvas(p);
    painter.paintAt(canvas, inputs.size, t);
    canvas.end();
}

// ---- SceneBakeState ----

bool SceneBakeState::ready(const SceneArt& scene, const SceneBakeInputs& inputs) {
    if (!scene.bakesOnWorker()) {
        return true;
    }
    if (bakedFor_ != inputs) {
        return false;
    }
    if (baking_) {
        // Back to the card it was baked for: the bake for the one between is not wanted.
        baking_.reset();
        ++*generation_;
    }
    return true;
}

void SceneBakeState::send(std::shared_ptr<SceneArt> fresh, const SceneBakeInputs& inputs, double t,
                          std::function<void(std::shared_ptr<SceneArt>)> adopt) {
    // A view may ask again while it waits: the repeat is dropped and the bake keeps its number,
    // where a new number would make it stale.
    if (baking_ == inputs) {
        return;
    }
    baking_ = inputs;
    // If this bake is number 5 and another `send` or `forget` makes the counter 6, both closures
    // below see that 6 is not 5. They share ownership of the counter, so reading it stays valid
    // after this state is gone.
    const quint64 generation = ++*generation_;
    SceneBakes::bake(
        std::move(fresh), inputs, t,
        [latest = generation_, generation, adopt = std::move(adopt)](std::shared_ptr<SceneArt> baked) {
            // A bake a newer one overtook, or of a scene since replaced, is not what the card shows.
            if (baked && latest->load() == generation) {
                adopt(std::move(baked));
            }
        },
        [latest = generation_, generation] { return latest->load() == generation; });
}

void SceneBakeState::arrived() {
    // `baking_` still holds this bake's inputs: the other methods that change or clear it also
    // move the counter on, and then `adopt` is not called.
    bakedFor_ = baking_;
    baking_.reset();
}

void SceneBakeState::forget() {
    bakedFor_.reset();
    baking_.reset();
    ++*generation_;
}

}  // namespace zt::cosmetics

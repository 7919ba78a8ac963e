#pragma once
// Where a profile scene makes its first paint at a new size, surface or ratio. That paint builds what
// the scene keeps for its card (layouts, seeds, stamp and cloud caches), which takes up to tens of
// milliseconds, so it is not made on the UI thread: a fresh scene (held by no one else) goes with the
// card's values to the one queue of first-paint bakes (`BakeQueue`), paints one frame into a
// scratch image there and comes back to the UI thread, where its view adopts it. The view shows the
// card without its scene until then.
//
//     SceneBakeState bakes_;                                 // one per view
//     if (!bakes_.ready(*scene_, inputs)) {                  // not baked for the card as it is now
//         bakes_.send(profileEffectArtFor(id), inputs, t, [guard](std::shared_ptr<SceneArt> baked) {
//             if (guard) guard->adopt(std::move(baked));     // on the UI thread; calls arrived()
//         });
//         return;                                            // the plain card
//     }
//
// The executor is handed the work (values in, the painted scene out; null when the bake was given up
// because a newer one was sent) and calls `deliver` with its result on the UI thread, now or on a
// later turn. Tests put an executor of their own to decide when work runs and arrives. The executor
// and the states are set and used on the UI thread.

#include <QSizeF>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/bake_queue.h"
#include "libs/canvas/color.h"

namespace zt::cosmetics {

class SceneArt;
class ScenePainter;

// The card a scene is baked for, as values a worker may read: what its view's painter hands it.
struct SceneBakeInputs {
    QSizeF size;  // the paint area
    double edgeFade = 0;
    double cornerRadius = 0;
    std::optional<canvas::Color> surface;
    double pixelRatio = 1;              // the scene's own field
    double deviceRatio = 1;             // of the surface the scene will be drawn on
    std::optional<double> windowRatio;  // the first window's, as the UI thread sees it

    // What `painter` hands its scene over an area of `size`, on a surface of `deviceRatio`, under the
    // window ratio the UI thread sees now.
    static SceneBakeInputs of(const ScenePainter& painter, QSizeF size, double deviceRatio);

    bool operator==(const SceneBakeInputs&) const = default;
};

class SceneBakes {
public:
    using Work = BakeQueue<SceneArt>::Work;
    using Deliver = BakeQueue<SceneArt>::Deliver;
    using Executor = BakeQueue<SceneArt>::Executor;

    // Null puts the bake worker back.
    static void setExecutor(Executor executor);
    // Sends `scene` to paint its frame at `t` for `inputs`; `deliver` gets it back (or null, when
    // `wanted` says the bake is no longer wanted before it began).
    static void bake(std::shared_ptr<SceneArt> scene, SceneBakeInputs inputs, double t, Deliver deliver,
                     std::function<bool()> wanted = nullptr);
    // The bake itself on the calling thread: the frame at `t` as the view paints it, into a scratch
    // image that is dropped.
    static void paintOnce(SceneArt& scene, const SceneBakeInputs& inputs, double t);
};

// What one view's scene was baked for and the bake on its way.
class SceneBakeState {
public:
    // Whether the scene drawn was baked for `inputs` (a scene that does not bake on a worker always is);
    // a bake on its way for other inputs is then given up.
    bool ready(const SceneArt& scene, const SceneBakeInputs& inputs);
    // True while a bake for the card as it was last asked is on its way.
    bool waiting() const { return baking_.has_value(); }
    // Sends `fresh` to be baked for `inputs` unless a bake for them is on its way; `adopt` gets it on
    // the UI thread unless a newer bake or `forget` came since.
    void send(std::shared_ptr<SceneArt> fresh, const SceneBakeInputs& inputs, double t,
              std::function<void(std::shared_ptr<SceneArt>)> adopt);
    // In `adopt`: the bake arrived, the scene drawn is baked for its inputs from now on.
    void arrived();
    // The scene is another one: nothing baked or baking counts.
    void forget();

private:
    std::optional<SceneBakeInputs> bakedFor_;
    std::optional<SceneBakeInputs> baking_;
    std::shared_ptr<std::atomic<quint64>> generation_ = std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace zt::cosmetics

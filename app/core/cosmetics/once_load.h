#pragma once
// The bookkeeping of art that a painter loads once per process from content files (the angel wings,
// the wave, the animal ears, the pocket dragon): whether the one load started and ran to its end, how
// many were started, where tests read the files from, and the generation that lets `resetLoad` drop
// what a load still running for an earlier state would store. A loader's state derives from it.
//
//     struct FrameState : OnceLoad { std::optional<Wings> card; };
//     state().startLoad(u"angelwings"_s, u"AngelWingFrames"_s, loadAll);  // loadAll(int generation)
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>

#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

struct OnceLoad {
    bool started = false;
    // The load ran to its end, successfully or not.
    bool finished = false;
    int loads = 0;
    // Where the files are read from; null: the loader's own default.
    AssetSource* source = nullptr;
    // Bumped by `resetLoad`, so a load still running for an earlier state stores nothing.
    int generation = 0;

    // Starts the one load unless it started already: `run(generation)`, counted as the pending image
    // `image` so that waiting painters repaint when it ends, detached under the log tag `tag`.
    template <typename Run>
    void startLoad(const QString& image, const QString& tag, Run run) {
        if (started) {
            return;
        }
        started = true;
        ++loads;
        const int current = generation;
        async::detach(loadCosmeticImage(image, [run, current] { return run(current); }), tag);
    }

    // A fresh start: no load made or counted, and the one still running stores nothing.
    void resetLoad() {
        started = false;
        finished = false;
        loads = 0;
        ++generation;
    }
};

}  // namespace zt::cosmetics

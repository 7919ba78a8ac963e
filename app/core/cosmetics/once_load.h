#pragma once
// The bookkeeping of art that a painter loads once per process from content files (the angel wings,
// the wave, the animal ears, the pocket dragon): whether the one load started and ran to its end, how
// many were started, where tests read the files from, and the generation that lets `resetLoad` drop
// what a load still running for an earlier state would store. A loader's state derives from it.
//
//     struct FrameState : OnceLoad { std::optional<Wings> card; };
//     state().startLoad(u"angelwings"_s, u"AngelWingFrames"_s, loadAll);  // loadAll(int generation)
//
// Loads start and store on the UI thread. A frame drawn ahead on a worker reads what a load stored only
// once it has ended (`readable`): the end is published after everything is stored, and nothing is
// stored after it.

#include <qcoro/qcorotask.h>

#include <QString>
#include <atomic>

#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/detach.h"
#include "libs/async/ui_thread.h"

namespace zt {
class AssetSource;
}

namespace zt::cosmetics {

// A flag set on the UI thread and read on workers: what was stored before it was set is seen by a
// worker that sees it set.
class LoadFlag {
public:
    LoadFlag() = default;
    LoadFlag(const LoadFlag& other) : value_(bool(other)) {}
    LoadFlag& operator=(const LoadFlag& other) { return *this = bool(other); }
    LoadFlag& operator=(bool value) {
        value_.store(value, std::memory_order_release);
        return *this;
    }
    operator bool() const { return value_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> value_{false};
};

struct OnceLoad {
    bool started = false;
    // The load ran to its end, successfully or not.
    LoadFlag finished;
    int loads = 0;
    // Where the files are read from; null: the loader's own default.
    AssetSource* source = nullptr;
    // Bumped by `resetLoad`, so a load still running for an earlier state stores nothing.
    int generation = 0;

    // Whether what the load stores may be read here: always on the UI thread; on a worker only once the
    // load ended, else the frame being drawn there is marked incomplete (the UI thread draws it). A
    // draw on the UI thread before the load ended is marked incomplete too: it is stale once it ends.
    bool readable() const {
        if (finished) {
            return true;
        }
        ahead::markIncomplete();
        return !ahead::onWorker();
    }

    // Starts the one load unless it started already: `run(generation)`, counted as the pending image
    // `image` so that waiting painters repaint when it ends, detached under the log tag `tag`. Nothing
    // on a worker, which only reads, but for a bake's, which has the UI thread start it.
    template <typename Run>
    void startLoad(const QString& image, const QString& tag, Run run) {
        const bool bake = ahead::RenderScope::bake() != nullptr;
        if (bake && !async::isUiThread()) {
            // A bake that found it missing has it started where loads run, before the bake is back
            // (which then draws without it on the UI thread, where the end of the load repaints).
            async::postToUiThread([this, image, tag, run] { startLoad(image, tag, run); });
            return;
        }
        if ((ahead::onWorker() && !bake) || started) {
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

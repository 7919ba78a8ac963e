#pragma once
// The one queue of first-paint bakes: a cosmetic that would lay itself out and rasterise its still
// layers on its first paint at a new size (tens to hundreds of milliseconds) is handed, as a fresh
// object held by no one else, to a worker with the values it is baked for, and comes back baked to
// the UI thread, where its view adopts it.
//
//     BakeQueue<CardArt>::submit([art, inputs] { paint(*art, inputs); return art; },
//                                [guard](std::shared_ptr<CardArt> baked) { ... },   // on the UI thread
//                                [token] { return token.lock() != nullptr; });      // still wanted?
//
// The executor of each kind of art is handed the work (values in, the baked art out; a null art when
// the bake was given up) and calls `deliver` with its result on the UI thread, now or on a later
// turn. By default every kind shares one worker thread, whose bakes run one after another, and each
// delivery is posted to the UI thread; tests put an executor of their own to decide when work runs and
// arrives. Executors are set and used on the UI thread.

#include <functional>
#include <memory>
#include <utility>

namespace zt::cosmetics {

// Runs `job` on the bakes' worker thread and what it returns on the UI thread. The worker belongs to
// the application, which waits for a running bake when it goes.
void runOnBakeWorker(std::function<std::function<void()>()> job);
// The bakes handed to the worker whose delivery has not run on the UI thread yet, and all handed to it
// so far: a benchmark of first paints waits for the last one to be adopted.
int bakesOut();
int bakesSent();

template <typename Art>
class BakeQueue {
public:
    using Work = std::function<std::shared_ptr<Art>()>;
    using Deliver = std::function<void(std::shared_ptr<Art>)>;
    using Executor = std::function<void(Work, Deliver)>;

    // Null puts the shared worker back.
    static void setExecutor(Executor executor) { installed() = std::move(executor); }

    // Sends `bake` (which returns the art it baked) to be run; `deliver` gets that art back, or null
    // when `wanted` said no before the bake began.
    static void submit(Work bake, Deliver deliver, std::function<bool()> wanted = nullptr) {
        Work work = [bake = std::move(bake), wanted = std::move(wanted)]() -> std::shared_ptr<Art> {
            if (wanted && !wanted()) {
                return nullptr;
            }
            return bake();
        };
        if (installed()) {
            installed()(std::move(work), std::move(deliver));
            return;
        }
        runOnBakeWorker([work = std::move(work), deliver = std::move(deliver)]() mutable {
            std::shared_ptr<Art> baked = work();
            return std::function<void()>(
                [deliver = std::move(deliver), baked = std::move(baked)]() mutable { deliver(std::move(baked)); });
        });
    }

private:
    static Executor& installed() {
        static Executor executor;
        return executor;
    }
};

}  // namespace zt::cosmetics

#include "core/cosmetics/bake_queue.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>

#include "core/cosmetics/worker_end.h"
#include "libs/async/ui_thread.h"

namespace zt::cosmetics {

namespace {

// One worker for every bake: a screen makes few first paints at a time, and bakes one after another
// keep the painters' per-thread caches to two (the UI thread's and this one's). Its bakes finish when
// the event loop ends (worker_end.h); bakes not begun by then are dropped (nothing is left to adopt
// them), though still delivered, empty, to keep the count.
std::atomic<bool> ending = false;

QThreadPool& bakers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        endWithTheEventLoop(*p, [] { ending = true; }, [] { ending = false; });
        return p;
    }();
    return *pool;
}

// Counted on the UI thread only: bakes are handed over and delivered there.
int out = 0;
int sent = 0;

}  // namespace

void runOnBakeWorker(std::function<std::function<void()>()> job) {
    ++out;
    ++sent;
    bakers().start([job = std::move(job)]() mutable {
        std::function<void()> delivery = ending ? nullptr : job();
        async::postToUiThread([delivery = std::move(delivery)] {
            --out;
            if (delivery) {
                delivery();
            }
        });
    });
}

int bakesOut() {
    return out;
}

int bakesSent() {
    return sent;
}

}  // namespace zt::cosmetics

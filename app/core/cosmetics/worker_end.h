#pragma once
// How the cosmetics' worker pools (the bake worker, the frame-ahead workers) end with the program.
//
// They finish what they run when the event loop ends, before the application object tears its fonts
// and widgets down: a worker still drawing then corrupts the heap. Their threads then end as any
// pool's do; on Windows that is safe because the program orders a thread's end so that its
// thread_local objects (the painters' scratch images and paths) go before their storage
// (host/win32/thread_exit_order.h).

#include <QCoreApplication>
#include <QThreadPool>
#include <functional>

namespace zt::cosmetics {

// Makes the event loop's end wait for `pool`'s work, with `before` and `after` run around that wait
// on the UI thread.
inline void endWithTheEventLoop(QThreadPool& pool, std::function<void()> before = {},
                                std::function<void()> after = {}) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QObject::connect(
        app, &QCoreApplication::aboutToQuit, &pool,
        [&pool, before = std::move(before), after = std::move(after)] {
            if (before) {
                before();
            }
            pool.waitForDone();
            if (after) {
                after();
            }
        },
        Qt::DirectConnection);
}

}  // namespace zt::cosmetics

#pragma once
// How the cosmetics' worker pools (the bake worker, the frame-ahead workers) end with the program.
//
// They finish what they run when the event loop ends, before the application object tears its fonts
// and widgets down: a worker still drawing then corrupts the heap. On Windows their threads are then
// kept, idle, until the process ends instead of being ended (nor do they end when idle): the
// compiler's emulated thread-local storage frees a thread's storage before the destructors of its
// thread_local objects run, so a worker thread that ends after running the painters (whose scratch
// images and paths are thread_local) writes into freed memory, which showed as a crash freeing the
// font caches or the widgets at exit. (The Windows program now sets the run-time's order right at
// its start, host/win32/thread_exit_order.h; keeping these threads is what held before that.)

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <functional>

namespace zt::cosmetics {

// Sets `pool`'s threads to last (Windows) and makes the event loop's end wait for its work, with
// `before` and `after` run around that wait on the UI thread.
inline void endWithTheEventLoop(QThreadPool& pool, std::function<void()> before = {},
                                std::function<void()> after = {}) {
#ifdef Q_OS_WIN
    pool.setExpiryTimeout(-1);
#endif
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
#ifdef Q_OS_WIN
            // Idle, not ended: a thread running a task counts as active, and tasks wait in the queue
            // only while every thread is.
            while (pool.activeThreadCount() > 0) {
                QThread::msleep(1);
            }
#else
            pool.waitForDone();
#endif
            if (after) {
                after();
            }
        },
        Qt::DirectConnection);
}

}  // namespace zt::cosmetics

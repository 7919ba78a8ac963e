#pragma once
// How the cosmetics' worker pools (the bake worker, the frame-ahead workers) end with the program.
//
// They finish what they run before the application object tears its fonts, widgets and Qt's own
// thread pool down: a worker still drawing then corrupts the heap, and one still handing a blend's
// bands to Qt's pool hands them to a pool being deleted (which showed as "QWaitCondition::wakeAll():
// mutex lock failure" at the end of a process that still had a frame out). They finish when the
// event loop ends, and again at the very start of the application object's destructor, for a
// program that never runs the loop to its end (a test program, a benchmark's child process). Their
// threads then end as any pool's do; on Windows that is safe because the program orders a thread's
// end so that its thread_local objects (the painters' scratch images and paths) go before their
// storage (host/win32/thread_exit_order.h).

#include <QCoreApplication>
#include <QThreadPool>
#include <functional>
#include <utility>
#include <vector>

namespace zt::cosmetics {

namespace detail {

// What the application object's destructor waits for first, in the order the pools were made.
inline std::vector<std::function<void()>>& endings() {
    static std::vector<std::function<void()>> waits;
    return waits;
}

inline void runEndings() {
    for (const std::function<void()>& end : std::exchange(endings(), {})) {
        end();
    }
}

}  // namespace detail

// Makes the event loop's end, and the application object's destruction, wait for `pool`'s work, with
// `before` and `after` run around that wait on the UI thread.
inline void endWithTheEventLoop(QThreadPool& pool, std::function<void()> before = {},
                                std::function<void()> after = {}) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    std::function<void()> finish = [&pool, before = std::move(before), after = std::move(after)] {
        if (before) {
            before();
        }
        pool.waitForDone();
        if (after) {
            after();
        }
    };
    QObject::connect(app, &QCoreApplication::aboutToQuit, &pool, finish, Qt::DirectConnection);
    // The destructor runs the post routines before anything else; the list is emptied as it runs.
    if (detail::endings().empty()) {
        qAddPostRoutine(&detail::runEndings);
    }
    detail::endings().push_back(std::move(finish));
}

}  // namespace zt::cosmetics

#pragma once
// The one place where work hops to the UI thread, and debug checks of thread affinity.
//
// Everything the app does runs on the UI thread (the thread of the QCoreApplication). Worker code
// (QtConcurrent jobs, decoder threads, event sinks fed by the video plug-in) hands its results back by
// posting a callable:
//
//     zt::async::postToUiThread([result = std::move(result)] { ... runs on the UI thread ... });
//     zt::async::postToUiThread(screen, [...] { ... });   // dropped if `screen` is destroyed first
//
// The callable always runs on a later turn of the UI event loop, never inside the caller, even when
// the caller already is the UI thread. It is dropped (and false returned) when no application object exists.
//
// ZT_ASSERT_UI_THREAD() and ZT_ASSERT_THREAD_OF(object) abort debug builds when code runs on the wrong
// thread; release builds compile them away.

#include <QObject>
#include <QThread>
#include <functional>

namespace zt::async {

// Whether the calling thread is the UI thread (false when no application object exists).
bool isUiThread();

// Posts `fn` to the UI thread's event loop. Safe from any thread.
bool postToUiThread(std::function<void()> fn);

// Posts `fn` to run on the thread of `context` (which must live on the UI thread) unless `context` is
// destroyed before the call is delivered. From a worker thread, `context` must not be destroyed while this
// call is being made; when that cannot be promised, post without a context and check a QPointer inside.
bool postToUiThread(QObject* context, std::function<void()> fn);

}  // namespace zt::async

#define ZT_ASSERT_UI_THREAD() Q_ASSERT_X(::zt::async::isUiThread(), Q_FUNC_INFO, "must run on the UI thread")
#define ZT_ASSERT_THREAD_OF(object) \
    Q_ASSERT_X((object)->thread() == QThread::currentThread(), Q_FUNC_INFO, "called from a foreign thread")

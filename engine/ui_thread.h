#pragma once
// The one place where work hops onto the UI thread, and the check that code runs there.

#include <QtGlobal>
#include <functional>

namespace zt::engine {

// True on the thread that runs the application's event loop (the thread of the QCoreApplication).
bool isUiThread();

// Runs `task` on the UI thread on a later turn of its event loop. Callable from any thread; tasks
// posted from one thread run in the order they were posted. Dropped unrun if the application is gone.
void postToUiThread(std::function<void()> task);

}  // namespace zt::engine

// Everything on the channels runs on the UI thread; debug builds stop at the first call from elsewhere.
#define ZT_ASSERT_UI_THREAD() Q_ASSERT_X(::zt::engine::isUiThread(), Q_FUNC_INFO, "must run on the UI thread")

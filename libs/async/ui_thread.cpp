/*
 * Queues callables on the application's event loop and refuses those that have nowhere to run.
 */
#include "libs/async/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "libs/async/async_log.h"

namespace zt::async {

bool isUiThread() {
    auto* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

bool postToUiThread(std::function<void()> fn) {
    // Without an application the context is null, and the overload below refuses the call.
    return postToUiThread(QCoreApplication::instance(), std::move(fn));
}

bool postToUiThread(QObject* context, std::function<void()> fn) {
    if (!QCoreApplication::instance() || !context || !fn) {
        qCWarning(lcAsync) << "postToUiThread: dropped a call (no application, context or callable)";
        return false;
    }
    Q_ASSERT_X(context->thread() == QCoreApplication::instance()->thread(), Q_FUNC_INFO,
               "the context must live on the UI thread");
    // The queued connection is what defers the call: an automatic one would run `fn` inside a
    // caller already on that thread.
    return QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace zt::async

/*
 * Finds the UI thread through the QCoreApplication instance, to check for it or to queue work onto
 * it.
 */
#include "engine/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace zt::engine {

bool isUiThread() {
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void postToUiThread(std::function<void()> task) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // Queued even from the UI thread itself, so the task does not run inside this call.
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace zt::engine

#include "core/cosmetics/frame_ahead.h"

#include <QThread>
#include <algorithm>

namespace zt::cosmetics::ahead {

namespace {

std::atomic<bool> on{true};
thread_local RenderScope* current = nullptr;

}  // namespace

QThreadPool& pool() {
    static QThreadPool* threads = [] {
        auto* made = new QThreadPool();
        made->setObjectName(QStringLiteral("cosmetic frames"));
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        // Idle workers stay a while: items hand over a render every clock step.
        made->setExpiryTimeout(10'000);
        return made;
    }();
    return *threads;
}

bool enabled() {
    // Asked several times per item and frame; the count asks the system each time.
    static const bool threads = QThread::idealThreadCount() > 1;
    return on.load(std::memory_order_relaxed) && threads;
}

void setEnabled(bool enable) {
    on.store(enable, std::memory_order_relaxed);
}

bool onWorker() {
    return current != nullptr;
}

void markIncomplete() {
    if (current != nullptr) {
        current->complete_ = false;
    }
}

RenderScope::RenderScope() : outer_(current) {
    current = this;
}

RenderScope::~RenderScope() {
    current = outer_;
}

}  // namespace zt::cosmetics::ahead

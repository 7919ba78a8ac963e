#include "core/cosmetics/frame_ahead.h"

#include <QPainterPath>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cmath>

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
    return current != nullptr && current->kind_ != RenderScope::Kind::here;
}

void markIncomplete() {
    if (current != nullptr) {
        current->complete_ = false;
    }
}

bool clipsToAShape(const QPainter& painter) {
    if (!painter.hasClipping()) {
        return false;
    }
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const QPainterPath clip = painter.deviceTransform().map(painter.clipPath());
    for (const QPolygonF& part : clip.toSubpathPolygons()) {
        const QRectF box = part.boundingRect();
        if (part.size() > 5 || !whole(box.left()) || !whole(box.top()) || !whole(box.right()) ||
            !whole(box.bottom())) {
            return true;
        }
        for (const QPointF& p : part) {
            if ((p.x() != box.left() && p.x() != box.right()) ||
                (p.y() != box.top() && p.y() != box.bottom())) {
                return true;
            }
        }
    }
    return false;
}

bool composesAtRatio(const QPainter& painter, double ratio) {
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        clipsToAShape(painter)) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && std::abs(device.m11() - ratio) <= 1e-9 &&
           std::abs(device.m22() - ratio) <= 1e-9;
}

RenderScope::RenderScope(Kind kind) : kind_(kind), outer_(current) {
    current = this;
}

RenderScope* RenderScope::bake() {
    return current != nullptr && current->kind_ == Kind::bake ? current : nullptr;
}

RenderScope::~RenderScope() {
    current = outer_;
}

}  // namespace zt::cosmetics::ahead

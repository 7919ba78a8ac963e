/*
 * Keeps an ordered list of row key and target pairs, and lets a target enter or leave it by itself
 * as its state changes. Changing a target's key, hidden flag or painter ends in sync(), which
 * turns that state into an attach or a detach. The list holds bare pointers, so a target's
 * destructor has to detach it. Entries, exits and moves meet in notifyAfterFrame(), which posts
 * one queued signal for a burst of them.
 */
#include "features/chat/presentation/motion/flight_registry.h"

#include <QMetaObject>
#include <QPainter>
#include <algorithm>

namespace zt {

FlightTarget::FlightTarget(FlightRegistry& registry, QString rowKey)
    : registry_(&registry), rowKey_(std::move(rowKey)) {}

FlightTarget::~FlightTarget() {
    if (registry_) {
        registry_->detach(rowKey_, this);
    }
}

void FlightTarget::setRowKey(const QString& rowKey) {
    if (rowKey == rowKey_) {
        return;
    }
    if (registry_) {
        registry_->detach(rowKey_, this);
    }
    rowKey_ = rowKey;
    sync();
}

void FlightTarget::setHidden(bool hidden) {
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    sync();
}

void FlightTarget::setFlying(Painter flying) {
    flying_ = std::move(flying);
    sync();
}

void FlightTarget::setPlace(QWidget* host, const QRectF& box, double scale, const QPointF& scaleOrigin) {
    const bool same =
        laidOut_ && host_ == host && box_ == box && scale_ == scale && scaleOrigin_ == scaleOrigin;
    host_ = host;
    box_ = box;
    scale_ = scale;
    scaleOrigin_ = scaleOrigin;
    laidOut_ = true;
    // The new place is stored in any case, but only the target held under this key reports it; one
    // that is not entered, or was replaced, stays silent.
    if (!same && registry_ && registry_->target(rowKey_) == this) {
        registry_->moved(this);
    }
}

void FlightTarget::paintFlying(QPainter& painter) const {
    if (!flying_) {
        return;
    }
    painter.save();
    // Scales about scaleOrigin_: with scale 0.9 and origin (300, 539), the corner (0, 499) lands
    // at (30, 503) while the origin stays put.
    painter.translate(scaleOrigin_);
    painter.scale(scale_, scale_);
    painter.translate(-scaleOrigin_);
    flying_(painter, box_);
    painter.restore();
}

void FlightTarget::sync() {
    if (!registry_) {
        return;
    }
    if (hidden_ && flying_) {
        registry_->attach(rowKey_, this);
    } else {
        registry_->detach(rowKey_, this);
    }
}

FlightRegistry::FlightRegistry(QObject* parent) : QObject(parent) {}

FlightRegistry::~FlightRegistry() = default;

void FlightRegistry::attach(const QString& key, const FlightTarget* target) {
    if (disposed_) {
        return;
    }
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
    if (it != entries_.end()) {
        // Already entered, so a new painter alone sends no notification; the next paintFlying()
        // picks it up.
        if (it->second == target) {
            return;
        }
        // The newcomer takes over the old entry's position. The replaced target's later detach
        // then finds no match and cannot remove it.
        it->second = target;
    } else {
        entries_.emplace_back(key, target);
    }
    notifyAfterFrame();
}

void FlightRegistry::detach(const QString& key, const FlightTarget* target) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& e) { return e.first == key && e.second == target; });
    if (it == entries_.end()) {
        return;
    }
    entries_.erase(it);
    notifyAfterFrame();
}

void FlightRegistry::moved(const FlightTarget* target) {
    if (std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.second == target; })) {
        notifyAfterFrame();
    }
}

std::vector<const FlightTarget*> FlightRegistry::targets() const {
    std::vector<const FlightTarget*> out;
    out.reserve(entries_.size());
    for (const auto& [key, target] : entries_) {
        out.push_back(target);
    }
    return out;
}

const FlightTarget* FlightRegistry::target(const QString& key) const {
    for (const auto& [k, target] : entries_) {
        if (k == key) {
            return target;
        }
    }
    return nullptr;
}

void FlightRegistry::dispose() {
    // A notification already queued still runs, but sees this flag and emits nothing.
    disposed_ = true;
    entries_.clear();
}

void FlightRegistry::notifyAfterFrame() {
    if (scheduled_ || disposed_) {
        return;
    }
    scheduled_ = true;
    // The next turn of the event loop comes after the layout or paint that made the change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a listener posts a new notification
            // instead of being lost.
            scheduled_ = false;
            if (!disposed_) {
                Q_EMIT changed();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace zt

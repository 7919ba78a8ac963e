#include "features/chat/presentation/widgets/live_roll_tracker.h"

#include "libs/async/clock.h"

namespace zt {

LiveRollTracker::LiveRollTracker(async::Clock* clock) : clock_(clock) {}

qint64 LiveRollTracker::now() const {
    return clock_ ? clock_->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void LiveRollTracker::observe(const QList<Message>& messages) {
    ++observed_;
    // Called at every rebuild of a busy chat: local times compare among themselves as they are, and
    // only the newest is turned into an instant (each turning asks the system for its zone).
    std::optional<qint64> newestNow;
    const QDateTime* newestTime = nullptr;
    for (const Message& m : messages) {
        if (!m.createdAt.isValid()) {
            const qint64 at = m.createdAt.toMSecsSinceEpoch();
            if (!newestNow || at > *newestNow)
                newestNow = at;
        } else if (!newestTime || *newestTime < m.createdAt) {
            newestTime = &m.createdAt;
        }
    }
    if (newestTime) {
        const qint64 at = newestTime->toMSecsSinceEpoch();
        if (!newestNow || at > *newestNow)
            newestNow = at;
    }
    if (!baseline_)
        baseline_ = newestNow.value_or(0);
    if (newestNow && (!newest_ || *newestNow > *newest_))
        newest_ = newestNow;
}

bool LiveRollTracker::shouldTumble(const Message& message, const QString& motionKey) {
    if (!message.diceRoll && !message.coinFlip)
        return false;
    const qint64 created = message.createdAt.toMSecsSinceEpoch();
    if (!baseline_ || created <= *baseline_)
        return false;
    if (thrown_.contains(motionKey))
        return false;
    const qint64 at = now();
    if (const auto seen = firstSeen_.constFind(motionKey); seen != firstSeen_.cend())
        return at - *seen <= kTumbleForMs;
    if (!newest_ || created >= *newest_ - kLateMs) {
        firstSeen_.insert(motionKey, at);
        return true;
    }
    // Remembered as seen long enough ago that later asks answer no as well.
    firstSeen_.insert(motionKey, at - kRefusedShiftMs);
    return false;
}

void LiveRollTracker::thrown(const QString& motionKey) {
    thrown_.insert(motionKey);
}

}  // namespace zt

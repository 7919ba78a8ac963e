#include "features/chat/presentation/widgets/live_roll_tracker.h"

namespace zt {

void LiveRollTracker::observe(const QList<Message>&) {
    ++observed_;
}

bool LiveRollTracker::shouldTumble(const Message&, const QString&) const {
    return false;
}

void LiveRollTracker::thrown(const QString& motionKey) {
    thrown_.insert(motionKey);
}

}  // namespace zt

#pragma once
// Decides which dice rolls and coin flips of the message list tumble when they appear: rolls made
// while the reader watches are thrown live, rolls already in the chat when it opened (or arriving
// more than 30 s older than the newest line seen) are shown settled. The list owns one per chat.
//
//     LiveRollTracker rolls(clock);
//     rolls.observe(state.messages);                    // every build of loaded messages
//     row.tumble = rolls.shouldTumble(message, motionKey);
//     row.onThrown = [&] { rolls.thrown(motionKey); };
//
// A key allowed to tumble keeps tumbling for 6 s across rebuilds until its row reports the throw;
// a thrown key never tumbles again. Times come from the injectable clock. UI thread only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "features/chat/domain/message.h"

namespace zt::async {
class Clock;
}

namespace zt {

class LiveRollTracker {
public:
    static constexpr qint64 kTumbleForMs = 6'000;
    static constexpr qint64 kLateMs = 30'000;
    static constexpr qint64 kRefusedShiftMs = 12'000;

    // Without a clock the system's is used.
    explicit LiveRollTracker(async::Clock* clock = nullptr);

    // Every message of the state, whenever the list lists them loaded.
    void observe(const QList<Message>& messages);
    // Whether the roll or flip of the row of `motionKey` animates now; the first answer for a key is
    // remembered with the time it was given.
    bool shouldTumble(const Message& message, const QString& motionKey);
    // The row of `motionKey` has thrown its dice: it never tumbles again.
    void thrown(const QString& motionKey);

    int observed() const { return observed_; }
    const std::optional<qint64>& baseline() const { return baseline_; }

private:
    qint64 now() const;

    async::Clock* clock_;
    std::optional<qint64> baseline_;  // epoch ms
    std::optional<qint64> newest_;
    QHash<QString, qint64> firstSeen_;
    QSet<QString> thrown_;
    int observed_ = 0;
};

}  // namespace zt

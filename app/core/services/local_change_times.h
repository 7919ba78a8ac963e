#pragma once
// When each chat was last changed on this device, so that merging a server list of chats keeps
// what the user did moments ago: a chat changed less than 30 seconds before the merge keeps its
// local state (the difference is measured in microseconds; at most 29,999,999 is recent). Memory
// only.

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace zt {

class LocalChangeTimes {
public:
    static constexpr qint64 kRecentLimitUs = 29'999'999;

    // Whether a change `elapsedUs` ago is recent. A change "in the future" (the wall clock was
    // set back) counts as recent.
    static constexpr bool isRecent(qint64 elapsedUs) { return elapsedUs <= kRecentLimitUs; }

    void note(const QString& chatId, qint64 nowMs) { changedAtMs_.insert(chatId, nowMs); }
    bool changedRecently(const QString& chatId, qint64 nowMs) const {
        const auto it = changedAtMs_.constFind(chatId);
        return it != changedAtMs_.constEnd() && isRecent((nowMs - it.value()) * 1000);
    }
    void clear() { changedAtMs_.clear(); }

private:
    QHash<QString, qint64> changedAtMs_;
};

}  // namespace zt

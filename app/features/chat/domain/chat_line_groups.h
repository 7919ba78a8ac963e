#pragma once
// Folding of join and leave lines for the message list: runs of other people's join lines (or leave
// lines) of one local day, each within 30 minutes of the run's first, are drawn as one line; and where
// the date dividers go. Lines are passed oldest first.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>

#include "features/chat/domain/message.h"

namespace zt {

class ChatLineGroups {
public:
    static constexpr qint64 kRunWindowMs = 30 * 60 * 1000;

    static ChatLineGroups of(const QList<Message>& lines, const QString& me);

    // Folded into a later line (every line of a run but its last).
    bool hidden(qsizetype index) const { return hidden_.contains(index); }
    // Whether the line is drawn: not hidden, and not a system line without an event.
    bool draws(const QList<Message>& lines, qsizetype index) const;
    // The run (oldest first) that the line at `index` stands for, or none.
    std::optional<QList<Message>> runEndingAt(qsizetype index) const;

    using SameDay = std::function<bool(const QDateTime&, const QDateTime&)>;
    // One flag per line: a date divider goes above the first drawn line and above each drawn line
    // whose day differs from the previous drawn line's.
    QList<bool> datesAbove(const QList<Message>& lines, const SameDay& sameDay = sameLocalDay) const;

    static bool sameLocalDay(const QDateTime& a, const QDateTime& b);

    const QHash<qsizetype, QList<Message>>& runs() const { return runs_; }
    const QSet<qsizetype>& hiddenIndices() const { return hidden_; }

private:
    QHash<qsizetype, QList<Message>> runs_;
    QSet<qsizetype> hidden_;
};

}  // namespace zt

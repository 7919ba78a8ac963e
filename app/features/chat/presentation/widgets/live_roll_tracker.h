#pragma once
// Decides whether a dice roll or coin flip row of the message list tumbles, and hears from such rows
// when they were thrown. This form never tumbles: every roll shows its result at once. The list owns
// one per chat.

#include <QList>
#include <QSet>
#include <QString>

#include "features/chat/domain/message.h"

namespace zt {

class LiveRollTracker {
public:
    // Every message of the state, whenever the list lists them.
    void observe(const QList<Message>& messages);
    bool shouldTumble(const Message& message, const QString& motionKey) const;
    // The row of `motionKey` has thrown its dice: it never tumbles again.
    void thrown(const QString& motionKey);

    int observed() const { return observed_; }

private:
    QSet<QString> thrown_;
    int observed_ = 0;
};

}  // namespace zt

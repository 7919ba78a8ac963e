#pragma once
// The process-wide record of AI-drawn picture jobs by message id: which messages are still being
// painted and which were revealed. Until the chat-media layer fills it in it keeps the two sets and
// its preload completes at once (the picture then simply loads when its row shows it).

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace zt {

class ChatPictureJobs {
public:
    static ChatPictureJobs& instance();

    // Marks a message as being painted.
    void startPainting(const QString& messageId) { painting_.insert(messageId); }
    bool isPainting(const QString& messageId) const { return painting_.contains(messageId); }
    // Ends the message's painting job, when there was one.
    void stopPainting(const QString& messageId) { painting_.remove(messageId); }
    // Moves the message from painting to revealed, now.
    void reveal(const QString& messageId);
    bool isRevealed(const QString& messageId) const { return revealed_.contains(messageId); }

    // Brings the picture into the image cache; completes when it arrived, failed or took too long.
    QCoro::Task<void> preload(QString url);

private:
    ChatPictureJobs() = default;
    QSet<QString> painting_;
    QHash<QString, QDateTime> revealed_;
};

}  // namespace zt

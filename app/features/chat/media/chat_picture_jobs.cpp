#include "features/chat/media/chat_picture_jobs.h"

#include "libs/async/clock.h"

namespace zt {

ChatPictureJobs& ChatPictureJobs::instance() {
    static ChatPictureJobs jobs;
    return jobs;
}

void ChatPictureJobs::reveal(const QString& messageId) {
    painting_.remove(messageId);
    revealed_.insert(messageId, QDateTime::fromMSecsSinceEpoch(async::defaultClock().nowMs()));
}

QCoro::Task<void> ChatPictureJobs::preload(QString) {
    co_return;
}

}  // namespace zt

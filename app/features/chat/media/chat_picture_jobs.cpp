/*
 * Keeps two in-memory tables from message id to a time, one for paintings under way and one for
 * reveals, and signals changes so that rows can read them again. Preloading runs a replaceable
 * function, or else resolves the image and waits for it within a limit.
 */
#include "features/chat/media/chat_picture_jobs.h"

#include "core/images/app_images.h"
#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

namespace {

ChatPictureJobs::Preloader& preloader() {
    static ChatPictureJobs::Preloader function;
    return function;
}

// Takes the shared pointer by value, so the coroutine itself keeps the stream alive while it
// waits.
QCoro::Task<bool> waitForPicture(std::shared_ptr<image_cache::ImageStream> stream) {
    const bool ok = co_await stream->wait();
    co_return ok;
}

}  // namespace

ChatPictureJobs& ChatPictureJobs::instance() {
    static ChatPictureJobs jobs;
    return jobs;
}

async::Clock& ChatPictureJobs::clock() const {
    return clock_ ? *clock_ : async::defaultClock();
}

void ChatPictureJobs::startPainting(const QString& messageId) {
    // A second start for the same id overwrites the time, so the painting counts from the latest
    // start.
    painting_.insert(messageId, clock().nowMs());
    Q_EMIT changed();
}

void ChatPictureJobs::stopPainting(const QString& messageId) {
    if (painting_.remove(messageId) > 0) {
        Q_EMIT changed();
    }
}

std::optional<qint64> ChatPictureJobs::paintingSince(const QString& messageId) const {
    auto found = painting_.constFind(messageId);
    return found == painting_.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

void ChatPictureJobs::reveal(const QString& messageId) {
    // Removed directly and not through stopPainting, which would signal while the id is in neither
    // table. An id that was never painting can be revealed too.
    painting_.remove(messageId);
    revealed_.insert(messageId, clock().nowMs());
    Q_EMIT changed();
}

std::optional<qint64> ChatPictureJobs::revealSince(const QString& messageId) const {
    auto found = revealed_.constFind(messageId);
    return found == revealed_.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

void ChatPictureJobs::setPreloader(Preloader function) {
    preloader() = std::move(function);
}

QCoro::Task<void> ChatPictureJobs::defaultPreload(QString url, async::Clock& clock) {
    std::shared_ptr<image_cache::ImageStream> stream =
        image_cache::resolveImage(AppImages::attachment(url, kPreloadWidth));
    if (stream->settledNow()) {
        co_return;
    }
    async::SharedResult<bool> arrived = async::shared(waitForPicture(stream));
    co_await async::waitAtMost(clock, kPreloadCapMs, arrived);
}

QCoro::Task<void> ChatPictureJobs::preload(QString url) {
    if (preloader()) {
        // Copied before the wait, so a setPreloader call in the meantime does not destroy the
        // function being run.
        Preloader function = preloader();
        co_await function(url);
        co_return;
    }
    co_await defaultPreload(url, clock());
}

// Emits nothing and leaves a replaced clock or preloader in place.
void ChatPictureJobs::clearForTests() {
    painting_.clear();
    revealed_.clear();
}

}  // namespace zt

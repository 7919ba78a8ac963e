/*
 * Forwards calls to a video made by the media module and turns its news into Qt signals through
 * listener_. The constructor settles which state the player is in for life: either video_ is set,
 * or unavailable_ holds the reason. Without video_, the getters give false, zero or empty values,
 * error() gives the reason, and the commands do nothing.
 */
#include "libs/media/video_player.h"

#include "libs/media/media_module_loader.h"

namespace zt::media {

QtVideoPlayer::QtVideoPlayer(const QUrl& source, QObject* parent) : QObject(parent) {
    const MediaModuleLoad& loaded = mediaModule();
    if (loaded.module) {
        // listener_ is declared before video_, so it is already built here and is destroyed after
        // the video that refers to it.
        video_ = loaded.module->createVideo(source, listener_);
        return;
    }
    // As a video that cannot be played: told later, on the UI thread.
    unavailable_ = QStringLiteral("The video could not be played: ") + loaded.error;
    // Queued because nobody can have connected to changed() while the constructor still runs.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

// The module's player goes first: it tells the listener nothing while it stops.
QtVideoPlayer::~QtVideoPlayer() = default;

bool QtVideoPlayer::loaded() const {
    return video_ && video_->loaded();
}

bool QtVideoPlayer::playing() const {
    return video_ && video_->playing();
}

bool QtVideoPlayer::buffering() const {
    return video_ && video_->buffering();
}

qint64 QtVideoPlayer::positionMs() const {
    return video_ ? video_->positionMs() : 0;
}

qint64 QtVideoPlayer::durationMs() const {
    return video_ ? video_->durationMs() : 0;
}

QSize QtVideoPlayer::size() const {
    return video_ ? video_->size() : QSize();
}

QString QtVideoPlayer::error() const {
    return video_ ? video_->error() : unavailable_;
}

QImage QtVideoPlayer::frame() const {
    return video_ ? video_->frame() : QImage();
}

void QtVideoPlayer::play() {
    if (video_)
        video_->play();
}

void QtVideoPlayer::pause() {
    if (video_)
        video_->pause();
}

void QtVideoPlayer::seek(qint64 positionMs) {
    if (video_)
        video_->seek(positionMs);
}

void QtVideoPlayer::setVolume(double volume) {
    if (video_)
        video_->setVolume(volume);
}

}  // namespace zt::media

#include "libs/media/video_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

#include "libs/media/media_backend.h"

namespace zt::media {

QtVideoPlayer::QtVideoPlayer(const QUrl& source, QObject* parent) : QObject(parent) {
    pinMediaBackend();
    output_ = std::make_unique<QAudioOutput>();
    sink_ = std::make_unique<QVideoSink>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    player_->setVideoSink(sink_.get());
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
        if (!f.isValid()) {
            return;
        }
        frame_ = f.toImage();
        Q_EMIT frameChanged();
    });
    const auto tell = [this] { Q_EMIT changed(); };
    QObject::connect(player_.get(), &QMediaPlayer::positionChanged, this, tell);
    QObject::connect(player_.get(), &QMediaPlayer::durationChanged, this, tell);
    QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, tell);
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
                     [this](QMediaPlayer::MediaStatus s) {
                         if (s == QMediaPlayer::InvalidMedia && error_.isEmpty()) {
                             error_ = QStringLiteral("The video could not be read");
                         }
                         Q_EMIT changed();
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, this,
                     [this](QMediaPlayer::Error e, const QString& text) {
                         if (e != QMediaPlayer::NoError && error_.isEmpty()) {
                             error_ = text.isEmpty() ? QStringLiteral("The video could not be played") : text;
                             Q_EMIT changed();
                         }
                     });
    player_->setSource(source);
}

QtVideoPlayer::~QtVideoPlayer() {
    if (player_) {
        player_->disconnect(this);
        sink_->disconnect(this);
        player_->stop();
    }
}

bool QtVideoPlayer::loaded() const {
    const QMediaPlayer::MediaStatus s = player_->mediaStatus();
    return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia ||
           s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::StalledMedia ||
           s == QMediaPlayer::EndOfMedia;
}

bool QtVideoPlayer::playing() const {
    return player_->playbackState() == QMediaPlayer::PlayingState &&
           player_->mediaStatus() != QMediaPlayer::EndOfMedia;
}

bool QtVideoPlayer::buffering() const {
    const QMediaPlayer::MediaStatus s = player_->mediaStatus();
    return s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::StalledMedia;
}

qint64 QtVideoPlayer::positionMs() const {
    return player_->position();
}

qint64 QtVideoPlayer::durationMs() const {
    return player_->duration();
}

QSize QtVideoPlayer::size() const {
    if (!frame_.isNull()) {
        return frame_.size();
    }
    const QSize size = sink_->videoSize();
    return size.isValid() ? size : QSize();
}

void QtVideoPlayer::play() {
    player_->play();
}

void QtVideoPlayer::pause() {
    player_->pause();
}

void QtVideoPlayer::seek(qint64 positionMs) {
    player_->setPosition(positionMs);
}

void QtVideoPlayer::setVolume(double volume) {
    output_->setVolume(float(volume));
}

}  // namespace zt::media

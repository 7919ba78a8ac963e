#include "libs/media/audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <stdexcept>
#include <utility>

#include "libs/media/media_backend.h"

namespace zt::media {

AudioPlayer::~AudioPlayer() = default;
SoundPlayer::~SoundPlayer() = default;

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlayer(parent) {
    pinMediaBackend();
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    QObject::connect(player_.get(), &QMediaPlayer::positionChanged, this,
                     [this](qint64 ms) { Q_EMIT positionChanged(ms); });
    QObject::connect(player_.get(), &QMediaPlayer::durationChanged, this,
                     [this](qint64 ms) { Q_EMIT durationChanged(ms); });
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
                     [this](QMediaPlayer::MediaStatus status) {
                         if (pendingSeek_ >= 0 &&
                             (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)) {
                             player_->setPosition(std::exchange(pendingSeek_, -1));
                         }
                         if (status == QMediaPlayer::EndOfMedia)
                             Q_EMIT completed();
                         else if (status == QMediaPlayer::InvalidMedia)
                             Q_EMIT error(QStringLiteral("The audio could not be read"));
                     });
    QObject::connect(
        player_.get(), &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error e, const QString& text) {
            if (e != QMediaPlayer::NoError)
                Q_EMIT error(text.isEmpty() ? QStringLiteral("The audio could not be played") : text);
        });
}

QtAudioPlayer::~QtAudioPlayer() {
    if (player_) {
        player_->disconnect(this);
        player_->stop();
    }
}

void QtAudioPlayer::setSource(const QUrl& source) {
    pendingSeek_ = -1;
    player_->setSource(source);
}

void QtAudioPlayer::release() {
    player_->stop();
    player_->setSource(QUrl());
}

void QtAudioPlayer::seek(qint64 positionMs) {
    // A source still loading cannot seek yet: the place is taken once it has loaded.
    const QMediaPlayer::MediaStatus status = player_->mediaStatus();
    if (status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia)
        pendingSeek_ = positionMs;
    else
        player_->setPosition(positionMs);
}

void QtAudioPlayer::resume() {
    player_->play();
}

void QtAudioPlayer::pause() {
    player_->pause();
}

void QtAudioPlayer::stop() {
    player_->stop();
}

void QtAudioPlayer::setPlaybackRate(double rate) {
    player_->setPlaybackRate(rate);
}

bool QtAudioPlayer::playing() const {
    return player_->playbackState() == QMediaPlayer::PlayingState;
}

QtSoundPlayer::QtSoundPlayer() {
    pinMediaBackend();
    effect_ = std::make_unique<QSoundEffect>();
}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::setSource(const QUrl& source) {
    effect_->setSource(source);
    if (effect_->status() == QSoundEffect::Error)
        throw std::runtime_error("The sound could not be loaded: " + source.toString().toStdString());
}

void QtSoundPlayer::stop() {
    effect_->stop();
}

void QtSoundPlayer::resume() {
    if (effect_->status() == QSoundEffect::Error)
        throw std::runtime_error("The sound could not be loaded");
    effect_->play();
}

}  // namespace zt::media

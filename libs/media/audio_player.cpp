/*
 * Passes playback calls on to a player and a sound that the loaded media module creates on first
 * need. Calls that set something up or start playback create the object, while pause, stop,
 * release and playing act only on one that already exists. When the module is missing, the audio
 * player reports it as a later error signal from setSource, and the sound player throws.
 */
#include "libs/media/audio_player.h"

#include <stdexcept>

#include "libs/media/media_module_loader.h"

namespace zt::media {

AudioPlayer::~AudioPlayer() = default;
SoundPlayer::~SoundPlayer() = default;

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlayer(parent) {}

// The module's player goes first: it tells its listener nothing while it stops.
QtAudioPlayer::~QtAudioPlayer() = default;

module::Player* QtAudioPlayer::player() {
    if (!player_) {
        // Without a module player_ stays null, so the next call that needs a player asks for the
        // module again.
        if (module::Module* m = mediaModule().module)
            player_ = m->createPlayer(listener_);
    }
    return player_.get();
}

void QtAudioPlayer::setSource(const QUrl& source) {
    if (module::Player* p = player()) {
        p->setSource(source);
        return;
    }
    // As a source that cannot be read: later, on the UI thread.
    const QString text = QStringLiteral("The audio could not be played: ") + mediaModule().error;
    // Queued, so setSource returns before the error is emitted. With this as the context object,
    // Qt drops the call if the player is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, text] { Q_EMIT error(text); }, Qt::QueuedConnection);
}

void QtAudioPlayer::release() {
    if (player_)
        player_->release();
}

void QtAudioPlayer::seek(qint64 positionMs) {
    if (module::Player* p = player())
        p->seek(positionMs);
}

void QtAudioPlayer::resume() {
    if (module::Player* p = player())
        p->resume();
}

void QtAudioPlayer::pause() {
    if (player_)
        player_->pause();
}

void QtAudioPlayer::stop() {
    if (player_)
        player_->stop();
}

void QtAudioPlayer::setPlaybackRate(double rate) {
    if (module::Player* p = player())
        p->setPlaybackRate(rate);
}

bool QtAudioPlayer::playing() const {
    return player_ && player_->playing();
}

QtSoundPlayer::QtSoundPlayer() = default;

QtSoundPlayer::~QtSoundPlayer() = default;

module::Sound& QtSoundPlayer::sound() {
    if (!sound_) {
        module::Module* m = mediaModule().module;
        if (!m)
            throw std::runtime_error("The sound could not be played: " + mediaModule().error.toStdString());
        sound_ = m->createSound();
    }
    return *sound_;
}

void QtSoundPlayer::setSource(const QUrl& source) {
    sound().setSource(source);
}

// Does not go through sound(), so stopping before a source was set neither creates a sound nor
// throws.
void QtSoundPlayer::stop() {
    if (sound_)
        sound_->stop();
}

void QtSoundPlayer::resume() {
    sound().resume();
}

}  // namespace zt::media

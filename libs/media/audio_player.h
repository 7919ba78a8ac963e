#pragma once
// The audio player voice playback drives, and the short-sound player of the chat sounds.
//
//     auto player = zt::media::QtAudioPlayer::create();
//     player->setSource(QUrl("https://…/voice.m4a"));      // or QUrl::fromLocalFile(path)
//     player->resume();                                    // positionChanged, durationChanged, completed
//
// Contract:
// - Calls return at once; loading, buffering and failures arrive later as signals on the UI thread
//   (`error` with a text; the player then stays stopped until a new source).
// - `completed` fires once when a source plays to its end; the position then reads 0.
// - The audio-context calls of mobile platforms have no meaning on the desktop and do nothing.
// - The Qt players behind QtAudioPlayer and QtSoundPlayer are the sound module's (media_module.h),
//   made on the first call that needs one. Without the module a source fails as an unreadable one
//   would: `error` with the reason for the player, std::runtime_error for the sound.

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "libs/media/media_module.h"

namespace zt::media {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override;

    virtual void setSource(const QUrl& source) = 0;
    // Drops the source (the player stops).
    virtual void release() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPlaybackRate(double rate) = 0;
    virtual bool playing() const = 0;

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void completed();
    void error(const QString& text);
};

class QtAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    static std::unique_ptr<QtAudioPlayer> create() { return std::make_unique<QtAudioPlayer>(); }

    void setSource(const QUrl& source) override;
    void release() override;
    void seek(qint64 positionMs) override;
    void resume() override;
    void pause() override;
    void stop() override;
    void setPlaybackRate(double rate) override;
    bool playing() const override;

private:
    // The module's player, made on first use; null when the module could not be loaded.
    module::Player* player();

    // The module player's events, as this player's signals.
    struct Listener final : module::PlayerListener {
        explicit Listener(QtAudioPlayer& owner) : owner(owner) {}
        void positionChanged(qint64 ms) override { Q_EMIT owner.positionChanged(ms); }
        void durationChanged(qint64 ms) override { Q_EMIT owner.durationChanged(ms); }
        void completed() override { Q_EMIT owner.completed(); }
        void error(const QString& text) override { Q_EMIT owner.error(text); }
        QtAudioPlayer& owner;
    };

    Listener listener_{*this};
    std::unique_ptr<module::Player> player_;
};

// A short sound played from the start on every `play` (one per chat sound).
class SoundPlayer {
public:
    virtual ~SoundPlayer();
    // Throws std::runtime_error when the source cannot be loaded.
    virtual void setSource(const QUrl& source) = 0;
    virtual void stop() = 0;
    virtual void resume() = 0;
};

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void setSource(const QUrl& source) override;
    void stop() override;
    void resume() override;

private:
    // The module's sound, made on first use; throws when the module could not be loaded.
    module::Sound& sound();

    std::unique_ptr<module::Sound> sound_;
};

}  // namespace zt::media

#pragma once
// One network video over Qt Multimedia: a QMediaPlayer with its QAudioOutput and one QVideoSink
// whose latest frame anyone may paint.
//
//     media::QtVideoPlayer player(QUrl("https://…/clip.mp4"));
//     connect(&player, &media::QtVideoPlayer::changed, …);       // status, position, size, error
//     connect(&player, &media::QtVideoPlayer::frameChanged, …);  // a new picture to paint
//     player.play();
//
// Calls return at once; loading and failures arrive later as `changed` on the UI thread, with
// `error()` set. The player is the sound module's (media_module.h), loaded when the first video is
// made: without it `error()` says why from the start (and `changed` follows). UI thread only.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>

#include "libs/media/media_module.h"

namespace zt::media {

class QtVideoPlayer final : public QObject {
    Q_OBJECT
public:
    explicit QtVideoPlayer(const QUrl& source, QObject* parent = nullptr);
    ~QtVideoPlayer() override;

    // Loaded (or buffered or at its end): it can play.
    bool loaded() const;
    bool playing() const;
    bool buffering() const;
    qint64 positionMs() const;
    qint64 durationMs() const;
    QSize size() const;
    // Empty while nothing went wrong.
    QString error() const;
    // The latest frame, null before the first.
    QImage frame() const;

    void play();
    void pause();
    void seek(qint64 positionMs);
    void setVolume(double volume);

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    // The module player's news, as this player's signals.
    struct Listener final : module::VideoListener {
        explicit Listener(QtVideoPlayer& owner) : owner(owner) {}
        void changed() override { Q_EMIT owner.changed(); }
        void frameChanged() override { Q_EMIT owner.frameChanged(); }
        QtVideoPlayer& owner;
    };

    Listener listener_{*this};
    std::unique_ptr<module::Video> video_;  // null when the module could not be loaded
    QString unavailable_;                   // why, then
};

}  // namespace zt::media

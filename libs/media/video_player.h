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
// `error()` set. UI thread only.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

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
    QString error() const { return error_; }
    // The latest frame, null before the first.
    QImage frame() const { return frame_; }

    void play();
    void pause();
    void seek(qint64 positionMs);
    void setVolume(double volume);

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QMediaPlayer> player_;
    QImage frame_;
    QString error_;
};

}  // namespace zt::media

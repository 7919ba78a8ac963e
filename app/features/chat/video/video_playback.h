#pragma once
// The one player of chat videos for the whole application. Bubbles, the media history and the full
// screen name their clip by a playback id ("<message id>/<attachment id>", "media-history/…"), so at
// most one video plays, and the full screen continues the clip its bubble started.
//
//     VideoPlayback& playback = VideoPlayback::instance();
//     co_await playback.toggle(id, attachment.url);     // start, pause, resume, replay from the end
//     co_await playback.open(id, attachment.url);       // for the full screen: continues, with sound
//     connect(&playback, &VideoPlayback::changed, …);   // rebuild; frameChanged: repaint the picture
//
// - Every start and stop raises a generation; a start that resumes after a later start or stop
//   changes nothing and drops its own errors.
// - Starting or resuming claims the sound output (ChatSoundOwner), which stops a voice clip; a voice
//   clip starting stops the video.
// - Only http and https addresses play: anything else (a file path, file:, data:…) fails at once,
//   so a message cannot make the player open local files.
// - A failure is reported once per clip id for the life of the process (service "VideoPlayback").
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zt {

struct VideoEngineValue {
    bool initialized = false;
    bool playing = false;
    bool buffering = false;
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    QSize size;
    std::optional<QString> errorDescription;
};

// One platform video player for one network address. `changed` passes on every change of the
// player; `frameChanged` a new picture. The calls may throw.
class VideoPlayerEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoPlayerEngine() override;

    virtual VideoEngineValue value() const = 0;
    virtual QCoro::Task<void> initialize() = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seekTo(std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    // The latest picture (null before the first).
    virtual QImage frame() const = 0;

Q_SIGNALS:
    void changed();
    void frameChanged();
};

// Over libs/media's QtVideoPlayer. `initialize` waits until the video has loaded or failed.
std::unique_ptr<VideoPlayerEngine> createQtVideoPlayerEngine(const QString& url);

// http and https addresses with a host.
bool isPlayableVideoUrl(const QString& url);

class VideoPlayback : public QObject {
    Q_OBJECT
public:
    using EngineFactory = std::function<std::unique_ptr<VideoPlayerEngine>(const QString& url)>;
    using FailureReporter = std::function<void(const std::exception_ptr& error)>;

    explicit VideoPlayback(EngineFactory factory = {}, FailureReporter reporter = {},
                           QObject* parent = nullptr);
    ~VideoPlayback() override;

    // The process's player, made on first use.
    static VideoPlayback& instance();

    QCoro::Task<void> open(QString id, QString url);
    QCoro::Task<void> toggle(QString id, QString url);
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> setMuted(bool muted);
    QCoro::Task<void> stop();

    bool isCurrent(const QString& id) const { return current_ && *current_ == id; }
    std::optional<QString> currentId() const { return current_; }
    VideoEngineValue value() const;
    bool playing() const { return value().playing; }
    bool initialized() const { return value().initialized; }
    bool buffering() const { return value().buffering; }
    std::chrono::milliseconds position() const { return value().position; }
    std::chrono::milliseconds duration() const { return value().duration; }
    QSize size() const { return value().size; }
    bool starting() const { return starting_; }
    bool failed() const { return failed_; }
    bool muted() const { return muted_; }
    // The current clip's picture, null when there is none.
    QImage frame() const;

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    QCoro::Task<void> start(QString id, QString url);
    QCoro::Task<void> guarded(QCoro::Task<void> action);
    void claim();
    void fail(const QString& id, const std::exception_ptr& error);
    void onEngineChanged();
    void dropEngine();

    EngineFactory factory_;
    FailureReporter reporter_;
    QSet<QString> reported_;
    std::unique_ptr<VideoPlayerEngine> engine_;
    std::optional<QString> current_;
    bool starting_ = false;
    bool failed_ = false;
    bool muted_ = false;
    quint64 generation_ = 0;
};

}  // namespace zt

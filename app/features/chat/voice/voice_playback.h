#pragma once
// The one player of voice clips for the whole application. The bubbles of the conversation and of
// the media history and the record strip's preview share it, each naming its clip by a playback id
// ("<message id>/<attachment id>", "media-history/…", "voice-preview"), so starting one clip stops
// any other.
//
//     VoicePlayback& playback = VoicePlayback::instance();
//     co_await playback.toggle(id, attachment.url);        // play, pause or resume
//     connect(&playback, &VoicePlayback::changed, ...);    // current id, playing, position, speed …
//
// - One clip is current at a time; starting another makes the previous one not current. Every step
//   after an await checks that its id is still current, so of overlapping starts the newest wins.
// - Before every start and resume it claims the sound output (ChatSoundOwner), which stops a video.
// - A clip that cannot be played is reported once per id (crash report, service "VoicePlayback");
//   it shows failed until it is started again.
// - The speed (1×, 1.5×, 2×) is kept across clips.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zt::media {
class AudioPlayer;
}

namespace zt {

// The player seam: the real one over libs/media, fakes in tests. Calls may throw.
class VoicePlayerBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoicePlayerBackend() override;

    virtual QCoro::Task<void> play(QString source, qint64 positionMs, double speed) = 0;
    virtual QCoro::Task<void> resume() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> seek(qint64 positionMs) = 0;
    virtual QCoro::Task<void> setSpeed(double speed) = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void completed();
    void failed(const QString& error);
};

// A network source starts with "http://", "https://" or "blob:"; anything else is a file here.
bool isNetworkVoiceSource(const QString& source);

// Over one media::AudioPlayer (a QMediaPlayer with its output).
class AudioPlayersBackend final : public VoicePlayerBackend {
    Q_OBJECT
public:
    explicit AudioPlayersBackend(std::unique_ptr<media::AudioPlayer> player = nullptr);
    ~AudioPlayersBackend() override;

    QCoro::Task<void> play(QString source, qint64 positionMs, double speed) override;
    QCoro::Task<void> resume() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(qint64 positionMs) override;
    QCoro::Task<void> setSpeed(double speed) override;
    void dispose() override;

    bool started() const { return started_; }
    double speed() const { return speed_; }

private:
    std::unique_ptr<media::AudioPlayer> player_;
    double speed_ = 1.0;
    bool started_ = false;
};

class VoicePlayback : public QObject {
    Q_OBJECT
public:
    using BackendFactory = std::function<std::unique_ptr<VoicePlayerBackend>()>;
    using FailureReporter = std::function<void(const std::exception_ptr& error)>;

    explicit VoicePlayback(BackendFactory factory = {}, FailureReporter reporter = {},
                           QObject* parent = nullptr);
    ~VoicePlayback() override;

    // The process's player, made on first use.
    static VoicePlayback& instance();

    QCoro::Task<void> toggle(QString id, QString source);
    QCoro::Task<void> seek(QString id, QString source, std::chrono::milliseconds duration, double fraction);
    QCoro::Task<void> cycleSpeed();
    QCoro::Task<void> stop();

    bool isCurrent(const QString& id) const { return current_ && *current_ == id; }
    std::optional<QString> currentId() const { return current_; }
    bool playing() const { return playing_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    std::chrono::milliseconds position() const { return position_; }
    std::optional<std::chrono::milliseconds> duration() const { return duration_; }
    double speed() const { return speed_; }
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> start(QString id, QString source, std::chrono::milliseconds position);
    void ensureBackend();
    void claim();
    void reportOnce(const QString& id, const std::exception_ptr& error);
    void onBackendError(const QString& error);
    QCoro::Task<void> guarded(QCoro::Task<void> call);

    BackendFactory factory_;
    FailureReporter reporter_;
    QSet<QString> reported_;
    std::unique_ptr<VoicePlayerBackend> backend_;
    std::optional<QString> current_;
    bool playing_ = false;
    bool loading_ = false;
    std::chrono::milliseconds position_{0};
    std::optional<std::chrono::milliseconds> duration_;
    double speed_ = 1.0;
    bool failed_ = false;
    quint64 starts_ = 0;  // the start under way; an older one that resumes late changes nothing
};

// "1×", "1.5×", "2×".
QString voiceSpeedText(double speed);

}  // namespace zt

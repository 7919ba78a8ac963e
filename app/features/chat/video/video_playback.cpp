/*
 * Keeps at most one clip playing on an engine it owns and passes that engine's signals on as its
 * own. A toggle of the current, loaded clip works on the engine in place; other toggles, and an
 * open of a different clip, go through start, which stops the old clip, claims the sound output,
 * builds an engine and waits for it to load. Those waits can outlast the clip, so generation_
 * tells a resumed start whether it still counts. Errors thrown by engine calls and errors found in
 * the engine's value both end in fail.
 */
#include "features/chat/video/video_playback.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <stdexcept>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/voice/chat_sound_owner.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/media/video_player.h"

Q_LOGGING_CATEGORY(lcVideoPlayback, "zt.chat.video.playback")

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

const AudioContext kVoiceContext{QStringLiteral("voice")};

// Used when the constructor gets no reporter. An error turned down by shouldReportToSentry is not
// captured, but fail still logs it.
void defaultReport(const std::exception_ptr& error) {
    if (ErrorMessages::shouldReportToSentry(error)) {
        crash_reporting::CrashReporter::instance().captureException(
            error, {{u"service"_s, u"VideoPlayback"_s}, {u"platform"_s, u"windows"_s}});
    }
}

class QtVideoPlayerEngine final : public VideoPlayerEngine {
public:
    explicit QtVideoPlayerEngine(const QString& url) : player_(QUrl(url)) {
        // Ends the wait in initialize once the player has loaded or has an error. ready_ is moved
        // out before complete(), so later changes find it empty and cannot complete it a second
        // time.
        QObject::connect(&player_, &media::QtVideoPlayer::changed, this, [this] {
            if (ready_ && (player_.loaded() || !player_.error().isEmpty())) {
                std::unique_ptr<async::Completer<void>> done = std::move(ready_);
                done->complete();
            }
            Q_EMIT changed();
        });
        QObject::connect(&player_, &media::QtVideoPlayer::frameChanged, this,
                         [this] { Q_EMIT frameChanged(); });
    }

    VideoEngineValue value() const override {
        VideoEngineValue v;
        v.initialized = initialized_;
        v.playing = player_.playing();
        v.buffering = player_.buffering();
        v.position = std::chrono::milliseconds(player_.positionMs());
        v.duration = std::chrono::milliseconds(player_.durationMs());
        v.size = player_.size();
        if (!player_.error().isEmpty()) {
            v.errorDescription = player_.error();
        }
        return v;
    }

    QCoro::Task<void> initialize() override {
        // Waits only if loading is still open. If the player had already loaded or failed, the
        // change that completes ready_ might be past and the wait might not end.
        if (!player_.loaded() && player_.error().isEmpty()) {
            ready_ = std::make_unique<async::Completer<void>>();
            async::SharedResult<void> loaded = ready_->result();
            co_await loaded;
        }
        if (!player_.error().isEmpty()) {
            throw std::runtime_error(player_.error().toStdString());
        }
        // Reached only after a load without error. After a failed load it stays false, which makes
        // the next toggle of the clip build a new engine instead of resuming this one.
        initialized_ = true;
    }
    QCoro::Task<void> play() override {
        ChatAudioSession::forVoice(kVoiceContext);
        player_.play();
        co_return;
    }
    QCoro::Task<void> pause() override {
        player_.pause();
        co_return;
    }
    QCoro::Task<void> seekTo(std::chrono::milliseconds position) override {
        player_.seek(position.count());
        co_return;
    }
    QCoro::Task<void> setVolume(double volume) override {
        player_.setVolume(volume);
        co_return;
    }
    QImage frame() const override { return player_.frame(); }

private:
    media::QtVideoPlayer player_;
    std::unique_ptr<async::Completer<void>> ready_;
    bool initialized_ = false;
};

}  // namespace

VideoPlayerEngine::~VideoPlayerEngine() = default;

std::unique_ptr<VideoPlayerEngine> createQtVideoPlayerEngine(const QString& url) {
    return std::make_unique<QtVideoPlayerEngine>(url);
}

bool isPlayableVideoUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == "http"_L1 || scheme == "https"_L1) && !parsed.host().isEmpty();
}

VideoPlayback::VideoPlayback(EngineFactory factory, FailureReporter reporter, QObject* parent)
    : QObject(parent),
      factory_(factory ? std::move(factory) : EngineFactory(createQtVideoPlayerEngine)),
      reporter_(reporter ? std::move(reporter) : FailureReporter(defaultReport)) {}

VideoPlayback::~VideoPlayback() {
    ++generation_;
    // The callback given in claim captures this, so the claim must not outlive the object.
    ChatSoundOwner::release(this);
    engine_.reset();
}

VideoPlayback& VideoPlayback::instance() {
    static VideoPlayback* playback = [] {
        // Made with new and never deleted, so the pointer captured below stays valid until the
        // process ends.
        auto* made = new VideoPlayback();
        // The chat sounds keep quiet while a video is heard.
        chatVideoPlaying() = [made] { return made->playing() && !made->muted(); };
        return made;
    }();
    return *playback;
}

VideoEngineValue VideoPlayback::value() const {
    return engine_ ? engine_->value() : VideoEngineValue{};
}

QImage VideoPlayback::frame() const {
    return engine_ ? engine_->frame() : QImage();
}

void VideoPlayback::claim() {
    ChatSoundOwner::claim(this, [this] { async::detach(stop(), u"VideoPlaybackStop"_s); });
}

void VideoPlayback::dropEngine() {
    if (engine_) {
        // Cut off first, so that a late signal from the old engine cannot be taken for one from
        // the next clip.
        engine_->disconnect(this);
        // Later: the engine may be the one whose signal brought us here.
        engine_.release()->deleteLater();
    }
}

// Awaits an engine call and turns what it throws into the failed state, so callers such as toggle
// and seek finish normally. After a stop there is no current clip and the error is dropped.
QCoro::Task<void> VideoPlayback::guarded(QCoro::Task<void> action) {
    try {
        co_await std::move(action);
    } catch (...) {
        if (current_) {
            fail(*current_, std::current_exception());
        }
    }
}

void VideoPlayback::fail(const QString& id, const std::exception_ptr& error) {
    // One load error can come here twice, from onEngineChanged and from the catch in start; the
    // set of ids holds it to one report.
    if (!reported_.contains(id)) {
        reported_.insert(id);
        reporter_(error);
    }
    qCWarning(lcVideoPlayback).noquote() << u"⚠️ Video "_s + id + u" failed: "_s + failureText(error);
    starting_ = false;
    failed_ = true;
    Q_EMIT changed();
}

void VideoPlayback::onEngineChanged() {
    if (!engine_ || !current_) {
        return;
    }
    const VideoEngineValue v = engine_->value();
    // The error stays in the engine's value, so without the failed_ test each later change would
    // fail the clip again.
    if (v.errorDescription && !failed_) {
        fail(*current_, std::make_exception_ptr(std::runtime_error(v.errorDescription->toStdString())));
        return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> VideoPlayback::start(QString id, QString url) {
    QCoro::Task<void> stopping = stop();
    co_await std::move(stopping);
    claim();
    // On a fresh object stop raises the count to 1 and this line takes 2. A second tap makes them
    // 3 and 4, so the first start wakes holding 2 and leaves.
    const quint64 generation = ++generation_;
    current_ = id;
    failed_ = false;
    muted_ = false;
    if (!isPlayableVideoUrl(url)) {
        // Never handed to the player: only network videos play here.
        fail(id, std::make_exception_ptr(std::runtime_error("not an http(s) video address")));
        co_return;
    }
    engine_ = factory_(url);
    VideoPlayerEngine* engine = engine_.get();
    // An engine dropped for a newer start is deleted later, which may be after this playback is gone:
    // its wait then ends here with no playback to ask for the generation.
    const QPointer<VideoPlayback> self(this);
    starting_ = true;
    connect(engine, &VideoPlayerEngine::changed, this, &VideoPlayback::onEngineChanged);
    connect(engine, &VideoPlayerEngine::frameChanged, this, &VideoPlayback::frameChanged);
    Q_EMIT changed();
    try {
        QCoro::Task<void> init = engine->initialize();
        co_await std::move(init);
        // self comes first because generation_ is a member and cannot be read once the playback is
        // gone.
        if (!self || generation != generation_) {
            co_return;
        }
        QCoro::Task<void> loud = engine->setVolume(1.0);
        co_await std::move(loud);
        QCoro::Task<void> play = engine->play();
        co_await std::move(play);
        if (!self || generation != generation_) {
            co_return;
        }
        starting_ = false;
        Q_EMIT changed();
    } catch (...) {
        if (self && generation == generation_) {
            fail(id, std::current_exception());
        }
    }
}

QCoro::Task<void> VideoPlayback::toggle(QString id, QString url) {
    // A clip that is still loading is not initialized, so a second tap on it falls through to
    // start and gets a new engine.
    if (isCurrent(id) && engine_ && engine_->value().initialized) {
        const VideoEngineValue v = engine_->value();
        if (v.playing) {
            co_await guarded(engine_->pause());
        } else {
            // A duration of 0 must not count as played to the end, since position 0 would already
            // satisfy the comparison. At 10 s of 10 s the clip rewinds first.
            if (v.duration.count() > 0 && v.position >= v.duration) {
                co_await guarded(engine_->seekTo(std::chrono::milliseconds(0)));
            }
            claim();
            // Tested again because a stop during the seek or the claim leaves engine_ null.
            if (engine_) {
                co_await guarded(engine_->play());
            }
        }
        Q_EMIT changed();
        co_return;
    }
    QCoro::Task<void> starting = start(std::move(id), std::move(url));
    co_await std::move(starting);
}

QCoro::Task<void> VideoPlayback::open(QString id, QString url) {
    if (isCurrent(id)) {
        QCoro::Task<void> loud = setMuted(false);
        co_await std::move(loud);
        // A clip still loading is skipped here: the start already under way will play it.
        if (engine_ && engine_->value().initialized && !engine_->value().playing) {
            claim();
            co_await guarded(engine_->play());
        }
        co_return;
    }
    QCoro::Task<void> starting = start(std::move(id), std::move(url));
    co_await std::move(starting);
}

QCoro::Task<void> VideoPlayback::seek(std::chrono::milliseconds position) {
    if (engine_) {
        co_await guarded(engine_->seekTo(position));
    }
}

QCoro::Task<void> VideoPlayback::setMuted(bool muted) {
    muted_ = muted;
    Q_EMIT changed();
    if (engine_) {
        co_await guarded(engine_->setVolume(muted ? 0.0 : 1.0));
    }
}

// Has no co_await, so it runs to its end within the call, and the sound owner's callback returns
// with the engine already dropped. The fields are cleared before changed goes out, so listeners
// read the stopped state.
QCoro::Task<void> VideoPlayback::stop() {
    ++generation_;
    dropEngine();
    current_.reset();
    starting_ = false;
    failed_ = false;
    muted_ = false;
    Q_EMIT changed();
    co_return;
}

}  // namespace zt

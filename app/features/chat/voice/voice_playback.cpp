/*
 * Plays one voice clip at a time and holds the state that the views show. A toggle or seek on a
 * clip that can't simply continue goes through start(), which claims the chat's sound, creates the
 * backend if needed and awaits its play call; the backend's signals then update position, duration
 * and end. State is changed and announced before the backend is awaited, so views react at once.
 * Because calls can overlap while suspended, each start takes a number, and a result that comes
 * back under an old number leaves the newer state alone. The backend class in the first half
 * adapts a media player to this and remembers the speed across pauses.
 */
#include "features/chat/voice/voice_playback.h"

#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "features/chat/voice/chat_sound_owner.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/media/audio_player.h"

Q_LOGGING_CATEGORY(lcVoicePlayback, "zt.chat.voice.playback")

namespace zt {

namespace {

const AudioContext kVoiceContext{QStringLiteral("voice")};

// Logs every error it gets, but passes on to crash reporting only those that ErrorMessages
// selects.
void defaultReport(const std::exception_ptr& error) {
    qCWarning(lcVoicePlayback).noquote()
        << QStringLiteral("Voice message could not play: ") + failureText(error);
    if (ErrorMessages::shouldReportToSentry(error))
        crash_reporting::CrashReporter::instance().captureException(
            error, {{QStringLiteral("service"), QStringLiteral("VoicePlayback")},
                    {QStringLiteral("platform"), QStringLiteral("windows")}});
}

}  // namespace

VoicePlayerBackend::~VoicePlayerBackend() = default;

// play() takes whatever lacks one of these prefixes as a local file path, which is how a freshly
// recorded clip gets in.
bool isNetworkVoiceSource(const QString& source) {
    return source.startsWith(QStringLiteral("http://")) || source.startsWith(QStringLiteral("https://")) ||
           source.startsWith(QStringLiteral("blob:"));
}

// --- the backend over libs/media --------------------------------------------------------------------

AudioPlayersBackend::AudioPlayersBackend(std::unique_ptr<media::AudioPlayer> player)
    : player_(player ? std::move(player) : media::QtAudioPlayer::create()) {
    // The desktop has no audio context to set; the player takes its output as it is.
    QObject::connect(player_.get(), &media::AudioPlayer::positionChanged, this,
                     [this](qint64 ms) { Q_EMIT positionChanged(ms); });
    QObject::connect(player_.get(), &media::AudioPlayer::durationChanged, this,
                     [this](qint64 ms) { Q_EMIT durationChanged(ms); });
    // Cleared before the signal goes out, so a speed chosen after the end is only stored until the
    // next resume().
    QObject::connect(player_.get(), &media::AudioPlayer::completed, this, [this] {
        started_ = false;
        Q_EMIT completed();
    });
    QObject::connect(player_.get(), &media::AudioPlayer::error, this,
                     [this](const QString& text) { Q_EMIT failed(text); });
}

AudioPlayersBackend::~AudioPlayersBackend() = default;

// The old source is released before the new one is set, and the seek comes before resume(), so the
// sound starts at the wanted place.
QCoro::Task<void> AudioPlayersBackend::play(QString source, qint64 positionMs, double speed) {
    started_ = false;
    speed_ = speed;
    player_->release();
    player_->setSource(isNetworkVoiceSource(source) ? QUrl(source) : QUrl::fromLocalFile(source));
    if (positionMs > 0)
        player_->seek(positionMs);
    co_await resume();
}

// Sets the rate on every resume, because setSpeed() only stores a change made while nothing runs.
QCoro::Task<void> AudioPlayersBackend::resume() {
    ChatAudioSession::forVoice(kVoiceContext);
    player_->resume();
    started_ = true;
    player_->setPlaybackRate(speed_);
    // With no co_await in the body, this line is what makes the function a coroutine.
    co_return;
}

QCoro::Task<void> AudioPlayersBackend::pause() {
    started_ = false;
    player_->pause();
    co_return;
}

QCoro::Task<void> AudioPlayersBackend::stop() {
    started_ = false;
    player_->stop();
    co_return;
}

QCoro::Task<void> AudioPlayersBackend::seek(qint64 positionMs) {
    player_->seek(positionMs);
    co_return;
}

QCoro::Task<void> AudioPlayersBackend::setSpeed(double speed) {
    speed_ = speed;
    if (started_)
        player_->setPlaybackRate(speed);
    co_return;
}

// Disconnects first, so that stopping the player sends no more signals through this object.
void AudioPlayersBackend::dispose() {
    player_->disconnect(this);
    player_->stop();
}

// --- the playback ----------------------------------------------------------------------------------

VoicePlayback::VoicePlayback(BackendFactory factory, FailureReporter reporter, QObject* parent)
    : QObject(parent),
      factory_(factory ? std::move(factory)
                       : BackendFactory([] { return std::make_unique<AudioPlayersBackend>(); })),
      reporter_(reporter ? std::move(reporter) : FailureReporter(&defaultReport)) {}

// The owner was given a callback that captures this object, so the claim is given up before the
// object goes away.
VoicePlayback::~VoicePlayback() {
    ChatSoundOwner::release(this);
}

VoicePlayback& VoicePlayback::instance() {
    // Allocated and never deleted, so it stays usable during static destruction at exit.
    static VoicePlayback* playback = new VoicePlayback();  // lives as long as the process
    return *playback;
}

// The backend is created with the first clip and reused for later ones, so its signals are
// connected once per backend.
void VoicePlayback::ensureBackend() {
    if (backend_)
        return;
    backend_ = factory_();
    QObject::connect(backend_.get(), &VoicePlayerBackend::positionChanged, this, [this](qint64 ms) {
        position_ = std::chrono::milliseconds(ms);
        Q_EMIT changed();
    });
    QObject::connect(backend_.get(), &VoicePlayerBackend::durationChanged, this, [this](qint64 ms) {
        // A report of 0 or less doesn't wipe out a length already known.
        if (ms > 0)
            duration_ = std::chrono::milliseconds(ms);
        Q_EMIT changed();
    });
    QObject::connect(backend_.get(), &VoicePlayerBackend::completed, this, [this] {
        // An end reported while a clip is still loading must not mark the new clip as finished.
        if (loading_)
            return;
        playing_ = false;
        // The clip stays current and keeps its duration, so the next toggle resumes it from the
        // start instead of loading it again.
        position_ = std::chrono::milliseconds(0);
        Q_EMIT changed();
    });
    QObject::connect(backend_.get(), &VoicePlayerBackend::failed, this, &VoicePlayback::onBackendError);
}

// Registers with a callback that stops this playback, by which the owner can silence it.
void VoicePlayback::claim() {
    ChatSoundOwner::claim(this, [this] { async::detach(stop(), QStringLiteral("VoicePlayback")); });
}

// The first failure of an id goes to the reporter; repeats, such as further presses on a broken
// clip, only reach the info log.
void VoicePlayback::reportOnce(const QString& id, const std::exception_ptr& error) {
    if (reported_.contains(id)) {
        qCInfo(lcVoicePlayback).noquote()
            << QStringLiteral("Voice message could not play (again): ") + failureText(error);
        return;
    }
    reported_.insert(id);
    reporter_(error);
}

void VoicePlayback::onBackendError(const QString& error) {
    // With no current clip the error is filed under an empty id, and the visible state stays as it
    // is.
    reportOnce(current_.value_or(QString()),
               std::make_exception_ptr(std::runtime_error(error.toStdString())));
    if (!current_)
        return;
    failed_ = true;
    playing_ = false;
    loading_ = false;
    Q_EMIT changed();
}

// Keeps errors of pause, resume, seek, speed and stop calls in the log without marking the clip as
// failed. start() awaits play directly, because there a failure must show.
QCoro::Task<void> VoicePlayback::guarded(QCoro::Task<void> call) {
    try {
        co_await std::move(call);
    } catch (...) {
        qCWarning(lcVoicePlayback).noquote()
            << QStringLiteral("⚠️ Voice playback: ") + failureText(std::current_exception());
    }
}

// A playing clip pauses and a paused one resumes. Everything else, such as another clip, a failed
// one or one whose length isn't known yet, starts from 0. The strings are taken by value because
// the coroutine can outlive the caller's copies.
QCoro::Task<void> VoicePlayback::toggle(QString id, QString source) {
    if (isCurrent(id) && playing_) {
        playing_ = false;
        Q_EMIT changed();
        co_await guarded(backend_->pause());
        co_return;
    }
    if (isCurrent(id) && !failed_ && duration_ && backend_) {
        claim();
        playing_ = true;
        Q_EMIT changed();
        co_await guarded(backend_->resume());
        co_return;
    }
    co_await start(std::move(id), std::move(source), std::chrono::milliseconds(0));
}

QCoro::Task<void> VoicePlayback::start(QString id, QString source, std::chrono::milliseconds position) {
    // The object may be destroyed while play is awaited; the guard tells whether members may still
    // be touched afterwards.
    async::Guard guard(this);
    claim();
    ensureBackend();
    // If clip A starts as 1 and clip B as 2 before A returns, A finds 2 in starts_ and changes
    // nothing. stop() raises the number as well.
    const quint64 mine = ++starts_;
    current_ = id;
    playing_ = true;
    loading_ = true;
    failed_ = false;
    position_ = position;
    duration_.reset();
    Q_EMIT changed();
    const auto stillMine = [&] { return guard && isCurrent(id) && starts_ == mine; };
    try {
        co_await backend_->play(source, position.count(), speed_);
    } catch (...) {
        // Has to come before the report, which already uses members.
        if (!guard)
            co_return;
        // Reported even when another clip has taken over; only the failed state is reserved for
        // the newest start.
        reportOnce(id, std::current_exception());
        if (stillMine()) {
            failed_ = true;
            playing_ = false;
        }
    }
    if (stillMine()) {
        // Reached after success and failure alike, so the spinner ends in both cases.
        loading_ = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> VoicePlayback::seek(QString id, QString source, std::chrono::milliseconds duration,
                                      double fraction) {
    // Clamped first, then rounded to whole milliseconds: 0.5 of 42'000 gives 21'000, and 1.3 gives
    // 42'000.
    const auto target =
        std::chrono::milliseconds(qint64(std::llround(duration.count() * std::clamp(fraction, 0.0, 1.0))));
    // A current clip only moves, so a paused one stays paused. Any other clip starts playing from
    // the target.
    if (isCurrent(id) && !failed_ && backend_) {
        position_ = target;
        Q_EMIT changed();
        co_await guarded(backend_->seek(target.count()));
        co_return;
    }
    co_await start(std::move(id), std::move(source), target);
}

// Goes 1, 1.5, 2 and back to 1; a speed outside the table also leads to 1. With no backend or clip
// the value is just kept, and start() hands it to play.
QCoro::Task<void> VoicePlayback::cycleSpeed() {
    static constexpr std::array<double, 3> kSpeeds{1.0, 1.5, 2.0};
    const auto at = std::find(kSpeeds.begin(), kSpeeds.end(), speed_);
    speed_ = at == kSpeeds.end() ? 1.0 : (at + 1 == kSpeeds.end() ? kSpeeds.front() : *(at + 1));
    Q_EMIT changed();
    if (backend_ && current_)
        co_await guarded(backend_->setSpeed(speed_));
}

QCoro::Task<void> VoicePlayback::stop() {
    // Returning early keeps a second stop from announcing a change that didn't happen.
    if (!current_)
        co_return;
    current_.reset();
    playing_ = false;
    loading_ = false;
    position_ = std::chrono::milliseconds(0);
    duration_.reset();
    // Makes a start that is still suspended stale, so it can't alter the state when it returns.
    // The backend itself is kept for the next clip.
    ++starts_;
    Q_EMIT changed();
    if (backend_)
        co_await guarded(backend_->stop());
}

void VoicePlayback::dispose() {
    if (backend_) {
        // Cuts the signals before the backend shuts down, so nothing it sends then alters the
        // state. A later start creates a new one.
        backend_->disconnect(this);
        backend_->dispose();
        backend_.reset();
    }
    ChatSoundOwner::release(this);
}

// Whole speeds are written without decimals: 2.0 gives "2×" and 1.5 gives "1.5×".
QString voiceSpeedText(double speed) {
    if (speed == std::floor(speed))
        return QString::number(qint64(speed)) + QStringLiteral("×");
    return QString::number(speed) + QStringLiteral("×");
}

}  // namespace zt

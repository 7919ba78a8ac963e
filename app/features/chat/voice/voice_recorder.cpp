/*
 * Takes one voice message from the permission question to a clip on disk. start() settles
 * permission and microphone, then record() either lets the platform recorder write a file itself
 * or collects raw samples in pcm_; whether pcm_ holds a value is how stop() later knows which of
 * the two ran. Levels arrive by signal and gather in levels_, from which stop() builds the
 * waveform. Length comes from the clock, not from the audio, so it depends on when startedMs_ and
 * stoppedMs_ are set. The recorder can be destroyed while a coroutine waits, which is what the
 * async::Guard checks are for.
 */
#include "features/chat/voice/voice_recorder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "core/errors/app_exception.h"
#include "core/storage/app_directories.h"
#include "features/chat/voice/voice_input_devices.h"
#include "features/chat/voice/voice_waveform.h"
#include "features/chat/voice/wav_writer.h"
#include "libs/async/clock.h"
#include "libs/async/guard.h"
#include "libs/async/sleep.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/private_files/private_files.h"

Q_LOGGING_CATEGORY(lcVoiceRecorder, "zt.chat.voice")

namespace zt {

namespace {

constexpr qint64 kLevelIntervalMs = 100;
// Compared with a strict less-than: 699 ms is dropped, exactly 700 ms is kept.
constexpr qint64 kShortestUs = 700'000;

QString warn(const QString& what, const std::exception_ptr& error) {
    return QStringLiteral("⚠️ ") + what + failureText(error);
}

// The platform tag is fixed text and does not follow platform_, so the step is what tells a
// fallback ("start-aac") from a failed start ("start").
void defaultReport(const QString& step, std::exception_ptr error) {
    qCWarning(lcVoiceRecorder).noquote()
        << QStringLiteral("Voice recording failed at %1: %2").arg(step, failureText(error));
    crash_reporting::CrashReporter::instance().captureException(
        error, {{QStringLiteral("service"), QStringLiteral("VoiceRecorder")},
                {QStringLiteral("step"), step},
                {QStringLiteral("platform"), QStringLiteral("windows")}});
}

// WAV and raw PCM share the second branch. wavFromPcm16 receives only bytes, so the rate and
// channel count set here must agree with the header it writes. An absent device leaves the choice
// to the recorder.
media::RecordConfig configFor(media::AudioEncoder encoder, const std::optional<media::InputDevice>& device) {
    media::RecordConfig c;
    c.encoder = encoder;
    if (encoder == media::AudioEncoder::aacLc) {
        c.bitRate = 64'000;
        c.sampleRate = 44'100;
    } else {
        c.bitRate = 128'000;
        c.sampleRate = 16'000;
    }
    c.numChannels = 1;
    c.device = device;
    return c;
}

}  // namespace

QString voiceRecorderProblemName(VoiceRecorderProblem problem) {
    switch (problem) {
        case VoiceRecorderProblem::permissionDenied:
            return QStringLiteral("permissionDenied");
        case VoiceRecorderProblem::unavailable:
            return QStringLiteral("unavailable");
        case VoiceRecorderProblem::unusable:
            return QStringLiteral("unusable");
    }
    return {};
}

namespace {
// A free function because the text is needed before the exception's own members exist. Without a
// cause it gives, for example, "VoiceRecorderException(permissionDenied, null)".
std::string exceptionText(VoiceRecorderProblem problem, const std::exception_ptr& cause) {
    const QString c = cause ? failureText(cause) : QStringLiteral("null");
    const QString text = QStringLiteral("VoiceRecorderException(") + voiceRecorderProblemName(problem) +
                         QStringLiteral(", ") + c + u')';
    return text.toStdString();
}
}  // namespace

// The base is initialised first, so exceptionText reads the cause before the move empties it.
VoiceRecorderException::VoiceRecorderException(VoiceRecorderProblem problem, std::exception_ptr cause)
    : std::runtime_error(exceptionText(problem, cause)), problem_(problem), cause_(std::move(cause)) {}

QString VoiceRecorderException::text() const {
    return QString::fromStdString(what());
}

// --- the clip --------------------------------------------------------------------------------------

QCoro::Task<void> VoiceClip::discard() const {
    const QString file = path;
    // Makes a second discard, or one on a clip without a path, do nothing.
    if (file.isEmpty() || !QFileInfo::exists(file))
        co_return;
    QFile f(file);
    if (!f.remove())
        qCWarning(lcVoiceRecorder).noquote()
            << QStringLiteral("⚠️ Could not delete a voice recording: ") + f.errorString();
}

QCoro::Task<bool> VoiceClip::waitUntilReady(async::Clock& clock) const {
    // Copied into the coroutine's frame, so the loop does not read the clip again after a wait,
    // when the clip may be gone. The clock is a reference and must outlive the wait.
    const QString file = path;
    const std::optional<qint64> known = knownLength;
    const qint64 deadline = clock.monotonicMs() + 2'000;
    for (;;) {
        // A known length replaces the file check and never changes, so a known 0 waits out the
        // full two seconds. The QFileInfo is built anew on each pass, which keeps a cached size
        // from hiding growth.
        const qint64 length = known ? *known : (QFileInfo::exists(file) ? QFileInfo(file).size() : 0);
        if (length >= 1)
            co_return true;
        // Tested after the length, so a file that fills during the last sleep still counts.
        if (clock.monotonicMs() >= deadline)
            co_return false;
        co_await async::sleep(clock, 100);
    }
}

QCoro::Task<bool> VoiceClip::waitUntilReady() const {
    return waitUntilReady(async::defaultClock());
}

// --- the recorder ----------------------------------------------------------------------------------

VoiceRecorder::~VoiceRecorder() = default;

// Each empty argument selects a production default. A clock passed in is kept by reference and has
// to outlive the recorder.
RecordVoiceRecorder::RecordVoiceRecorder(std::unique_ptr<media::AudioRecorder> recorder, QString platform,
                                         DirectoryProvider directory, VoiceFailureReporter reporter,
                                         async::Clock* clock)
    : recorder_(recorder ? std::move(recorder) : media::QtAudioRecorder::create()),
      platform_(platform.isEmpty() ? QStringLiteral("windows") : std::move(platform)),
      directory_(directory ? std::move(directory) : DirectoryProvider(&voiceRecordingsDirectory)),
      reporter_(reporter ? std::move(reporter) : VoiceFailureReporter(&defaultReport)),
      clock_(clock ? *clock : async::defaultClock()) {}

// The handlers write to levels_ and pcm_. QObject would drop the connections only in its own
// destructor, after those members are gone, so they are cut here first.
RecordVoiceRecorder::~RecordVoiceRecorder() {
    QObject::disconnect(levelSubscription_);
    QObject::disconnect(pcmSubscription_);
}

void RecordVoiceRecorder::report(const QString& step, std::exception_ptr error) const {
    reporter_(step, std::move(error));
}

// Zero before a successful start, running until stop or cancel, then frozen: started at 5000 and
// stopped at 6000 it stays 1000 ms however far the clock goes on.
std::chrono::microseconds RecordVoiceRecorder::elapsed() const {
    if (!startedMs_)
        return std::chrono::microseconds(0);
    const qint64 end = stoppedMs_ ? *stoppedMs_ : clock_.monotonicMs();
    return std::chrono::milliseconds(end - *startedMs_);
}

// Keeps the first end time; a cancel after a stop does not lengthen the recording.
void RecordVoiceRecorder::stopStopwatch() {
    if (startedMs_ && !stoppedMs_)
        stoppedMs_ = clock_.monotonicMs();
}

QCoro::Task<void> RecordVoiceRecorder::start() {
    async::Guard guard(this);
    bool allowed = false;
    try {
        allowed = co_await recorder_->hasPermission();
    } catch (...) {
        // Only a query that throws is reported. A plain refusal below is an ordinary answer and
        // goes to the caller alone.
        report(QStringLiteral("permission"), std::current_exception());
        throw VoiceRecorderException(VoiceRecorderProblem::unavailable, std::current_exception());
    }
    if (!allowed)
        throw VoiceRecorderException(VoiceRecorderProblem::permissionDenied);
    if (!guard)
        co_return;

    std::optional<media::InputDevice> device;
    // A failed listing is not fatal: device stays empty and recording goes on with the default
    // microphone.
    if (VoiceInputDevices::saved()) {
        try {
            const QList<media::InputDevice> devices = co_await recorder_->listInputDevices();
            device = VoiceInputDevices::pick(devices);
        } catch (...) {
            qCWarning(lcVoiceRecorder).noquote()
                << warn(QStringLiteral("Could not list microphones: "), std::current_exception());
        }
        if (!guard)
            co_return;
    }

    try {
        co_await record(device);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        report(QStringLiteral("start"), error);
        // The platform's refusal is recognised by its text alone, so rewording that error would
        // turn permissionDenied into unavailable.
        const bool refused = failureText(error).contains(QStringLiteral("NotAllowedError"));
        throw VoiceRecorderException(
            refused ? VoiceRecorderProblem::permissionDenied : VoiceRecorderProblem::unavailable, error);
    }
    if (!guard)
        co_return;

    // Set only after record() has succeeded, so setup time, including a failed AAC attempt, does
    // not count towards the length.
    startedMs_ = clock_.monotonicMs();
    levelSubscription_ =
        QObject::connect(recorder_.get(), &media::AudioRecorder::level, this, [this](double dbfs) {
            const int level = loudnessFromDbfs(dbfs);
            levels_.append(level);
            if (!loudnessClosed_)
                Q_EMIT loudness(level);
        });
    QObject::connect(recorder_.get(), &media::AudioRecorder::levelError, this, [](const QString& error) {
        qCWarning(lcVoiceRecorder).noquote() << QStringLiteral("⚠️ Voice level: ") + error;
    });
    // Started after both handlers are connected, so the first level is not lost. A start that
    // throws never gets here.
    recorder_->startLevels(kLevelIntervalMs);
}

// Chooses the path by platform name and sets mimeType_, which stop() later uses to name the clip.
// Failures leave as they are; start() translates them.
QCoro::Task<void> RecordVoiceRecorder::record(std::optional<media::InputDevice> device) {
    async::Guard guard(this);
    const bool streaming = platform_ == QStringLiteral("linux");
    if (streaming) {
        co_await recordStream(device);
        co_return;
    }
    if (platform_ == QStringLiteral("web")) {
        const bool aac = co_await recorder_->isEncoderSupported(media::AudioEncoder::aacLc);
        if (!guard)
            co_return;
        mimeType_ = aac ? QStringLiteral("audio/mp4") : QStringLiteral("audio/wav");
        media::RecordConfig config =
            configFor(aac ? media::AudioEncoder::aacLc : media::AudioEncoder::wav, device);
        co_await recorder_->start(config, QString());
        co_return;
    }
    mimeType_ = QStringLiteral("audio/mp4");
    // C++ forbids co_await inside a catch block, so the error is kept here and the fallback runs
    // after the block.
    std::exception_ptr aacFailure;
    try {
        const QString dir = co_await directory_();
        if (!guard)
            co_return;
        const QString path =
            dir + QStringLiteral("/voice_") + QString::number(clock_.nowMs()) + QStringLiteral(".m4a");
        outputPath_ = path;
        co_await recorder_->start(configFor(media::AudioEncoder::aacLc, device), path);
        co_return;
    } catch (...) {
        aacFailure = std::current_exception();
    }
    if (platform_ != QStringLiteral("windows"))
        std::rethrow_exception(aacFailure);
    // Reported even though recording may still succeed. If the stream fails too, start() adds a
    // second report, "start".
    report(QStringLiteral("start-aac"), aacFailure);
    outputPath_.reset();
    co_await recordStream(device);
}

QCoro::Task<void> RecordVoiceRecorder::recordStream(std::optional<media::InputDevice> device) {
    mimeType_ = QStringLiteral("audio/wav");
    // An empty array, not an absent one: this marks the streaming path for stop() even if no sound
    // ever arrives. It is set and connected before the stream starts so the first chunk has a
    // place to go.
    pcm_ = QByteArray();
    pcmSubscription_ =
        QObject::connect(recorder_.get(), &media::AudioRecorder::pcm, this, [this](const QByteArray& chunk) {
            if (pcm_)
                pcm_->append(chunk);
        });
    try {
        co_await recorder_->startStream(configFor(media::AudioEncoder::pcm16bits, device));
    } catch (...) {
        // Undoes the marking, so a failed stream does not leave the recorder looking as if it were
        // collecting samples.
        QObject::disconnect(pcmSubscription_);
        pcm_.reset();
        throw;
    }
}

QCoro::Task<std::optional<VoiceClip>> RecordVoiceRecorder::stop() {
    async::Guard guard(this);
    // Frozen before any wait, so the time the platform takes to finish the file is not counted.
    stopStopwatch();
    QObject::disconnect(levelSubscription_);
    recorder_->stopLevels();
    const std::chrono::microseconds took = elapsed();

    VoiceClip clip;
    clip.mimeType = mimeType_;
    try {
        if (!pcm_) {
            const std::optional<QString> path = co_await recorder_->stop();
            if (!path || path->isEmpty())
                co_return std::nullopt;
            clip.path = *path;
            clip.fileName = mimeType_ == QStringLiteral("audio/wav") ? QStringLiteral("voice.wav")
                                                                     : QStringLiteral("voice.m4a");
        } else {
            co_await recorder_->stop();
            if (!guard)
                co_return std::nullopt;
            // Disconnected only after the platform has stopped, so chunks delivered while it was
            // stopping still join the recording.
            QObject::disconnect(pcmSubscription_);
            const QByteArray bytes = wavFromPcm16(pcm_ ? *pcm_ : QByteArray());
            pcm_.reset();
            const QString dir = co_await directory_();
            if (!guard)
                co_return std::nullopt;
            clip.path =
                dir + QStringLiteral("/voice_") + QString::number(clock_.nowMs()) + QStringLiteral(".wav");
            QFile file(clip.path);
            // Permissions are narrowed before the first byte is written, so the sound never lies
            // in a file with wider access. The flush is checked because a full disk may show up
            // only there.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !private_files::restrict(file) ||
                file.write(bytes) != bytes.size() || !file.flush())
                throw std::runtime_error("Could not write the recording: " +
                                         file.errorString().toStdString());
            file.close();
            clip.fileName = QStringLiteral("voice.wav");
        }
    } catch (...) {
        // The caller sees the same empty result as for a recording that was too short; only the
        // report tells them apart.
        report(QStringLiteral("stop"), std::current_exception());
        co_return std::nullopt;
    }

    clip.durationMs = took.count() / 1000;
    clip.waveform = waveformForClip(levels_);
    // Checked after the file exists, so both paths share one limit and the short file is deleted
    // here.
    if (took.count() < kShortestUs) {
        co_await clip.discard();
        co_return std::nullopt;
    }
    // A written WAV has at least its header and passes at once; the wait matters for a compressed
    // file the platform finishes late.
    const bool ready = co_await clip.waitUntilReady(clock_);
    if (ready)
        co_return clip;
    if (guard)
        report(QStringLiteral("stop-not-ready"),
               std::make_exception_ptr(std::logic_error("the recording has no length")));
    co_await clip.discard();
    // Thrown outside the try above, which would otherwise have turned it into an empty result.
    throw VoiceRecorderException(VoiceRecorderProblem::unusable);
}

// Ends the recording without a clip. A platform failure is only logged, and the collected samples
// are dropped either way.
QCoro::Task<void> RecordVoiceRecorder::cancel() {
    async::Guard guard(this);
    stopStopwatch();
    QObject::disconnect(levelSubscription_);
    recorder_->stopLevels();
    QObject::disconnect(pcmSubscription_);
    try {
        co_await recorder_->cancel();
    } catch (...) {
        qCWarning(lcVoiceRecorder).noquote()
            << warn(QStringLiteral("Voice recording could not cancel: "), std::current_exception());
    }
    if (guard)
        pcm_.reset();
}

QCoro::Task<void> RecordVoiceRecorder::dispose() {
    QObject::disconnect(levelSubscription_);
    QObject::disconnect(pcmSubscription_);
    // Set before the wait, as a second bar besides the disconnect against emitting loudness while
    // the platform shuts down.
    loudnessClosed_ = true;
    try {
        recorder_->stopLevels();
        co_await recorder_->dispose();
    } catch (...) {
        qCWarning(lcVoiceRecorder).noquote()
            << warn(QStringLiteral("Voice recorder dispose: "), std::current_exception());
    }
}

QString currentVoicePlatform() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    // Any build that is not Windows lands here and so takes the streaming path.
    return QStringLiteral("linux");
#endif
}

QCoro::Task<QString> voiceRecordingsDirectory() {
    const QString dir = AppDirectories::system().temporary;
    ensurePrivateFolder(dir);
    co_return dir;
}

// Returns a reference to the one stored factory, so assigning to it changes what later callers
// get. The null recorder makes the constructor create the Qt one.
VoiceRecorderFactory& createVoiceRecorder() {
    static VoiceRecorderFactory factory = [] {
        return std::make_unique<RecordVoiceRecorder>(nullptr, currentVoicePlatform());
    };
    return factory;
}

}  // namespace zt

#pragma once
// One voice recording from a microphone to a finished clip. The composer makes a recorder for every
// recording through `createVoiceRecorder`, starts it and hands it to the record strip, which stops,
// cancels and disposes it.
//
//     std::unique_ptr<VoiceRecorder> recorder = createVoiceRecorder()();
//     co_await recorder->start();                     // VoiceRecorderException when it cannot
//     connect(recorder.get(), &VoiceRecorder::loudness, ...);   // 0..100 every 100 ms
//     std::optional<VoiceClip> clip = co_await recorder->stop();   // none: shorter than 700 ms
//
// Paths: the compressed path (AAC in MP4, "voice_<ms>.m4a") where the platform name is neither
// "linux" nor "web", falling back to the streaming path when its start fails on "windows"; the
// streaming path (s16 16 kHz mono into memory, written as "voice_<ms>.wav" at stop) on "linux". The
// platform name follows the real system (`currentVoicePlatform`). Recordings go to the user's cache
// folder.
//
// Failures: `start` and `stop` throw only VoiceRecorderException (stop: `unusable` when the file
// stays empty for 2 s after stop); everything else is logged and swallowed. Steps that matter are
// reported (log line and crash report, service "VoiceRecorder"). UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "libs/media/audio_recorder.h"

namespace zt::async {
class Clock;
}

namespace zt {

enum class VoiceRecorderProblem { permissionDenied, unavailable, unusable };
QString voiceRecorderProblemName(VoiceRecorderProblem problem);

class VoiceRecorderException : public std::runtime_error {
public:
    VoiceRecorderException(VoiceRecorderProblem problem, std::exception_ptr cause = nullptr);
    VoiceRecorderProblem problem() const { return problem_; }
    std::exception_ptr cause() const { return cause_; }
    // "VoiceRecorderException(<problem>, <cause>)".
    QString text() const;

private:
    VoiceRecorderProblem problem_;
    std::exception_ptr cause_;
};

// A finished recording: its file, MIME type, upload name, length and 64-bar waveform.
struct VoiceClip {
    QString path;
    QString mimeType;  // "audio/mp4" or "audio/wav"
    QString fileName;  // "voice.m4a" or "voice.wav"
    qint64 durationMs = 0;
    QList<int> waveform;
    std::optional<qint64> knownLength;  // the handle's own length, when it knows one

    QString localSource() const { return path; }
    // Deletes the file if it exists; a failure is logged.
    QCoro::Task<void> discard() const;
    // True once the file has at least one byte, checked every 100 ms for 2 s.
    QCoro::Task<bool> waitUntilReady(async::Clock& clock) const;
    QCoro::Task<bool> waitUntilReady() const;
};

class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoiceRecorder() override;

    virtual QCoro::Task<void> start() = 0;
    virtual QCoro::Task<std::optional<VoiceClip>> stop() = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    virtual std::chrono::microseconds elapsed() const = 0;

Q_SIGNALS:
    // A level 0..100 every 100 ms while recording; nothing after dispose.
    void loudness(int level);
};

// A step's failure: the log line and the crash report (tests swap it).
using VoiceFailureReporter = std::function<void(const QString& step, std::exception_ptr error)>;

class RecordVoiceRecorder final : public VoiceRecorder {
    Q_OBJECT
public:
    using DirectoryProvider = std::function<QCoro::Task<QString>()>;

    RecordVoiceRecorder(std::unique_ptr<media::AudioRecorder> recorder = nullptr, QString platform = {},
                        DirectoryProvider directory = {}, VoiceFailureReporter reporter = {},
                        async::Clock* clock = nullptr);
    ~RecordVoiceRecorder() override;

    QCoro::Task<void> start() override;
    QCoro::Task<std::optional<VoiceClip>> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> dispose() override;
    std::chrono::microseconds elapsed() const override;

    QString mimeType() const { return mimeType_; }
    const QList<int>& levels() const { return levels_; }

private:
    QCoro::Task<void> record(std::optional<media::InputDevice> device);
    QCoro::Task<void> recordStream(std::optional<media::InputDevice> device);
    void report(const QString& step, std::exception_ptr error) const;
    void stopStopwatch();

    std::unique_ptr<media::AudioRecorder> recorder_;
    QString platform_;
    DirectoryProvider directory_;
    VoiceFailureReporter reporter_;
    async::Clock& clock_;

    std::optional<qint64> startedMs_;
    std::optional<qint64> stoppedMs_;
    QList<int> levels_;
    bool loudnessClosed_ = false;
    QMetaObject::Connection levelSubscription_;
    std::optional<QByteArray> pcm_;
    QMetaObject::Connection pcmSubscription_;
    std::optional<QString> outputPath_;
    QString mimeType_;
};

// "linux" here, "windows" on Windows: the recording path follows the real system (the wire keeps
// saying "windows").
QString currentVoicePlatform();
// The user's cache folder, created when missing.
QCoro::Task<QString> voiceRecordingsDirectory();

// The factory callers use: a new RecordVoiceRecorder with every default (tests swap it).
using VoiceRecorderFactory = std::function<std::unique_ptr<VoiceRecorder>()>;
VoiceRecorderFactory& createVoiceRecorder();

}  // namespace zt

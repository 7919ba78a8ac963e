#pragma once
// The audio recorder the voice recorder drives: permission, input devices, recording to a file
// (compressed) or to a stream of raw PCM, stop and cancel, and a level sample at a fixed interval.
//
//     auto recorder = zt::media::QtAudioRecorder::create();
//     connect(recorder.get(), &AudioRecorder::pcm, ...);          // s16 LE, 16 kHz, mono chunks
//     co_await recorder->startStream(config);                     // throws when no input can open
//     recorder->startLevels(100);                                 // `level` every 100 ms, dBFS
//     co_await recorder->stop();
//
// Contract:
// - `start` and `startStream` throw std::runtime_error when recording cannot begin (no microphone,
//   the device refused to open, no encoder); nothing keeps running after a throw.
// - The streaming path always delivers 16-bit signed little-endian mono PCM at 16,000 Hz, whatever
//   format the device itself offers (other formats are converted as they arrive).
// - `level` carries the peak of the PCM heard since the previous sample, in dBFS (−160 for silence);
//   samples come only while recording and levels were asked for. `levelError` reports a failure of
//   the level source without ending the recording.
// - `stop` answers the finished file's path (the file path, none for the stream); `cancel` ends a
//   recording and drops it (a partly written file is removed); `dispose` is the last call.
// - Signals are delivered on the UI thread. Timers come from the injectable clock.
// - The microphone and the file recorder are the sound module's (media_module.h), first asked for
//   when a recording starts or the devices are listed. Without the module those calls throw
//   std::runtime_error with the reason.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "libs/media/media_types.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt::media {

namespace module {
class FileRecording;
}

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioRecorder() override;

    // Whether the microphone may be used (asking the user where the platform asks).
    virtual QCoro::Task<bool> hasPermission() = 0;
    virtual QCoro::Task<QList<InputDevice>> listInputDevices() = 0;
    virtual QCoro::Task<bool> isEncoderSupported(AudioEncoder encoder) = 0;
    // Records to the file at `path`.
    virtual QCoro::Task<void> start(RecordConfig config, QString path) = 0;
    // Records to `pcm`.
    virtual QCoro::Task<void> startStream(RecordConfig config) = 0;
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> dispose() = 0;
    // Level samples every `intervalMs` from now until stop, cancel or `stopLevels`.
    virtual void startLevels(qint64 intervalMs) = 0;
    virtual void stopLevels() = 0;

Q_SIGNALS:
    void pcm(const QByteArray& chunk);
    void level(double dbfs);
    void levelError(const QString& error);
};

// Where raw PCM comes from: a microphone (the module's QAudioSource) in the application, a generator
// in tests.
class PcmSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PcmSource() override;

    // The format of the bytes `data` carries.
    virtual PcmFormat format() const = 0;
    // Throws std::runtime_error when the input cannot be opened.
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void data(const QByteArray& bytes);
    void failed(const QString& error);
};

// Makes the source for a device (none: the default input). Throws std::runtime_error when there is
// no input at all.
using PcmSourceFactory = std::function<std::unique_ptr<PcmSource>(const std::optional<InputDevice>&)>;

// The microphones Qt Multimedia knows, in its order. Throws std::runtime_error without the module.
QList<InputDevice> systemInputDevices();
// QAudioSource over the device (or the default input); asks for s16 16 kHz mono, else takes the
// device's preferred format. Throws std::runtime_error without the module.
std::unique_ptr<PcmSource> systemPcmSource(const std::optional<InputDevice>& device);

// Turns PCM of any sample format, rate and channel count into s16 LE mono at `rate` (linear
// interpolation, channels averaged). Keeps its place across chunks.
class PcmConverter {
public:
    PcmConverter(const PcmFormat& from, int rate);
    QByteArray convert(const QByteArray& bytes);
    // The largest absolute sample converted since the last call (0..32768), then starts again.
    int takePeak();

private:
    double sampleAt(const char* frame, int channel) const;

    PcmFormat from_;
    int rate_;
    QByteArray pending_;  // bytes of a frame cut by the chunk's end
    double step_ = 1;     // input frames per output frame
    double place_ = 0;    // the next output's position, in input frames from the last frame kept
    double last_ = 0;     // the last input frame's mono value (for interpolation across chunks)
    bool haveLast_ = false;
    int peak_ = 0;
};

// dBFS of a peak of 16-bit samples (−160 for 0).
double dbfsOfPeak(int peak);

// The real recorder over Qt Multimedia: QAudioSource for the stream (and the levels), QMediaRecorder
// for files (AAC in MP4 when the backend has it), both the sound module's.
class QtAudioRecorder final : public AudioRecorder {
    Q_OBJECT
public:
    QtAudioRecorder(PcmSourceFactory sources, async::Clock& clock, QObject* parent = nullptr);
    ~QtAudioRecorder() override;

    static std::unique_ptr<QtAudioRecorder> create();

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<QList<InputDevice>> listInputDevices() override;
    QCoro::Task<bool> isEncoderSupported(AudioEncoder encoder) override;
    QCoro::Task<void> start(RecordConfig config, QString path) override;
    QCoro::Task<void> startStream(RecordConfig config) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> dispose() override;
    void startLevels(qint64 intervalMs) override;
    void stopLevels() override;

private:
    void openSource(const RecordConfig& config, bool stream);
    void closeSource();
    QCoro::Task<std::optional<QString>> stopFile(bool keep);

    PcmSourceFactory sources_;
    async::Clock& clock_;
    std::unique_ptr<PcmSource> source_;
    std::unique_ptr<PcmConverter> converter_;
    std::unique_ptr<module::FileRecording> file_;
    std::unique_ptr<async::Timer> levels_;
    bool streaming_ = false;
};

}  // namespace zt::media

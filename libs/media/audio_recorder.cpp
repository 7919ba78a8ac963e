/*
 * Records the microphone to a file or as a stream of 16-bit mono PCM, and reports sound levels.
 * Bytes from a PcmSource go through PcmConverter, which mixes, resamples and tracks the peak; the
 * result is emitted as pcm only while streaming. A file is written by the module's own recording,
 * and the source opened beside it serves just the levels. Stopping closes the source first and
 * then waits for the file to be finished. The levels timer reads the converter's peak, so it
 * reports nothing until a source is open.
 */
#include "libs/media/audio_recorder.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "libs/async/clock.h"
#include "libs/async/guard.h"
#include "libs/async/sleep.h"
#include "libs/media/media_module.h"
#include "libs/media/media_module_loader.h"

namespace zt::media {

AudioRecorder::~AudioRecorder() = default;
PcmSource::~PcmSource() = default;

namespace {

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// The module; throws, as a recording that cannot begin, without it.
module::Module& recordingModule() {
    const MediaModuleLoad& loaded = mediaModule();
    if (!loaded.module)
        throw failure(QStringLiteral("Recording is unavailable: ") + loaded.error);
    return *loaded.module;
}

class ModulePcmSource final : public PcmSource {
public:
    explicit ModulePcmSource(const std::optional<InputDevice>& device)
        : input_(recordingModule().createPcmInput(device, listener_)) {}
    // The input goes first: it tells the listener nothing while it stops.
    ~ModulePcmSource() override { input_.reset(); }

    PcmFormat format() const override { return input_->format(); }
    void start() override { input_->start(); }
    void stop() override { input_->stop(); }

private:
    // The module input's bytes and failures, as this source's signals.
    struct Listener final : module::PcmListener {
        explicit Listener(ModulePcmSource& owner) : owner(owner) {}
        void data(const QByteArray& bytes) override { Q_EMIT owner.data(bytes); }
        void failed(const QString& error) override { Q_EMIT owner.failed(error); }
        ModulePcmSource& owner;
    };

    // Declared before input_, because the constructor hands the listener to createPcmInput and
    // members are initialised in declaration order.
    Listener listener_{*this};
    std::unique_ptr<module::PcmInput> input_;
};

}  // namespace

QList<InputDevice> systemInputDevices() {
    return recordingModule().inputDevices();
}

std::unique_ptr<PcmSource> systemPcmSource(const std::optional<InputDevice>& device) {
    return std::make_unique<ModulePcmSource>(device);
}

// --- conversion ------------------------------------------------------------------------------------

PcmConverter::PcmConverter(const PcmFormat& from, int rate) : from_(from), rate_(rate) {
    // Input frames to advance per output sample: 48000 Hz to 16000 Hz gives 3, and 8000 Hz to
    // 16000 Hz gives 0.5. An input rate that is not positive gives 1, one output sample per frame.
    step_ = from.sampleRate > 0 ? double(from.sampleRate) / rate : 1;
}

// Brings each format to the 16-bit range as a double. For uint8, 0 becomes -32768, 128 becomes 0
// and 255 becomes 32512; a float of 1.0 becomes 32767. An unknown format reads as silence.
double PcmConverter::sampleAt(const char* frame, int channel) const {
    const char* at = frame + channel * from_.bytesPerSample();
    switch (from_.sampleFormat) {
        case PcmSampleFormat::uint8:
            return (double(quint8(*at)) - 128.0) * 256.0;
        case PcmSampleFormat::int16:
            return qFromLittleEndian<qint16>(at);
        case PcmSampleFormat::int32:
            return qFromLittleEndian<qint32>(at) / 65536.0;
        case PcmSampleFormat::float32:
            return double(qFromLittleEndian<float>(at)) * 32767.0;
        case PcmSampleFormat::unknown:
            break;
    }
    return 0;
}

// Chunks may end anywhere, even inside a frame: the incomplete tail waits in pending_ for the next
// call. The read position and the last mono value also carry over, so interpolation runs on across
// the border between chunks.
QByteArray PcmConverter::convert(const QByteArray& bytes) {
    const int frameBytes = from_.bytesPerFrame();
    if (frameBytes <= 0)
        return {};
    pending_.append(bytes);
    const qsizetype frames = pending_.size() / frameBytes;
    QByteArray out;
    out.reserve(qsizetype(frames / step_ + 2) * 2);
    const int channels = std::max(1, from_.channelCount);
    // Input frame f of this chunk sits at position f; `last_` (the previous chunk's final frame) at −1.
    const auto mono = [&](qsizetype f) {
        if (f < 0)
            return last_;
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(pending_.constData() + f * frameBytes, c);
        return sum / channels;
    };
    // Moves the stored position from "relative to last_" to "relative to frame 0", which lies one
    // frame later. With a step of 3, a first chunk of 4 frames is read at 0 and 3 and leaves place
    // at 6, stored as 3; the next chunk then begins at 2, which is frame 6 overall.
    double place = haveLast_ ? place_ - 1 : place_;
    while (place <= double(frames - 1)) {
        const auto left = qsizetype(std::floor(place));
        const double t = place - double(left);
        const double a = mono(left);
        // At the final frame there is no right neighbour yet, but t is 0 there, so using a again
        // changes nothing.
        const double b = left + 1 < frames ? mono(left + 1) : a;
        // Clamped before rounding, so the value fits into qint16.
        const double v = std::clamp(a + (b - a) * t, -32768.0, 32767.0);
        const auto sample = qint16(std::lround(v));
        peak_ = std::max(peak_, std::abs(int(sample)));
        char le[2];
        qToLittleEndian<qint16>(sample, le);
        out.append(le, 2);
        place += step_;
    }
    // With no complete frame, the position and last_ stay as they were and just the new bytes are
    // kept.
    if (frames > 0) {
        last_ = mono(frames - 1);
        haveLast_ = true;
        // Kept relative to the frame that becomes `last_` (position −1 of the next chunk).
        place_ = place - double(frames - 1);
        pending_.remove(0, frames * frameBytes);
    }
    return out;
}

// Reading clears the peak, so each call covers the samples converted since the previous one.
int PcmConverter::takePeak() {
    const int p = peak_;
    peak_ = 0;
    return p;
}

// Full scale, 32768, gives 0 dB and half of it, 16384, about -6 dB. Zero has no finite logarithm,
// so silence gets a floor of -160.
double dbfsOfPeak(int peak) {
    if (peak <= 0)
        return -160;
    return 20.0 * std::log10(std::min(peak, 32768) / 32768.0);
}

// --- the recorder ----------------------------------------------------------------------------------

QtAudioRecorder::QtAudioRecorder(PcmSourceFactory sources, async::Clock& clock, QObject* parent)
    : AudioRecorder(parent), sources_(std::move(sources)), clock_(clock) {}

QtAudioRecorder::~QtAudioRecorder() {
    closeSource();
}

std::unique_ptr<QtAudioRecorder> QtAudioRecorder::create() {
    return std::make_unique<QtAudioRecorder>(&systemPcmSource, async::defaultClock());
}

QCoro::Task<bool> QtAudioRecorder::hasPermission() {
    // The desktop asks nobody: a microphone that is there may be used.
    co_return true;
}

QCoro::Task<QList<InputDevice>> QtAudioRecorder::listInputDevices() {
    co_return systemInputDevices();
}

QCoro::Task<bool> QtAudioRecorder::isEncoderSupported(AudioEncoder encoder) {
    switch (encoder) {
        case AudioEncoder::aacLc: {
            // Without the module nothing is: the recorder then streams PCM, whose start says why not.
            module::Module* m = mediaModule().module;
            co_return m && m->aacEncoderSupported();
        }
        case AudioEncoder::pcm16bits:
        case AudioEncoder::wav:
            co_return true;
    }
    co_return false;
}

void QtAudioRecorder::openSource(const RecordConfig& config, bool stream) {
    source_ = sources_(config.device);
    if (!source_)
        throw failure(QStringLiteral("No microphone is connected"));
    // For a file the converted samples are used only for their peak, so a fixed rate is enough; a
    // stream uses the rate the caller asked for.
    converter_ = std::make_unique<PcmConverter>(source_->format(), stream ? config.sampleRate : 16'000);
    // Conversion runs in both modes because it is what updates the peak.
    QObject::connect(source_.get(), &PcmSource::data, this, [this](const QByteArray& bytes) {
        if (!converter_)
            return;
        const QByteArray converted = converter_->convert(bytes);
        if (streaming_ && !converted.isEmpty())
            Q_EMIT pcm(converted);
    });
    QObject::connect(source_.get(), &PcmSource::failed, this,
                     [this](const QString& error) { Q_EMIT levelError(error); });
    // A source that fails to start is discarded together with its converter, so a failed call
    // leaves nothing half open.
    try {
        source_->start();
    } catch (...) {
        source_.reset();
        converter_.reset();
        throw;
    }
}

// Disconnects before stopping, so that signals from the stopping source no longer reach this
// recorder. It may be called with nothing open, as the destructor and dispose() do.
void QtAudioRecorder::closeSource() {
    stopLevels();
    if (source_) {
        source_->disconnect(this);
        source_->stop();
        source_.reset();
    }
    converter_.reset();
    streaming_ = false;
}

QCoro::Task<void> QtAudioRecorder::start(RecordConfig config, QString path) {
    // The file recording starts first; if the level source then fails to open, it is dropped again
    // and the caller gets the exception.
    file_ = recordingModule().startFileRecording(config, path);
    // The levels come from the same microphone through a source of their own.
    try {
        openSource(config, false);
    } catch (...) {
        file_.reset();
        throw;
    }
    co_return;
}

QCoro::Task<void> QtAudioRecorder::startStream(RecordConfig config) {
    openSource(config, true);
    streaming_ = true;
    co_return;
}

QCoro::Task<std::optional<QString>> QtAudioRecorder::stopFile(bool keep) {
    if (!file_)
        co_return std::nullopt;
    async::Guard guard(this);
    file_->stop();
    // The muxer finishes the file on its own thread; give it a few seconds.
    for (int i = 0; i < 30 && file_ && !file_->stopped(); ++i) {
        co_await async::sleep(clock_, 100);
        if (!guard)
            co_return std::nullopt;
    }
    if (!file_)
        co_return std::nullopt;
    // Both strings are copied out because file_ is destroyed before they are used.
    const QString path = file_->location();
    const QString error = file_->error();
    file_.reset();
    // A discarded recording is removed even if it failed, and its error is not raised.
    if (!keep) {
        QFile::remove(path);
        co_return std::nullopt;
    }
    if (!error.isEmpty())
        throw failure(error);
    co_return path;
}

// After a stream there is no file, so the result is empty.
QCoro::Task<std::optional<QString>> QtAudioRecorder::stop() {
    closeSource();
    co_return co_await stopFile(true);
}

QCoro::Task<void> QtAudioRecorder::cancel() {
    closeSource();
    co_await stopFile(false);
}

QCoro::Task<void> QtAudioRecorder::dispose() {
    closeSource();
    if (file_)
        co_await stopFile(false);
}

void QtAudioRecorder::startLevels(qint64 intervalMs) {
    // Each tick reports the loudest sample since the last one. Starting again replaces the earlier
    // timer, and closeSource() ends it, so levels have to be started anew for each recording.
    levels_ = clock_.createTimer([this] {
        if (converter_)
            Q_EMIT level(dbfsOfPeak(converter_->takePeak()));
    });
    levels_->startRepeating(intervalMs);
}

void QtAudioRecorder::stopLevels() {
    levels_.reset();
}

}  // namespace zt::media

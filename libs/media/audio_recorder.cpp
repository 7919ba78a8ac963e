#include "libs/media/audio_recorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QFile>
#include <QIODevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "libs/async/clock.h"
#include "libs/async/guard.h"
#include "libs/async/sleep.h"
#include "libs/media/media_backend.h"

namespace zt::media {

AudioRecorder::~AudioRecorder() = default;
PcmSource::~PcmSource() = default;

namespace {

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

QAudioDevice deviceFor(const std::optional<InputDevice>& wanted) {
    pinMediaBackend();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (wanted) {
        for (const QAudioDevice& d : inputs)
            if (QString::fromUtf8(d.id()) == wanted->id)
                return d;
    }
    QAudioDevice fallback = QMediaDevices::defaultAudioInput();
    if (fallback.isNull() && !inputs.isEmpty())
        fallback = inputs.first();
    if (fallback.isNull())
        throw failure(QStringLiteral("No microphone is connected"));
    return fallback;
}

QAudioFormat voiceFormat() {
    QAudioFormat f;
    f.setSampleRate(16'000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

class AudioSourcePcm final : public PcmSource {
public:
    explicit AudioSourcePcm(const QAudioDevice& device) : device_(device) {
        format_ = device.isFormatSupported(voiceFormat()) ? voiceFormat() : device.preferredFormat();
    }
    ~AudioSourcePcm() override { stop(); }

    QAudioFormat format() const override { return format_; }

    void start() override {
        source_ = std::make_unique<QAudioSource>(device_, format_);
        QIODevice* io = source_->start();
        if (!io || source_->error() != QAudio::NoError) {
            source_.reset();
            throw failure(QStringLiteral("The microphone could not be opened"));
        }
        QObject::connect(io, &QIODevice::readyRead, this, [this, io] {
            const QByteArray bytes = io->readAll();
            if (!bytes.isEmpty())
                Q_EMIT data(bytes);
        });
        QObject::connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
            if (source_ && source_->error() != QAudio::NoError && source_->error() != QAudio::UnderrunError)
                Q_EMIT failed(QStringLiteral("The microphone stopped (error %1)").arg(int(source_->error())));
        });
    }

    void stop() override {
        if (source_) {
            source_->disconnect(this);
            source_->stop();
            source_.reset();
        }
    }

private:
    QAudioDevice device_;
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
};

}  // namespace

QList<InputDevice> systemInputDevices() {
    pinMediaBackend();
    QList<InputDevice> out;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        out.append({QString::fromUtf8(d.id()), d.description()});
    return out;
}

std::unique_ptr<PcmSource> systemPcmSource(const std::optional<InputDevice>& device) {
    return std::make_unique<AudioSourcePcm>(deviceFor(device));
}

// --- conversion ------------------------------------------------------------------------------------

PcmConverter::PcmConverter(const QAudioFormat& from, int rate) : from_(from), rate_(rate) {
    step_ = from.sampleRate() > 0 ? double(from.sampleRate()) / rate : 1;
}

double PcmConverter::sampleAt(const char* frame, int channel) const {
    const char* at = frame + channel * from_.bytesPerSample();
    switch (from_.sampleFormat()) {
        case QAudioFormat::UInt8:
            return (double(quint8(*at)) - 128.0) * 256.0;
        case QAudioFormat::Int16:
            return qFromLittleEndian<qint16>(at);
        case QAudioFormat::Int32:
            return qFromLittleEndian<qint32>(at) / 65536.0;
        case QAudioFormat::Float:
            return double(qFromLittleEndian<float>(at)) * 32767.0;
        default:
            return 0;
    }
}

QByteArray PcmConverter::convert(const QByteArray& bytes) {
    const int frameBytes = from_.bytesPerFrame();
    if (frameBytes <= 0)
        return {};
    pending_.append(bytes);
    const qsizetype frames = pending_.size() / frameBytes;
    QByteArray out;
    out.reserve(qsizetype(frames / step_ + 2) * 2);
    const int channels = std::max(1, from_.channelCount());
    // Input frame f of this chunk sits at position f; `last_` (the previous chunk's final frame) at −1.
    const auto mono = [&](qsizetype f) {
        if (f < 0)
            return last_;
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(pending_.constData() + f * frameBytes, c);
        return sum / channels;
    };
    double place = haveLast_ ? place_ - 1 : place_;
    while (place <= double(frames - 1)) {
        const auto left = qsizetype(std::floor(place));
        const double t = place - double(left);
        const double a = mono(left);
        const double b = left + 1 < frames ? mono(left + 1) : a;
        const double v = std::clamp(a + (b - a) * t, -32768.0, 32767.0);
        const auto sample = qint16(std::lround(v));
        peak_ = std::max(peak_, std::abs(int(sample)));
        char le[2];
        qToLittleEndian<qint16>(sample, le);
        out.append(le, 2);
        place += step_;
    }
    if (frames > 0) {
        last_ = mono(frames - 1);
        haveLast_ = true;
        // Kept relative to the frame that becomes `last_` (position −1 of the next chunk).
        place_ = place - double(frames - 1);
        pending_.remove(0, frames * frameBytes);
    }
    return out;
}

int PcmConverter::takePeak() {
    const int p = peak_;
    peak_ = 0;
    return p;
}

double dbfsOfPeak(int peak) {
    if (peak <= 0)
        return -160;
    return 20.0 * std::log10(std::min(peak, 32768) / 32768.0);
}

// --- the recorder ----------------------------------------------------------------------------------

struct QtAudioRecorder::FileRecording {
    QMediaCaptureSession session;
    QAudioInput input;
    QMediaRecorder recorder;
    QString path;
    QString error;
};

QtAudioRecorder::QtAudioRecorder(PcmSourceFactory sources, async::Clock& clock, QObject* parent)
    : AudioRecorder(parent), sources_(std::move(sources)), clock_(clock) {
    pinMediaBackend();
}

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
            QMediaFormat mp4(QMediaFormat::MPEG4);
            co_return mp4.supportedAudioCodecs(QMediaFormat::Encode).contains(QMediaFormat::AudioCodec::AAC);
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
    converter_ = std::make_unique<PcmConverter>(source_->format(), stream ? config.sampleRate : 16'000);
    QObject::connect(source_.get(), &PcmSource::data, this, [this](const QByteArray& bytes) {
        if (!converter_)
            return;
        const QByteArray converted = converter_->convert(bytes);
        if (streaming_ && !converted.isEmpty())
            Q_EMIT pcm(converted);
    });
    QObject::connect(source_.get(), &PcmSource::failed, this,
                     [this](const QString& error) { Q_EMIT levelError(error); });
    try {
        source_->start();
    } catch (...) {
        source_.reset();
        converter_.reset();
        throw;
    }
}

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
    auto file = std::make_unique<FileRecording>();
    file->input.setDevice(deviceFor(config.device));
    file->session.setAudioInput(&file->input);
    file->session.setRecorder(&file->recorder);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    file->recorder.setMediaFormat(format);
    file->recorder.setAudioBitRate(config.bitRate);
    file->recorder.setAudioSampleRate(config.sampleRate);
    file->recorder.setAudioChannelCount(config.numChannels);
    file->recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    file->recorder.setOutputLocation(QUrl::fromLocalFile(path));
    file->path = path;
    FileRecording* raw = file.get();
    QObject::connect(&file->recorder, &QMediaRecorder::errorOccurred, this,
                     [raw](QMediaRecorder::Error, const QString& text) { raw->error = text; });
    file->recorder.record();
    if (file->recorder.error() != QMediaRecorder::NoError)
        throw failure(file->recorder.errorString());
    file_ = std::move(file);
    // The levels come from the same microphone through a source of their own.
    try {
        openSource(config, false);
    } catch (...) {
        file_->recorder.stop();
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
    file_->recorder.stop();
    // The muxer finishes the file on its own thread; give it a few seconds.
    for (int i = 0; i < 30 && file_ && file_->recorder.recorderState() != QMediaRecorder::StoppedState; ++i) {
        co_await async::sleep(clock_, 100);
        if (!guard)
            co_return std::nullopt;
    }
    if (!file_)
        co_return std::nullopt;
    QString path = file_->recorder.actualLocation().toLocalFile();
    if (path.isEmpty())
        path = file_->path;
    const QString error = file_->error;
    file_.reset();
    if (!keep) {
        QFile::remove(path);
        co_return std::nullopt;
    }
    if (!error.isEmpty())
        throw failure(error);
    co_return path;
}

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

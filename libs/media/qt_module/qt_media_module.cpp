// The Qt Multimedia module: the players, the microphone input, the file recorder and the video
// player over Qt Multimedia, handed to the application through libs/media/media_module.h.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioOutput>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QSoundEffect>
#include <QVideoFrame>
#include <QVideoSink>
#include <stdexcept>
#include <utility>

#include "libs/media/media_module.h"
#include "libs/media/qt_module/media_backend.h"

namespace zt::media::module {
namespace {

std::runtime_error failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// --- the players -----------------------------------------------------------------------------------

class QtPlayer final : public Player {
public:
    // The handlers keep a reference to the listener, so it must outlive this player. All four
    // connections have listening_ as their context, which lets the destructor cut them in one
    // call.
    explicit QtPlayer(PlayerListener& listener) {
        player_.setAudioOutput(&output_);
        QObject::connect(&player_, &QMediaPlayer::positionChanged, &listening_,
                         [&listener](qint64 ms) { listener.positionChanged(ms); });
        QObject::connect(&player_, &QMediaPlayer::durationChanged, &listening_,
                         [&listener](qint64 ms) { listener.durationChanged(ms); });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &listening_,
                         [this, &listener](QMediaPlayer::MediaStatus status) {
                             // The waiting place is cleared as it is taken, so a later
                             // BufferedMedia does not jump back. After seek(30000) during loading,
                             // LoadedMedia sets the position to 30000 and leaves -1 behind.
                             if (pendingSeek_ >= 0 && (status == QMediaPlayer::LoadedMedia ||
                                                       status == QMediaPlayer::BufferedMedia)) {
                                 player_.setPosition(std::exchange(pendingSeek_, -1));
                             }
                             if (status == QMediaPlayer::EndOfMedia)
                                 listener.completed();
                             else if (status == QMediaPlayer::InvalidMedia)
                                 listener.error(QStringLiteral("The audio could not be read"));
                         });
        QObject::connect(
            &player_, &QMediaPlayer::errorOccurred, &listening_,
            [&listener](QMediaPlayer::Error e, const QString& text) {
                if (e != QMediaPlayer::NoError)
                    listener.error(text.isEmpty() ? QStringLiteral("The audio could not be played") : text);
            });
    }

    // Members are destroyed after this body, so listening_ still exists during stop() and would
    // pass signals on without the explicit disconnect.
    ~QtPlayer() override {
        // Stopping signals a last state and position: the listener hears none of it.
        player_.disconnect(&listening_);
        player_.stop();
    }

    void setSource(const QUrl& source) override {
        // A place waiting for the old source must not be applied to the new one, so it is dropped
        // first. A seek() made before setSource() is lost for the same reason.
        pendingSeek_ = -1;
        player_.setSource(source);
    }
    void release() override {
        player_.stop();
        player_.setSource(QUrl());
    }
    void seek(qint64 positionMs) override {
        // A source still loading cannot seek yet: the place is taken once it has loaded.
        const QMediaPlayer::MediaStatus status = player_.mediaStatus();
        // The last seek() before loading ends wins; a negative position counts as none waiting.
        if (status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia)
            pendingSeek_ = positionMs;
        else
            player_.setPosition(positionMs);
    }
    void resume() override { player_.play(); }
    void pause() override { player_.pause(); }
    void stop() override { player_.stop(); }
    void setPlaybackRate(double rate) override { player_.setPlaybackRate(rate); }
    bool playing() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }

private:
    QAudioOutput output_;
    QMediaPlayer player_;
    QObject listening_;  // the context of the connections to the listener
    qint64 pendingSeek_ = -1;
};

class QtSound final : public Sound {
public:
    void setSource(const QUrl& source) override {
        effect_.setSource(source);
        // Loading can go on after setSource() returns, so this catches the errors known at once;
        // resume() asks again before it plays.
        if (effect_.status() == QSoundEffect::Error)
            throw std::runtime_error("The sound could not be loaded: " + source.toString().toStdString());
    }
    void stop() override { effect_.stop(); }
    void resume() override {
        if (effect_.status() == QSoundEffect::Error)
            throw std::runtime_error("The sound could not be loaded");
        effect_.play();
    }

private:
    QSoundEffect effect_;
};

// --- the microphone --------------------------------------------------------------------------------

QAudioDevice deviceFor(const std::optional<InputDevice>& wanted) {
    // A wanted device that is gone is no error: the system default takes over, or the first input
    // when there is no default. Callers get a device that is not null, or an exception when no
    // input exists.
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (wanted) {
        // Ids are compared in the form inputDevices() hands out, bytes read as UTF-8. Both places
        // must convert alike, or a chosen device would not be found again.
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

// One channel at two bytes a sample: 16000 x 2 = 32000 bytes a second. AudioSourceInput uses this
// where the device supports it and another format elsewhere.
QAudioFormat voiceFormat() {
    QAudioFormat f;
    f.setSampleRate(16'000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

// A sample format without a counterpart here becomes PcmSampleFormat::unknown rather than an
// error, so the reader has to check for it.
PcmFormat pcmFormatOf(const QAudioFormat& f) {
    PcmSampleFormat sample = PcmSampleFormat::unknown;
    switch (f.sampleFormat()) {
        case QAudioFormat::UInt8:
            sample = PcmSampleFormat::uint8;
            break;
        case QAudioFormat::Int16:
            sample = PcmSampleFormat::int16;
            break;
        case QAudioFormat::Int32:
            sample = PcmSampleFormat::int32;
            break;
        case QAudioFormat::Float:
            sample = PcmSampleFormat::float32;
            break;
        default:
            break;
    }
    return PcmFormat{f.sampleRate(), f.channelCount(), sample};
}

// Hands captured bytes on as they arrive, in chunks of no fixed size. start() builds a new
// QAudioSource and stop() destroys it; between calls source_ and io_ are either both set or both
// null.
class AudioSourceInput final : public PcmInput {
public:
    AudioSourceInput(const QAudioDevice& device, PcmListener& listener)
        : device_(device), listener_(listener) {
        // Chosen here, so format() answers before start(). A device that lacks the voice format
        // uses its preferred one, perhaps 48 kHz stereo float. Nothing converts the data, so the
        // receiver must go by format().
        format_ = device.isFormatSupported(voiceFormat()) ? voiceFormat() : device.preferredFormat();
    }
    ~AudioSourceInput() override { stop(); }

    PcmFormat format() const override { return pcmFormatOf(format_); }

    void start() override {
        stop();
        source_ = std::make_unique<QAudioSource>(device_, format_);
        io_ = source_->start();
        // Clearing both pointers leaves the object as after stop(), so start() can be tried again.
        // The handlers are connected further down, so a failed opening arrives as the exception
        // and not through failed().
        if (!io_ || source_->error() != QAudio::NoError) {
            source_.reset();
            io_ = nullptr;
            throw failure(QStringLiteral("The microphone could not be opened"));
        }
        QObject::connect(io_, &QIODevice::readyRead, &listening_, [this] {
            const QByteArray bytes = io_->readAll();
            if (!bytes.isEmpty())
                listener_.data(bytes);
        });
        QObject::connect(source_.get(), &QAudioSource::stateChanged, &listening_, [this](QAudio::State) {
            // An underrun is passed over, as a gap in the data does not mean that the capture has
            // ended.
            if (source_ && source_->error() != QAudio::NoError && source_->error() != QAudio::UnderrunError)
                listener_.failed(
                    QStringLiteral("The microphone stopped (error %1)").arg(int(source_->error())));
        });
    }

    void stop() override {
        if (source_) {
            // Connections are cut first, because stopping changes the state and would call the
            // handler above. io_ belongs to the source, so it is used before reset() and nulled
            // after.
            source_->disconnect(&listening_);
            if (io_)
                io_->disconnect(&listening_);
            source_->stop();
            source_.reset();
            io_ = nullptr;
        }
    }

private:
    QAudioDevice device_;
    PcmListener& listener_;
    QAudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;  // the source's, while it runs
    QObject listening_;        // the context of the connections to the listener
};

// The constructor starts the recording and stop() ends it. No listener is told of progress, so the
// caller asks stopped(), error() and location().
class QtFileRecording final : public FileRecording {
public:
    QtFileRecording(const RecordConfig& config, const QString& path) : path_(path) {
        input_.setDevice(deviceFor(config.device));
        session_.setAudioInput(&input_);
        session_.setRecorder(&recorder_);
        // aacEncoderSupported() asks about this same pair of container and codec; change the two
        // together.
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_.setMediaFormat(format);
        recorder_.setAudioBitRate(config.bitRate);
        recorder_.setAudioSampleRate(config.sampleRate);
        recorder_.setAudioChannelCount(config.numChannels);
        recorder_.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        recorder_.setOutputLocation(QUrl::fromLocalFile(path));
        // Connected before record(), so an error signalled from within that call is kept too.
        QObject::connect(&recorder_, &QMediaRecorder::errorOccurred, &listening_,
                         [this](QMediaRecorder::Error, const QString& text) { error_ = text; });
        recorder_.record();
        // A start that fails at once is thrown. Later failures go to error_, where a newer text
        // replaces an older one.
        if (recorder_.error() != QMediaRecorder::NoError)
            throw failure(recorder_.errorString());
    }

    ~QtFileRecording() override {
        recorder_.disconnect(&listening_);
        if (recorder_.recorderState() != QMediaRecorder::StoppedState)
            recorder_.stop();
    }

    // Finishing the file may go on after this returns, so a caller waits until stopped() is true
    // before using it.
    void stop() override { recorder_.stop(); }
    bool stopped() const override { return recorder_.recorderState() == QMediaRecorder::StoppedState; }
    QString location() const override {
        // The recorder may settle on another name than the one asked for; until it reports one,
        // the asked path is given.
        const QString actual = recorder_.actualLocation().toLocalFile();
        return actual.isEmpty() ? path_ : actual;
    }
    QString error() const override { return error_; }

private:
    QMediaCaptureSession session_;
    QAudioInput input_;
    QMediaRecorder recorder_;
    QObject listening_;  // the context of the connection to the error
    QString path_;
    QString error_;
};

// --- the video player ------------------------------------------------------------------------------

class QtVideo final : public Video {
public:
    // changed() carries no detail: the listener reads position, state and error back from this
    // object. New pictures are told through frameChanged(). The listener must outlive the video,
    // whose handlers refer to it.
    QtVideo(const QUrl& source, VideoListener& listener) {
        player_.setAudioOutput(&output_);
        player_.setVideoSink(&sink_);
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &listening_,
                         [this, &listener](const QVideoFrame& f) {
                             // An invalid frame has no picture; skipping it keeps the last good
                             // one in frame_ for painting.
                             if (!f.isValid())
                                 return;
                             frame_ = f.toImage();
                             listener.frameChanged();
                         });
        // The capture refers to the listener object itself, not to the constructor's parameter, so
        // it stays good after the constructor returns.
        const auto tell = [&listener] { listener.changed(); };
        QObject::connect(&player_, &QMediaPlayer::positionChanged, &listening_, tell);
        QObject::connect(&player_, &QMediaPlayer::durationChanged, &listening_, tell);
        QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, &listening_, tell);
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &listening_,
                         [this, &listener](QMediaPlayer::MediaStatus s) {
                             // The first error wins. An unreadable source can raise both
                             // InvalidMedia and errorOccurred, and the later of them leaves the
                             // text alone.
                             if (s == QMediaPlayer::InvalidMedia && error_.isEmpty())
                                 error_ = QStringLiteral("The video could not be read");
                             listener.changed();
                         });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, &listening_,
                         [this, &listener](QMediaPlayer::Error e, const QString& text) {
                             if (e != QMediaPlayer::NoError && error_.isEmpty()) {
                                 error_ =
                                     text.isEmpty() ? QStringLiteral("The video could not be played") : text;
                                 listener.changed();
                             }
                         });
        // Comes last, so the handlers are in place for whatever loading signals, even during this
        // call.
        player_.setSource(source);
    }

    ~QtVideo() override {
        // Stopping can bring signals from the player and a last frame change from the sink, so
        // both are silenced before it.
        player_.disconnect(&listening_);
        sink_.disconnect(&listening_);
        player_.stop();
    }

    bool loaded() const override {
        const QMediaPlayer::MediaStatus s = player_.mediaStatus();
        // Stalled and ended media still count as loaded; NoMedia, LoadingMedia and InvalidMedia do
        // not.
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia ||
               s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::StalledMedia ||
               s == QMediaPlayer::EndOfMedia;
    }
    bool playing() const override {
        // At the end of the media this is false even if the playback state has not followed yet,
        // so a listener asking from within changed() gets the right answer.
        return player_.playbackState() == QMediaPlayer::PlayingState &&
               player_.mediaStatus() != QMediaPlayer::EndOfMedia;
    }
    bool buffering() const override {
        const QMediaPlayer::MediaStatus s = player_.mediaStatus();
        return s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::StalledMedia;
    }
    qint64 positionMs() const override { return player_.position(); }
    qint64 durationMs() const override { return player_.duration(); }
    QSize size() const override {
        // The picture's own size wins, so it matches what frame() returns. Before the first frame
        // the sink is asked, and an invalid size such as -1 by 720 becomes the plain QSize().
        if (!frame_.isNull())
            return frame_.size();
        const QSize size = sink_.videoSize();
        return size.isValid() ? size : QSize();
    }
    QString error() const override { return error_; }
    QImage frame() const override { return frame_; }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void seek(qint64 positionMs) override { player_.setPosition(positionMs); }
    void setVolume(double volume) override { output_.setVolume(float(volume)); }

private:
    // Declared before the player, so the player (which points at both) goes first.
    QAudioOutput output_;
    QVideoSink sink_;
    QMediaPlayer player_;
    QObject listening_;  // the context of the connections to the listener
    QImage frame_;
    QString error_;
};

// --- the module ------------------------------------------------------------------------------------

class QtModule final : public Module {
public:
    std::unique_ptr<Player> createPlayer(PlayerListener& listener) override {
        return std::make_unique<QtPlayer>(listener);
    }
    std::unique_ptr<Sound> createSound() override { return std::make_unique<QtSound>(); }
    QList<InputDevice> inputDevices() override {
        QList<InputDevice> out;
        for (const QAudioDevice& d : QMediaDevices::audioInputs())
            out.append({QString::fromUtf8(d.id()), d.description()});
        return out;
    }
    std::unique_ptr<PcmInput> createPcmInput(const std::optional<InputDevice>& device,
                                             PcmListener& listener) override {
        return std::make_unique<AudioSourceInput>(deviceFor(device), listener);
    }
    bool aacEncoderSupported() override {
        // The question is about encoding: a backend that can play AAC may still be unable to write
        // it.
        QMediaFormat mp4(QMediaFormat::MPEG4);
        return mp4.supportedAudioCodecs(QMediaFormat::Encode).contains(QMediaFormat::AudioCodec::AAC);
    }
    std::unique_ptr<FileRecording> startFileRecording(const RecordConfig& config,
                                                      const QString& path) override {
        return std::make_unique<QtFileRecording>(config, path);
    }
    std::unique_ptr<Video> createVideo(const QUrl& source, VideoListener& listener) override {
        return std::make_unique<QtVideo>(source, listener);
    }
};

}  // namespace
}  // namespace zt::media::module

// C linkage keeps the exported name unmangled, so it can be looked up as written. A caller with
// another version gets null before anything is pinned or made.
extern "C" Q_DECL_EXPORT zt::media::module::Module* zt_media_module(int version) {
    if (version != zt::media::module::kVersion)
        return nullptr;
    // Before the first Qt Multimedia object, which is when Qt reads the choice.
    zt::media::pinMediaBackend();
    // Made on the first accepted call and shared by later ones. The module keeps ownership, so the
    // caller must not delete it.
    static zt::media::module::QtModule module;
    return &module;
}

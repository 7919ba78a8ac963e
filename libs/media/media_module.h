#pragma once
// What the Qt Multimedia module offers the application.
//
// Qt Multimedia and the sound libraries under it (PulseAudio, GStreamer and theirs) are a dozen shared
// objects; linked into the application they were mapped and relocated at every start, before any
// sound is made. They live instead in a module of their own (libs/media/qt_module), which the
// application loads beside the program on the first use of sound, voice or video
// (media_module_loader.h). The application's players and recorder (audio_player.h,
// audio_recorder.h, video_player.h) drive the objects below and turn their calls into signals.
//
// Contract of every object here:
// - Made, called and destroyed on the UI thread; listener calls come on the UI thread, from inside
//   the call that caused them or later from the event loop, never after the object is destroyed.
// - The listener outlives the object it was given to.
// - Only the plain values of media_types.h and Qt's core and picture types cross: no Qt Multimedia
//   header is needed to use them, and neither side's Qt objects are the other's base classes.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "libs/media/media_types.h"

namespace zt::media::module {

// Raised whenever a declaration below changes; a module of another version is refused.
inline constexpr int kVersion = 1;

class PlayerListener {
public:
    virtual void positionChanged(qint64 ms) = 0;
    virtual void durationChanged(qint64 ms) = 0;
    virtual void completed() = 0;
    virtual void error(const QString& text) = 0;

protected:
    ~PlayerListener() = default;
};

// A QMediaPlayer with its output (see AudioPlayer for what each call does).
class Player {
public:
    virtual ~Player() = default;
    virtual void setSource(const QUrl& source) = 0;
    virtual void release() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPlaybackRate(double rate) = 0;
    virtual bool playing() const = 0;
};

// A QSoundEffect. `setSource` and `resume` throw std::runtime_error when the source cannot be loaded.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void setSource(const QUrl& source) = 0;
    virtual void stop() = 0;
    virtual void resume() = 0;
};

class PcmListener {
public:
    virtual void data(const QByteArray& bytes) = 0;
    virtual void failed(const QString& error) = 0;

protected:
    ~PcmListener() = default;
};

// A QAudioSource on one microphone. `start` throws std::runtime_error when it cannot be opened.
class PcmInput {
public:
    virtual ~PcmInput() = default;
    virtual PcmFormat format() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// A QMediaRecorder writing one file; it records from the moment it is made.
class FileRecording {
public:
    virtual ~FileRecording() = default;
    virtual void stop() = 0;
    // The muxer finishes the file on a thread of its own: true once it has.
    virtual bool stopped() const = 0;
    // Where the file was written (the path asked for when the recorder says nothing else).
    virtual QString location() const = 0;
    // The recorder's last error, empty while none.
    virtual QString error() const = 0;
};

class VideoListener {
public:
    virtual void changed() = 0;
    virtual void frameChanged() = 0;

protected:
    ~VideoListener() = default;
};

// A QMediaPlayer with its QAudioOutput and QVideoSink (see QtVideoPlayer for what each call does).
class Video {
public:
    virtual ~Video() = default;
    virtual bool loaded() const = 0;
    virtual bool playing() const = 0;
    virtual bool buffering() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual QSize size() const = 0;
    virtual QString error() const = 0;
    virtual QImage frame() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void setVolume(double volume) = 0;
};

class Module {
public:
    virtual std::unique_ptr<Player> createPlayer(PlayerListener& listener) = 0;
    virtual std::unique_ptr<Sound> createSound() = 0;
    // The microphones Qt Multimedia knows, in its order.
    virtual QList<InputDevice> inputDevices() = 0;
    // Over the device, or the default input when it is none or gone; asks for s16 16 kHz mono, else
    // takes the device's preferred format. Throws std::runtime_error when there is no input at all.
    virtual std::unique_ptr<PcmInput> createPcmInput(const std::optional<InputDevice>& device,
                                                     PcmListener& listener) = 0;
    virtual bool aacEncoderSupported() = 0;
    // AAC in MP4 at `path`. Throws std::runtime_error when recording cannot begin.
    virtual std::unique_ptr<FileRecording> startFileRecording(const RecordConfig& config,
                                                              const QString& path) = 0;
    virtual std::unique_ptr<Video> createVideo(const QUrl& source, VideoListener& listener) = 0;

protected:
    ~Module() = default;
};

// The module's one export: `Module* zt_media_module(int version)`, the module's object for the life
// of the process (owned by the module), or null when `version` is not its own.
inline constexpr char kEntry[] = "zt_media_module";
using Entry = Module* (*)(int version);

}  // namespace zt::media::module

#pragma once
// The plain values the recorder and the players speak in, shared by the application and the Qt
// Multimedia module (libs/media/qt_module): no Qt Multimedia type crosses between the two.

#include <QString>
#include <optional>

namespace zt::media {

struct InputDevice {
    QString id;
    QString label;
    bool operator==(const InputDevice&) const = default;
};

enum class AudioEncoder { aacLc, pcm16bits, wav };

struct RecordConfig {
    AudioEncoder encoder = AudioEncoder::pcm16bits;
    int bitRate = 128'000;
    int sampleRate = 16'000;
    int numChannels = 1;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
    std::optional<InputDevice> device;  // none: the system default
};

// How raw PCM bytes are laid out: interleaved frames of `channelCount` samples, little endian.
enum class PcmSampleFormat { unknown, uint8, int16, int32, float32 };

struct PcmFormat {
    int sampleRate = 0;
    int channelCount = 0;
    PcmSampleFormat sampleFormat = PcmSampleFormat::unknown;

    int bytesPerSample() const {
        switch (sampleFormat) {
            case PcmSampleFormat::uint8:
                return 1;
            case PcmSampleFormat::int16:
                return 2;
            case PcmSampleFormat::int32:
            case PcmSampleFormat::float32:
                return 4;
            case PcmSampleFormat::unknown:
                break;
        }
        return 0;
    }
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    bool operator==(const PcmFormat&) const = default;
};

}  // namespace zt::media

#pragma once
// The source reader on FFmpeg: demuxes a local file, decodes its first video and first audio stream,
// scales and converts video to NV12 or RGB32 and resamples audio to 16-bit stereo PCM at 48 kHz.
// Timestamps start at 0 (the presentation's start); frames keep their own timing and are never turned.
// Packets of the other selected stream are queued while one stream is read, so the two can be read
// in any interleaving.

#include <deque>
#include <filesystem>

#include "video_plugin/ffmpeg/ffmpeg_support.h"
#include "video_plugin/media_backend.h"

namespace zantu_desktop_video::ffmpeg {

class VideoConverter;

class FfmpegReader final : public MediaReader {
public:
    // Opens `path` (a local file in one of the video containers).
    static MediaResult open(const std::filesystem::path& path, std::unique_ptr<MediaReader>* reader);
    ~FfmpegReader() override;

    MediaResult nativeStreamType(uint32_t index, NativeType* type) override;
    MediaResult firstStreamType(StreamKind kind, NativeType* type) override;
    MediaResult duration(uint64_t* duration100ns) override;
    void selectAllStreams(bool selected) override;
    void selectStream(StreamKind kind, bool selected) override;
    MediaResult setVideoOutput(VideoOutputFormat format, uint32_t width, uint32_t height) override;
    MediaResult setAudioOutput() override;
    void configureVideoProcessor() override {}
    int32_t videoOutputStride() override;
    void setPosition(int64_t time100ns) override;
    MediaResult readSample(StreamKind kind, ReadResult* result) override;

private:
    struct Stream {
        int index = -1;  // in the file; -1 when there is no such stream
        bool selected = false;
        CodecContextPtr decoder;
        std::deque<PacketPtr> packets;  // demuxed, not yet decoded
        size_t queuedBytes = 0;
        bool flushed = false;  // the decoder was told that no more packets come
        bool ended = false;
        int64_t lastTime = 0;  // 100 ns, of the last sample delivered
    };

    explicit FfmpegReader(FormatInputPtr format);
    Stream& stream(StreamKind kind) { return kind == StreamKind::Video ? video_ : audio_; }
    MediaResult openDecoder(Stream& stream);
    // The next packet of `stream`, demuxing as needed; empty at the end of the file.
    MediaResult nextPacket(Stream& stream, PacketPtr* packet);
    int64_t toTime(const Stream& stream, int64_t pts) const;
    MediaResult videoSample(ReadResult* result);
    MediaResult audioSample(ReadResult* result);
    MediaResult resample(const AVFrame* frame, ReadResult* result);

    FormatInputPtr format_;
    Stream video_;
    Stream audio_;
    bool demuxEnded_ = false;
    int64_t startTime_ = 0;  // of the presentation, in AV_TIME_BASE units

    VideoOutputFormat videoFormat_ = VideoOutputFormat::Nv12;
    uint32_t videoWidth_ = 0;  // 0 until an output type is set: the stream's own size then
    uint32_t videoHeight_ = 0;
    std::shared_ptr<VideoConverter> converter_;

    SwrPtr resampler_;
    bool audioOutputSet_ = false;
    int resamplerRate_ = 0;
    int resamplerFormat_ = -1;
    AVChannelLayout resamplerLayout_{};
    bool audioClockSet_ = false;
    int64_t audioStart_ = 0;    // 100 ns, the first audio sample's time
    int64_t audioSamples_ = 0;  // delivered at 48 kHz since then
    FramePtr frame_;
};

}  // namespace zantu_desktop_video::ffmpeg

#pragma once
// The sink writer on FFmpeg: H.264 High profile through libx264 (else another H.264 encoder that takes
// NV12 or planar 4:2:0 frames in memory), AAC through FFmpeg's native encoder fed from a sample FIFO, in
// the container the output's extension names. The index is written at the end of the file.

#include <filesystem>

#include "video_plugin/ffmpeg/ffmpeg_support.h"
#include "video_plugin/media_backend.h"

namespace zantu_desktop_video::ffmpeg {

// The H.264 encoder the writer uses: libx264 when present, else the first other H.264 encoder that
// takes frames in memory; null when there is none.
const AVCodec* findH264Encoder();
// FFmpeg's native AAC encoder, null when missing.
const AVCodec* findAacEncoder();

class FfmpegWriter final : public MediaWriter {
public:
    static MediaResult open(const std::filesystem::path& path, std::unique_ptr<MediaWriter>* writer);
    ~FfmpegWriter() override;

    MediaResult addVideoStream(const VideoEncoding& encoding) override;
    MediaResult setVideoInput(const VideoEncoding& encoding) override;
    MediaResult addAudioStream(const AudioEncoding& encoding) override;
    MediaResult setAudioInput() override;
    MediaResult beginWriting() override;
    MediaResult writeAudio(MediaSample& sample, int64_t time100ns) override;
    MediaResult createFrameBuffer(size_t bytes, std::unique_ptr<FrameBuffer>* buffer) override;
    MediaResult writeVideo(std::unique_ptr<FrameBuffer> frame, int64_t time100ns,
                           int64_t duration100ns) override;
    MediaResult finalize() override;

private:
    struct Output {
        CodecContextPtr encoder;
        AVStream* stream = nullptr;  // owned by the container
    };

    explicit FfmpegWriter(AVFormatContext* container) : container_(container) {}
    // Sends `frame` (null: the end) to `output`'s encoder and writes every packet it gives back.
    MediaResult encode(Output& output, AVFrame* frame);
    MediaResult encodeAudioFrames(bool flushAll);

    AVFormatContext* container_;  // owned; freed with its file closed
    Output video_;
    Output audio_;
    AVPixelFormat videoInput_ = AV_PIX_FMT_NV12;
    AudioFifoPtr fifo_;
    FramePtr audioFrame_;
    bool audioClockSet_ = false;
    int64_t audioPts_ = 0;  // in 1/48000 s, of the next encoded audio frame
    int64_t lastVideoPts_ = AV_NOPTS_VALUE;
    bool headerWritten_ = false;
    bool finalized_ = false;
};

}  // namespace zantu_desktop_video::ffmpeg

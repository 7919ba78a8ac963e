#pragma once
// The media layer under the video plug-in's routines: a source reader that demuxes, decodes, scales and
// converts, and a sink writer that encodes and muxes. It is shaped after the Windows media framework's
// reader and writer so that one pipeline (probe, poster, compression) runs on every platform; the
// backends are FFmpeg (Linux) and Media Foundation (Windows). Free of Qt: the Windows backend is built
// together with the pipeline by the cross compiler.
//
// Threads: a backend object is shared by all workers and must be usable from several threads at once;
// readers, writers, samples and scopes belong to the one worker that made them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace zantu_desktop_video {

// The outcome of a backend call: negative is a failure code (an HRESULT with Media Foundation, an AVERROR
// with FFmpeg), zero or positive is success. Error texts show it as eight hexadecimal digits.
using MediaResult = int32_t;

inline constexpr MediaResult kMediaOk = 0;
// Reported past the last stream by MediaReader::nativeStreamType (the platform's "invalid stream number").
inline constexpr MediaResult kInvalidStreamNumber = static_cast<MediaResult>(0xC00D36B3u);
// Reported by the pipeline itself for a path or size it refuses ("invalid argument").
inline constexpr MediaResult kInvalidArgument = static_cast<MediaResult>(0x80070057u);

inline bool succeeded(MediaResult result) {
    return result >= 0;
}

// The first video or the first audio stream of a source, in file order.
enum class StreamKind { Video, Audio };

enum class MajorType { Video, Audio, Other };

struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct Ratio {
    uint32_t numerator = 0;
    uint32_t denominator = 0;

    friend bool operator==(const Ratio&, const Ratio&) = default;
};

// A minimum display aperture (the visible part of a coded frame); offsets play no part here.
struct DisplayAperture {
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const DisplayAperture&, const DisplayAperture&) = default;
};

// A stream's native media type: what the file holds, before any output type is set. Attributes the
// source does not state are empty.
struct NativeType {
    MajorType major = MajorType::Other;
    bool h264 = false;  // video subtype H.264
    bool aac = false;   // audio subtype AAC
    std::optional<FrameSize> frameSize;
    std::optional<DisplayAperture> aperture;
    std::optional<uint32_t> rotation;  // degrees clockwise that turn a stored frame upright
    std::optional<Ratio> frameRate;

    friend bool operator==(const NativeType&, const NativeType&) = default;
};

// Pixel formats the reader can deliver video in.
enum class VideoOutputFormat {
    Nv12,   // Y plane, then interleaved U,V at half height
    Rgb32,  // four bytes per pixel: blue, green, red, unused
};

// A locked sample buffer. `data`/`length` are the whole locked range; a two-dimensional lock adds the
// first scan line and the pitch (negative for bottom-up rows). Without it the pipeline works out the
// rows itself from the output type's stride.
struct LockedBuffer {
    const uint8_t* data = nullptr;
    size_t length = 0;
    bool twoDimensional = false;
    const uint8_t* scanline0 = nullptr;
    int32_t pitch = 0;
};

// One decoded sample (a video frame or a run of PCM audio).
class MediaSample {
public:
    virtual ~MediaSample() = default;
    // Makes the sample one contiguous buffer and locks it; false when either fails. The buffer stays
    // locked until unlock() or the sample's destruction.
    virtual bool lock(LockedBuffer* locked) = 0;
    // Unlocks the buffer; does nothing when it is not locked.
    virtual void unlock() = 0;
};

struct ReadResult {
    bool endOfStream = false;             // the stream is done; any sample is to be dropped
    bool streamTick = false;              // a gap in the stream; any sample is to be dropped
    int64_t timestamp = 0;                // 100-ns units from the start of the presentation
    std::unique_ptr<MediaSample> sample;  // may be empty
};

// The source reader of one file.
class MediaReader {
public:
    virtual ~MediaReader() = default;

    // The native type of stream `index` in file order; kInvalidStreamNumber past the last stream.
    virtual MediaResult nativeStreamType(uint32_t index, NativeType* type) = 0;
    // The native type of the first stream of a kind; a failure when there is none.
    virtual MediaResult firstStreamType(StreamKind kind, NativeType* type) = 0;
    // The presentation's duration in 100-ns units; a failure when the source does not state one.
    virtual MediaResult duration(uint64_t* duration100ns) = 0;

    virtual void selectAllStreams(bool selected) = 0;
    virtual void selectStream(StreamKind kind, bool selected) = 0;

    // Decoded video of the first video stream is delivered in `format`, scaled to width by height
    // (the frame before any rotation).
    virtual MediaResult setVideoOutput(VideoOutputFormat format, uint32_t width, uint32_t height) = 0;
    // Audio of the first audio stream is delivered as interleaved signed 16-bit PCM, stereo, 48 kHz.
    virtual MediaResult setAudioOutput() = 0;
    // Makes the video processing keep the source's own frame timing and leave frames unrotated.
    virtual void configureVideoProcessor() = 0;
    // The default stride of the current video output type; 0 when unknown.
    virtual int32_t videoOutputStride() = 0;

    // Seeks near `time100ns`; where it lands is up to the source. Errors are not reported.
    virtual void setPosition(int64_t time100ns) = 0;
    // Reads the next sample of a selected stream; a failure ends the routine that reads.
    virtual MediaResult readSample(StreamKind kind, ReadResult* result) = 0;
};

// A writable buffer of one video frame for the writer.
class FrameBuffer {
public:
    virtual ~FrameBuffer() = default;
    virtual uint8_t* data() = 0;
    virtual size_t size() const = 0;
};

// Settings of the written video: H.264 High profile, progressive, square pixels, 30 frames a second.
struct VideoEncoding {
    int32_t width = 0;
    int32_t height = 0;
    int64_t bitsPerSecond = 0;

    friend bool operator==(const VideoEncoding&, const VideoEncoding&) = default;
};

// Settings of the written audio: AAC, stereo, 48 kHz, from 16-bit PCM.
struct AudioEncoding {
    int32_t bytesPerSecond = 0;

    friend bool operator==(const AudioEncoding&, const AudioEncoding&) = default;
};

// The sink writer of one output file (created or emptied when it is opened). Destroying a writer that
// was not finalized abandons the file unfinished.
class MediaWriter {
public:
    virtual ~MediaWriter() = default;

    virtual MediaResult addVideoStream(const VideoEncoding& encoding) = 0;
    // The video input is packed NV12 of the encoding's size with a stride of its width.
    virtual MediaResult setVideoInput(const VideoEncoding& encoding) = 0;
    virtual MediaResult addAudioStream(const AudioEncoding& encoding) = 0;
    // The audio input is what MediaReader::setAudioOutput delivers.
    virtual MediaResult setAudioInput() = 0;
    virtual MediaResult beginWriting() = 0;

    // Writes a sample the same backend's reader delivered, at `time100ns`.
    virtual MediaResult writeAudio(MediaSample& sample, int64_t time100ns) = 0;
    virtual MediaResult createFrameBuffer(size_t bytes, std::unique_ptr<FrameBuffer>* buffer) = 0;
    virtual MediaResult writeVideo(std::unique_ptr<FrameBuffer> frame, int64_t time100ns,
                                   int64_t duration100ns) = 0;
    // Completes the file.
    virtual MediaResult finalize() = 0;
};

// The media runtime of one worker thread, started for one routine and ended when it returns.
class RuntimeScope {
public:
    virtual ~RuntimeScope() = default;
    // False when the runtime did not start: the routine then does no media work.
    virtual bool available() const = 0;
};

struct EncoderSupport {
    bool video = false;  // an H.264 encoder
    bool audio = false;  // an AAC encoder

    friend bool operator==(const EncoderSupport&, const EncoderSupport&) = default;
};

// Which step of opening a reader failed.
enum class ReaderOpenStep { Attributes, Open };

class MediaBackend {
public:
    virtual ~MediaBackend() = default;

    virtual std::unique_ptr<RuntimeScope> startRuntime() = 0;
    // Whether the system offers the encoders the compression needs (inside a started runtime).
    virtual EncoderSupport findEncoders() = 0;
    // Opens a source reader on a local file. With advanced video processing the reader scales and
    // converts to the output type set later. On failure `failedStep` tells which step failed.
    virtual MediaResult openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                                   std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) = 0;
    // Opens a sink writer on a local file; the container follows from the extension.
    virtual MediaResult openWriter(const std::filesystem::path& path,
                                   std::unique_ptr<MediaWriter>* writer) = 0;
    // Writes rows of packed 24-bit blue, green, red pixels as a JPEG file at `path` (whatever its
    // extension) with a quality from 0 to 1. True when the file was written completely.
    virtual bool writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width,
                           int32_t height, float quality) = 0;
    // The largest width or height the H.264 encoder takes.
    virtual uint32_t maxEncodedSide() const = 0;
};

}  // namespace zantu_desktop_video

/*
 * Adapts three kinds of Media Foundation object to the plug-in's own interfaces: a reader yields
 * samples, a sample lends out its memory, and a writer takes sound and frames for encoding. A sink
 * writer needs its streams and input types set before BeginWriting, samples only after that, and
 * Finalize last, so the writer's methods have to be called in that order.
 */
#pragma once
// The Media Foundation source reader, sink writer and sample wrappers behind MfBackend.

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include "video_plugin/media_backend.h"
#include "video_plugin/media_foundation/mf_com.h"

namespace zantu_desktop_video::media_foundation {

// A sample the source reader delivered; the writer hands it on as it is.
class MfSample final : public MediaSample {
public:
    explicit MfSample(ComPtr<IMFSample> sample) : sample_(std::move(sample)) {}
    // The body runs before the members are destroyed, so the buffers are still held while unlock()
    // works on them.
    ~MfSample() override { unlock(); }

    bool lock(LockedBuffer* locked) override;
    void unlock() override;
    IMFSample* native() const { return sample_.get(); }

private:
    // Remembers how the memory was locked: Media Foundation pairs Unlock2D with a lock taken
    // through IMF2DBuffer2, and Unlock with one taken through IMFMediaBuffer.
    enum class Lock { None, TwoDimensional, Plain };

    ComPtr<IMFSample> sample_;
    ComPtr<IMFMediaBuffer> buffer_;
    ComPtr<IMF2DBuffer2> buffer2d_;
    // Starts as None because the destructor calls unlock() even on a sample that was never locked.
    Lock lock_ = Lock::None;
};

class MfReader final : public MediaReader {
public:
    explicit MfReader(ComPtr<IMFSourceReader> reader) : reader_(std::move(reader)) {}

    MediaResult nativeStreamType(uint32_t index, NativeType* type) override;
    MediaResult firstStreamType(StreamKind kind, NativeType* type) override;
    // Times count units of 100 nanoseconds, so two seconds are 20,000,000.
    MediaResult duration(uint64_t* duration100ns) override;
    void selectAllStreams(bool selected) override;
    void selectStream(StreamKind kind, bool selected) override;
    MediaResult setVideoOutput(VideoOutputFormat format, uint32_t width, uint32_t height) override;
    MediaResult setAudioOutput() override;
    void configureVideoProcessor() override;
    int32_t videoOutputStride() override;
    void setPosition(int64_t time100ns) override;
    MediaResult readSample(StreamKind kind, ReadResult* result) override;

private:
    // IMFSourceReader accepts a plain index here as well as constants such as
    // MF_SOURCE_READER_FIRST_VIDEO_STREAM.
    MediaResult typeOf(DWORD stream, NativeType* type);

    ComPtr<IMFSourceReader> reader_;
};

class MfWriter final : public MediaWriter {
public:
    explicit MfWriter(ComPtr<IMFSinkWriter> writer) : writer_(std::move(writer)) {}

    MediaResult addVideoStream(const VideoEncoding& encoding) override;
    MediaResult setVideoInput(const VideoEncoding& encoding) override;
    MediaResult addAudioStream(const AudioEncoding& encoding) override;
    MediaResult setAudioInput() override;
    MediaResult beginWriting() override;
    MediaResult writeAudio(MediaSample& sample, int64_t time100ns) override;
    MediaResult createFrameBuffer(size_t bytes, std::unique_ptr<FrameBuffer>* buffer) override;
    // Takes ownership of the frame, so the caller needs a new buffer for the next one; writeAudio
    // only borrows its sample.
    MediaResult writeVideo(std::unique_ptr<FrameBuffer> frame, int64_t time100ns,
                           int64_t duration100ns) override;
    MediaResult finalize() override;

private:
    ComPtr<IMFSinkWriter> writer_;  // released unfinalized when the compression stops early
    DWORD videoStream_ = 0;
    DWORD audioStream_ = 0;
};

// The reader's and the writer's PCM type: 16-bit stereo at 48 kHz.
HRESULT makePcmType(ComPtr<IMFMediaType>* type);

}  // namespace zantu_desktop_video::media_foundation

/*
 * Puts the Media Foundation source reader and sink writer behind the MediaReader and MediaWriter
 * interfaces. readSample wraps each decoded sample in an MfSample, which can be locked to read its
 * bytes or passed to writeAudio as it is. Video goes out another way: createFrameBuffer gives
 * locked memory to fill, and writeVideo unlocks it and wraps it in a timed sample. On the writer,
 * a stream is added before its input type is set, because adding it stores the index the later
 * calls use; then come beginWriting, the samples and finalize.
 */
#include "video_plugin/media_foundation/mf_media.h"

#include <codecapi.h>
#include <mferror.h>

#include <limits>

namespace zantu_desktop_video::media_foundation {

namespace {

// Keeps the video processor from changing the frame rate; the SDK headers of the cross compiler lack it.
// {2C0AFA19-7A97-4D5A-9EE8-16D4FC518D8C}
const GUID kXvpDisableFrc = {0x2c0afa19, 0x7a97, 0x4d5a, {0x9e, 0xe8, 0x16, 0xd4, 0xfc, 0x51, 0x8d, 0x8c}};

constexpr UINT32 kProgressive = 2;  // MFVideoInterlace_Progressive
constexpr UINT32 kH264High = 100;   // eAVEncH264VProfile_High

// These are the reader's special selectors, not positions in the file, so the reader finds the
// first stream of the kind itself. nativeStreamType passes a real index to the same typeOf.
DWORD streamOf(StreamKind kind) {
    return kind == StreamKind::Video ? static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM)
                                     : static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
}

// Media Foundation keeps a size or a ratio in one 64-bit attribute with the width or numerator in
// the high half. 1920 by 1080 becomes 0x0000078000000438; typeOf takes such values apart the same
// way.
UINT64 pack(UINT32 high, UINT32 low) {
    return (static_cast<UINT64>(high) << 32) | low;
}

// Owns a media buffer that is already locked when it arrives and stays so until unlock() or
// destruction. `data_` doubles as the lock flag: it turns null on unlocking, so a second unlock
// does nothing and data() no longer hands out a stale pointer.
class MfFrameBuffer final : public FrameBuffer {
public:
    MfFrameBuffer(ComPtr<IMFMediaBuffer> buffer, BYTE* data, size_t size)
        : buffer_(std::move(buffer)), data_(data), size_(size) {}
    ~MfFrameBuffer() override { unlock(); }

    uint8_t* data() override { return data_; }
    size_t size() const override { return size_; }
    void unlock() {
        if (data_ != nullptr) {
            buffer_->Unlock();
            data_ = nullptr;
        }
    }
    IMFMediaBuffer* buffer() const { return buffer_.get(); }

private:
    ComPtr<IMFMediaBuffer> buffer_;
    BYTE* data_;
    size_t size_;
};

// Sets only what all the video types here share; callers add size, rate and the rest. When
// creation fails `*type` stays null, and the checks on `hr` keep it from being used.
HRESULT makeVideoType(const GUID& subtype, ComPtr<IMFMediaType>* type) {
    HRESULT hr = MFCreateMediaType(type->put());
    if (SUCCEEDED(hr)) {
        hr = (*type)->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    }
    if (SUCCEEDED(hr)) {
        hr = (*type)->SetGUID(MF_MT_SUBTYPE, subtype);
    }
    return hr;
}

}  // namespace

// Serves both as the reader's audio output and the writer's audio input, so decoded samples fit
// the encoder's input without conversion. Change one number and the others must follow: 2 channels
// of 16 bits make a block of 4 bytes, and 4 times 48000 is 192000 bytes a second.
HRESULT makePcmType(ComPtr<IMFMediaType>* type) {
    HRESULT hr = MFCreateMediaType(type->put());
    IMFMediaType* t = type->get();
    if (SUCCEEDED(hr))
        hr = t->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    if (SUCCEEDED(hr))
        hr = t->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 4);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 192000);
    return hr;
}

bool MfSample::lock(LockedBuffer* locked) {
    // Drops a lock left from an earlier call before put() below releases the buffer it belongs to.
    unlock();
    if (FAILED(sample_->ConvertToContiguousBuffer(buffer_.put()))) {
        return false;
    }
    // The two-dimensional lock is preferred because it reports the true first row and pitch. A
    // buffer without that interface, or one that refuses the lock, falls through to the plain
    // lock.
    if (SUCCEEDED(buffer_.as(&buffer2d_))) {
        BYTE* scanline0 = nullptr;
        LONG pitch = 0;
        BYTE* start = nullptr;
        DWORD length = 0;
        if (SUCCEEDED(
                buffer2d_->Lock2DSize(MF2DBuffer_LockFlags_Read, &scanline0, &pitch, &start, &length))) {
            // Records which lock was taken, since unlock() must call the matching counterpart.
            lock_ = Lock::TwoDimensional;
            *locked = LockedBuffer{start, length, true, scanline0, static_cast<int32_t>(pitch)};
            return true;
        }
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(buffer_->Lock(&data, nullptr, &length))) {
        return false;
    }
    lock_ = Lock::Plain;
    *locked = LockedBuffer{data, length, false, nullptr, 0};
    return true;
}

void MfSample::unlock() {
    if (lock_ == Lock::TwoDimensional) {
        buffer2d_->Unlock2D();
    } else if (lock_ == Lock::Plain) {
        buffer_->Unlock();
    }
    // Makes a repeated unlock harmless. The buffer pointers are kept until the next lock()
    // replaces them.
    lock_ = Lock::None;
}

// Reads the stream's first native type. Every attribute is optional: one that cannot be read
// leaves its field empty, so a missing rotation stays distinct from a stated 0.
MediaResult MfReader::typeOf(DWORD stream, NativeType* type) {
    ComPtr<IMFMediaType> native;
    const HRESULT hr = reader_->GetNativeMediaType(stream, 0, native.put());
    if (FAILED(hr)) {
        return hr == MF_E_INVALIDSTREAMNUMBER ? kInvalidStreamNumber : hr;
    }
    *type = NativeType{};
    // Starting from GUID_NULL, a failed query matches no known type. A stream that is neither
    // video nor audio is still reported as a success with MajorType::Other, so a caller going
    // through the indices can carry on past it.
    GUID major = GUID_NULL;
    GUID subtype = GUID_NULL;
    native->GetMajorType(&major);
    native->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (major == MFMediaType_Video) {
        type->major = MajorType::Video;
        type->h264 = subtype == MFVideoFormat_H264;
        UINT64 packed = 0;
        if (SUCCEEDED(native->GetUINT64(MF_MT_FRAME_SIZE, &packed))) {
            type->frameSize = FrameSize{static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
        }
        MFVideoArea area{};
        UINT32 size = 0;
        // The blob counts only when it fills the whole structure. A frame coded as 1920 by 1088
        // may state an aperture of 1920 by 1080 here.
        if (SUCCEEDED(native->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area),
                                      sizeof area, &size)) &&
            size == sizeof area) {
            type->aperture =
                DisplayAperture{static_cast<int32_t>(area.Area.cx), static_cast<int32_t>(area.Area.cy)};
        }
        UINT32 rotation = 0;
        if (SUCCEEDED(native->GetUINT32(MF_MT_VIDEO_ROTATION, &rotation))) {
            type->rotation = rotation;
        }
        if (SUCCEEDED(native->GetUINT64(MF_MT_FRAME_RATE, &packed))) {
            type->frameRate = Ratio{static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
        }
    } else if (major == MFMediaType_Audio) {
        type->major = MajorType::Audio;
        type->aac = subtype == MFAudioFormat_AAC;
    }
    return kMediaOk;
}

MediaResult MfReader::nativeStreamType(uint32_t index, NativeType* type) {
    return typeOf(index, type);
}

MediaResult MfReader::firstStreamType(StreamKind kind, NativeType* type) {
    const MediaResult result = typeOf(streamOf(kind), type);
    // Both constants hold 0xC00D36B3, so a missing kind is an ordinary failure to callers.
    return result == kInvalidStreamNumber ? static_cast<MediaResult>(MF_E_INVALIDSTREAMNUMBER) : result;
}

MediaResult MfReader::duration(uint64_t* duration100ns) {
    PropVariant value;
    // Duration belongs to the presentation and not to a stream, hence the media source selector.
    // It arrives as an unsigned 64-bit value; ten seconds are 100000000 units.
    const HRESULT hr = reader_->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                         MF_PD_DURATION, &value.value);
    if (FAILED(hr)) {
        return hr;
    }
    *duration100ns = value.value.uhVal.QuadPart;
    return kMediaOk;
}

void MfReader::selectAllStreams(bool selected) {
    reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), selected ? TRUE : FALSE);
}

void MfReader::selectStream(StreamKind kind, bool selected) {
    reader_->SetStreamSelection(streamOf(kind), selected ? TRUE : FALSE);
}

// Describes only the wanted subtype and size and leaves the remaining attributes to the reader. A
// size other than the native one needs a reader opened with advanced video processing.
MediaResult MfReader::setVideoOutput(VideoOutputFormat format, uint32_t width, uint32_t height) {
    ComPtr<IMFMediaType> type;
    HRESULT hr =
        makeVideoType(format == VideoOutputFormat::Nv12 ? MFVideoFormat_NV12 : MFVideoFormat_RGB32, &type);
    if (SUCCEEDED(hr)) {
        hr = type->SetUINT64(MF_MT_FRAME_SIZE, pack(width, height));
    }
    // NV12 frames are asked for as progressive, matching what setVideoInput declares to the
    // encoder.
    if (SUCCEEDED(hr) && format == VideoOutputFormat::Nv12) {
        hr = type->SetUINT32(MF_MT_INTERLACE_MODE, kProgressive);
    }
    if (SUCCEEDED(hr)) {
        hr = reader_->SetCurrentMediaType(streamOf(StreamKind::Video), nullptr, type.get());
    }
    return hr;
}

MediaResult MfReader::setAudioOutput() {
    ComPtr<IMFMediaType> type;
    HRESULT hr = makePcmType(&type);
    if (SUCCEEDED(hr)) {
        hr = reader_->SetCurrentMediaType(streamOf(StreamKind::Audio), nullptr, type.get());
    }
    return hr;
}

// Walks the transforms the reader has loaded for the video stream, so it belongs after
// setVideoOutput, which makes the reader build that chain. It is best effort: failures are passed
// over and reading goes on with the processor's defaults.
void MfReader::configureVideoProcessor() {
    ComPtr<IMFSourceReaderEx> extended;
    if (FAILED(reader_.as(&extended))) {
        return;
    }
    // There is no count to ask for; the loop ends when an index past the last transform fails.
    for (DWORD i = 0;; ++i) {
        GUID category = GUID_NULL;
        ComPtr<IMFTransform> transform;
        if (FAILED(extended->GetTransformForStream(streamOf(StreamKind::Video), i, &category,
                                                   transform.put()))) {
            break;
        }
        // Decoders sit in the same chain and are left alone.
        if (category != MFT_CATEGORY_VIDEO_PROCESSOR) {
            continue;
        }
        ComPtr<IMFAttributes> attributes;
        if (SUCCEEDED(transform->GetAttributes(attributes.put())) && attributes) {
            attributes->SetUINT32(kXvpDisableFrc, 1);
        }
        ComPtr<IMFVideoProcessorControl> control;
        if (SUCCEEDED(transform.as(&control))) {
            // Frames stay in their stored orientation, the one the width and height given to
            // setVideoOutput refer to.
            control->SetRotation(ROTATION_NONE);
        }
    }
}

int32_t MfReader::videoOutputStride() {
    ComPtr<IMFMediaType> current;
    if (FAILED(reader_->GetCurrentMediaType(streamOf(StreamKind::Video), current.put()))) {
        return 0;
    }
    UINT32 stride = 0;
    if (FAILED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride))) {
        return 0;
    }
    // The attribute is unsigned but holds a signed stride. For bottom-up RGB32 rows 640 pixels
    // wide it reads 0xFFFFF600, which becomes -2560.
    return static_cast<int32_t>(stride);
}

// GUID_NULL selects 100-ns units, and the value must be tagged as a signed 64-bit integer; five
// seconds are 50000000.
void MfReader::setPosition(int64_t time100ns) {
    PropVariant position;
    position.value.vt = VT_I8;
    position.value.hVal.QuadPart = time100ns;
    reader_->SetCurrentPosition(GUID_NULL, position.value);
}

MediaResult MfReader::readSample(StreamKind kind, ReadResult* result) {
    *result = ReadResult{};
    DWORD actual = 0;
    DWORD flags = 0;
    LONGLONG timestamp = 0;
    ComPtr<IMFSample> sample;
    const HRESULT hr = reader_->ReadSample(streamOf(kind), 0, &actual, &flags, &timestamp, sample.put());
    if (FAILED(hr)) {
        return hr;
    }
    result->endOfStream = (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0;
    result->streamTick = (flags & MF_SOURCE_READERF_STREAMTICK) != 0;
    result->timestamp = timestamp;
    // A successful read may bring no sample, as at the end of the stream or at a gap, so callers
    // must test the pointer as well as the result.
    if (sample) {
        result->sample = std::make_unique<MfSample>(std::move(sample));
    }
    return kMediaOk;
}

MediaResult MfWriter::addVideoStream(const VideoEncoding& encoding) {
    ComPtr<IMFMediaType> type;
    HRESULT hr = makeVideoType(MFVideoFormat_H264, &type);
    IMFMediaType* t = type.get();
    // Compared in 64 bits, so a rate above 4294967295 is capped there and does not wrap to a small
    // number.
    const auto bitrate = static_cast<UINT32>(std::min<int64_t>(encoding.bitsPerSecond, UINT32_MAX));
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AVG_BITRATE, bitrate);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_MPEG2_PROFILE, kH264High);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_INTERLACE_MODE, kProgressive);
    if (SUCCEEDED(hr))
        hr = t->SetUINT64(MF_MT_FRAME_SIZE, pack(encoding.width, encoding.height));
    // 30000 over 1000 is 30 frames a second; setVideoInput has to state the same rate and size.
    if (SUCCEEDED(hr))
        hr = t->SetUINT64(MF_MT_FRAME_RATE, pack(30000, 1000));
    if (SUCCEEDED(hr))
        hr = t->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, pack(1, 1));
    // Fills in `videoStream_`, which setVideoInput and writeVideo rely on.
    if (SUCCEEDED(hr))
        hr = writer_->AddStream(t, &videoStream_);
    return hr;
}

MediaResult MfWriter::setVideoInput(const VideoEncoding& encoding) {
    ComPtr<IMFMediaType> type;
    HRESULT hr = makeVideoType(MFVideoFormat_NV12, &type);
    IMFMediaType* t = type.get();
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_INTERLACE_MODE, kProgressive);
    if (SUCCEEDED(hr))
        hr = t->SetUINT64(MF_MT_FRAME_SIZE, pack(encoding.width, encoding.height));
    if (SUCCEEDED(hr))
        hr = t->SetUINT64(MF_MT_FRAME_RATE, pack(30000, 1000));
    if (SUCCEEDED(hr))
        hr = t->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, pack(1, 1));
    // Tells the encoder that rows are packed. At 1280 by 720 a row is 1280 bytes, and the luma and
    // chroma planes together take 1382400.
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(encoding.width));
    if (SUCCEEDED(hr))
        hr = writer_->SetInputMediaType(videoStream_, t, nullptr);
    return hr;
}

MediaResult MfWriter::addAudioStream(const AudioEncoding& encoding) {
    ComPtr<IMFMediaType> type;
    HRESULT hr = MFCreateMediaType(type.put());
    IMFMediaType* t = type.get();
    if (SUCCEEDED(hr))
        hr = t->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    if (SUCCEEDED(hr))
        hr = t->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
    // Given in bytes, unlike the video rate in bits: 16000 here means 128 kbit/s.
    if (SUCCEEDED(hr))
        hr = t->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, static_cast<UINT32>(encoding.bytesPerSecond));
    if (SUCCEEDED(hr))
        hr = writer_->AddStream(t, &audioStream_);
    return hr;
}

MediaResult MfWriter::setAudioInput() {
    ComPtr<IMFMediaType> type;
    HRESULT hr = makePcmType(&type);
    if (SUCCEEDED(hr)) {
        hr = writer_->SetInputMediaType(audioStream_, type.get(), nullptr);
    }
    return hr;
}

// Comes after every stream and input type is set and before the first sample.
MediaResult MfWriter::beginWriting() {
    return writer_->BeginWriting();
}

MediaResult MfWriter::writeAudio(MediaSample& sample, int64_t time100ns) {
    // Only samples from this backend's reader carry an IMFSample to pass on; others are refused.
    auto* native = dynamic_cast<MfSample*>(&sample);
    if (native == nullptr) {
        return E_INVALIDARG;
    }
    // Restamps the reader's own sample in place. Its PCM data and duration go on as they were
    // delivered.
    HRESULT hr = native->native()->SetSampleTime(time100ns);
    if (SUCCEEDED(hr)) {
        hr = writer_->WriteSample(audioStream_, native->native());
    }
    return hr;
}

MediaResult MfWriter::createFrameBuffer(size_t bytes, std::unique_ptr<FrameBuffer>* buffer) {
    // Checked before the cast below, which would otherwise turn a request of 4294967306 bytes into
    // one of 10.
    if (bytes > std::numeric_limits<DWORD>::max()) {
        return E_INVALIDARG;
    }
    ComPtr<IMFMediaBuffer> memory;
    HRESULT hr = MFCreateMemoryBuffer(static_cast<DWORD>(bytes), memory.put());
    BYTE* data = nullptr;
    if (SUCCEEDED(hr)) {
        // Locked at once so the caller can write through data(); the MfFrameBuffer takes over the
        // duty to unlock.
        hr = memory->Lock(&data, nullptr, nullptr);
    }
    if (FAILED(hr)) {
        return hr;
    }
    *buffer = std::make_unique<MfFrameBuffer>(std::move(memory), data, bytes);
    return kMediaOk;
}

MediaResult MfWriter::writeVideo(std::unique_ptr<FrameBuffer> frame, int64_t time100ns,
                                 int64_t duration100ns) {
    auto* memory = dynamic_cast<MfFrameBuffer*>(frame.get());
    if (memory == nullptr) {
        return E_INVALIDARG;
    }
    // The caller's write access ends here, before the encoder gets the memory.
    memory->unlock();
    // A new memory buffer has a current length of 0, so without this the encoder would see an
    // empty frame.
    HRESULT hr = memory->buffer()->SetCurrentLength(static_cast<DWORD>(memory->size()));
    ComPtr<IMFSample> sample;
    if (SUCCEEDED(hr))
        hr = MFCreateSample(sample.put());
    // The sample takes its own reference to the buffer, so it outlives `frame`, which is destroyed
    // on return.
    if (SUCCEEDED(hr))
        hr = sample->AddBuffer(memory->buffer());
    if (SUCCEEDED(hr))
        hr = sample->SetSampleTime(time100ns);
    if (SUCCEEDED(hr))
        hr = sample->SetSampleDuration(duration100ns);
    if (SUCCEEDED(hr))
        hr = writer_->WriteSample(videoStream_, sample.get());
    return hr;
}

// Lets the sink writer finish pending samples and complete the file; no sample may be written
// afterwards.
MediaResult MfWriter::finalize() {
    return writer_->Finalize();
}

}  // namespace zantu_desktop_video::media_foundation

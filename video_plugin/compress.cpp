/*
 * Re-encodes one video file into another by pulling decoded samples from a reader and pushing them
 * into a writer. The reader is opened and configured first, and the output is not touched until
 * the input, the size and the sound format have been accepted. The main loop then reads from the
 * stream that lags behind. Audio passes straight through, while a video frame must win its
 * 1/30-second slot, is turned upright into a packed buffer and is written with its own timestamp.
 * A failed step ends the run with that step's name and code.
 */
#include "video_plugin/compress.h"

#include <cstring>

#include "video_plugin/media_groundwork.h"

namespace zantu_desktop_video {

namespace {

constexpr int64_t kFrameDuration = 333333;  // 1/30 s in 100-ns units
// Moves the slot boundary forward, so a frame arriving slightly early counts for the coming slot.
// Time 250000 plus 83333 is 333333, which is slot 1, while 249999 still falls in slot 0.
constexpr int64_t kSlotLead = 83333;        // a quarter frame

// A source pixel (r, c) for destination (i, j) on a grid of sw by sh.
inline void sourceOf(uint32_t rotation, uint32_t sw, uint32_t sh, uint32_t i, uint32_t j, uint32_t* r,
                     uint32_t* c) {
    // Works backwards from the output pixel to its source. On a 4 by 2 grid turned by 90, output
    // (0, 0) reads source row 1, column 0. An unturned angle would land in the 270 case, so
    // callers must sort it out first.
    switch (rotation) {
        case 90:
            *r = sh - 1 - j;
            *c = i;
            break;
        case 180:
            *r = sh - 1 - i;
            *c = sw - 1 - j;
            break;
        default:  // 270
            *r = j;
            *c = sw - 1 - i;
            break;
    }
}

// Unlocks a sample's buffer on every path out of the frame copy.
struct SampleLock {
    // Held by reference, so the sample must outlive the guard. After a normal copy the buffer has
    // already been unlocked by hand, so unlock() has to accept a second call.
    MediaSample& sample;
    ~SampleLock() { sample.unlock(); }
};

}  // namespace

void RotateNv12(const uint8_t* srcY, uint64_t yPitch, const uint8_t* srcUV, uint64_t uvPitch, uint32_t sw,
                uint32_t sh, uint32_t rotation, uint8_t* dst) {
    const bool turned = rotation == 90 || rotation == 180 || rotation == 270;
    // Without a turn whole rows are copied. Only sw bytes of each row are taken, which strips the
    // padding that a larger source pitch leaves.
    if (!turned) {
        for (uint32_t row = 0; row < sh; ++row) {
            std::memcpy(dst + static_cast<uint64_t>(row) * sw, srcY + row * yPitch, sw);
        }
        uint8_t* dstUV = dst + static_cast<uint64_t>(sw) * sh;
        for (uint32_t row = 0; row < sh / 2; ++row) {
            std::memcpy(dstUV + static_cast<uint64_t>(row) * sw, srcUV + row * uvPitch, sw);
        }
        return;
    }
    const bool swap = rotation != 180;
    const uint32_t outW = swap ? sh : sw;
    const uint32_t outH = swap ? sw : sh;
    for (uint32_t i = 0; i < outH; ++i) {
        uint8_t* out = dst + static_cast<uint64_t>(i) * outW;
        for (uint32_t j = 0; j < outW; ++j) {
            uint32_t r = 0;
            uint32_t c = 0;
            sourceOf(rotation, sw, sh, i, j, &r, &c);
            out[j] = srcY[r * yPitch + c];
        }
    }
    // The U,V pairs turn on the half-size grid.
    const uint32_t hw = sw / 2;
    const uint32_t hh = sh / 2;
    const uint32_t pairsOut = swap ? hh : hw;
    const uint32_t rowsOut = swap ? hw : hh;
    uint8_t* dstUV = dst + static_cast<uint64_t>(outW) * outH;
    for (uint32_t i = 0; i < rowsOut; ++i) {
        uint8_t* out = dstUV + static_cast<uint64_t>(i) * outW;
        for (uint32_t j = 0; j < pairsOut; ++j) {
            uint32_t r = 0;
            uint32_t c = 0;
            sourceOf(rotation, hw, hh, i, j, &r, &c);
            // A pair takes two bytes, hence the doubled column. U and V are moved together so that
            // their order within the pair survives the turn.
            const uint8_t* pair = srcUV + r * uvPitch + 2ull * c;
            out[2 * j] = pair[0];
            out[2 * j + 1] = pair[1];
        }
    }
}

// Rounds a request down to the nearest of three rates, with 12000 as the floor: 159 kbps gives
// 16000 bytes a second, and 64 kbps still gives 12000.
int32_t AacBytesPerSecond(int32_t audioKbps) {
    if (audioKbps >= 160) {
        return 20000;
    }
    return audioKbps >= 128 ? 16000 : 12000;
}

// The division truncates toward zero, so a slightly negative time such as -100000 still belongs to
// slot 0.
int64_t VideoSlot(int64_t timestamp) {
    return (timestamp + kSlotLead) / kFrameDuration;
}

// One millisecond is 10000 units, so 50000000 in a source of 10000 ms gives 0.5. The duration must
// not be zero; CompressVideo calls this only when it is positive.
double ProgressValue(int64_t timestamp, int64_t durationMs) {
    const double value = static_cast<double>(timestamp) / (static_cast<double>(durationMs) * 10000.0);
    if (value > 1) {
        return 1;
    }
    return value < 0 ? 0 : value;
}

CompressStatus CompressVideo(MediaBackend& backend, const CompressRequest& request,
                             const ProgressCallback& progress, const std::atomic<bool>& cancel,
                             std::string* error) {
    error->clear();
    // Declared before the reader and the writer, so it is destroyed after them and the runtime
    // outlives both.
    MediaRuntimeScope runtime(backend);
    if (!runtime.available()) {
        *error = kRuntimeUnavailableError;
        return CompressStatus::Failed;
    }
    auto fail = [error](const char* step, MediaResult code) {
        *error = stepError(step, code);
        return CompressStatus::Failed;
    };

    // Setting up.
    if (!isOpenablePath(request.input)) {
        return fail("open input", kInvalidArgument);
    }
    std::unique_ptr<MediaReader> reader;
    ReaderOpenStep openStep = ReaderOpenStep::Open;
    MediaResult result = backend.openReader(request.input, true, &reader, &openStep);
    if (!succeeded(result) || !reader) {
        return fail(openStep == ReaderOpenStep::Attributes ? "attributes" : "open input", result);
    }
    // Everything is switched off first, so that only the video, and the audio when there is some,
    // is ever selected for reading.
    reader->selectAllStreams(false);
    reader->selectStream(StreamKind::Video, true);
    NativeType videoType;
    result = reader->firstStreamType(StreamKind::Video, &videoType);
    if (!succeeded(result)) {
        return fail("no video", result);
    }
    const uint32_t rotation = ReadRotation(videoType);
    // NV12 stores colour at half size, so both sides must be even. The checks for less than 2 come
    // before the casts, so a negative side is never compared as a huge unsigned number.
    const bool even = request.width % 2 == 0 && request.height % 2 == 0;
    const uint32_t maxSide = backend.maxEncodedSide();
    if (!even || request.width < 2 || request.height < 2 || static_cast<uint32_t>(request.width) > maxSide ||
        static_cast<uint32_t>(request.height) > maxSide) {
        return fail("set video output", kInvalidArgument);
    }
    const uint32_t width = static_cast<uint32_t>(request.width);
    const uint32_t height = static_cast<uint32_t>(request.height);
    // The request gives the upright size, but the decoder delivers the stored orientation. An
    // upright 8 by 16 with rotation 90 is decoded as 16 by 8.
    const uint32_t decodedWidth = swapsSides(rotation) ? height : width;
    const uint32_t decodedHeight = swapsSides(rotation) ? width : height;
    result = reader->setVideoOutput(VideoOutputFormat::Nv12, decodedWidth, decodedHeight);
    if (!succeeded(result)) {
        return fail("set video output", result);
    }
    reader->configureVideoProcessor();

    NativeType audioType;
    // A source without an audio type is no error: the audio stream stays unselected and the audio
    // setup is skipped.
    const bool hasAudio = succeeded(reader->firstStreamType(StreamKind::Audio, &audioType));
    if (hasAudio) {
        reader->selectStream(StreamKind::Audio, true);
        result = reader->setAudioOutput();
        if (!succeeded(result)) {
            return fail("set audio output", result);
        }
    }

    // Replacing the output must never destroy the input.
    if (!isOpenablePath(request.output) || isSameFile(request.input, request.output)) {
        return fail("create output", kInvalidArgument);
    }
    // From here on an earlier output is gone, even if creating the new one fails.
    removeFile(request.output);
    std::unique_ptr<MediaWriter> writer;
    result = backend.openWriter(request.output, &writer);
    if (!succeeded(result) || !writer) {
        return fail("create output", result);
    }
    // Widened before the multiplication, so that a large bit rate cannot overflow 32 bits.
    const VideoEncoding video{request.width, request.height, static_cast<int64_t>(request.videoKbps) * 1000};
    result = writer->addVideoStream(video);
    if (!succeeded(result)) {
        return fail("add video stream", result);
    }
    result = writer->setVideoInput(video);
    if (!succeeded(result)) {
        return fail("video input type", result);
    }
    if (hasAudio) {
        const AudioEncoding audio{AacBytesPerSecond(request.audioKbps)};
        result = writer->addAudioStream(audio);
        if (!succeeded(result)) {
            return fail("add audio stream", result);
        }
        result = writer->setAudioInput();
        if (!succeeded(result)) {
            return fail("audio input type", result);
        }
    }
    result = writer->beginWriting();
    if (!succeeded(result)) {
        return fail("begin writing", result);
    }
    // Used only for buffers that do not report their own pitch. A stride of zero falls back to
    // tightly packed rows.
    const int32_t stride = reader->videoOutputStride();
    const int64_t sourcePitch = stride != 0 ? stride : static_cast<int64_t>(decodedWidth);
    const uint64_t frameBytes = static_cast<uint64_t>(width) * height * 3 / 2;

    // Reading and writing, the streams interleaved by time.
    bool videoDone = false;
    bool audioDone = !hasAudio;
    int64_t videoTime = 0;
    int64_t audioTime = 0;
    int64_t lastSlot = -1;
    for (;;) {
        // Tested before the cancel flag, so a cancel that arrives once both streams have ended
        // does not throw away a complete file.
        if (videoDone && audioDone) {
            result = writer->finalize();
            if (!succeeded(result)) {
                return fail("finish", result);
            }
            return CompressStatus::Succeeded;
        }
        if (cancel.load()) {
            // The writer and the reader are released before the deletion, since Windows normally
            // refuses to delete a file that is still open.
            writer.reset();
            reader.reset();
            removeFile(request.output);
            return CompressStatus::Cancelled;
        }
        // Audio goes first on equal times. Once one stream has ended, the other is read to its end
        // regardless of time.
        const bool readAudio = !audioDone && (videoDone || audioTime <= videoTime);
        const StreamKind kind = readAudio ? StreamKind::Audio : StreamKind::Video;
        ReadResult read;
        result = reader->readSample(kind, &read);
        if (!succeeded(result)) {
            return fail("read", result);
        }
        if (read.endOfStream) {
            (readAudio ? audioDone : videoDone) = true;
            continue;
        }
        if (read.streamTick || !read.sample) {
            continue;
        }
        if (readAudio) {
            audioTime = read.timestamp;
            result = writer->writeAudio(*read.sample, read.timestamp);
            if (!succeeded(result)) {
                return fail("write audio", result);
            }
            continue;
        }

        // Advanced for dropped frames too, so that the choice between the streams keeps following
        // the source's time.
        videoTime = read.timestamp;
        const int64_t slot = VideoSlot(read.timestamp);
        // At 60 frames a second, times 0 and 166667 both fall in slot 0 and the second is dropped;
        // 333334 opens slot 1.
        if (slot <= lastSlot) {
            continue;
        }
        // The slot is taken before the frame proves usable, so a later frame of the same slot does
        // not stand in for one that cannot be locked or is too short.
        lastSlot = slot;
        LockedBuffer locked;
        if (!read.sample->lock(&locked)) {
            continue;
        }
        SampleLock unlockAtEnd{*read.sample};
        const uint8_t* scanline0 = locked.twoDimensional ? locked.scanline0 : locked.data;
        const int64_t pitch = locked.twoDimensional ? locked.pitch : sourcePitch;
        const uint64_t absPitch = static_cast<uint64_t>(pitch < 0 ? -pitch : pitch);
        // A buffer shorter than its pitch times its rows would be read past its end: drop the frame.
        if (!rowsFit(locked, scanline0, static_cast<int64_t>(absPitch), decodedWidth,
                     static_cast<uint64_t>(decodedHeight) + decodedHeight / 2)) {
            continue;
        }
        std::unique_ptr<FrameBuffer> frame;
        result = writer->createFrameBuffer(static_cast<size_t>(frameBytes), &frame);
        // RotateNv12 writes frameBytes without checking the destination, so a missing or smaller
        // buffer has to fail here.
        if (succeeded(result) && (!frame || frame->size() < frameBytes)) {
            result = kInvalidArgument;
        }
        if (!succeeded(result)) {
            return fail("frame buffer", result);
        }
        // The colour plane follows the decodedHeight rows of brightness at the same pitch.
        RotateNv12(scanline0, absPitch, scanline0 + absPitch * decodedHeight, absPitch, decodedWidth,
                   decodedHeight, rotation, frame->data());
        read.sample->unlock();
        result = writer->writeVideo(std::move(frame), read.timestamp, kFrameDuration);
        if (!succeeded(result)) {
            return fail("write video", result);
        }
        // Calling an empty std::function throws, so the callback is tested as well as the
        // duration.
        if (request.durationMs > 0 && progress) {
            progress(ProgressValue(read.timestamp, request.durationMs));
        }
    }
}

}  // namespace zantu_desktop_video

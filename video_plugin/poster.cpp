/*
 * Produces one upright JPEG from a frame near a video's start. WritePoster reads the stored size
 * and rotation, has the reader decode RGB32 at the scaled size, then seeks and reads until a frame
 * reaches the target time. Decoding keeps the stored orientation, and the sides are exchanged only
 * when the pixels are copied. Each failure before writeJpeg returns false, so the output is not
 * touched until a complete picture exists.
 */
#include "video_plugin/poster.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zantu_desktop_video {

namespace {

constexpr int kMaxPosterReads = 300;
constexpr int64_t kOneSecond = 10'000'000;
constexpr float kJpegQuality = 0.75f;

// Raises an odd side by one: 213.3 is cut to 213 and becomes 214. The upper bound is the largest
// even 32-bit value, so the final narrowing cannot wrap.
uint32_t evenSide(double scaled) {
    auto side = static_cast<uint64_t>(scaled);  // toward zero
    side = std::max<uint64_t>(side, 2);
    side += side % 2;
    return static_cast<uint32_t>(std::min<uint64_t>(side, UINT32_MAX - 1));
}

// Copies the RGB32 frame into packed BGR rows of the upright poster.
void copyUpright(const uint8_t* scanline0, int64_t pitch, uint32_t width, uint32_t height, uint32_t rotation,
                 uint32_t outWidth, uint32_t outHeight, uint8_t* out) {
    for (uint32_t i = 0; i < outHeight; ++i) {
        uint8_t* row = out + static_cast<uint64_t>(i) * outWidth * 3;
        for (uint32_t j = 0; j < outWidth; ++j) {
            uint32_t r = i;
            uint32_t c = j;
            // Each case maps an output pixel back to its source. With an 8 by 4 frame at 90
            // degrees the output is 4 wide and 8 high, and its top left pixel comes from source
            // row 3, column 0.
            switch (rotation) {
                case 90:
                    r = height - 1 - j;
                    c = i;
                    break;
                case 180:
                    r = height - 1 - i;
                    c = width - 1 - j;
                    break;
                case 270:
                    r = j;
                    c = width - 1 - i;
                    break;
                default:
                    break;
            }
            // The offset is signed because pitch is negative for bottom-up rows. The pixel's
            // fourth byte is dropped.
            const uint8_t* pixel = scanline0 + static_cast<int64_t>(r) * pitch + static_cast<int64_t>(c) * 4;
            row[j * 3] = pixel[0];
            row[j * 3 + 1] = pixel[1];
            row[j * 3 + 2] = pixel[2];
        }
    }
}

// Unlocks a sample's buffer when the conversion leaves, on every path.
struct SampleLock {
    MediaSample& sample;
    ~SampleLock() { sample.unlock(); }
};

}  // namespace

DisplaySize PosterDecodedSize(DisplaySize display, int32_t maxSide) {
    const uint32_t longer = std::max(display.width, display.height);
    double scale = 1;
    if (maxSide > 0 && longer > static_cast<uint32_t>(maxSide)) {
        scale = static_cast<double>(maxSide) / static_cast<double>(longer);
    }
    return {evenSide(display.width * scale), evenSide(display.height * scale)};
}

int64_t PosterTargetTime(uint64_t duration100ns) {
    // The minimum is taken while unsigned, so a huge duration cannot turn negative in the cast.
    return static_cast<int64_t>(std::min<uint64_t>(duration100ns / 10, kOneSecond));
}

bool WritePoster(MediaBackend& backend, const std::filesystem::path& path,
                 const std::filesystem::path& output, int32_t maxSide) {
    // Declared first so that it is destroyed last, after the reader and the samples.
    MediaRuntimeScope runtime(backend);
    if (!runtime.available() || !isOpenablePath(path) || !isOpenablePath(output) ||
        isSameFile(path, output)) {
        return false;
    }
    std::unique_ptr<MediaReader> reader;
    ReaderOpenStep step = ReaderOpenStep::Open;
    if (!succeeded(backend.openReader(path, true, &reader, &step)) || !reader) {
        return false;
    }
    NativeType native;
    if (!succeeded(reader->firstStreamType(StreamKind::Video, &native))) {
        return false;
    }
    const DisplaySize display = ReadDisplaySize(native);
    const uint32_t rotation = ReadRotation(native);
    if (display.width == 0 || display.height == 0) {
        return false;
    }
    const DisplaySize decoded = PosterDecodedSize(display, maxSide);
    const uint32_t width = decoded.width;
    const uint32_t height = decoded.height;
    // Checked after scaling, so a larger video passes if maxSide brings it down. The bound also
    // keeps the later casts to int32_t in range.
    if (width > kMaxPosterSide || height > kMaxPosterSide) {
        return false;
    }
    reader->selectAllStreams(false);
    reader->selectStream(StreamKind::Video, true);
    if (!succeeded(reader->setVideoOutput(VideoOutputFormat::Rgb32, width, height))) {
        return false;
    }
    reader->configureVideoProcessor();

    uint64_t duration = 0;
    // An unknown duration gives target 0: no seek, and the first frame delivered is taken.
    if (!succeeded(reader->duration(&duration))) {
        duration = 0;
    }
    const int64_t target = PosterTargetTime(duration);
    if (target > 0) {
        reader->setPosition(target);
    }
    std::unique_ptr<MediaSample> candidate;
    // The newest sample is kept, so a failed read, the end of the stream or the read limit still
    // leaves a poster if any frame arrived. Reading on to the target makes up for a seek that
    // lands early.
    for (int reads = 0; reads < kMaxPosterReads; ++reads) {
        ReadResult read;
        if (!succeeded(reader->readSample(StreamKind::Video, &read))) {
            break;
        }
        if (read.sample) {
            candidate = std::move(read.sample);
        }
        if (read.endOfStream || (candidate && read.timestamp >= target)) {
            break;
        }
    }
    if (!candidate) {
        return false;
    }

    LockedBuffer locked;
    if (!candidate->lock(&locked)) {
        return false;
    }
    SampleLock unlockAtEnd{*candidate};
    const uint8_t* scanline0 = locked.scanline0;
    int64_t pitch = locked.pitch;
    if (!locked.twoDimensional) {
        const int32_t stride = reader->videoOutputStride();
        pitch = stride != 0 ? stride : static_cast<int64_t>(width) * 4;
        scanline0 = locked.data;
        // With a negative stride the top row lies last in memory: stride -32 and height 4 start at
        // data + 96.
        if (pitch < 0 && locked.data != nullptr) {
            scanline0 = locked.data + static_cast<uint64_t>(height - 1) * static_cast<uint64_t>(-pitch);
        }
    }
    // A buffer shorter than its rows would be read past its end: no poster from it.
    if (!rowsFit(locked, scanline0, pitch, static_cast<uint64_t>(width) * 4, height)) {
        return false;
    }
    const uint32_t outWidth = swapsSides(rotation) ? height : width;
    const uint32_t outHeight = swapsSides(rotation) ? width : height;
    std::vector<uint8_t> bgr;
    try {
        // The product is formed in 64 bits because it can exceed 32 bits at the largest allowed
        // sides.
        bgr.assign(static_cast<size_t>(static_cast<uint64_t>(outWidth) * outHeight * 3), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    copyUpright(scanline0, pitch, width, height, rotation, outWidth, outHeight, bgr.data());
    candidate->unlock();
    return backend.writeJpeg(output, bgr.data(), static_cast<int32_t>(outWidth),
                             static_cast<int32_t>(outHeight), kJpegQuality);
}

}  // namespace zantu_desktop_video

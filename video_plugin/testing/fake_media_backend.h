#pragma once
// A scripted media backend for tests of the routines and the plug-in: the test states the streams,
// the samples each stream delivers and the calls that fail; the fake records what the routines asked
// of the reader and the writer. Frames carry a pattern that says which frame and which pixel they are,
// so tests can check slot choices and rotations without decoding anything.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video::testing {

// One scripted read of a stream.
struct FakeRead {
    int64_t timestamp = 0;
    bool sample = true;  // false: a read that returns no sample
    bool streamTick = false;
    bool lockFails = false;    // the sample cannot be made contiguous
    bool shortBuffer = false;  // the sample's buffer is one byte shorter than its rows need
};

// Frame pattern: luma of pixel (row, column) of frame n, as decoded (before any rotation).
inline uint8_t fakeLuma(uint32_t row, uint32_t column, uint32_t frame) {
    return static_cast<uint8_t>(row * 31 + column * 7 + frame * 13);
}
inline uint8_t fakeChroma(uint32_t row, uint32_t pair, uint32_t half) {
    return static_cast<uint8_t>(row * 17 + pair * 5 + half * 101);
}

struct FakeScript {
    bool runtimeAvailable = true;
    EncoderSupport encoders{true, true};
    std::vector<NativeType> streams;        // in file order; the first of each kind counts
    std::optional<uint64_t> duration100ns;  // empty: none stated
    std::vector<FakeRead> video;            // after the last read the stream ends
    std::vector<FakeRead> audio;
    bool twoDimensionalLocks = true;
    int32_t extraPitch = 0;  // bytes beyond the row in each delivered row
    int32_t defaultStride = 0;
    uint32_t maxEncodedSide = 4096;
    // Fails the backend call of these step names ("attributes", "open input", "set video output", …,
    // the same names as the compression's error texts) with the given code.
    std::map<std::string, MediaResult> failures;
    // Called on the reading thread before each read: stream and the number of that stream's reads so far.
    std::function<void(StreamKind kind, size_t index)> beforeRead;
    // Called on the worker inside every routine's runtime scope, before any work.
    std::function<void()> onRuntimeStart;
};

// What the routines did with the fake.
struct FakeRecord {
    std::vector<std::string> calls;  // backend calls in order
    std::optional<VideoOutputFormat> outputFormat;
    FrameSize outputSize;
    std::optional<VideoEncoding> videoEncoding;
    std::optional<AudioEncoding> audioEncoding;
    std::vector<int64_t> videoTimes;  // written video frames
    std::vector<int64_t> audioTimes;
    std::vector<std::vector<uint8_t>> videoFrames;
    std::string writeOrder;  // 'a' per written audio sample, 'v' per written video frame
    std::optional<int64_t> seekedTo;
    bool finalized = false;
    bool writerAbandoned = false;
    int runtimeScopes = 0;
    int openRuntimeScopes = 0;
    struct Jpeg {
        std::filesystem::path path;
        int32_t width = 0;
        int32_t height = 0;
        float quality = 0;
        std::vector<uint8_t> bgr;
    };
    std::vector<Jpeg> jpegs;
};

class FakeMediaBackend final : public MediaBackend {
public:
    explicit FakeMediaBackend(FakeScript script = {}) : script_(std::move(script)) {}

    FakeRecord record() const;
    bool called(const std::string& call) const;

    std::unique_ptr<RuntimeScope> startRuntime() override;
    EncoderSupport findEncoders() override;
    MediaResult openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                           std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) override;
    MediaResult openWriter(const std::filesystem::path& path, std::unique_ptr<MediaWriter>* writer) override;
    bool writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width, int32_t height,
                   float quality) override;
    uint32_t maxEncodedSide() const override { return script_.maxEncodedSide; }

    // Used by the fake's reader and writer.
    const FakeScript& script() const { return script_; }
    void note(const std::string& call);
    std::optional<MediaResult> failure(const std::string& step) const;
    template <typename F>
    void update(F&& change) {
        std::lock_guard lock(mutex_);
        change(record_);
    }

private:
    FakeScript script_;
    mutable std::mutex mutex_;
    FakeRecord record_;
};

}  // namespace zantu_desktop_video::testing

/*
 * Plays a FakeScript in place of a real media backend and writes down what the caller did in a
 * FakeRecord. The backend creates the scopes, readers and writers, and these refer back to it, so
 * it must outlive them. Scripted failures are looked up by step name, which lets a test stop the
 * caller at a chosen call. Samples carry computed patterns, so a test can tell from the output
 * which frame and pixel it came from. Notes and record changes go through the backend, which keeps
 * them in one place for all its objects.
 */
#include "video_plugin/testing/fake_media_backend.h"

#include <fstream>

namespace zantu_desktop_video::testing {

namespace {

// Counts itself on creation and takes itself off the open count on destruction, even when the
// script says the runtime is unavailable. A nonzero open count after a call means that a scope is
// still held.
class FakeScope final : public RuntimeScope {
public:
    explicit FakeScope(FakeMediaBackend& backend) : backend_(backend) {
        backend_.update([](FakeRecord& record) {
            ++record.runtimeScopes;
            ++record.openRuntimeScopes;
        });
    }
    ~FakeScope() override {
        backend_.update([](FakeRecord& record) { --record.openRuntimeScopes; });
    }
    bool available() const override { return backend_.script().runtimeAvailable; }

private:
    FakeMediaBackend& backend_;
};

// One scripted frame or audio block. Its bytes are computed at the first lock, so samples that are
// never locked cost no buffer.
class FakeSample final : public MediaSample {
public:
    FakeSample(const FakeRead& read, uint32_t frame, VideoOutputFormat format, uint32_t width,
               uint32_t height, const FakeScript& script, bool audio)
        : read_(read),
          frame_(frame),
          format_(format),
          width_(width),
          height_(height),
          twoDimensional_(script.twoDimensionalLocks),
          extraPitch_(script.extraPitch),
          audio_(audio) {}

    bool lock(LockedBuffer* locked) override {
        if (read_.lockFails) {
            return false;
        }
        // Later locks return the same bytes. Audio is handed out as a plain buffer even when the
        // script asks for two-dimensional locks.
        if (bytes_.empty()) {
            fill();
        }
        *locked = LockedBuffer{bytes_.data(), bytes_.size(), twoDimensional_ && !audio_,
                               twoDimensional_ && !audio_ ? bytes_.data() : nullptr,
                               twoDimensional_ && !audio_ ? pitch_ : 0};
        return true;
    }
    void unlock() override {}

private:
    void fill() {
        if (audio_) {
            // Every byte holds the low byte of the block's index, so block 257 is filled with 1.
            bytes_.assign(480 * 4, static_cast<uint8_t>(frame_));
            return;
        }
        if (format_ == VideoOutputFormat::Nv12) {
            // The extra pitch pads each row, which exposes callers that take the width for the row
            // length. An 8 by 4 frame without padding has 4 luma rows and 2 chroma rows, 48 bytes
            // in all.
            pitch_ = static_cast<int32_t>(width_) + extraPitch_;
            const uint32_t rows = height_ + height_ / 2;
            bytes_.assign(static_cast<size_t>(pitch_) * rows, 0);
            for (uint32_t r = 0; r < height_; ++r) {
                for (uint32_t c = 0; c < width_; ++c) {
                    bytes_[r * pitch_ + c] = fakeLuma(r, c, frame_);
                }
            }
            for (uint32_t r = 0; r < height_ / 2; ++r) {
                // The chroma rows follow the luma rows at the same pitch, with the two components
                // of each pair side by side.
                uint8_t* row = bytes_.data() + (height_ + r) * static_cast<size_t>(pitch_);
                for (uint32_t p = 0; p < width_ / 2; ++p) {
                    row[2 * p] = fakeChroma(r, p, 0);
                    row[2 * p + 1] = fakeChroma(r, p, 1);
                }
            }
        } else {
            pitch_ = static_cast<int32_t>(width_) * 4 + extraPitch_;
            bytes_.assign(static_cast<size_t>(pitch_) * height_, 0);
            for (uint32_t r = 0; r < height_; ++r) {
                for (uint32_t c = 0; c < width_; ++c) {
                    uint8_t* pixel = bytes_.data() + r * static_cast<size_t>(pitch_) + c * 4;
                    // Frame 0 is passed whatever the real index, so blue depends on position alone
                    // and green carries the frame.
                    pixel[0] = fakeLuma(r, c, 0);
                    pixel[1] = static_cast<uint8_t>(frame_);
                    pixel[2] = 0x5a;
                }
            }
        }
        // Drops a single byte, the smallest shortage that a check of the buffer length has to
        // notice.
        if (read_.shortBuffer) {
            bytes_.pop_back();
        }
    }

    FakeRead read_;
    uint32_t frame_;
    VideoOutputFormat format_;
    uint32_t width_;
    uint32_t height_;
    bool twoDimensional_;
    int32_t extraPitch_;
    bool audio_;
    int32_t pitch_ = 0;
    std::vector<uint8_t> bytes_;
};

// Delivers the scripted streams and reads. Video and audio each have their own position, so the
// two kinds can be read in any interleaving.
class FakeReader final : public MediaReader {
public:
    explicit FakeReader(FakeMediaBackend& backend) : backend_(backend), script_(backend.script()) {}

    MediaResult nativeStreamType(uint32_t index, NativeType* type) override {
        if (index >= script_.streams.size()) {
            return kInvalidStreamNumber;
        }
        // The index is part of the name, so "native type 1" fails the second stream only and the
        // others still answer.
        if (auto code = backend_.failure("native type " + std::to_string(index))) {
            return *code;
        }
        *type = script_.streams[index];
        return kMediaOk;
    }
    MediaResult firstStreamType(StreamKind kind, NativeType* type) override {
        if (kind == StreamKind::Video) {
            // Lets a script choose the error code, and takes effect even if a video stream is
            // listed.
            if (auto code = backend_.failure("no video")) {
                return *code;
            }
        }
        const MajorType wanted = kind == StreamKind::Video ? MajorType::Video : MajorType::Audio;
        for (const NativeType& stream : script_.streams) {
            if (stream.major == wanted) {
                *type = stream;
                return kMediaOk;
            }
        }
        return kInvalidStreamNumber;
    }
    MediaResult duration(uint64_t* duration100ns) override {
        if (!script_.duration100ns) {
            return kInvalidArgument;
        }
        *duration100ns = *script_.duration100ns;
        return kMediaOk;
    }
    // Only noted. The selection flags start out false and are changed by selectStream alone.
    void selectAllStreams(bool selected) override { backend_.note(selected ? "select all" : "deselect all"); }
    void selectStream(StreamKind kind, bool selected) override {
        backend_.note(std::string(selected ? "select " : "deselect ") +
                      (kind == StreamKind::Video ? "video" : "audio"));
        (kind == StreamKind::Video ? videoSelected_ : audioSelected_) = selected;
    }
    MediaResult setVideoOutput(VideoOutputFormat format, uint32_t width, uint32_t height) override {
        backend_.note("set video output");
        // On failure the earlier format and size stay in force and the record gets no output size.
        if (auto code = backend_.failure("set video output")) {
            return *code;
        }
        format_ = format;
        width_ = width;
        height_ = height;
        backend_.update([&](FakeRecord& record) {
            record.outputFormat = format;
            record.outputSize = {width, height};
        });
        return kMediaOk;
    }
    MediaResult setAudioOutput() override {
        backend_.note("set audio output");
        return backend_.failure("set audio output").value_or(kMediaOk);
    }
    void configureVideoProcessor() override { backend_.note("configure video processor"); }
    int32_t videoOutputStride() override { return script_.defaultStride; }
    // Records the time without moving the read position, so the script's frames must already be
    // those expected after the seek.
    void setPosition(int64_t time100ns) override {
        backend_.update([&](FakeRecord& record) { record.seekedTo = time100ns; });
    }
    MediaResult readSample(StreamKind kind, ReadResult* result) override {
        *result = ReadResult{};
        const bool video = kind == StreamKind::Video;
        size_t& index = video ? videoRead_ : audioRead_;
        // Runs before the selection and failure checks, so the hook sees reads that go on to fail.
        // It gets the index of the read about to be served.
        if (script_.beforeRead) {
            script_.beforeRead(kind, index);
        }
        // Reading a stream that was not selected is an error here, which catches a caller that
        // forgot selectStream.
        if (!(video ? videoSelected_ : audioSelected_)) {
            return kInvalidArgument;
        }
        if (auto code = backend_.failure("read")) {
            return *code;
        }
        const std::vector<FakeRead>& reads = video ? script_.video : script_.audio;
        // The position stays at the end, so further reads report the end of the stream again.
        if (index >= reads.size()) {
            result->endOfStream = true;
            return kMediaOk;
        }
        const FakeRead& read = reads[index];
        // A read without a sample uses up an index too: after a frame, a tick and a frame, the
        // samples carry 0 and 2.
        const auto frame = static_cast<uint32_t>(index++);
        result->timestamp = read.timestamp;
        result->streamTick = read.streamTick;
        if (read.sample) {
            result->sample =
                std::make_unique<FakeSample>(read, frame, format_, width_, height_, script_, !video);
        }
        return kMediaOk;
    }

private:
    FakeMediaBackend& backend_;
    const FakeScript& script_;
    bool videoSelected_ = false;
    bool audioSelected_ = false;
    VideoOutputFormat format_ = VideoOutputFormat::Nv12;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    size_t videoRead_ = 0;
    size_t audioRead_ = 0;
};

class FakeFrameBuffer final : public FrameBuffer {
public:
    // The nonzero filling makes bytes the caller never wrote stand out in the recorded frame.
    explicit FakeFrameBuffer(size_t bytes) : bytes_(bytes, 0xee) {}
    uint8_t* data() override { return bytes_.data(); }
    size_t size() const override { return bytes_.size(); }
    // Moves the bytes out, so the buffer must not be used afterwards.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Records the encodings, times and frames it is given. Nothing is encoded; the output file holds
// only marker text.
class FakeWriter final : public MediaWriter {
public:
    FakeWriter(FakeMediaBackend& backend, std::filesystem::path path)
        : backend_(backend), path_(std::move(path)) {}
    ~FakeWriter() override {
        // Destroying the writer without a successful finalize is recorded as abandoning it, and
        // this includes a finalize that failed.
        if (!finalized_) {
            backend_.update([](FakeRecord& record) { record.writerAbandoned = true; });
        }
    }

    MediaResult addVideoStream(const VideoEncoding& encoding) override {
        // Recorded before the scripted failure is looked up, so a test can see the settings even
        // when the step is refused.
        backend_.update([&](FakeRecord& record) { record.videoEncoding = encoding; });
        return step("add video stream");
    }
    MediaResult setVideoInput(const VideoEncoding&) override { return step("video input type"); }
    MediaResult addAudioStream(const AudioEncoding& encoding) override {
        backend_.update([&](FakeRecord& record) { record.audioEncoding = encoding; });
        return step("add audio stream");
    }
    MediaResult setAudioInput() override { return step("audio input type"); }
    MediaResult beginWriting() override { return step("begin writing"); }
    MediaResult writeAudio(MediaSample&, int64_t time100ns) override {
        if (auto code = backend_.failure("write audio")) {
            return *code;
        }
        backend_.update([&](FakeRecord& record) {
            record.audioTimes.push_back(time100ns);
            // One letter per successful write keeps the order across both streams: audio, video,
            // audio gives "ava".
            record.writeOrder += 'a';
        });
        return kMediaOk;
    }
    MediaResult createFrameBuffer(size_t bytes, std::unique_ptr<FrameBuffer>* buffer) override {
        if (auto code = backend_.failure("frame buffer")) {
            return *code;
        }
        *buffer = std::make_unique<FakeFrameBuffer>(bytes);
        return kMediaOk;
    }
    MediaResult writeVideo(std::unique_ptr<FrameBuffer> frame, int64_t time100ns, int64_t) override {
        if (auto code = backend_.failure("write video")) {
            return *code;
        }
        // The cast holds only for buffers made by createFrameBuffer. The bytes are taken before
        // the update so that they can be moved into the record without copying.
        auto bytes = static_cast<FakeFrameBuffer&>(*frame).take();
        backend_.update([&](FakeRecord& record) {
            record.videoTimes.push_back(time100ns);
            record.videoFrames.push_back(std::move(bytes));
            record.writeOrder += 'v';
        });
        return kMediaOk;
    }
    MediaResult finalize() override {
        if (auto code = backend_.failure("finish")) {
            return *code;
        }
        finalized_ = true;
        // Appends to the text from openWriter, so a finished file reads "partialfinalized" and one
        // that was given up reads "partial".
        std::ofstream(path_, std::ios::app) << "finalized";
        backend_.update([](FakeRecord& record) { record.finalized = true; });
        return kMediaOk;
    }

private:
    // Notes the call first, so refused steps appear in the list of calls as well.
    MediaResult step(const std::string& name) {
        backend_.note(name);
        return backend_.failure(name).value_or(kMediaOk);
    }

    FakeMediaBackend& backend_;
    std::filesystem::path path_;
    bool finalized_ = false;
};

}  // namespace

// Returns a copy made under the lock, so a test can look at it while other threads go on
// recording.
FakeRecord FakeMediaBackend::record() const {
    std::lock_guard lock(mutex_);
    return record_;
}

bool FakeMediaBackend::called(const std::string& call) const {
    std::lock_guard lock(mutex_);
    for (const auto& each : record_.calls) {
        // The whole text must match, so a call noted with a path is found only with that path.
        if (each == call) {
            return true;
        }
    }
    return false;
}

void FakeMediaBackend::note(const std::string& call) {
    std::lock_guard lock(mutex_);
    record_.calls.push_back(call);
}

// An empty result means the step is not scripted to fail. A scripted code is passed on as it is.
std::optional<MediaResult> FakeMediaBackend::failure(const std::string& step) const {
    const auto found = script_.failures.find(step);
    if (found == script_.failures.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::unique_ptr<RuntimeScope> FakeMediaBackend::startRuntime() {
    auto scope = std::make_unique<FakeScope>(*this);
    // The scope is already counted when the hook runs, so a hook that looks at the record sees it
    // as open.
    if (script_.onRuntimeStart) {
        script_.onRuntimeStart();
    }
    return scope;
}

EncoderSupport FakeMediaBackend::findEncoders() {
    return script_.encoders;
}

MediaResult FakeMediaBackend::openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                                         std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) {
    note(std::string("open reader ") + path.string() + (advancedVideoProcessing ? " (processing)" : ""));
    // Attributes are checked before the input, so with both failures scripted the first is
    // reported. On success failedStep keeps the caller's value.
    if (auto code = failure("attributes")) {
        *failedStep = ReaderOpenStep::Attributes;
        return *code;
    }
    if (auto code = failure("open input")) {
        *failedStep = ReaderOpenStep::Open;
        return *code;
    }
    *reader = std::make_unique<FakeReader>(*this);
    return kMediaOk;
}

MediaResult FakeMediaBackend::openWriter(const std::filesystem::path& path,
                                         std::unique_ptr<MediaWriter>* writer) {
    note("create output");
    if (auto code = failure("create output")) {
        return *code;
    }
    // The file exists from here on, as it would with a real writer, so tests can check whether
    // callers remove unfinished output.
    std::ofstream(path, std::ios::trunc) << "partial";
    *writer = std::make_unique<FakeWriter>(*this, path);
    return kMediaOk;
}

bool FakeMediaBackend::writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width,
                                 int32_t height, float quality) {
    note("write jpeg");
    if (failure("jpeg")) {
        return false;
    }
    // The pixels are copied because the caller's buffer may be gone by the time the record is
    // read. The rows are taken as packed, width * 3 bytes each.
    std::vector<uint8_t> pixels(bgr, bgr + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    std::ofstream(path, std::ios::trunc) << "jpeg";
    update([&](FakeRecord& record) {
        record.jpegs.push_back({path, width, height, quality, std::move(pixels)});
    });
    return true;
}

}  // namespace zantu_desktop_video::testing

/*
 * Exercises the compression against a scripted media backend, so no real codec or video is needed.
 * A test describes the source's streams and samples in a FakeScript, runs CompressVideo through
 * the fixture and then compares the backend's record of calls, times and frames with what the
 * rules demand. The output paths lie in a temporary folder, because replacing and deleting files
 * is part of the behaviour under test. The rotation, slot, progress and rate functions are also
 * checked directly with small hand-worked values.
 */
#include "video_plugin/compress.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "video_plugin/testing/fake_media_backend.h"

namespace zantu_desktop_video {
namespace {

using testing::FakeMediaBackend;
using testing::FakeRead;
using testing::FakeScript;

// Timestamps count in 100-ns units, so one second is ten million of them.
constexpr int64_t kSecond = 10'000'000;

// The size is the stored one, before any rotation is applied.
NativeType videoStream(uint32_t width, uint32_t height, uint32_t rotation = 0) {
    NativeType type;
    type.major = MajorType::Video;
    type.h264 = true;
    type.frameSize = FrameSize{width, height};
    type.rotation = rotation;
    return type;
}

NativeType audioStream() {
    NativeType type;
    type.major = MajorType::Audio;
    type.aac = true;
    return type;
}

// Reads every `step` units from `start` up to (not including) `end`.
std::vector<FakeRead> reads(int64_t start, int64_t end, int64_t step) {
    std::vector<FakeRead> out;
    for (int64_t t = start; t < end; t += step) {
        out.push_back(FakeRead{t});
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so the folder, the cancel flag and the collected
// progress do not carry over from one test to the next.
class CompressTest : public ::testing::Test {
protected:
    // The default source is silent and has four frames, at 0, 333333, 666666 and 999999; the last
    // one falls just short of the end at 1000000.
    FakeScript script(uint32_t width = 16, uint32_t height = 8) {
        FakeScript s;
        s.streams = {videoStream(width, height)};
        s.video = reads(0, kSecond / 10, kSecond / 30);
        return s;
    }
    // The paths are built from the temporary folder, since CompressVideo turns down relative ones.
    // No input file is created here, as the samples come from the script.
    CompressRequest request(int32_t width = 16, int32_t height = 8) {
        CompressRequest r;
        r.input = std::filesystem::path(dir_.path().toStdString()) / "in.mov";
        r.output = std::filesystem::path(dir_.path().toStdString()) / "out.mp4";
        r.width = width;
        r.height = height;
        return r;
    }
    // Progress is cleared so that several runs in one test do not mix. The cancel flag is left
    // alone: once a test sets it, it holds for the following runs too.
    CompressStatus run(FakeMediaBackend& backend, const CompressRequest& r) {
        progress_.clear();
        return CompressVideo(
            backend, r, [this](double value) { progress_.push_back(value); }, cancel_, &error_);
    }

    QTemporaryDir dir_;
    std::atomic<bool> cancel_{false};
    std::string error_;
    std::vector<double> progress_;
};

TEST(RotateNv12Test, TurnsBothPlanesClockwise) {
    // A 4 by 2 frame: Y rows 0 1 2 3 / 4 5 6 7, one U,V row with the pairs (a,b) (c,d).
    const uint8_t y[] = {0, 1, 2, 3, 9, 9, 4, 5, 6, 7, 9, 9};  // pitch 6
    // The nines are padding beyond the visible bytes. One turning up in a result would mean that a
    // row was read past its width.
    const uint8_t uv[] = {'a', 'b', 'c', 'd', 9, 9, 9};        // pitch 7
    struct Case {
        uint32_t rotation;
        std::vector<uint8_t> expected;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 'a', 'b', 'c', 'd'}},
        {45, {0, 1, 2, 3, 4, 5, 6, 7, 'a', 'b', 'c', 'd'}},  // not a quarter turn: copied as it is
        {90, {4, 0, 5, 1, 6, 2, 7, 3, 'a', 'b', 'c', 'd'}},
        {180, {7, 6, 5, 4, 3, 2, 1, 0, 'c', 'd', 'a', 'b'}},
        {270, {3, 7, 2, 6, 1, 5, 0, 4, 'c', 'd', 'a', 'b'}},
    };
    // Turned by 90, the output is 2 wide and 4 high. Its first row is 4, 0, the left source column
    // read from the bottom up, and its two colour rows hold one pair each.
    for (const Case& c : cases) {
        // Twelve bytes are 4 × 2 × 3 / 2. The 0xff filling makes a byte that was never written
        // stand out.
        std::vector<uint8_t> out(12, 0xff);
        RotateNv12(y, 6, uv, 7, 4, 2, c.rotation, out.data());
        EXPECT_EQ(out, c.expected) << c.rotation;
    }
}

// The values sit on both sides of each boundary. For slot 2, 583333 plus the lead of 83333 is
// 666666, exactly twice the frame duration, while one unit less stays in slot 1.
TEST(CompressRulesTest, SlotsProgressAndAudioRates) {
    EXPECT_EQ(VideoSlot(0), 0);
    EXPECT_EQ(VideoSlot(249999), 0);
    EXPECT_EQ(VideoSlot(250000), 1);
    EXPECT_EQ(VideoSlot(333333), 1);
    EXPECT_EQ(VideoSlot(583332), 1);
    EXPECT_EQ(VideoSlot(583333), 2);

    EXPECT_DOUBLE_EQ(ProgressValue(5 * kSecond, 10'000), 0.5);
    EXPECT_DOUBLE_EQ(ProgressValue(11 * kSecond, 10'000), 1.0);
    EXPECT_DOUBLE_EQ(ProgressValue(-kSecond, 10'000), 0.0);

    for (auto [kbps, bytes] :
         {std::pair{96, 12000}, {127, 12000}, {128, 16000}, {159, 16000}, {160, 20000}, {320, 20000}}) {
        EXPECT_EQ(AacBytesPerSecond(kbps), bytes) << kbps;
    }
}

// Audio wins ties, so times 0 and 100000 are written first. At 100000 the audio is ahead of the
// video's 0, so frames 0 and 333333 follow. Audio then catches up with 200000, 300000 and 400000,
// which gives the order aavvaaa.
TEST_F(CompressTest, WritesEveryStreamAndFinalizes) {
    FakeScript s = script();
    s.streams.push_back(audioStream());
    s.audio = reads(0, kSecond / 10, kSecond / 100);
    FakeMediaBackend backend(s);
    CompressRequest r = request();
    r.videoKbps = 3500;
    r.audioKbps = 96;
    ASSERT_EQ(run(backend, r), CompressStatus::Succeeded) << error_;
    EXPECT_EQ(error_, "");

    const auto record = backend.record();
    EXPECT_TRUE(record.finalized);
    EXPECT_EQ(record.videoEncoding, (VideoEncoding{16, 8, 3'500'000}));
    EXPECT_EQ(record.audioEncoding, AudioEncoding{12000});
    EXPECT_EQ(record.outputFormat, VideoOutputFormat::Nv12);
    EXPECT_EQ(record.videoTimes.size(), 4u);
    EXPECT_EQ(record.audioTimes.size(), 10u);
    ASSERT_EQ(record.videoFrames.size(), 4u);
    EXPECT_EQ(record.videoFrames[0].size(), 16u * 8 * 3 / 2);
    // Audio is read while its time is not ahead of the video's, so the writes interleave.
    EXPECT_EQ(record.writeOrder.substr(0, 7), "aavvaaa");
    // Shows that the runtime scope was closed again by the time CompressVideo returned.
    EXPECT_EQ(record.openRuntimeScopes, 0);
}

// At 60 frames a second two frames share each slot, so 30 of 60 remain. At 25 a step of 400000 is
// longer than a slot, so no two frames meet and some slots stay empty. Kept frames hold their
// source times and are not moved onto a 1/30-second grid.
TEST_F(CompressTest, KeepsOneFramePerThirtiethOfASecond) {
    struct Case {
        const char* name;
        int64_t step;
        size_t written;
        int64_t spacing;
    } cases[] = {
        {"60 fps", 166667, 30, 333334},        // every second frame
        {"25 fps", kSecond / 25, 25, 400000},  // all of them, at their own timing
        {"30 fps", 333334, 30, 333334},
    };
    for (const Case& c : cases) {
        FakeScript s = script();
        s.video = reads(0, kSecond, c.step);
        FakeMediaBackend backend(s);
        ASSERT_EQ(run(backend, request()), CompressStatus::Succeeded) << c.name << error_;
        const auto times = backend.record().videoTimes;
        ASSERT_EQ(times.size(), c.written) << c.name;
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[i - 1], c.spacing, 1) << c.name << " frame " << i;
        }
    }
}

// The second frame of slot 0 is dropped as usual. Frames 433333 and 766666 are usable, but their
// slots were already taken by the broken frames before them. Only 0 and 999999, in slots 0 and 3,
// are left.
TEST_F(CompressTest, DroppedFramesStillTakeTheirSlot) {
    FakeScript s = script();
    // Two frames per slot; the first of slot 1 cannot be locked, the first of slot 2 is too short.
    s.video = {FakeRead{0},
               FakeRead{100000},
               FakeRead{333333, true, false, true},
               FakeRead{433333},
               FakeRead{666666, true, false, false, true},
               FakeRead{766666},
               FakeRead{999999}};
    FakeMediaBackend backend(s);
    ASSERT_EQ(run(backend, request()), CompressStatus::Succeeded) << error_;
    EXPECT_EQ(backend.record().videoTimes, (std::vector<int64_t>{0, 999999}));
}

// Covers both halves of the turn: the reader must be asked for the stored size, and the written
// frame must have its pixels moved.
TEST_F(CompressTest, TurnsRotatedSourcesUpright) {
    // Stored 16 by 8 with rotation 90, asked for the upright 8 by 16.
    FakeScript s = script(16, 8);
    s.streams = {videoStream(16, 8, 90)};
    s.video = {FakeRead{0}};
    FakeMediaBackend backend(s);
    ASSERT_EQ(run(backend, request(8, 16)), CompressStatus::Succeeded) << error_;
    const auto record = backend.record();
    EXPECT_EQ(record.outputSize, (FrameSize{16, 8}));  // decoded before rotation
    ASSERT_EQ(record.videoFrames.size(), 1u);
    const auto& frame = record.videoFrames[0];
    // Output (row i, column j) comes from source (7 - j, i).
    EXPECT_EQ(frame[0], testing::fakeLuma(7, 0, 0));
    EXPECT_EQ(frame[7], testing::fakeLuma(0, 0, 0));
    // Output rows are 8 bytes long, so this is the first byte of the last row. It comes from the
    // bottom right source pixel, row 7, column 15.
    EXPECT_EQ(frame[15 * 8 + 0], testing::fakeLuma(7, 15, 0));
}

TEST_F(CompressTest, ReadsRowsAtTheStrideWhenTheBufferIsNotTwoDimensional) {
    // A stride of 20 means four bytes of padding after each 16-byte row. Zero stands for a reader
    // that reports no stride, where the decoded width has to serve instead.
    for (int32_t stride : {20, 0}) {
        FakeScript s = script();
        s.video = {FakeRead{0}};
        s.twoDimensionalLocks = false;
        // Keeps the fake buffer's real layout in step with the stride it reports: four extra bytes
        // for 20, none for 0.
        s.extraPitch = stride == 0 ? 0 : stride - 16;
        s.defaultStride = stride;
        FakeMediaBackend backend(s);
        ASSERT_EQ(run(backend, request()), CompressStatus::Succeeded) << error_;
        const auto frame = backend.record().videoFrames.at(0);
        // The output is packed whatever the source stride, so row 3, column 5 is always byte 53.
        EXPECT_EQ(frame[16 * 3 + 5], testing::fakeLuma(3, 5, 0)) << stride;
        // The colour plane starts at byte 128. One row of 16 and two more bytes lead to the U of
        // the second pair in the second row.
        EXPECT_EQ(frame[16 * 8 + 16 + 2], testing::fakeChroma(1, 1, 0)) << stride;
    }
}

TEST_F(CompressTest, ReportsProgressOnlyWithADuration) {
    {
        FakeMediaBackend backend(script());
        CompressRequest r = request();
        r.durationMs = 0;
        ASSERT_EQ(run(backend, r), CompressStatus::Succeeded);
        EXPECT_TRUE(progress_.empty());
    }
    FakeScript s = script();
    s.video = reads(0, 2 * kSecond, kSecond / 30);
    FakeMediaBackend backend(s);
    CompressRequest r = request();
    // The frames after 1.5 seconds would give values above 1, so the end of this run shows that
    // they are held at 1.
    r.durationMs = 1500;  // shorter than the source
    ASSERT_EQ(run(backend, r), CompressStatus::Succeeded);
    // Progress is reported once for each frame written, not for each sample read.
    ASSERT_EQ(progress_.size(), backend.record().videoTimes.size());
    // Equal neighbours are allowed, because the values held at 1 repeat.
    for (size_t i = 1; i < progress_.size(); ++i) {
        EXPECT_GE(progress_[i], progress_[i - 1]);
    }
    EXPECT_DOUBLE_EQ(progress_.front(), 0.0);
    EXPECT_DOUBLE_EQ(progress_.back(), 1.0);
}

// The same text serves as the key that makes the fake fail and as the step expected in the error,
// so renaming a step in CompressVideo means changing it here as well.
TEST_F(CompressTest, EachFailingStepEndsWithItsName) {
    const char* steps[] = {"attributes",       "open input",       "no video",         "set video output",
                           "set audio output", "create output",    "add video stream", "video input type",
                           "add audio stream", "audio input type", "begin writing",    "read",
                           "write audio",      "frame buffer",     "write video",      "finish"};
    for (const char* step : steps) {
        FakeScript s = script();
        // The script needs sound, or the audio steps would be skipped and their failures never
        // reached.
        s.streams.push_back(audioStream());
        s.audio = reads(0, kSecond / 10, kSecond / 50);
        s.failures[step] = static_cast<MediaResult>(0x80004005u);
        FakeMediaBackend backend(s);
        EXPECT_EQ(run(backend, request()), CompressStatus::Failed) << step;
        EXPECT_EQ(error_, std::string(step) + " (0x80004005)");
        // No failure may leave a finalized file, and this includes a failure of the finishing step
        // itself.
        EXPECT_FALSE(backend.record().finalized) << step;
        EXPECT_EQ(backend.record().openRuntimeScopes, 0) << step;
    }
}

// The leftover of the failed run is still in place when the second run starts, so that run has to
// replace it before the cancel deletes its own output.
TEST_F(CompressTest, AFailureLeavesTheOutputAndACancelDeletesIt) {
    FakeScript failing = script();
    failing.failures["write video"] = -5;
    FakeMediaBackend broken(failing);
    ASSERT_EQ(run(broken, request()), CompressStatus::Failed);
    EXPECT_TRUE(std::filesystem::exists(request().output));

    cancel_ = true;  // set while setting up: seen at the first pass
    FakeMediaBackend backend(script());
    EXPECT_EQ(run(backend, request()), CompressStatus::Cancelled);
    EXPECT_EQ(error_, "");
    EXPECT_FALSE(std::filesystem::exists(request().output));
    // The setup goes all the way to creating the output even though the flag is already set,
    // because the flag is first read inside the loop.
    EXPECT_TRUE(backend.called("create output"));
    EXPECT_TRUE(backend.record().writerAbandoned);
    EXPECT_TRUE(backend.record().videoTimes.empty());
}

// The flag is raised during the read of index 3. That sample is still written, which makes four,
// and the next pass sees the flag before it reads again.
TEST_F(CompressTest, CancelStopsAfterAtMostOneMoreSample) {
    FakeScript s = script();
    s.video = reads(0, kSecond, kSecond / 30);
    s.beforeRead = [this](StreamKind, size_t index) {
        if (index == 3) {
            cancel_ = true;
        }
    };
    FakeMediaBackend backend(s);
    EXPECT_EQ(run(backend, request()), CompressStatus::Cancelled);
    EXPECT_EQ(backend.record().videoTimes.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(request().output));
}

// Indexes count from 0, so with four frames the read of index 4 reports the end. The source is
// silent, so both streams are done at that point and the loop finalizes before it looks at the
// flag.
TEST_F(CompressTest, ACancelAfterBothStreamsEndedHasNoEffect) {
    FakeScript s = script();
    const size_t frames = s.video.size();
    s.beforeRead = [this, frames](StreamKind, size_t index) {
        if (index == frames) {
            cancel_ = true;  // the read that reports the end of the stream
        }
    };
    FakeMediaBackend backend(s);
    EXPECT_EQ(run(backend, request()), CompressStatus::Succeeded);
    EXPECT_TRUE(backend.record().finalized);
}

// The requested audio rate must have no effect when the source has no sound.
TEST_F(CompressTest, WithoutSoundTheOutputHasVideoOnly) {
    FakeMediaBackend backend(script());
    CompressRequest r = request();
    r.audioKbps = 320;
    ASSERT_EQ(run(backend, r), CompressStatus::Succeeded);
    EXPECT_FALSE(backend.record().audioEncoding);
    EXPECT_FALSE(backend.called("set audio output"));
    EXPECT_FALSE(backend.called("add audio stream"));
}

// The scripted failure strikes after the old file has been removed, so neither the old nor a new
// output is left. The code -1 is printed as its unsigned 32-bit form.
TEST_F(CompressTest, AnExistingOutputIsDeletedFirstEvenWhenCreatingItFails) {
    std::ofstream(request().output) << "old";
    FakeScript s = script();
    s.failures["create output"] = -1;
    FakeMediaBackend backend(s);
    EXPECT_EQ(run(backend, request()), CompressStatus::Failed);
    EXPECT_EQ(error_, "create output (0xffffffff)");
    EXPECT_FALSE(std::filesystem::exists(request().output));

    // Only files are deleted: a folder in the output's place stays.
    std::filesystem::create_directory(request().output);
    EXPECT_EQ(run(backend, request()), CompressStatus::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(request().output));
}

// All cases share one real source file. The order of the checks shows in the errors: input path
// first, then size, then output path.
TEST_F(CompressTest, RefusesPathsAndSizesItCannotUse) {
    struct Case {
        const char* name;
        std::filesystem::path input;
        std::filesystem::path output;
        int32_t width;
        int32_t height;
        const char* error;
    } cases[] = {
        {"relative input", "in.mov", request().output, 16, 8, "open input (0x80070057)"},
        {"URL input", "https://example.com/in.mov", request().output, 16, 8, "open input (0x80070057)"},
        {"empty input", "", request().output, 16, 8, "open input (0x80070057)"},
        {"relative output", request().input, "out.mp4", 16, 8, "create output (0x80070057)"},
        {"odd width", request().input, request().output, 15, 8, "set video output (0x80070057)"},
        {"zero height", request().input, request().output, 16, 0, "set video output (0x80070057)"},
        {"negative width", request().input, request().output, -16, 8, "set video output (0x80070057)"},
        {"beyond the encoder", request().input, request().output, 8192, 8, "set video output (0x80070057)"},
        {"output is the input", request().input, request().input, 16, 8, "create output (0x80070057)"},
    };
    // The file has to exist so that the last case can put the input in the output's place and show
    // that it survives.
    std::ofstream(request().input) << "the source";
    for (const Case& c : cases) {
        FakeMediaBackend backend(script());
        CompressRequest r = request(c.width, c.height);
        r.input = c.input;
        r.output = c.output;
        EXPECT_EQ(run(backend, r), CompressStatus::Failed) << c.name;
        EXPECT_EQ(error_, c.error) << c.name;
        // The refusal must come before the backend is asked for a writer.
        EXPECT_FALSE(backend.called("create output")) << c.name;
    }
    // Read once after all cases, so damage done by any one of them would show here.
    std::ifstream source(request().input);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(source), {}), "the source");
}

// The empty call list proves that the run stops before the input is opened.
TEST_F(CompressTest, WithoutTheRuntimeNothingIsTouched) {
    FakeScript s = script();
    s.runtimeAvailable = false;
    FakeMediaBackend backend(s);
    EXPECT_EQ(run(backend, request()), CompressStatus::Failed);
    EXPECT_EQ(error_, "Media Foundation unavailable");
    EXPECT_TRUE(backend.record().calls.empty());
}

}  // namespace
}  // namespace zantu_desktop_video

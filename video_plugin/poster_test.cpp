/*
 * Checks the size and time rules directly, then runs WritePoster against a scripted backend and
 * inspects the JPEG it recorded. The fake stamps each RGB32 pixel: blue encodes the source
 * position, green the frame index, and red is constant. One recorded picture therefore shows which
 * frame was chosen, how it was turned and whether the channels kept their order. The failure cases
 * also check that no JPEG was recorded and that the runtime scope was released.
 */
#include "video_plugin/poster.h"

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

constexpr int64_t kSecond = 10'000'000;

NativeType videoStream(uint32_t width, uint32_t height, uint32_t rotation = 0) {
    NativeType type;
    type.major = MajorType::Video;
    type.frameSize = FrameSize{width, height};
    type.rotation = rotation;
    return type;
}

// The end is exclusive: reads(0, 5 * kSecond, kSecond / 10) gives 50 frames, the last at 4.9 s.
// The step must be positive or the loop would not end.
std::vector<FakeRead> reads(int64_t start, int64_t end, int64_t step) {
    std::vector<FakeRead> out;
    for (int64_t t = start; t < end; t += step) {
        out.push_back(FakeRead{t});
    }
    return out;
}

// Each test gets its own temporary directory, so posters from one test cannot affect another. The
// decoded frames come from the script, not from the content of in.mp4.
class PosterTest : public ::testing::Test {
protected:
    std::filesystem::path path(const char* name) const {
        return std::filesystem::path(dir_.path().toStdString()) / name;
    }
    bool write(FakeMediaBackend& backend, int32_t maxSide = 640) {
        return WritePoster(backend, path("in.mp4"), path("poster.jpg"), maxSide);
    }

    QTemporaryDir dir_;
};

TEST(PosterRulesTest, DecodedSizeIsScaledDownEvenAndAtLeastTwo) {
    struct Case {
        DisplaySize display;
        int32_t maxSide;
        DisplaySize expected;
    } cases[] = {
        {{1920, 1080}, 640, {640, 360}}, {{1080, 1920}, 640, {360, 640}},
        {{100, 50}, 640, {100, 50}},     // never enlarged
        {{1920, 640}, 640, {640, 214}},  // 213.3 becomes 214
        {{1920, 3}, 640, {640, 2}},      // 1 becomes 2
        {{1920, 1080}, 0, {1920, 1080}}, {{1920, 1080}, -5, {1920, 1080}},
        {{101, 51}, 0, {102, 52}},  // odd sides are raised to even
        {{1, 1}, 640, {2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosterDecodedSize(c.display, c.maxSide), c.expected)
            << c.display.width << "x" << c.display.height << " max " << c.maxSide;
    }
    // A tenth of 5 s is 0.5 s, below the cap, while a tenth of 60 s is 6 s and is cut to 1 s.
    EXPECT_EQ(PosterTargetTime(5 * kSecond), kSecond / 2);
    EXPECT_EQ(PosterTargetTime(60 * kSecond), kSecond);
    EXPECT_EQ(PosterTargetTime(0), 0);
}

// The fake only records a seek and keeps delivering frames from index 0, so the expected index
// counts reads from the start. For 5 s the target of 0.5 s is met by frame 5. In the 300-read case
// the frames are 0.1 ms apart and never come near 1 s, so the last one read, index 299, is used.
// In the last case frames stop at 0.4 s and index 4 remains.
TEST_F(PosterTest, TakesTheFrameAtATenthOfTheDurationAtMostOneSecondIn) {
    struct Case {
        const char* name;
        std::optional<uint64_t> duration;
        std::vector<FakeRead> frames;
        std::optional<int64_t> seek;
        int frame;  // index of the frame the poster shows
    } cases[] = {
        {"5 s", 5 * kSecond, reads(0, 5 * kSecond, kSecond / 10), kSecond / 2, 5},
        {"60 s", 60 * kSecond, reads(0, 60 * kSecond, kSecond / 10), kSecond, 10},
        {"no duration", std::nullopt, reads(0, kSecond, kSecond / 10), std::nullopt, 0},
        {"target not within 300 reads", 60 * kSecond, reads(0, 400 * 1000, 1000), kSecond, 299},
        {"stream ends first", 60 * kSecond, reads(0, kSecond / 2, kSecond / 10), kSecond, 4},
    };
    for (const Case& c : cases) {
        FakeScript s;
        s.streams = {videoStream(32, 16)};
        s.duration100ns = c.duration;
        s.video = c.frames;
        FakeMediaBackend backend(s);
        ASSERT_TRUE(write(backend)) << c.name;
        const auto record = backend.record();
        EXPECT_EQ(record.seekedTo, c.seek) << c.name;
        ASSERT_EQ(record.jpegs.size(), 1u) << c.name;
        // Both sides keep only the low byte, so frame 299 is compared as 43.
        EXPECT_EQ(record.jpegs[0].bgr[1], static_cast<uint8_t>(c.frame)) << c.name;  // green holds the frame
        EXPECT_FLOAT_EQ(record.jpegs[0].quality, 0.75f);
    }
}

// The corners follow from the mapping in WritePoster's copy. At 270 degrees the output is 4 wide:
// its top left takes source row 0, column 7, and its top right row 3, column 7. Checking two
// corners tells a turn from a mirror image.
TEST_F(PosterTest, TurnsThePictureUpright) {
    // Decoded 8 by 4; blue of each source pixel says where it was.
    struct Corner {
        uint32_t row;
        uint32_t column;
    };
    struct Case {
        uint32_t rotation;
        int32_t width;
        int32_t height;
        Corner topLeft;  // the source pixel that ends up in the poster's top left corner
        Corner topRight;
    } cases[] = {
        {0, 8, 4, {0, 0}, {0, 7}},   {90, 4, 8, {3, 0}, {0, 0}}, {180, 8, 4, {3, 7}, {3, 0}},
        {270, 4, 8, {0, 7}, {3, 7}}, {45, 8, 4, {0, 0}, {0, 7}},  // not a quarter turn: as stored
    };
    for (const Case& c : cases) {
        FakeScript s;
        s.streams = {videoStream(8, 4, c.rotation)};
        s.video = {FakeRead{0}};
        FakeMediaBackend backend(s);
        ASSERT_TRUE(write(backend)) << c.rotation;
        const auto jpeg = backend.record().jpegs.at(0);
        EXPECT_EQ(jpeg.width, c.width) << c.rotation;
        EXPECT_EQ(jpeg.height, c.height) << c.rotation;
        EXPECT_EQ(jpeg.bgr[0], testing::fakeLuma(c.topLeft.row, c.topLeft.column, 0)) << c.rotation;
        EXPECT_EQ(jpeg.bgr[(jpeg.width - 1) * 3], testing::fakeLuma(c.topRight.row, c.topRight.column, 0))
            << c.rotation;
        // Red is the same in every fake pixel, so a swap of red and blue would show here.
        EXPECT_EQ(jpeg.bgr[2], 0x5a);
    }
}

TEST_F(PosterTest, ReadsBottomUpRowsFromTheStride) {
    FakeScript s;
    s.streams = {videoStream(8, 4)};
    s.video = {FakeRead{0}};
    // Without two-dimensional locks the fake hands out no first row or pitch, so WritePoster has
    // to take the stride from the reader.
    s.twoDimensionalLocks = false;
    s.defaultStride = -8 * 4;
    FakeMediaBackend backend(s);
    ASSERT_TRUE(write(backend));
    // The buffer's last row is the picture's first.
    EXPECT_EQ(backend.record().jpegs.at(0).bgr[0], testing::fakeLuma(3, 0, 0));
}

// Each script breaks one step of WritePoster.
TEST_F(PosterTest, FailsWithoutAPictureAndWritesNothing) {
    struct Case {
        const char* name;
        FakeScript script;
        std::filesystem::path output;
    };
    FakeScript noVideo;
    noVideo.failures["no video"] = kInvalidStreamNumber;
    FakeScript zeroSize;
    zeroSize.streams = {videoStream(0, 0)};
    zeroSize.video = {FakeRead{0}};
    FakeScript noFrames;
    // This script has a video stream but no frames. The scripts copied from it add a frame where
    // the failure should come later than an empty stream.
    noFrames.streams = {videoStream(8, 4)};
    FakeScript shortBuffer = noFrames;
    shortBuffer.video = {FakeRead{0, true, false, false, true}};
    FakeScript unlockable = noFrames;
    unlockable.video = {FakeRead{0, true, false, true}};
    FakeScript outputRefused = noFrames;
    outputRefused.failures["set video output"] = -1;
    FakeScript readFails = noFrames;
    // A frame is queued, so the missing picture is due to the failing read and not to the end of
    // the stream.
    readFails.video = {FakeRead{0}};
    readFails.failures["read"] = -1;
    FakeScript noRuntime = noFrames;
    noRuntime.runtimeAvailable = false;
    FakeScript fine = noFrames;
    fine.video = {FakeRead{0}};
    Case cases[] = {
        {"no video", noVideo, path("poster.jpg")},
        {"display size 0", zeroSize, path("poster.jpg")},
        {"no frames", noFrames, path("poster.jpg")},
        {"buffer shorter than its rows", shortBuffer, path("poster.jpg")},
        {"buffer cannot be locked", unlockable, path("poster.jpg")},
        {"output type refused", outputRefused, path("poster.jpg")},
        {"read fails", readFails, path("poster.jpg")},
        {"no runtime", noRuntime, path("poster.jpg")},
        {"relative output", fine, "poster.jpg"},
        {"output is the video", fine, {}},  // set below, once the video exists
    };
    std::ofstream(path("in.mp4")) << "the video";
    // Replaces the last entry, so the placeholder must stay at the end of the array.
    cases[std::size(cases) - 1] = {"output is the video", fine, path("in.mp4")};
    for (const Case& c : cases) {
        FakeMediaBackend backend(c.script);
        EXPECT_FALSE(WritePoster(backend, path("in.mp4"), c.output, 640)) << c.name;
        EXPECT_TRUE(backend.record().jpegs.empty()) << c.name;
        // The fake counts a scope even when the runtime is unavailable, so this covers the early
        // return as well.
        EXPECT_EQ(backend.record().openRuntimeScopes, 0) << c.name;
    }
    // The text written above is 9 bytes long, so a JPEG written over it would change the size.
    EXPECT_EQ(std::filesystem::file_size(path("in.mp4")), 9u);  // the video is untouched
}

}  // namespace
}  // namespace zantu_desktop_video

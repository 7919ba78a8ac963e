/*
 * Pins down the edge cases of the shared media rules with tables of inputs and expected results.
 * Most tests loop over such a table and stream the inputs into the failure message, so a failing
 * row can be recognised. Native types come from one small helper, and the buffer test does pointer
 * arithmetic on a real block of memory without reading through the pointers.
 */
#include "video_plugin/media_groundwork.h"

#include <gtest/gtest.h>

namespace zantu_desktop_video {
namespace {

// Fields left out stay empty optionals, which is how a type that doesn't state them looks to the
// readers.
NativeType video(std::optional<FrameSize> frame, std::optional<DisplayAperture> aperture = std::nullopt,
                 std::optional<uint32_t> rotation = std::nullopt) {
    NativeType type;
    type.major = MajorType::Video;
    type.frameSize = frame;
    type.aperture = aperture;
    type.rotation = rotation;
    return type;
}

// The first row is the usual case for an aperture: H.264 codes whole 16-pixel blocks, so 1080
// lines are stored as 1088 and cropped for display. The rows with a bad aperture expect the frame
// size, not a clipped aperture.
TEST(MediaGroundworkTest, DisplaySizeTakesAnApertureOnlyWhenItFitsTheFrame) {
    struct Case {
        std::optional<FrameSize> frame;
        std::optional<DisplayAperture> aperture;
        DisplaySize expected;
    } cases[] = {
        {FrameSize{1920, 1088}, DisplayAperture{1920, 1080}, {1920, 1080}},
        {FrameSize{1920, 1080}, std::nullopt, {1920, 1080}},
        {FrameSize{1920, 1080}, DisplayAperture{1920, 1200}, {1920, 1080}},  // larger than the frame
        {FrameSize{1920, 1080}, DisplayAperture{0, 1080}, {1920, 1080}},
        {FrameSize{1920, 1080}, DisplayAperture{-4, 1080}, {1920, 1080}},
        {std::nullopt, DisplayAperture{640, 360}, {0, 0}},  // no frame size: nothing fits
        {std::nullopt, std::nullopt, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadDisplaySize(video(c.frame, c.aperture)), c.expected)
            << (c.aperture ? c.aperture->width : -1) << "x" << (c.aperture ? c.aperture->height : -1);
    }
}

// UINT32_MAX leaves 255 modulo 360, which is no quarter turn, so it gives 0. 720 + 270 shows that
// several full turns are dropped, and 359 and 91 that angles are not rounded to the nearest
// quarter.
TEST(MediaGroundworkTest, RotationIsAQuarterTurnOrNone) {
    struct Case {
        std::optional<uint32_t> stated;
        uint32_t expected;
    } cases[] = {
        {std::nullopt, 0}, {0, 0},   {90, 90}, {180, 180}, {270, 270}, {450, 90},
        {720 + 270, 270},  {360, 0}, {45, 0},  {359, 0},   {91, 0},    {UINT32_MAX, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadRotation(video(FrameSize{16, 16}, std::nullopt, c.stated)), c.expected)
            << (c.stated ? *c.stated : -1u);
    }
}

TEST(MediaGroundworkTest, OnlyAbsoluteLocalPathsMayBeOpened) {
    using namespace std::string_literals;
    // The expected values belong to the non-Windows rule, where a path must begin with a slash.
    // The s suffix on the last path keeps the characters after the NUL; as a plain literal it
    // would end at ".mp4" and be openable.
    struct Case {
        std::string path;
        bool openable;
    } cases[] = {
        {"/tmp/clip.mp4", true},
        {"/home/a b/Vidéo.mov", true},
        {"", false},
        {"clip.mp4", false},
        {"./clip.mp4", false},
        {"http://example.com/clip.mp4", false},
        {"file:///tmp/clip.mp4", false},
        {"concat:/tmp/a.mp4|/tmp/b.mp4", false},
        {"/tmp/clip.mp4\0.jpg"s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOpenablePath(std::filesystem::path(c.path)), c.openable) << c.path;
    }
}

TEST(MediaGroundworkTest, RowsMustLieInsideTheLockedBuffer) {
    std::vector<uint8_t> memory(100);
    // rowsFit reads only the first two fields, the start and the length of 100 bytes.
    const LockedBuffer buffer{memory.data(), memory.size(), false, nullptr, 0};
    const uint8_t* start = memory.data();
    struct Case {
        const uint8_t* scanline0;
        int64_t pitch;
        uint64_t rowBytes;
        uint64_t rows;
        bool fits;
    } cases[] = {
        {start, 10, 10, 10, true},               // exactly the buffer
        {start, 10, 10, 11, false},              // one row too many
        {start, 10, 11, 2, false},               // rows wider than their pitch
        {start + 1, 10, 10, 10, false},          // shifted past the end
        {start + 90, -10, 10, 10, true},         // bottom-up, exactly the buffer
        {start + 80, -10, 10, 10, false},        // bottom-up, starts before the buffer
        {start, 1LL << 40, 10, 1 << 30, false},  // sizes that overflow 32 bits
        {nullptr, 10, 10, 1, false},
        {start, 10, 10, 0, false},
    };
    // Eleven rows pass the division guard, as 100 / 10 is not below the pitch of 10, and fail on
    // the final sum: 10 + 100 is more than 100. Bottom-up from offset 90, the nine steps of 10
    // reach back exactly to offset 0; from offset 80 they would pass it. The 1LL << 40 pitch is
    // refused by the guard before its product with the rows could wrap 64 bits.
    for (const Case& c : cases) {
        EXPECT_EQ(rowsFit(buffer, c.scanline0, c.pitch, c.rowBytes, c.rows), c.fits)
            << (c.scanline0 - start) << " " << c.pitch << " " << c.rowBytes << " " << c.rows;
    }
}

TEST(MediaGroundworkTest, StepErrorsShowTheCodeAsEightHexDigits) {
    EXPECT_EQ(stepError("open input", kInvalidArgument), "open input (0x80070057)");
    // A small negative code shows that the digits are the 32-bit pattern, and the 5 below that
    // short codes are padded with zeros.
    EXPECT_EQ(stepError("read", -2), "read (0xfffffffe)");
    EXPECT_EQ(stepError("finish", 5), "finish (0x00000005)");
    EXPECT_EQ(stepError("no video", static_cast<MediaResult>(0xC00D36B3u)), "no video (0xc00d36b3)");
}

}  // namespace
}  // namespace zantu_desktop_video

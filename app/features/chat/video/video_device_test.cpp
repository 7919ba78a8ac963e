// The real video engine (Qt Multimedia over GStreamer) against the stand-in over http: fast-started
// and index-at-the-end clips served with byte ranges, and one served only whole, all load, report
// their size and length and play on; a missing file fails.

#include <gtest/gtest.h>

#include "features/chat/video/video_playback.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/voice_files_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::spinUntil;

class VideoDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString(); }
    fake::FakeService stub_;
};

TEST_F(VideoDeviceTest, ClipsFromTheStandInLoadAndPlay) {
    for (const char* name : {"clip.mp4", "clip_slow.mp4", "clip_whole.mp4"}) {
        VideoPlayback playback({}, [](const std::exception_ptr&) {});
        const QString url = stub_.url(QStringLiteral("/files/video/") + QString::fromLatin1(name)).toString();
        await(playback.toggle(QStringLiteral("m/a"), url));
        EXPECT_FALSE(playback.failed()) << name;
        EXPECT_TRUE(playback.initialized()) << name;
        EXPECT_TRUE(spinUntil([&] { return playback.position() > 200ms; }, 10000)) << name;
        EXPECT_EQ(playback.size(), QSize(320, 180)) << name;
        EXPECT_NEAR(double(playback.duration().count()), 3000, 150) << name;
        EXPECT_FALSE(playback.frame().isNull()) << name;
        await(playback.stop());
    }
    EXPECT_FALSE(stub_.state<fake::VoiceFilesState>().videoRanges.isEmpty());
}

TEST_F(VideoDeviceTest, AMissingClipFails) {
    VideoPlayback playback({}, [](const std::exception_ptr&) {});
    await(playback.toggle(QStringLiteral("m/b"),
                          stub_.url(QStringLiteral("/files/video/nothing.mp4")).toString()));
    EXPECT_TRUE(playback.failed());
}

}  // namespace
}  // namespace zt

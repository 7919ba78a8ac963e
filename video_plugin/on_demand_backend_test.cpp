// The backend that loads the FFmpeg module on first use: nothing is loaded before a routine needs it,
// the loader runs once whichever thread asks first, and a module that cannot be loaded leaves the
// runtime unavailable instead of failing.

#include "video_plugin/on_demand_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "video_plugin/probe.h"
#include "video_plugin/testing/fake_media_backend.h"

namespace zantu_desktop_video {
namespace {

using testing::FakeMediaBackend;
using testing::FakeScript;

TEST(OnDemandBackendTest, LoadsOnTheFirstCallOnceAcrossThreadsAndForwards) {
    std::atomic<int> loads{0};
    OnDemandBackend backend([&]() -> std::unique_ptr<MediaBackend> {
        ++loads;
        FakeScript script;
        script.encoders = {true, false};
        return std::make_unique<FakeMediaBackend>(script);
    });
    EXPECT_FALSE(backend.loadAttempted());
    EXPECT_EQ(loads, 0);

    std::vector<std::thread> threads;
    std::atomic<int> videoEncoders{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { videoEncoders += backend.findEncoders().video ? 1 : 0; });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(videoEncoders, 8);
    EXPECT_TRUE(backend.loadAttempted());
    EXPECT_TRUE(backend.startRuntime()->available());
    EXPECT_EQ(ListEncoders(backend), (EncoderSupport{true, false}));
}

TEST(OnDemandBackendTest, WithoutTheModuleTheRuntimeIsUnavailable) {
    OnDemandBackend backend([] { return loadBackendModule("libzt_no_such_module.so"); });
    EXPECT_FALSE(backend.startRuntime()->available());
    EXPECT_EQ(backend.findEncoders(), EncoderSupport{});
    std::unique_ptr<MediaReader> reader;
    ReaderOpenStep step = ReaderOpenStep::Attributes;
    EXPECT_EQ(backend.openReader("/tmp/x.mp4", true, &reader, &step), kBackendNotLoaded);
    EXPECT_EQ(step, ReaderOpenStep::Open);
    EXPECT_EQ(reader, nullptr);
    std::unique_ptr<MediaWriter> writer;
    EXPECT_EQ(backend.openWriter("/tmp/x.mp4", &writer), kBackendNotLoaded);
    const uint8_t pixel[3] = {0, 0, 0};
    EXPECT_FALSE(backend.writeJpeg("/tmp/x.jpg", pixel, 1, 1, 0.5f));
    EXPECT_EQ(backend.maxEncodedSide(), 0u);
    // The routines see the missing runtime as they would on a machine without media support.
    EXPECT_EQ(ListEncoders(backend), EncoderSupport{});
    EXPECT_FALSE(ProbeVideo(backend, "/tmp/x.mp4").ok);
}

TEST(OnDemandBackendTest, TheBuiltModuleGivesTheFfmpegBackend) {
    std::unique_ptr<MediaBackend> backend = loadBackendModule(kFfmpegModuleFile);
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(backend->startRuntime()->available());
    EXPECT_GT(backend->maxEncodedSide(), 0u);
}

}  // namespace
}  // namespace zantu_desktop_video

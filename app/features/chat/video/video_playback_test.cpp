// The one video player over fake engines: B while A plays, a tap while loading starts over, replay
// from the end, one report per clip, an initialisation finishing after stop changes nothing, muted
// then opened full screen has sound, new clips start at volume 1, a voice clip takes the sound
// output, and addresses other than http(s) never reach an engine.

#include "features/chat/video/video_playback.h"

#include <gtest/gtest.h>

#include "features/chat/voice/chat_sound_owner.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::spinUntil;

// An engine driven by the test: v is what value() returns, calls keeps the order of the calls, and
// volumes are kept apart so that they don't appear in that order.
class FakeEngine final : public VideoPlayerEngine {
public:
    QString url;
    VideoEngineValue v;
    QStringList calls;
    std::vector<double> volumes;
    // When set, initialize waits until the test completes it, which keeps the clip in its loading
    // state.
    std::unique_ptr<async::Completer<void>> holdInit;
    bool failInit = false;
    // Points to a flag in the test, which must outlive the engine because the destructor writes to
    // it.
    bool* destroyed = nullptr;

    explicit FakeEngine(QString u) : url(std::move(u)) {}
    ~FakeEngine() override {
        if (destroyed) {
            *destroyed = true;
        }
    }
    VideoEngineValue value() const override { return v; }
    QCoro::Task<void> initialize() override {
        calls << QStringLiteral("initialize");
        if (holdInit) {
            async::SharedResult<void> wait = holdInit->result();
            co_await wait;
        }
        // Looked at after the wait, so a held load can also end in an error.
        if (failInit) {
            throw std::runtime_error("cannot open");
        }
        v.initialized = true;
        v.duration = 10s;
        v.size = QSize(1920, 1080);
    }
    QCoro::Task<void> play() override {
        calls << QStringLiteral("play");
        v.playing = true;
        co_return;
    }
    QCoro::Task<void> pause() override {
        calls << QStringLiteral("pause");
        v.playing = false;
        co_return;
    }
    QCoro::Task<void> seekTo(std::chrono::milliseconds p) override {
        calls << QStringLiteral("seek %1").arg(p.count());
        v.position = p;
        co_return;
    }
    QCoro::Task<void> setVolume(double volume) override {
        volumes.push_back(volume);
        co_return;
    }
    QImage frame() const override { return {}; }
    // Stores the value before the signal, because onEngineChanged reads value() while handling it.
    void report(const VideoEngineValue& value) {
        v = value;
        Q_EMIT changed();
    }
};

class VideoPlaybackTest : public ::testing::Test {
protected:
    // Borrowed pointers in order of creation; playback owns the engines, so an entry dangles once
    // its engine has been deleted. These members stand before playback and are therefore destroyed
    // after it.
    std::vector<FakeEngine*> engines;
    // Runs on each new engine before playback receives it, so a test can change how the next one
    // loads.
    std::function<void(FakeEngine&)> prepare = [](FakeEngine&) {};
    int reports = 0;
    VideoPlayback playback{[this](const QString& url) {
                               auto e = std::make_unique<FakeEngine>(url);
                               prepare(*e);
                               engines.push_back(e.get());
                               return e;
                           },
                           [this](const std::exception_ptr&) { ++reports; }};
    const QString a = QStringLiteral("m1/a1");
    const QString b = QStringLiteral("m1/a2");
    const QString url = QStringLiteral("https://cdn.example/clip.mp4");
};

TEST_F(VideoPlaybackTest, PlayingBWhileAPlaysDisposesAsPlayer) {
    await(playback.toggle(a, url));
    ASSERT_EQ(engines.size(), 1u);
    bool aGone = false;
    engines[0]->destroyed = &aGone;
    EXPECT_TRUE(playback.isCurrent(a) && playback.playing() && !playback.starting());
    await(playback.toggle(b, url));
    // The dropped engine is removed with deleteLater, so its destructor runs only when the
    // deferred delete is delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(aGone);
    EXPECT_TRUE(playback.isCurrent(b));
    EXPECT_TRUE(playback.playing());
    EXPECT_EQ(engines[1]->volumes, std::vector<double>{1.0});
}

TEST_F(VideoPlaybackTest, TogglePausesResumesAndReplaysFromTheEnd) {
    await(playback.toggle(a, url));
    await(playback.toggle(a, url));
    EXPECT_FALSE(playback.playing());
    // Equals the 10 s duration that the fake sets on loading, so the third toggle seeks to 0
    // before it plays.
    engines[0]->v.position = 10s;  // played to its end
    await(playback.toggle(a, url));
    EXPECT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0]->calls, (QStringList{"initialize", "play", "pause", "seek 0", "play"}));
}

TEST_F(VideoPlaybackTest, ATapWhileLoadingStartsOverWithANewEngine) {
    prepare = [](FakeEngine& e) { e.holdInit = std::make_unique<async::Completer<void>>(); };
    // Detached, not awaited: the load is held, so this toggle would not finish by itself.
    async::detach(playback.toggle(a, url), QStringLiteral("t"));
    ASSERT_TRUE(spinUntil([&] { return engines.size() == 1; }));
    EXPECT_TRUE(playback.starting());
    // The second engine loads without a hold, so awaiting the next toggle can finish.
    prepare = [](FakeEngine&) {};
    await(playback.toggle(a, url));
    EXPECT_EQ(engines.size(), 2u);
    EXPECT_TRUE(playback.playing());
    EXPECT_FALSE(playback.starting());
}

TEST_F(VideoPlaybackTest, AnInitFinishingAfterStopNeitherPlaysNorFails) {
    prepare = [](FakeEngine& e) {
        e.holdInit = std::make_unique<async::Completer<void>>();
        // With this set, a late finish that still counted would show up as a failed state and a
        // report.
        e.failInit = true;
    };
    async::detach(playback.toggle(a, url), QStringLiteral("t"));
    ASSERT_TRUE(spinUntil([&] { return engines.size() == 1; }));
    FakeEngine* first = engines[0];
    // Taken out of the engine, so the test can still complete the load after stop has dropped that
    // engine.
    std::unique_ptr<async::Completer<void>> hold = std::move(first->holdInit);
    await(playback.stop());
    hold->complete();
    QCoreApplication::processEvents();
    EXPECT_FALSE(playback.failed());
    EXPECT_FALSE(playback.currentId());
    EXPECT_EQ(reports, 0);
}

TEST_F(VideoPlaybackTest, AClipFailingTwiceIsReportedOnce) {
    prepare = [](FakeEngine& e) { e.failInit = true; };
    await(playback.toggle(a, url));
    EXPECT_TRUE(playback.failed());
    EXPECT_FALSE(playback.starting());
    // The first load failed before the engine was initialized, so this toggle starts anew and
    // fails again under the same id; the count stays at 1.
    await(playback.toggle(a, url));
    EXPECT_EQ(reports, 1);
    // An error the player reports in its value fails the clip the same way.
    prepare = [](FakeEngine&) {};
    await(playback.toggle(b, url));
    // A copy of the running value with only the error added, so the failure comes from
    // errorDescription alone. Clip b has its own id, which brings the reports to 2.
    VideoEngineValue broken = engines.back()->v;
    broken.errorDescription = QStringLiteral("decoder gone");
    engines.back()->report(broken);
    EXPECT_TRUE(playback.failed());
    EXPECT_EQ(reports, 2);
}

TEST_F(VideoPlaybackTest, MutedThenOpenedFullScreenHasSound) {
    await(playback.toggle(a, url));
    await(playback.setMuted(true));
    EXPECT_TRUE(playback.muted());
    await(playback.open(a, url));
    EXPECT_FALSE(playback.muted());
    EXPECT_EQ(engines.size(), 1u);
    // 1.0 comes from the start, 0.0 from muting and 1.0 from open, all on the same engine.
    EXPECT_EQ(engines[0]->volumes, (std::vector<double>{1.0, 0.0, 1.0}));
    // A new clip starts unmuted.
    await(playback.setMuted(true));
    await(playback.open(b, url));
    EXPECT_FALSE(playback.muted());
    EXPECT_EQ(engines[1]->volumes, std::vector<double>{1.0});
}

TEST_F(VideoPlaybackTest, AVoiceClipTakingTheSoundOutputStopsTheVideo) {
    await(playback.toggle(a, url));
    int voiceStops = 0;
    // The counter's address serves as the key of a second sound owner. Its claim stops the video,
    // and the next toggle claims the output back, which runs this callback once.
    ChatSoundOwner::claim(&voiceStops, [&] { ++voiceStops; });
    ASSERT_TRUE(spinUntil([&] { return !playback.currentId(); }));
    await(playback.toggle(a, url));
    EXPECT_EQ(voiceStops, 1);
}

TEST_F(VideoPlaybackTest, OnlyHttpAddressesReachAnEngine) {
    for (const char* bad : {"file:///etc/passwd", "/home/me/clip.mp4", "data:video/mp4;base64,AAAA",
                            "javascript:alert(1)", "ftp://host/clip.mp4", "https://"}) {
        // The same id serves for each address: start clears failed_ before it checks the address,
        // so the flag seen below belongs to this round.
        await(playback.toggle(a, QString::fromLatin1(bad)));
        EXPECT_TRUE(playback.failed()) << bad;
    }
    // Still empty after all the rounds, so the factory was not called for any of these addresses.
    EXPECT_TRUE(engines.empty());
    EXPECT_TRUE(isPlayableVideoUrl(QStringLiteral("http://127.0.0.1:4100/files/video/fast.mp4")));
}

}  // namespace
}  // namespace zt

// The one voice player over a fake backend: another clip stops the current one, pause and resume,
// a finished clip resumes when its duration is known and starts anew when not, seeking a clip that
// is not current starts it there, overlapping starts (the newest wins), a failure reported once per
// id, the speed kept across clips, stop with nothing current, and the sound owner (a video claiming
// the output stops the voice; resuming the holder stops nothing).

#include "features/chat/voice/voice_playback.h"

#include <gtest/gtest.h>

#include "features/chat/voice/chat_sound_owner.h"
#include "features/chat/voice/voice_test_support.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::FakeVoiceBackend;
using namespace std::chrono_literals;

// The factory hands each backend to the player and keeps a raw pointer to it, so a test can send
// events to it and read its call log. The pointer is null until the first toggle or seek has made
// the player build its backend, so a test has to start a clip before touching it.
class VoicePlaybackTest : public ::testing::Test {
protected:
    VoicePlaybackTest()
        : playback_(
              [this] {
                  auto b = std::make_unique<FakeVoiceBackend>();
                  backend_ = b.get();
                  return b;
              },
              [this](const std::exception_ptr&) { ++reports_; }) {
        QObject::connect(&playback_, &VoicePlayback::changed, [this] { ++changes_; });
    }
    void run(QCoro::Task<void> task) { zt::testing::await(std::move(task)); }

    // Declared before backend_: the initializer of backend_ runs after this constructor and would
    // wipe a pointer stored by a factory called that early. This relies on the backend being made
    // at the first start.
    VoicePlayback playback_;
    FakeVoiceBackend* backend_ = nullptr;
    int reports_ = 0;
    int changes_ = 0;
};

TEST_F(VoicePlaybackTest, AnotherClipStopsTheCurrentOneAndStartsFromZero) {
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a.m4a")));
    EXPECT_TRUE(playback_.isCurrent(QStringLiteral("m1/a")));
    EXPECT_TRUE(playback_.playing());
    EXPECT_FALSE(playback_.loading());
    // Moves the first clip off zero, so that the 0 ms expected below proves that the position was
    // reset by the second start.
    backend_->sendPosition(1200);
    run(playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b.m4a")));
    EXPECT_FALSE(playback_.isCurrent(QStringLiteral("m1/a")));
    EXPECT_TRUE(playback_.isCurrent(QStringLiteral("m2/b")));
    EXPECT_EQ(playback_.position(), 0ms);
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("play https://x/b.m4a @0 x1"));
}

TEST_F(VoicePlaybackTest, PauseResumeAndAFinishedClip) {
    const QString id = QStringLiteral("m1/a");
    run(playback_.toggle(id, QStringLiteral("https://x/a")));
    // The known duration is what lets the finished clip below go on with "resume"; the second clip
    // gets none and has to be played anew.
    backend_->sendDuration(4000);
    run(playback_.toggle(id, QStringLiteral("https://x/a")));
    EXPECT_FALSE(playback_.playing());
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("pause"));
    run(playback_.toggle(id, QStringLiteral("https://x/a")));
    EXPECT_TRUE(playback_.playing());
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("resume"));

    backend_->sendPosition(3900);
    backend_->sendCompleted();
    EXPECT_FALSE(playback_.playing());
    EXPECT_TRUE(playback_.isCurrent(id));
    EXPECT_EQ(playback_.position(), 0ms);
    // Counts the "play" calls so far; an equal count after the next toggle shows that the source
    // was not loaded a second time.
    const qsizetype plays = backend_->calls.filter(QStringLiteral("play ")).size();
    run(playback_.toggle(id, QStringLiteral("https://x/a")));
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("resume"));  // no new source
    EXPECT_EQ(backend_->calls.filter(QStringLiteral("play ")).size(), plays);

    // Without a known duration a finished clip starts anew.
    run(playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b")));
    backend_->sendCompleted();
    run(playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b")));
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("play https://x/b @0 x1"));
}

TEST_F(VoicePlaybackTest, SeekingAClipNotCurrentStartsItThere) {
    // A quarter of 10 000 ms is 2500 ms, and since nothing is current the clip starts there with a
    // "play" instead of a "seek".
    run(playback_.seek(QStringLiteral("m1/a"), QStringLiteral("https://x/a"), 10'000ms, 0.25));
    EXPECT_TRUE(playback_.isCurrent(QStringLiteral("m1/a")));
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("play https://x/a @2500 x1"));
    // The fraction 1.7 is clamped to 1, which gives the full 10 000 ms and not 17 000.
    run(playback_.seek(QStringLiteral("m1/a"), QStringLiteral("https://x/a"), 10'000ms, 1.7));
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("seek 10000"));  // clamped, current: just a seek
    EXPECT_EQ(playback_.position(), 10'000ms);
}

TEST_F(VoicePlaybackTest, OverlappingStartsTheNewestWins) {
    // Runs before any start, so there is no backend yet; stop has to cope with that as well.
    run(playback_.stop());  // makes nothing current, notifies nobody
    EXPECT_EQ(changes_, 0);
    // The backend exists after a first start; then both plays are held open.
    run(playback_.toggle(QStringLiteral("warm"), QStringLiteral("https://x/w")));
    backend_->hold = true;
    // Neither task goes through run() here: both plays are held, and waiting for the first would
    // keep the second from ever starting.
    auto first = playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a"));
    auto second = playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b"));
    // The flag is read when a held play is released, so it makes the older start fail while m2/b
    // is already current. That failure must leave the loading state of m2/b alone.
    backend_->failPlay = true;  // the older one fails late
    backend_->releaseNext();
    EXPECT_TRUE(playback_.isCurrent(QStringLiteral("m2/b")));
    EXPECT_TRUE(playback_.loading());
    EXPECT_FALSE(playback_.failed());
    backend_->failPlay = false;
    backend_->releaseNext();
    // Both plays have been released by now, so these waits can end.
    run(std::move(first));
    run(std::move(second));
    EXPECT_TRUE(playback_.isCurrent(QStringLiteral("m2/b")));
    EXPECT_FALSE(playback_.loading());
    EXPECT_TRUE(playback_.playing());
    EXPECT_FALSE(playback_.failed());
}

TEST_F(VoicePlaybackTest, AFailureIsReportedOncePerIdAndStartingAgainClearsIt) {
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a")));
    backend_->failPlay = true;
    run(playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b")));
    EXPECT_TRUE(playback_.failed());
    EXPECT_FALSE(playback_.playing());
    // The second failure of the same id still shows as failed, but the count of reports stays at
    // 1.
    run(playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b")));  // failed: starts again
    EXPECT_EQ(reports_, 1);
    backend_->failPlay = false;
    run(playback_.toggle(QStringLiteral("m2/b"), QStringLiteral("https://x/b")));
    EXPECT_FALSE(playback_.failed());
    // An error on the player's stream fails the current clip; once per id too.
    backend_->sendError(QStringLiteral("decoder"));
    // The clip had started well, so this failure comes from the player's signal and not from a
    // play that threw. Its id was reported before, hence no new report.
    EXPECT_TRUE(playback_.failed());
    EXPECT_EQ(reports_, 1);
    // A new id has not been reported yet, so the same error text raises the count to 2.
    run(playback_.toggle(QStringLiteral("m3/c"), QStringLiteral("https://x/c")));
    backend_->sendError(QStringLiteral("decoder"));
    EXPECT_EQ(reports_, 2);
}

TEST_F(VoicePlaybackTest, SpeedCyclesAndCarriesToTheNextClip) {
    // There is no clip yet, so only the stored value changes; the next play carries it as "x1.5".
    // The later calls go on from 1.5 to 2 and back to 1.
    run(playback_.cycleSpeed());
    EXPECT_DOUBLE_EQ(playback_.speed(), 1.5);
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a")));
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("play https://x/a @0 x1.5"));
    run(playback_.cycleSpeed());
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("speed 2"));
    run(playback_.cycleSpeed());
    EXPECT_DOUBLE_EQ(playback_.speed(), 1.0);
    EXPECT_EQ(voiceSpeedText(1.0), QStringLiteral("1×"));
    EXPECT_EQ(voiceSpeedText(1.5), QStringLiteral("1.5×"));
    EXPECT_EQ(voiceSpeedText(2.0), QStringLiteral("2×"));
}

TEST_F(VoicePlaybackTest, AVideoClaimingTheOutputStopsTheVoiceClip) {
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a")));
    int videoStops = 0;
    const int video = 0;
    // The address of a local serves as the identity of the video's holder. The claim has stopped
    // the voice clip by the time it returns, as the next line checks without waiting.
    ChatSoundOwner::claim(&video, [&] { ++videoStops; });
    EXPECT_FALSE(playback_.isCurrent(QStringLiteral("m1/a")));
    // Starting the voice again claims the output back, which runs the video's stop callback once.
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a")));
    EXPECT_EQ(videoStops, 1);
    backend_->sendDuration(3000);
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a")));  // pause
    run(playback_.toggle(QStringLiteral("m1/a"), QStringLiteral("https://x/a")));  // resume: same holder
    EXPECT_EQ(videoStops, 1);
    EXPECT_TRUE(playback_.playing());
    // The owner is reached through static calls and outlasts this test, so the hold is given up
    // before the fixture's player is destroyed.
    ChatSoundOwner::release(&playback_);
}

TEST(ChatAudioSessionTest, TheDesktopChangesNothing) {
    int applied = 0;
    // Counts each audio context that would be applied; the two calls below must not reach this
    // hook.
    ChatAudioSession::apply() = [&](const AudioContext&) { ++applied; };
    ChatAudioSession::forSounds({QStringLiteral("sounds")});
    ChatAudioSession::forVoice({QStringLiteral("voice")});
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(ChatAudioSession::soundsApplied());
    // The hook is static while its lambda refers to the local counter, so one that does nothing
    // takes its place before the counter goes out of scope.
    ChatAudioSession::apply() = [](const AudioContext&) {};
}

TEST(VoiceSourceTest, NetworkSources) {
    EXPECT_TRUE(isNetworkVoiceSource(QStringLiteral("https://x/a.m4a")));
    EXPECT_TRUE(isNetworkVoiceSource(QStringLiteral("http://x/a.m4a")));
    EXPECT_TRUE(isNetworkVoiceSource(QStringLiteral("blob:abc")));
    EXPECT_FALSE(isNetworkVoiceSource(QStringLiteral("/tmp/voice_1.wav")));
}

}  // namespace
}  // namespace zt

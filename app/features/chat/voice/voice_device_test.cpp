// The real layer on real devices: scripts/test gives the tests a private PulseAudio server with a
// silent microphone and speaker (scripts/null-audio). A second of recording through Qt Multimedia
// becomes a WAV clip; voice playback plays the stand-in's recordings over http to their end, starts
// a clip at the place sought, and fails (without hanging) on a 404 and on a body that is not audio.
// Without the server the tests skip.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_recorder.h"
#include "libs/media/audio_recorder.h"
#include "testing/fake_service/fake_service.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The variable is tested first, so without it the audio system is not asked for its microphones.
// Both are needed, as a server may have no input.
bool haveDevices() {
    return qEnvironmentVariableIsSet("PULSE_SERVER") && !media::systemInputDevices().isEmpty();
}

TEST(VoiceDeviceTest, RecordsASecondToWav) {
    if (!haveDevices())
        GTEST_SKIP() << "no audio server (scripts/test starts one)";
    QTemporaryDir dir;
    QStringList reported;
    const QString folder = dir.path();
    // The recorder gets its folder from the first lambda and reports steps that fail to the
    // second, so an empty list at the end means that no failure was reported.
    RecordVoiceRecorder recorder(
        nullptr, QStringLiteral("linux"), [folder]() -> QCoro::Task<QString> { co_return folder; },
        [&](const QString& step, std::exception_ptr) { reported << step; });
    int levels = 0;
    QObject::connect(&recorder, &VoiceRecorder::loudness, [&](int) { ++levels; });
    zt::testing::await(recorder.start());
    // qWait() keeps the event loop running; a plain sleep could hold back the recorder's signals,
    // and loudness would not be counted.
    QTest::qWait(1000);
    const std::optional<VoiceClip> clip = zt::testing::await(recorder.stop());
    zt::testing::await(recorder.dispose());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u',').toStdString();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->mimeType, QStringLiteral("audio/wav"));
    EXPECT_EQ(clip->waveform.size(), 64);
    EXPECT_GT(levels, 0);
    QFile f(clip->path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    // After the 44-byte header the data must be whole two-byte samples: 32044 bytes pass, 32045 do
    // not.
    EXPECT_EQ((wav.size() - 44) % 2, 0);
}

class VoicePlaybackDeviceTest : public ::testing::Test {
protected:
    // A skip in SetUp() also keeps the test body from running, so the service starts only when
    // there are devices.
    void SetUp() override {
        if (!haveDevices())
            GTEST_SKIP() << "no audio server (scripts/test starts one)";
        ASSERT_TRUE(service_.start());
    }
    // playback_ is declared after service_ and so is destroyed first, before the server it plays
    // from.
    fake::FakeService service_;
    VoicePlayback playback_{{}, [this](const std::exception_ptr&) { ++reports_; }};
    int reports_ = 0;
};

TEST_F(VoicePlaybackDeviceTest, PlaysTheStandInsRecordingsToTheirEnd) {
    for (const char* name : {"tone.wav", "tone.m4a"}) {
        SCOPED_TRACE(name);
        const QString id = QStringLiteral("m/") + QString::fromLatin1(name);
        const QString url =
            service_.url(QStringLiteral("/files/voice/") + QString::fromLatin1(name)).toString();
        bool ended = false;
        // Idle with a known duration counts as the end, as nothing here pauses the clip. Connected
        // before toggle() so that no change is missed.
        const auto watch = QObject::connect(&playback_, &VoicePlayback::changed, [&] {
            if (playback_.isCurrent(id) && !playback_.playing() && !playback_.loading() &&
                playback_.duration())
                ended = true;
        });
        zt::testing::await(playback_.toggle(id, url));
        // Waiting for failure too lets a broken clip end the wait at once instead of after 20 s.
        EXPECT_TRUE(zt::testing::spinUntil([&] { return ended || playback_.failed(); }, 20'000));
        // The lambda refers to ended and id of this round, which are gone in the next.
        QObject::disconnect(watch);
        EXPECT_FALSE(playback_.failed());
        EXPECT_TRUE(ended);
        EXPECT_GT(playback_.duration().value_or(std::chrono::milliseconds(0)).count(), 500);
    }
    EXPECT_EQ(reports_, 0);
}

TEST_F(VoicePlaybackDeviceTest, SeekingAClipNotPlayingStartsItThere) {
    const QString url = service_.url(QStringLiteral("/files/voice/tone.wav")).toString();
    std::optional<qint64> firstPosition;
    // Keeps just the first position above zero: a start from the beginning would show a small
    // value here and fail the check for 1000, which leaves 200 ms below the 1200 sought.
    const auto watch = QObject::connect(&playback_, &VoicePlayback::changed, [&] {
        if (!firstPosition && playback_.position().count() > 0)
            firstPosition = playback_.position().count();
    });
    // The greeting is 1.6 s long: three quarters in is 1.2 s.
    zt::testing::await(playback_.seek(QStringLiteral("m/seek"), url, std::chrono::milliseconds(1600), 0.75));
    EXPECT_TRUE(
        zt::testing::spinUntil([&] { return firstPosition.has_value() || playback_.failed(); }, 20'000));
    QObject::disconnect(watch);
    ASSERT_TRUE(firstPosition);
    EXPECT_GE(*firstPosition, 1000);
}

TEST_F(VoicePlaybackDeviceTest, AMissingOrBrokenRecordingFails) {
    for (const char* name : {"missing.wav", "not_audio.m4a"}) {
        SCOPED_TRACE(name);
        const QString url =
            service_.url(QStringLiteral("/files/voice/") + QString::fromLatin1(name)).toString();
        zt::testing::await(playback_.toggle(QStringLiteral("x/") + QString::fromLatin1(name), url));
        EXPECT_TRUE(zt::testing::spinUntil([&] { return playback_.failed(); }, 20'000));
    }
    // One report for each recording, so a failure is neither lost nor reported twice.
    EXPECT_EQ(reports_, 2);
}

}  // namespace
}  // namespace zt

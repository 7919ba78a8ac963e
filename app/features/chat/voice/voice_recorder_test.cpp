// The voice recorder over a fake platform recorder and a fake clock: the 700 ms limit (the short
// clip's file deleted), the streaming path's WAV and waveform, the "windows" AAC path and its
// fallback to WAV (reported once as "start-aac"), the permission and start failures, the saved
// microphone (listed only when saved, an unplugged one falls back to the default), a compressed file
// still empty 2 s after stop (`unusable`, nothing left), and no levels after dispose.

#include "features/chat/voice/voice_recorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include "features/chat/voice/voice_input_devices.h"
#include "features/chat/voice/voice_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/file_modes.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::FakeAudioRecorder;

// Each test drives three shared things: clock_ for time, fake_ for what the platform does, and
// reported_ for the steps reported. fake_ points into the recorder made last, so it is valid only
// while that recorder lives.
class VoiceRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        VoiceInputDevices::setPreferences(prefs_.get());
    }
    // The preferences pointer is process-wide; it is cleared before prefs_ is destroyed so the
    // next test does not meet a dangling one.
    void TearDown() override { VoiceInputDevices::setPreferences(nullptr); }

    // A recorder on `platform` whose files go to a folder of their own.
    std::unique_ptr<RecordVoiceRecorder> make(const QString& platform) {
        auto fake = std::make_unique<FakeAudioRecorder>();
        // Taken before the move, since ownership passes to the recorder. Tests set failures
        // through it between make() and start().
        fake_ = fake.get();
        const QString folder = dir_.filePath(QStringLiteral("rec"));
        QDir().mkpath(folder);
        return std::make_unique<RecordVoiceRecorder>(
            std::move(fake), platform, [folder]() -> QCoro::Task<QString> { co_return folder; },
            [this](const QString& step, std::exception_ptr) { reported_ << step; }, &clock_);
    }
    QStringList files() const { return QDir(dir_.filePath(QStringLiteral("rec"))).entryList(QDir::Files); }

    // Runs `stop` while the fake clock moves on by `advanceMs` (its waits need the clock).
    std::optional<VoiceClip> stopAfter(RecordVoiceRecorder& r, qint64 advanceMs,
                                       std::exception_ptr* failure) {
        // The outer optional says that stop() has finished, the inner one whether it gave a clip;
        // a single optional could not tell "still waiting" from "no clip".
        std::optional<std::optional<VoiceClip>> result;
        // The references are parameters, not captures: a coroutine's frame keeps its parameters
        // but not the captures of the lambda it came from.
        auto run = [](RecordVoiceRecorder& rec, std::optional<std::optional<VoiceClip>>& out,
                      std::exception_ptr* error) -> QCoro::Task<void> {
            try {
                out = co_await rec.stop();
            } catch (...) {
                *error = std::current_exception();
                // Marks the run as finished on failure too, so the loops below end.
                out = std::optional<VoiceClip>();
            }
        };
        auto task = run(r, result, failure);
        // Steps of 100 ms match the sleep between readiness checks. With 0 the clock stands still,
        // which is enough when the file already has bytes.
        for (qint64 t = 0; t < advanceMs && !result; t += 100)
            clock_.advance(100);
        zt::testing::spinUntil([&] { return result.has_value(); }, 2000);
        return result ? *result : std::nullopt;
    }

    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    async::FakeClock clock_;
    FakeAudioRecorder* fake_ = nullptr;
    QStringList reported_;
};

TEST_F(VoiceRecorderTest, ShorterThan700MsIsDroppedWithItsFile) {
    // The two sides of the limit: one millisecond below it and exactly on it.
    for (const qint64 ms : {699, 700}) {
        auto r = make(QStringLiteral("linux"));
        zt::testing::await(r->start());
        // At 16 kHz, 16-bit mono this is 3200 / 32000 = 0.1 s of sound, yet the clip below lasts
        // 700 ms: the clock decides the length, not the number of bytes.
        fake_->sendPcm(QByteArray(3200, '\x01'));
        clock_.advance(ms);
        std::exception_ptr failure;
        const std::optional<VoiceClip> clip = stopAfter(*r, 0, &failure);
        SCOPED_TRACE(ms);
        EXPECT_FALSE(failure);
        if (ms == 699) {
            EXPECT_FALSE(clip);
            EXPECT_TRUE(files().isEmpty());
        } else {
            ASSERT_TRUE(clip);
            EXPECT_EQ(clip->durationMs, 700);
            EXPECT_EQ(clip->mimeType, QStringLiteral("audio/wav"));
            EXPECT_EQ(clip->fileName, QStringLiteral("voice.wav"));
            // One file, not two: the 699 ms pass used the same folder and left nothing behind.
            EXPECT_EQ(files().size(), 1);
            QFile f(clip->path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray wav = f.readAll();
            // A 44-byte WAV header followed by the samples unchanged.
            EXPECT_EQ(wav.size(), 44 + 3200);
            EXPECT_EQ(wav.left(4), "RIFF");
        }
    }
}

TEST_F(VoiceRecorderTest, StreamingPathConfigurationLevelsAndWaveform) {
    // With an open umask a new file would be readable by others, so the 0600 check below can pass
    // only if the recorder narrows the mode itself.
    zt::testing::OpenUmask umask;
    auto r = make(QStringLiteral("linux"));
    QList<int> heard;
    QObject::connect(r.get(), &VoiceRecorder::loudness, [&](int l) { heard << l; });
    zt::testing::await(r->start());
    ASSERT_TRUE(fake_->streamConfig);
    EXPECT_FALSE(fake_->fileConfig);
    EXPECT_EQ(fake_->streamConfig->sampleRate, 16'000);
    EXPECT_EQ(fake_->streamConfig->numChannels, 1);
    EXPECT_EQ(fake_->streamConfig->encoder, media::AudioEncoder::pcm16bits);
    EXPECT_FALSE(fake_->streamConfig->autoGain || fake_->streamConfig->echoCancel ||
                 fake_->streamConfig->noiseSuppress);
    EXPECT_EQ(fake_->levelInterval, 100);
    EXPECT_FALSE(fake_->calls.contains(QStringLiteral("list")));  // nothing saved: nothing listed
    // Three levels in dBFS, expected to come out as 0, 50 and 100 in the order sent.
    fake_->sendLevel(-60);
    fake_->sendLevel(-25);
    fake_->sendLevel(0);
    EXPECT_EQ(heard, (QList<int>{0, 50, 100}));
    clock_.advance(1000);
    std::exception_ptr failure;
    const auto clip = stopAfter(*r, 0, &failure);
    ASSERT_TRUE(clip);
    EXPECT_EQ(zt::testing::fileMode(clip->path), 0600);  // a private recording, whatever the umask
    // Three levels are stretched to 64 bars, with the quietest still first and the loudest still
    // last.
    EXPECT_EQ(clip->waveform.size(), 64);
    EXPECT_EQ(clip->waveform.last(), 100);
    EXPECT_EQ(clip->waveform.first(), 0);
    EXPECT_EQ(r->elapsed(), std::chrono::milliseconds(1000));
    clock_.advance(500);
    EXPECT_EQ(r->elapsed(), std::chrono::milliseconds(1000));  // frozen after stop
}

// Three recorders run in turn, and each make() points fake_ at the new one, so every block checks
// its own platform calls while reported_ carries over.
TEST_F(VoiceRecorderTest, WindowsRecordsAacAndFallsBackToWavWhenItsStartFails) {
    auto aac = make(QStringLiteral("windows"));
    zt::testing::await(aac->start());
    ASSERT_TRUE(fake_->fileConfig);
    EXPECT_EQ(fake_->fileConfig->encoder, media::AudioEncoder::aacLc);
    EXPECT_EQ(fake_->fileConfig->bitRate, 64'000);
    EXPECT_EQ(fake_->fileConfig->sampleRate, 44'100);
    EXPECT_TRUE(fake_->path.endsWith(QStringLiteral(".m4a")));
    EXPECT_TRUE(QFileInfo(fake_->path).fileName().startsWith(QStringLiteral("voice_")));
    clock_.advance(1000);
    std::exception_ptr failure;
    auto clip = stopAfter(*aac, 0, &failure);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->fileName, QStringLiteral("voice.m4a"));
    EXPECT_EQ(clip->mimeType, QStringLiteral("audio/mp4"));
    // Must be empty here, or the exact comparison after the fallback would count a report from
    // this first recording.
    EXPECT_TRUE(reported_.isEmpty());

    auto fallback = make(QStringLiteral("windows"));
    // Fails only the start that writes a file; the stream start stays usable, which is what the
    // fallback needs.
    fake_->fileStartError = "encoder missing";
    zt::testing::await(fallback->start());
    EXPECT_EQ(reported_, QStringList{QStringLiteral("start-aac")});
    EXPECT_TRUE(fake_->streamConfig);
    // Above the 700 ms limit, so the fallback's clip is kept.
    clock_.advance(800);
    clip = stopAfter(*fallback, 0, &failure);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->fileName, QStringLiteral("voice.wav"));
    EXPECT_EQ(clip->mimeType, QStringLiteral("audio/wav"));
    EXPECT_TRUE(clip->path.endsWith(QStringLiteral(".wav")));
    // Still the single entry: stopping a fallen-back recording reports nothing more.
    EXPECT_EQ(reported_, QStringList{QStringLiteral("start-aac")});

    // Elsewhere a failed compressed start is the start's failure.
    auto other = make(QStringLiteral("macos"));
    fake_->fileStartError = "encoder missing";
    EXPECT_THROW(zt::testing::await(other->start()), VoiceRecorderException);
    // No stream was tried, so the fallback belongs to "windows" alone and not to every platform
    // with a compressed path.
    EXPECT_FALSE(fake_->streamConfig);
}

// Runs on "linux", where the stream start is the only one, so each case ends in one known problem
// and an exact list of reports.
TEST_F(VoiceRecorderTest, PermissionAndStartFailures) {
    struct Case {
        const char* name;
        // A function rather than a flag, so that one case can throw from the query itself.
        std::function<bool()> permission;
        std::optional<std::string> streamError;
        VoiceRecorderProblem problem;
        QStringList reported;
    };
    const Case cases[] = {
        {"query throws",
         []() -> bool { throw std::runtime_error("no portal"); },
         {},
         VoiceRecorderProblem::unavailable,
         {QStringLiteral("permission")}},
        {"refused", [] { return false; }, {}, VoiceRecorderProblem::permissionDenied, {}},
        {"NotAllowedError",
         [] { return true; },
         std::string("NotAllowedError: denied"),
         VoiceRecorderProblem::permissionDenied,
         {QStringLiteral("start")}},
        {"no microphone",
         [] { return true; },
         std::string("No microphone is connected"),
         VoiceRecorderProblem::unavailable,
         {QStringLiteral("start")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case because the fixture's list outlives the loop pass.
        reported_.clear();
        auto r = make(QStringLiteral("linux"));
        fake_->permission = c.permission;
        fake_->streamStartError = c.streamError;
        try {
            zt::testing::await(r->start());
            ADD_FAILURE() << "no throw";
        } catch (const VoiceRecorderException& e) {
            EXPECT_EQ(e.problem(), c.problem);
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("VoiceRecorderException(") +
                                            voiceRecorderProblemName(c.problem)));
        }
        EXPECT_EQ(reported_, c.reported);
        // Levels start only after a successful start, so a failed one must leave the fake's
        // interval at its initial 0.
        EXPECT_EQ(fake_->levelInterval, 0);  // nothing left running
    }
}

TEST_F(VoiceRecorderTest, SavedMicrophoneIsUsedWhenPluggedElseTheDefault) {
    const media::InputDevice usb{QStringLiteral("usb-1"), QStringLiteral("USB mic")};
    // Saved before start(), which lists microphones only if a choice exists.
    zt::testing::await(VoiceInputDevices::save(usb));
    auto plugged = make(QStringLiteral("linux"));
    fake_->devices = {{QStringLiteral("built-in"), QStringLiteral("Built-in")}, usb};
    zt::testing::await(plugged->start());
    EXPECT_TRUE(fake_->calls.contains(QStringLiteral("list")));
    EXPECT_EQ(fake_->streamConfig->device, usb);

    auto unplugged = make(QStringLiteral("linux"));
    // The saved microphone is missing from this list, so no device is picked and the configuration
    // carries none, meaning the default.
    fake_->devices = {{QStringLiteral("built-in"), QStringLiteral("Built-in")}};
    zt::testing::await(unplugged->start());
    EXPECT_EQ(fake_->streamConfig->device, std::nullopt);
    EXPECT_EQ(VoiceInputDevices::saved(), usb);  // the choice stays
}

TEST_F(VoiceRecorderTest, CompressedFileStillEmptyAfterTwoSecondsIsUnusableAndRemoved) {
    auto r = make(QStringLiteral("windows"));
    // The fake then leaves a file without content, which is what readiness waits on.
    fake_->fileBytes = 0;
    zt::testing::await(r->start());
    // Well over 700 ms, so the clip cannot be dropped for being short and the empty file is the
    // only cause left.
    clock_.advance(1500);
    std::exception_ptr failure;
    // 21 steps of 100 ms carry the clock past the two-second deadline inside stop().
    const auto clip = stopAfter(*r, 2100, &failure);
    EXPECT_FALSE(clip);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const VoiceRecorderException& e) {
        EXPECT_EQ(e.problem(), VoiceRecorderProblem::unusable);
    }
    EXPECT_EQ(reported_, QStringList{QStringLiteral("stop-not-ready")});
    // The unusable file is deleted before the exception leaves stop().
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(VoiceRecorderTest, NoLoudnessAfterDispose) {
    auto r = make(QStringLiteral("linux"));
    int heard = 0;
    QObject::connect(r.get(), &VoiceRecorder::loudness, [&](int) { ++heard; });
    zt::testing::await(r->start());
    fake_->sendLevel(-10);
    zt::testing::await(r->dispose());
    // The fake is still alive, since dispose() does not destroy it, so this level really is sent
    // and must be stopped by the recorder; only the first one is counted.
    fake_->sendLevel(-10);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(fake_->disposed);
}

TEST_F(VoiceRecorderTest, ClipReadinessAndDiscard) {
    const QString path = dir_.filePath(QStringLiteral("clip.wav"));
    // No known length is given, so readiness has to look at the file itself.
    VoiceClip clip{path, QStringLiteral("audio/wav"), QStringLiteral("voice.wav"), 1000, {}, std::nullopt};
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The clock is never advanced: one byte is enough for the first look to succeed without a
    // sleep.
    EXPECT_TRUE(zt::testing::await(clip.waitUntilReady(clock_)));
    zt::testing::await(clip.discard());
    EXPECT_FALSE(QFileInfo::exists(path));
    zt::testing::await(clip.discard());  // nothing there: nothing happens
}

}  // namespace
}  // namespace zt

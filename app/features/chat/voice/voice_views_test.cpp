// The voice views over fakes and a fake clock: the record strip (a double send sends once, send
// while recording stops and sends in one press, too short closes with its message, 5 minutes go to
// review unsent, closing while recording cancels and closing in review keeps the file, the capture
// count), the bubble (only http and https addresses play, no duration shows "-:--" and seeks
// nowhere, a tap on the waveform seeks, the speed chip of the current clip), and the microphone
// choice (damaged preferences, an unplugged choice shown "Not connected", no microphones, "System
// Default" removing the key, the settings row).

#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/utils/top_snackbar.h"
#include "features/chat/voice/voice_input_devices.h"
#include "features/chat/voice/voice_message_bubble.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_record_bar.h"
#include "features/chat/voice/voice_test_support.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace std::chrono_literals;

// A recorder whose stop answers as told.
class ScriptedRecorder final : public VoiceRecorder {
public:
    // Elapsed time counts from construction, because start() below does nothing. The clock and the
    // call list are held by reference, so both must outlive the recorder.
    ScriptedRecorder(async::Clock& clock, QStringList& calls) : clock_(clock), calls_(calls) {
        started_ = clock.monotonicMs();
    }
    // Left empty, stop() answers with no clip, which the strip treats as a recording that was too
    // short.
    std::optional<VoiceClip> clip;
    bool throwOnStop = false;

    // Not logged in the call list, so the exact sequences the tests compare begin with "stop" or
    // "cancel".
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<std::optional<VoiceClip>> stop() override {
        calls_ << QStringLiteral("stop");
        // Set before the throw below, so elapsed() freezes even when the stop fails.
        stopped_ = clock_.monotonicMs();
        if (throwOnStop)
            throw VoiceRecorderException(VoiceRecorderProblem::unusable);
        co_return clip;
    }
    QCoro::Task<void> cancel() override {
        calls_ << QStringLiteral("cancel");
        co_return;
    }
    QCoro::Task<void> dispose() override {
        calls_ << QStringLiteral("dispose");
        co_return;
    }
    // Runs with the clock until stop() is called, then stays put: started at 0 and stopped at 2000
    // ms, it still answers 2 s after the clock has moved on to 9000.
    std::chrono::microseconds elapsed() const override {
        return std::chrono::milliseconds((stopped_ ? *stopped_ : clock_.monotonicMs()) - started_);
    }
    void level(int l) { Q_EMIT loudness(l); }

private:
    async::Clock& clock_;
    QStringList& calls_;
    qint64 started_ = 0;
    std::optional<qint64> stopped_;
};

// Fixture for the strip, the bubble and the microphone choice. Member order matters: what is
// declared first is destroyed last, so the clock outlives its users and the temporary directory
// outlives the preferences file in it.
class VoiceViewsTest : public ::testing::Test {
protected:
    VoiceViewsTest()
        : playback_(
              [this] {
                  // VoicePlayback calls this factory when something is first played, not when it
                  // is built. Until then backend_ is null, and tests use that as proof that
                  // nothing was played.
                  auto b = std::make_unique<testing::FakeVoiceBackend>();
                  backend_ = b.get();
                  return b;
              },
              [](const std::exception_ptr&) {}) {
        // The tests compare English texts word for word, so the language is fixed here.
        new LocalizationScope(u"en", &window_);
        window_.resize(600, 400);
        window_.show();
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(QStringLiteral("p.json")));
        // Registers the store globally, so the destructor has to take it back. Its body runs
        // before prefs_ is destroyed, so no dangling pointer stays behind for the next test.
        VoiceInputDevices::setPreferences(prefs_.get());
    }
    ~VoiceViewsTest() override { VoiceInputDevices::setPreferences(nullptr); }

    // Writes a new file for each call (voice_1.wav, then voice_2.wav), so a test can tell whether
    // its own clip was deleted or kept. The content is 200 letters, not audio; the fake backend
    // never opens it.
    QString clipFile() {
        const QString path = dir_.filePath(QStringLiteral("voice_%1.wav").arg(++files_));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(200, 'a'));
        return path;
    }
    VoiceClip clipAt(const QString& path) {
        // The list has 64 entries of 40 each; parentheses matter here, since braces would make a
        // list of the two numbers.
        return {path, QStringLiteral("audio/wav"), QStringLiteral("voice.wav"), 2000, QList<int>(64, 40), {}};
    }

    // A strip in the window with a scripted recorder.
    VoiceRecordBar* strip(ScriptedRecorder** recorder) {
        // The raw pointer is taken before ownership moves into the strip, so a test can still
        // script the recorder. It dangles once the strip is deleted; the next call to strip()
        // replaces it.
        auto r = std::make_unique<ScriptedRecorder>(clock_, calls_);
        *recorder = r.get();
        VoiceRecordBar::Hooks hooks;
        // The clip comes by value, so the coroutine frame holds its own copy while suspended. The
        // captured `this` stays in the lambda, which lives in the strip's hooks, so a strip must
        // not be deleted while its send is held at the gate.
        hooks.onSend = [this](VoiceClip clip) -> QCoro::Task<bool> {
            // Counted before the wait, so a send held at the gate already shows in sends_.
            ++sends_;
            sentPaths_ << clip.path;
            if (holdSend_)
                co_await qCoro(&sendGate_, &testing::Gate::opened);
            // Read after the gate opens, so a test can still change the answer while the send is
            // held.
            co_return sendAnswer_;
        };
        hooks.onClose = [this] { ++closes_; };
        hooks.playback = &playback_;
        hooks.clock = &clock_;
        // Tests delete the strip themselves. The window is its parent, but calls_ and playback_
        // are declared after window_ and destroyed before it, so a strip left to the window would
        // log its "dispose" into a list that is gone.
        auto* bar = new VoiceRecordBar(std::move(r), std::move(hooks), &window_);
        bar->show();
        return bar;
    }
    // The text of the message now on screen, or an empty string when there is none.
    QString snack() const { return Flash::current() ? Flash::current()->accessibleName() : QString(); }

    async::FakeClock clock_;
    // Covers code that is handed no clock, such as the top message: the preview test makes it
    // expire by advancing clock_.
    async::ScopedDefaultClock useClock_{clock_};
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    QWidget window_;
    VoicePlayback playback_;
    testing::FakeVoiceBackend* backend_ = nullptr;
    QStringList calls_;
    int sends_ = 0;
    int closes_ = 0;
    int files_ = 0;
    QStringList sentPaths_;
    bool sendAnswer_ = true;
    bool holdSend_ = false;
    testing::Gate sendGate_;
};

TEST_F(VoiceViewsTest, SendWhileRecordingStopsAndSendsOnceInOnePress) {
    ScriptedRecorder* recorder = nullptr;
    VoiceRecordBar* bar = strip(&recorder);
    // The count is static and outlives a test, so each test has to delete its strips or the next
    // one would start above 0.
    EXPECT_EQ(VoiceRecordBar::captureCount(), 1);
    const QString path = clipFile();
    recorder->clip = clipAt(path);
    recorder->level(40);
    recorder->level(70);
    EXPECT_EQ(bar->displayLevels(), (QList<int>{40, 70}));
    holdSend_ = true;
    // A QCoro task starts at once and runs to its first real wait. The scripted stop finishes
    // immediately, so this call already stands at the gate inside onSend when the second press
    // comes.
    auto first = bar->send();
    auto second = bar->send();  // pressed again while the first runs
    EXPECT_EQ(bar->phase(), VoiceRecordBar::Phase::sending);
    // The gate is a plain signal and remembers nothing: opened before a send waits on it, it would
    // leave that send waiting forever.
    sendGate_.open();
    // Both tasks work on the strip, so both must finish before it is deleted below.
    zt::testing::await(std::move(first));
    zt::testing::await(std::move(second));
    EXPECT_EQ(sends_, 1);
    EXPECT_EQ(calls_.count(QStringLiteral("stop")), 1);
    EXPECT_EQ(closes_, 1);
    EXPECT_FALSE(QFileInfo::exists(path));  // sent: the local file goes
    delete bar;
    EXPECT_EQ(VoiceRecordBar::captureCount(), 0);
    VoiceRecordBar::removeCapture();  // never below 0
    EXPECT_EQ(VoiceRecordBar::captureCount(), 0);
    EXPECT_EQ(calls_.last(), QStringLiteral("dispose"));
    // The recorder was already stopped, so deleting the strip disposes it without a cancel.
    EXPECT_FALSE(calls_.contains(QStringLiteral("cancel")));
}

TEST_F(VoiceViewsTest, AFailedSendReturnsToReviewAndCanBeSentAgain) {
    ScriptedRecorder* recorder = nullptr;
    VoiceRecordBar* bar = strip(&recorder);
    recorder->clip = clipAt(clipFile());
    zt::testing::await(bar->stop());
    EXPECT_EQ(bar->phase(), VoiceRecordBar::Phase::review);
    // A send can fail by answering false, without throwing. The strip then keeps the clip and goes
    // back to review.
    sendAnswer_ = false;
    zt::testing::await(bar->send());
    EXPECT_EQ(bar->phase(), VoiceRecordBar::Phase::review);
    EXPECT_EQ(closes_, 0);
    // The strip shows no message of its own for a refused send.
    EXPECT_TRUE(snack().isEmpty());
    sendAnswer_ = true;
    zt::testing::await(bar->send());
    EXPECT_EQ(sends_, 2);
    EXPECT_EQ(closes_, 1);
    delete bar;
}

// Covers both ways a stop yields nothing to send: an empty answer and an exception. The second
// goes through send(), to show that a failed stop does not reach onSend.
TEST_F(VoiceViewsTest, TooShortAndFailedRecordingsCloseWithTheirMessage) {
    ScriptedRecorder* recorder = nullptr;
    VoiceRecordBar* bar = strip(&recorder);
    zt::testing::await(bar->stop());  // no clip
    EXPECT_EQ(snack(), QStringLiteral("That recording was too short to send."));
    EXPECT_EQ(closes_, 1);
    delete bar;

    bar = strip(&recorder);
    recorder->throwOnStop = true;
    zt::testing::await(bar->send());
    EXPECT_EQ(snack(), QStringLiteral("That recording didn't work. Please record it again."));
    // The counter runs over the whole test: one close from the first strip, one from this one.
    EXPECT_EQ(closes_, 2);
    EXPECT_EQ(sends_, 0);
    delete bar;
}

TEST_F(VoiceViewsTest, FiveMinutesGoToReviewUnsent) {
    ScriptedRecorder* recorder = nullptr;
    VoiceRecordBar* bar = strip(&recorder);
    recorder->clip = clipAt(clipFile());
    // 299,800 ms is 299.8 s; the label drops the fraction, and 299 s reads 4:59. The next 200 ms
    // reach exactly 300 s.
    clock_.advance(299'800);
    EXPECT_EQ(bar->phase(), VoiceRecordBar::Phase::recording);
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("voice-elapsed"))->text(), QStringLiteral("4:59"));
    clock_.advance(200);  // the tick at 300 s
    // The stop is started by the strip's own tick, so the test holds no task to await and lets the
    // event loop run until the phase changes.
    zt::testing::spinUntil([&] { return bar->phase() == VoiceRecordBar::Phase::review; }, 1000);
    EXPECT_EQ(bar->phase(), VoiceRecordBar::Phase::review);
    EXPECT_EQ(snack(), QStringLiteral("Voice messages can be up to 5 minutes."));
    EXPECT_EQ(sends_, 0);
    EXPECT_EQ(closes_, 0);
    delete bar;
}

TEST_F(VoiceViewsTest, ClosingWhileRecordingCancelsClosingInReviewKeepsTheFile) {
    ScriptedRecorder* recorder = nullptr;
    VoiceRecordBar* bar = strip(&recorder);
    delete bar;
    // The whole list is compared, so the order counts: the recording is cancelled before the
    // recorder is disposed, and no stop is asked for.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("cancel"), QStringLiteral("dispose")}));

    // The strips of one test share this list, so it is emptied to see only the next recorder's
    // calls.
    calls_.clear();
    bar = strip(&recorder);
    const QString path = clipFile();
    recorder->clip = clipAt(path);
    zt::testing::await(bar->stop());
    delete bar;
    // In review the recorder has already handed over its file. A cancel is not sent, and the file
    // stays on disk.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("stop"), QStringLiteral("dispose")}));
    EXPECT_TRUE(QFileInfo::exists(path));

    // The delete button while recording cancels and closes.
    calls_.clear();
    bar = strip(&recorder);
    zt::testing::await(bar->discard());
    EXPECT_TRUE(calls_.contains(QStringLiteral("cancel")));
    EXPECT_TRUE(bar->closed());
    delete bar;
}

TEST_F(VoiceViewsTest, ThePreviewPlaysTheStripsOwnClipAndItsFailureIsShownOnce) {
    ScriptedRecorder* recorder = nullptr;
    VoiceRecordBar* bar = strip(&recorder);
    const QString path = clipFile();
    recorder->clip = clipAt(path);
    zt::testing::await(bar->stop());
    zt::testing::await(bar->preview());
    EXPECT_TRUE(playback_.isCurrent(VoiceRecordBar::kPreviewId));
    // A local path is accepted here because the strip plays its own recording; a message bubble
    // refuses the same kind of path. "@0 x1" means from the start at normal speed.
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("play %1 @0 x1").arg(path));
    backend_->sendError(QStringLiteral("bad file"));
    EXPECT_EQ(snack(), QStringLiteral("That recording didn't work. Please record it again."));
    clock_.advance(10'000);  // the message has gone
    ASSERT_EQ(Flash::current(), nullptr);
    backend_->sendError(QStringLiteral("bad file"));  // more changes, the same attempt: no second message
    backend_->sendPosition(10);
    EXPECT_EQ(Flash::current(), nullptr);
    delete bar;
    EXPECT_FALSE(playback_.isCurrent(VoiceRecordBar::kPreviewId));  // the strip stops its preview
}

// --- the bubble ------------------------------------------------------------------------------------

Attachment voice(const QString& url, std::optional<qint64> durationMs = 4000) {
    Attachment a;
    a.id = QStringLiteral("a1");
    a.url = url;
    a.type = AttachmentType::audio;
    // An empty duration stands for a message that came without one; the default of 4000 ms shows
    // as 0:04.
    a.durationMs = durationMs;
    return a;
}

TEST_F(VoiceViewsTest, BubblesPlayOnlyWebAddresses) {
    VoiceMessageBubble bubble(&window_, &playback_, &clock_);
    bubble.resize(264, 62);
    bubble.show();
    // "https:relative" has an accepted scheme but no host, so checking the scheme alone would let
    // it through.
    for (const char* url : {"file:///etc/passwd", "/home/me/voice.wav", "qrc:/assets/sounds/chat_send.wav",
                            "ftp://x/y.m4a", "https:relative", "data:audio/wav;base64,AAAA"}) {
        SCOPED_TRACE(url);
        bubble.setClip(voice(QString::fromUtf8(url)), QStringLiteral("m1/a1"), true);
        EXPECT_TRUE(bubble.shown().failed);
        // The play button and the waveform can each start a clip, so both are pressed for every
        // address.
        QTest::mouseClick(&bubble, Qt::LeftButton, {}, bubble.playRect().center().toPoint());
        QTest::mouseClick(&bubble, Qt::LeftButton, {}, bubble.waveRect().center().toPoint());
        EXPECT_EQ(backend_, nullptr);  // nothing was ever played
    }
    // The id is the same as in the loop, so the failed state must follow the address and not stick
    // to the id.
    bubble.setClip(voice(QStringLiteral("https://files.example/v.m4a")), QStringLiteral("m1/a1"), true);
    EXPECT_FALSE(bubble.shown().failed);
    QTest::mouseClick(&bubble, Qt::LeftButton, {}, bubble.playRect().center().toPoint());
    // The click is handled before mouseClick returns, and the play runs straight into the fake, so
    // no wait is needed.
    ASSERT_NE(backend_, nullptr);
    EXPECT_EQ(backend_->calls.last(), QStringLiteral("play https://files.example/v.m4a @0 x1"));
    EXPECT_TRUE(bubble.shown().speedChip);
    EXPECT_EQ(bubble.accessibleText(), QStringLiteral("Pause, Voice message, 0:04"));
}

TEST_F(VoiceViewsTest, BubbleTimeSeekAndSpeed) {
    VoiceMessageBubble bubble(&window_, &playback_, &clock_);
    bubble.resize(264, 62);
    bubble.show();
    bubble.setClip(voice(QStringLiteral("https://f/v.m4a"), std::nullopt), QStringLiteral("m1/a1"), false);
    EXPECT_EQ(bubble.shown().time, QStringLiteral("-:--"));
    EXPECT_FALSE(bubble.shown().speedChip);
    // A click gives a fraction of the waveform, and without a duration there is no time to turn it
    // into.
    QTest::mouseClick(&bubble, Qt::LeftButton, {}, bubble.waveRect().center().toPoint());
    EXPECT_FALSE(playback_.currentId());  // no duration: no seek

    bubble.setClip(voice(QStringLiteral("https://f/v.m4a"), 8000), QStringLiteral("m1/a1"), false);
    EXPECT_EQ(bubble.shown().time, QStringLiteral("0:08"));
    const QRectF wave = bubble.waveRect();
    QTest::mouseClick(&bubble, Qt::LeftButton, {},
                      QPointF(wave.left() + wave.width() / 4, wave.center().y()).toPoint());
    ASSERT_NE(backend_, nullptr);
    EXPECT_TRUE(backend_->calls.last().startsWith(QStringLiteral("play https://f/v.m4a @")));
    const qint64 at =
        backend_->calls.last().section(QLatin1Char('@'), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    // A quarter of 8000 ms is 2000. The click is rounded to a whole pixel, off by up to half of
    // one; 80 ms allows for that on any waveform at least 50 pixels wide (8000 x 0.5 / 50).
    EXPECT_NEAR(at, 2000, 80);

    // Another bubble of the same clip elsewhere is a clip of its own.
    VoiceMessageBubble history(&window_, &playback_, &clock_);
    history.setClip(voice(QStringLiteral("https://f/v.m4a"), 8000), QStringLiteral("media-history/m1/a1"),
                    false);
    // The address and attachment match the clip now playing, but the playback id differs, and the
    // id decides which bubble is current.
    EXPECT_FALSE(history.shown().current);
    EXPECT_TRUE(bubble.shown().speedChip);
    QTest::mouseClick(&bubble, Qt::LeftButton, {}, bubble.chipRect().center().toPoint());
    EXPECT_DOUBLE_EQ(playback_.speed(), 1.5);
    backend_->sendError(QStringLiteral("gone"));
    EXPECT_TRUE(bubble.shown().failed);
    EXPECT_FALSE(bubble.shown().speedChip);
    // A failed clip's waveform tries again from that point.
    QTest::mouseClick(&bubble, Qt::LeftButton, {}, wave.center().toPoint());
    EXPECT_FALSE(bubble.shown().failed);
}

// --- the microphone choice -------------------------------------------------------------------------

TEST_F(VoiceViewsTest, DamagedPreferencesReadAsNoChoice) {
    // In turn: not JSON, an id of the wrong type, a label without an id, and an array where an
    // object is expected.
    for (const char* text : {"not json", "{\"id\":5}", "{\"label\":\"x\"}", "[1]"}) {
        prefs_->setString(VoiceInputDevices::kPrefsKey, QString::fromUtf8(text));
        EXPECT_EQ(VoiceInputDevices::saved(), std::nullopt) << text;
    }
    // The id alone is enough; a missing label reads as an empty one.
    prefs_->setString(VoiceInputDevices::kPrefsKey, QStringLiteral("{\"id\":\"m\"}"));
    EXPECT_EQ(VoiceInputDevices::saved(), (media::InputDevice{QStringLiteral("m"), QString()}));
    VoiceInputDevices::setPreferences(nullptr);
    EXPECT_EQ(VoiceInputDevices::saved(), std::nullopt);  // no store registered
}

class PickerTest : public VoiceViewsTest {
protected:
    // The device list comes from a replaceable global function. It is saved here and put back in
    // the destructor, so the lists offered below do not leak into other tests.
    PickerTest() { previous_ = listVoiceInputDevices(); }
    ~PickerTest() override { listVoiceInputDevices() = previous_; }
    // Must be called before a dialog is built, since the dialog starts loading its devices on its
    // own.
    void offer(QList<media::InputDevice> devices) {
        listVoiceInputDevices() = [devices]() -> QCoro::Task<QList<media::InputDevice>> {
            co_return devices;
        };
    }
    // Rows are found by object name, "voice-input-" and the device id; null means there is no such
    // row.
    QRadioButton* row(VoiceInputPickerDialog& d, const QString& key) {
        return d.findChild<QRadioButton*>(key);
    }
    std::function<QCoro::Task<QList<media::InputDevice>>()> previous_;
};

TEST_F(PickerTest, AnUnpluggedChoiceIsShownNotConnectedAndSelected) {
    zt::testing::await(
        VoiceInputDevices::save(media::InputDevice{QStringLiteral("usb"), QStringLiteral("Desk mic")}));
    // The saved "usb" is left out on purpose, and "blank" has no label, to get the fallback name.
    offer({{QStringLiteral("built"), QStringLiteral("Built-in")}, {QStringLiteral("blank"), QString()}});
    VoiceInputPickerDialog dialog(&window_);
    zt::testing::spinUntil([&] { return !dialog.loading(); });
    QRadioButton* missing = row(dialog, QStringLiteral("voice-input-usb"));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_TRUE(missing->isChecked());
    EXPECT_TRUE(missing->text().contains(QStringLiteral("Not connected")));
    EXPECT_EQ(row(dialog, QStringLiteral("voice-input-blank"))->text(), QStringLiteral("Unnamed microphone"));
    EXPECT_FALSE(row(dialog, QStringLiteral("voice-input-default"))->isChecked());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("voice-input-none")), nullptr);

    const int before = VoiceInputDevices::changes().value();
    row(dialog, QStringLiteral("voice-input-built"))->click();
    // The choice is saved and the rows are rebuilt asynchronously. The "usb" row was there only
    // because it was the saved choice, so its going shows that both are done.
    zt::testing::spinUntil([&] { return row(dialog, QStringLiteral("voice-input-usb")) == nullptr; });
    EXPECT_EQ(VoiceInputDevices::saved(),
              (media::InputDevice{QStringLiteral("built"), QStringLiteral("Built-in")}));
    // One pick raises the change counter by exactly one, so listeners are not told twice.
    EXPECT_EQ(VoiceInputDevices::changes().value(), before + 1);
    EXPECT_EQ(row(dialog, QStringLiteral("voice-input-usb")), nullptr);

    row(dialog, QStringLiteral("voice-input-default"))->click();
    // The system default is stored as no key at all, so the test waits for the key to go, not for
    // a value.
    zt::testing::spinUntil([&] { return !prefs_->contains(VoiceInputDevices::kPrefsKey); });
    EXPECT_FALSE(prefs_->contains(VoiceInputDevices::kPrefsKey));
}

TEST_F(PickerTest, NoMicrophonesAndADamagedChoice) {
    prefs_->setString(VoiceInputDevices::kPrefsKey, QStringLiteral("{oops"));
    offer({});
    VoiceInputPickerDialog dialog(&window_);
    zt::testing::spinUntil([&] { return !dialog.loading(); });
    EXPECT_TRUE(row(dialog, QStringLiteral("voice-input-default"))->isChecked());
    auto* none = dialog.findChild<QLabel*>(QStringLiteral("voice-input-none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("No microphone found."));
    // A damaged choice counts as none, so it adds no "Not connected" row and the default is the
    // one button left.
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().size(), 1);
}

TEST_F(PickerTest, TheSettingsRowFollowsTheChoice) {
    VoiceInputTile tile(&window_);
    EXPECT_EQ(tile.subtitle(), QStringLiteral("System Default"));
    zt::testing::await(VoiceInputDevices::save(media::InputDevice{QStringLiteral("x"), QString()}));
    EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("voice-input-tile-subtitle"))->text(),
              QStringLiteral("Unnamed microphone"));
    // The same id with a new label: the row must follow the label too, not just a change of
    // device.
    zt::testing::await(
        VoiceInputDevices::save(media::InputDevice{QStringLiteral("x"), QStringLiteral("Headset")}));
    EXPECT_EQ(tile.subtitle(), QStringLiteral("Headset"));
}

}  // namespace
}  // namespace zt

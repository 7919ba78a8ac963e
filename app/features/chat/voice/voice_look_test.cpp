// Renders the voice views for looking at, at 500 and 900 px in the light and the dark theme: the
// record strip recording and in review, the bubble idle, playing at 1.5× and failed, and the
// microphone dialog with a missing choice. Each picture is checked for the colours it must show; with
// ZT_LOOK_DIR set they are also written there as PNG files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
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

using namespace Qt::Literals::StringLiterals;

// An unset and an empty variable read the same here, so a plain run writes nothing. The folder is
// made with its missing parents, and one that already exists is fine.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Compares exact RGB values without alpha, so blended pixels on antialiased edges don't count: at
// least one pixel must carry the pure colour. The scan ends at the first match, and an empty image
// gives false.
bool shows(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

// Recorder without a device: every operation finishes at once, and stop() hands back the clip
// given at construction. Loudness comes only when the test calls level().
class LevelsRecorder final : public VoiceRecorder {
public:
    explicit LevelsRecorder(std::optional<VoiceClip> clip) : clip_(std::move(clip)) {}
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<std::optional<VoiceClip>> stop() override { co_return clip_; }
    QCoro::Task<void> cancel() override { co_return; }
    QCoro::Task<void> dispose() override { co_return; }
    // 83 seconds, the same length as the 83'000 ms clips the recorders carry.
    std::chrono::microseconds elapsed() const override { return std::chrono::seconds(83); }
    void level(int l) { Q_EMIT loudness(l); }

private:
    std::optional<VoiceClip> clip_;
};

// `theme` is the base name of a theme's JSON file and also becomes part of the picture and test
// names.
struct Look {
    const char* theme;
    int width;
};

class VoiceLookTest : public ::testing::TestWithParam<Look> {
protected:
    // The theme goes onto host_ before a test builds any view, since the views are created as its
    // descendants. A failed ASSERT here keeps the test body from running with a null theme_.
    void SetUp() override {
        QFile file(zt::testing::testDataDir() + u"/../../../assets/themes/"_s +
                   QLatin1String(GetParam().theme) + u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        host_ = std::make_unique<QWidget>();
        ThemeScope::install(host_.get(), theme_);
        new LocalizationScope(u"en", host_.get());
        // The pages are children of host_ and inherit its palette, so the theme's surface colour
        // lies behind the views instead of the platform's window colour.
        QPalette p = host_->palette();
        p.setColor(QPalette::Window, theme_->scheme.surface);
        host_->setPalette(p);
        host_->setAutoFillBackground(true);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"p.json"_s));
        VoiceInputDevices::setPreferences(prefs_.get());
    }
    // prefs_ is destroyed only with the fixture, after this call, so the static setting is cleared
    // while its object still exists.
    void TearDown() override { VoiceInputDevices::setPreferences(nullptr); }

    // For example "strip" in the dark theme at 500 gives "voice_strip_zantux_dark_500". The last
    // arg() fills %3, the lowest marker still left.
    QString name(const char* what) const {
        return u"voice_%1_%2_%3"_s.arg(QLatin1String(what), QLatin1String(GetParam().theme))
            .arg(GetParam().width);
    }
    // The width is forced and the height follows the size hint. The predicate never holds, so the
    // loop spins until its limit of 20 runs out, which lets pending layout and paint events
    // through before the picture is taken.
    QImage grab(QWidget& w) {
        w.adjustSize();
        w.resize(GetParam().width, w.sizeHint().height());
        w.show();
        zt::testing::spinUntil([] { return false; }, 20);
        return w.grab().toImage();
    }

    // Members die in reverse order: the widgets go first, the preferences before the folder with
    // their file, and the default-clock override before the clock it refers to.
    async::FakeClock clock_;
    async::ScopedDefaultClock useClock_{clock_};
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::unique_ptr<QWidget> host_;
};

TEST_P(VoiceLookTest, RecordStripRecordingAndInReview) {
    const QString path = dir_.filePath(u"voice_1.wav"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(400, 'a'));
    f.close();
    // 64 bars on a sine between 5 and 95; the first is 50.
    QList<int> wave;
    for (int i = 0; i < 64; ++i)
        wave.append(int(50 + 45 * std::sin(i / 4.0)));
    // Declared before `page`, so the strips that hold its address through the hooks are destroyed
    // first.
    VoicePlayback playback([] { return std::make_unique<zt::testing::FakeVoiceBackend>(); });

    QWidget page(host_.get());
    auto* column = new QVBoxLayout(&page);
    auto recorder = std::make_unique<LevelsRecorder>(
        VoiceClip{path, u"audio/wav"_s, u"voice.wav"_s, 83'000, wave, std::nullopt});
    // The raw pointer is taken before the recorder moves into the strip; the loop below needs it
    // to send levels.
    LevelsRecorder* levels = recorder.get();
    VoiceRecordBar::Hooks hooks;
    hooks.playback = &playback;
    hooks.clock = &clock_;
    auto* live = new VoiceRecordBar(std::move(recorder), hooks, &page);
    for (int i = 0; i < 120; ++i)
        levels->level(int(40 + 40 * std::sin(i / 3.0)));
    column->addWidget(live);
    auto second = std::make_unique<LevelsRecorder>(
        VoiceClip{path, u"audio/wav"_s, u"voice.wav"_s, 83'000, wave, std::nullopt});
    auto* review = new VoiceRecordBar(std::move(second), hooks, &page);
    // Stopping makes the recorder return its clip, which brings this strip into review before the
    // picture is taken.
    zt::testing::await(review->stop());
    column->addWidget(review);
    const QImage image = grab(page);
    keep(image, name("strip"));
    EXPECT_TRUE(shows(image, theme_->scheme.primary));
    EXPECT_EQ(review->phase(), VoiceRecordBar::Phase::review);
}

TEST_P(VoiceLookTest, BubbleIdlePlayingAndFailed) {
    // Stays null until the playback first starts a clip, because VoicePlayback calls its factory
    // only then. It may be used only after the toggle below.
    zt::testing::FakeVoiceBackend* backend = nullptr;
    VoicePlayback playback([&backend] {
        auto b = std::make_unique<zt::testing::FakeVoiceBackend>();
        backend = b.get();
        return b;
    });
    QList<int> wave;
    for (int i = 0; i < 64; ++i)
        wave.append(int(50 + 45 * std::sin(i / 3.0)));
    // Passing no bars leaves the waveform unset, which makes the bubble draw its flat substitute.
    const auto voice = [&](const QString& id, const QString& url, std::optional<QList<int>> bars) {
        Attachment a;
        a.id = id;
        a.url = url;
        a.type = AttachmentType::audio;
        a.durationMs = 42'000;
        a.waveform = bars;
        return a;
    };
    QWidget page(host_.get());
    auto* column = new QVBoxLayout(&page);
    auto* idle = new VoiceMessageBubble(&page, &playback, &clock_);
    idle->setClip(voice(u"a"_s, u"https://f/a.m4a"_s, wave), u"m1/a"_s, true);
    auto* flat = new VoiceMessageBubble(&page, &playback, &clock_);
    flat->setClip(voice(u"b"_s, u"https://f/b.m4a"_s, std::nullopt), u"m2/b"_s, true);
    auto* playing = new VoiceMessageBubble(&page, &playback, &clock_);
    playing->setClip(voice(u"c"_s, u"https://f/c.m4a"_s, wave), u"m3/c"_s, true);
    auto* failed = new VoiceMessageBubble(&page, &playback, &clock_);
    // A file address isn't playable, so this bubble shows the failed state without the playback
    // taking part.
    failed->setClip(voice(u"d"_s, u"file:///etc/passwd"_s, wave), u"m4/d"_s, true);
    for (auto* b : {idle, flat, playing, failed}) {
        b->setFixedSize(VoiceMessageBubble::kMaxWidth, VoiceMessageBubble::kHeight + 3);
        column->addWidget(b);
    }
    // Nothing plays yet, so the step from 1 to 1.5 is only stored; the toggle then starts the clip
    // at that speed.
    zt::testing::await(playback.cycleSpeed());
    zt::testing::await(playback.toggle(u"m3/c"_s, u"https://f/c.m4a"_s));
    // Sent after the toggle, since starting a clip clears the known duration. 17'000 of 42'000 ms
    // fills about 40% of the waveform and reads "0:17".
    backend->sendDuration(42'000);
    backend->sendPosition(17'000);
    const QImage image = grab(page);
    keep(image, name("bubble"));
    EXPECT_TRUE(shows(image, theme_->scheme.primary));
    EXPECT_TRUE(shows(image, theme_->scheme.secondaryContainer));  // the 1.5× chip
    EXPECT_TRUE(failed->shown().failed);
    EXPECT_EQ(playing->shown().time, u"0:17"_s);
}

TEST_P(VoiceLookTest, MicrophoneDialog) {
    // The saved device "usb" is absent from the list installed below, which gives the missing
    // choice.
    zt::testing::await(VoiceInputDevices::save(media::InputDevice{u"usb"_s, u"Desk microphone"_s}));
    // The call returns a replaceable function shared by the process. The copy is put back after
    // the picture, so later tests don't get this fixed list.
    const auto previous = listVoiceInputDevices();
    listVoiceInputDevices() = []() -> QCoro::Task<QList<media::InputDevice>> {
        co_return QList<media::InputDevice>{{u"built"_s, u"Built-in Audio Analog Stereo"_s},
                                            {u"cam"_s, QString()}};
    };
    QWidget page(host_.get());
    auto* column = new QVBoxLayout(&page);
    auto* picker = new VoiceInputPickerDialog(&page);
    column->addWidget(picker);
    column->addWidget(new VoiceInputTile(&page));
    // The device list arrives asynchronously; without this wait the picture could show the loading
    // state.
    zt::testing::spinUntil([&] { return !picker->loading(); });
    const QImage image = grab(page);
    keep(image, name("microphones"));
    listVoiceInputDevices() = previous;
    EXPECT_FALSE(image.isNull());
}

INSTANTIATE_TEST_SUITE_P(Themes, VoiceLookTest,
                         ::testing::Values(Look{"zantux", 500}, Look{"zantux", 900}, Look{"zantux_dark", 500},
                                           Look{"zantux_dark", 900}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, hence for
                             // example "zantux_dark_900".
                             return std::string(info.param.theme) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace zt

// The video bubble and the full screen over a player with a fake engine: the size rule, distinct
// clip ids for two videos of one message, the centre control per state, the mute button only on the
// current clip, the time chip showing the length until the clip moves, "Open in your video player"
// handing only http(s) addresses to the system, and the full screen's disabled controls while
// loading, its scrubber seeking only on release, and the failure text; the bubble's corners from the
// theme's radius scale, its soft shadow and the loading ring in the on-primary colour. Then a look at each
// state, written to the temporary folder to be checked by eye.

#include <gtest/gtest.h>

#include <QDir>
#include <QSlider>
#include <QTest>

#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/video/video_full_screen.h"
#include "features/chat/video/video_message_bubble.h"
#include "features/chat/video/video_playback.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace std::chrono_literals;
using testing::await;

// Drives two bubbles and the full screen through one VideoPlayback whose engines are fakes that
// change state only when called. The fixture's prepare hook sets up each engine before the
// playback receives it: hold freezes loading, fail makes it throw. The usual path is to tap a
// bubble, wait for the engine to appear in engines, look at the loading state, then complete the
// hold and wait for playing. The playback owns the engines, and the tests steer them through raw
// pointers.
class StillEngine final : public VideoPlayerEngine {
public:
    VideoEngineValue v;
    // Must be set from the prepare hook, since initialize() looks at it only once, when it starts.
    std::unique_ptr<async::Completer<void>> hold;
    bool fail = false;
    QStringList calls;
    VideoEngineValue value() const override { return v; }
    QCoro::Task<void> initialize() override {
        if (hold) {
            // The result is kept in the coroutine's own frame, so a test can move hold out of the
            // engine while this still waits.
            async::SharedResult<void> wait = hold->result();
            co_await wait;
        }
        // Checked after the hold, so an engine given both would show loading first and then fail.
        if (fail) {
            throw std::runtime_error("no");
        }
        v.initialized = true;
        // Differs from the 65 s in the attachment, so a test can tell which of the two lengths is
        // on screen.
        v.duration = 8s;
        v.size = QSize(320, 180);
    }
    QCoro::Task<void> play() override {
        v.playing = true;
        co_return;
    }
    QCoro::Task<void> pause() override {
        v.playing = false;
        co_return;
    }
    QCoro::Task<void> seekTo(std::chrono::milliseconds p) override {
        // Only seeks are logged, so an empty calls means that nothing was sought, even if the clip
        // was played or paused.
        calls << QStringLiteral("seek %1").arg(p.count());
        v.position = p;
        co_return;
    }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QImage frame() const override {
        QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 120, 200));
        return image;
    }
    // Stands in for the clip advancing, and is the only place in this engine that emits changed;
    // play, pause and seekTo alter the value silently.
    void moved(std::chrono::milliseconds at) {
        v.position = at;
        Q_EMIT changed();
    }
};

Attachment video(const QString& id, QString url = QStringLiteral("https://cdn.example/v.mp4")) {
    Attachment a;
    a.id = id;
    a.type = AttachmentType::video;
    a.url = std::move(url);
    a.width = 1920;
    a.height = 1080;
    a.durationMs = 65'000;
    return a;
}

class VideoViewsTest : public ::testing::Test {
protected:
    std::vector<StillEngine*> engines;
    // Read each time an engine is made, so a test must replace it before the tap that creates the
    // engine; engines already made are not affected.
    std::function<void(StillEngine&)> prepare = [](StillEngine&) {};
    // Keeps a raw pointer to each engine in order of creation, then gives the engine to the
    // playback. The second callback swallows errors, as the tests look at the failed state
    // instead.
    VideoPlayback playback{[this](const QString&) {
                               auto e = std::make_unique<StillEngine>();
                               prepare(*e);
                               engines.push_back(e.get());
                               return e;
                           },
                           [](const std::exception_ptr&) {}};
    // Declared after playback, so it is destroyed first and takes the bubbles, which hold a
    // pointer to the playback, with it.
    QWidget window;
    LocalizationScope* texts = new LocalizationScope(u"en", &window);
    VideoMessageBubble* first = new VideoMessageBubble(&window, &playback);
    VideoMessageBubble* second = new VideoMessageBubble(&window, &playback);

    void SetUp() override {
        // Both ids start with the same message, m1, so the bubbles can only be told apart by the
        // attachment part.
        first->setClip(video(QStringLiteral("a1")), QStringLiteral("m1/a1"), true);
        second->setClip(video(QStringLiteral("a2")), QStringLiteral("m1/a2"), true);
        first->setGeometry(QRect(QPoint(0, 0), VideoMessageBubble::sizeFor(1920, 1080).toSize()));
        // The first bubble is 135 high, or 138 with room for its shadow, so a top of 150 keeps the
        // two from overlapping.
        second->setGeometry(QRect(QPoint(0, 150), VideoMessageBubble::sizeFor(1920, 1080).toSize()));
        window.resize(400, 400);
        // Needed for child(), since no widget counts as visible until its window is shown.
        window.show();
    }
    // Gives null for a hidden widget as well as a missing one, so a false result means that the
    // user cannot see the control, not that it does not exist.
    template <typename T = QWidget>
    T* child(QWidget* in, const QString& name) {
        T* found = in->findChild<T*>(name);
        return found && found->isVisible() ? found : nullptr;
    }
};

TEST(VideoBubbleSizeTest, FollowsTheVideosShape) {
    struct Case {
        std::optional<int> w, h;
        QSizeF size;
    };
    // A wide clip is 240 across, so 16:9 gives 135. A tall one stops at 320 high, which gives 180
    // for 9:16; 1:4 would be 80 wide and is raised to 120. A missing or zero side falls back to
    // 240x135.
    const Case cases[] = {{1920, 1080, {240, 135}},
                          {1080, 1920, {180, 320}},
                          {1, 4, {120, 320}},
                          {std::nullopt, std::nullopt, {240, 135}},
                          {0, 100, {240, 135}}};
    for (const Case& c : cases) {
        EXPECT_EQ(VideoMessageBubble::sizeFor(c.w, c.h), c.size)
            << c.w.value_or(-1) << "x" << c.h.value_or(-1);
    }
}

TEST_F(VideoViewsTest, OnlyTheTappedClipLoadsPlaysAndOffersMute) {
    prepare = [](StillEngine& e) { e.hold = std::make_unique<async::Completer<void>>(); };
    EXPECT_TRUE(child(first, QStringLiteral("video-play-m1/a1")));
    EXPECT_FALSE(child(first, QStringLiteral("video-mute-m1/a1")));
    // Detached, because the tap cannot finish while the engine is held; awaiting it would hang the
    // test.
    async::detach(first->tapPlay(), QStringLiteral("t"));
    ASSERT_TRUE(testing::spinUntil([&] { return engines.size() == 1; }));
    EXPECT_TRUE(child(first, QStringLiteral("video-loading-m1/a1")));
    EXPECT_FALSE(child(first, QStringLiteral("video-play-m1/a1")));
    EXPECT_TRUE(child(second, QStringLiteral("video-play-m1/a2")));
    // The test takes the completer over, so it lives to the end of the test whatever becomes of
    // the engine.
    std::unique_ptr<async::Completer<void>> hold = std::move(engines[0]->hold);
    hold->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return first->shown().playing; }));
    EXPECT_FALSE(child(first, QStringLiteral("video-play-m1/a1")));
    EXPECT_FALSE(child(first, QStringLiteral("video-loading-m1/a1")));
    EXPECT_TRUE(child(first, QStringLiteral("video-mute-m1/a1")));
    EXPECT_FALSE(child(second, QStringLiteral("video-mute-m1/a2")));
    EXPECT_TRUE(first->shown().showing);
    // Both bubbles listen to the same playback, so this checks that the second does not take the
    // first one's clip for its own.
    EXPECT_FALSE(second->shown().current);
}

// The bubble in a theme of doubled corners whose progress colour differs from its on-primary: the
// loading ring stands out on the primary circle, the corners follow the scale, and the soft shadow
// lies under the bubble that has one.
TEST_F(VideoViewsTest, TheBubbleTakesTheThemesCornersRingColourAndItsShadow) {
    // Works on a copy of the current theme. The on-primary colour is set in both the tokens and
    // the scheme, and the progress colour is made equal to primary, so a ring drawn in the usual
    // progress colour would vanish against its circle.
    ToolkitTheme theme = *ThemeScope::of(&window);
    ZtTokens tokens = theme.tokensOrFallback();
    tokens.radiusScale = 2;
    tokens.colors.onPrimary = QColor(0xFF, 0xEE, 0x00);
    theme.tokens = tokens;
    theme.scheme.onPrimary = tokens.colors.onPrimary;
    theme.progress.color = theme.scheme.primary;
    // Installed on the window, above both bubbles, so that they pick it up from their parent.
    ThemeScope::install(&window, std::make_shared<const ToolkitTheme>(theme));
    const QSize size = VideoMessageBubble::sizeFor(1920, 1080).toSize();
    first->setClip(video(QStringLiteral("a1")), QStringLiteral("m1/a1"), true);
    second->setClip(video(QStringLiteral("a2")), QStringLiteral("m1/a2"), false);
    // Uses sizeHint() and not sizeFor(), since the hint includes the strip for the shadow.
    first->setGeometry(QRect(QPoint(0, 0), first->sizeHint()));
    second->setGeometry(QRect(QPoint(0, 150), second->sizeHint()));
    // With the shadow the hint is 240x138, without it 240x135; box() below stays 240x135, so the
    // strip is not part of the picture.
    EXPECT_EQ(first->sizeHint(), size + QSize(0, 3));
    EXPECT_EQ(second->sizeHint(), size);
    EXPECT_EQ(first->box(), QRect(QPoint(0, 0), size));

    const QImage shadowed = first->grab().toImage();
    const QImage plain = second->grab().toImage();
    const auto alphaAt = [](const QImage& image, int x, int y) {
        // The grabbed image is in device pixels, so the logical point is scaled; on a screen of
        // ratio 2, (6, 6) is read at (12, 12).
        return qAlpha(image.pixel(QPoint(x, y) * image.devicePixelRatio()));
    };
    // (6, 6) lies inside a corner of radius 12 but outside one of 24.
    EXPECT_EQ(alphaAt(shadowed, 6, 6), 0);
    // With a radius of 24 the corner's centre is (24, 24), about 25.5 away from this point, so it
    // must be transparent. With 12 the distance would be 8.5 and the point would be painted.
    EXPECT_EQ(alphaAt(plain, 6, 6), 0);
    // Shows that the bubble was painted at all; an empty image would pass the two corner checks.
    EXPECT_GT(alphaAt(shadowed, 20, 20), 0);
    EXPECT_GT(alphaAt(shadowed, size.width() / 2, size.height() + 1), 0);  // the shadow under it
    EXPECT_EQ(second->height(), size.height());

    prepare = [](StillEngine& e) { e.hold = std::make_unique<async::Completer<void>>(); };
    async::detach(first->tapPlay(), QStringLiteral("t"));
    ASSERT_TRUE(testing::spinUntil([&] { return engines.size() == 1; }));
    // findChild also returns hidden widgets, which is why visibility is checked separately.
    auto* ring = first->findChild<ProgressSpinner*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->effectiveColor(), QColor(0xFF, 0xEE, 0x00));
    std::unique_ptr<async::Completer<void>> hold = std::move(engines[0]->hold);
    // Lets the detached tap finish before the fixture destroys the bubble it runs on.
    hold->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return first->shown().playing; }));
}

TEST_F(VideoViewsTest, TheTimeChipShowsTheLengthUntilTheClipMoves) {
    // This bubble has not been tapped, so it can only show the attachment's own length.
    EXPECT_EQ(second->shown().shownTime, 65'000ms);
    await(first->tapPlay());
    // The player's own length replaces the attachment's once known.
    EXPECT_EQ(first->shown().shownTime, 8s);
    // The position is still zero after loading, which is why the chip showed the length; the first
    // move switches it to the position.
    engines[0]->moved(3s);
    EXPECT_EQ(first->shown().shownTime, 3s);
    // The other clip's progress must not leak into this bubble.
    EXPECT_EQ(second->shown().shownTime, 65'000ms);
}

TEST_F(VideoViewsTest, OpenInYourPlayerTakesOnlyNetworkAddresses) {
    QList<QUrl> opened;
    // Replaces a hook shared by all bubbles, so no real player is started. It refers to a local
    // list and must not outlive this test.
    VideoMessageBubble::externalOpener() = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    QStringList notices;
    flash::setAnnouncer([&](QWidget*, const QString& text) { notices << text; });
    // A clip that cannot be played is the state in which the system player is offered.
    prepare = [](StillEngine& e) { e.fail = true; };
    await(first->tapPlay());
    ASSERT_TRUE(child(first, QStringLiteral("video-failed-m1/a1")));
    EXPECT_FALSE(child(first, QStringLiteral("video-mute-m1/a1")));
    await(first->openInSystemPlayer());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://cdn.example/v.mp4"))});

    // A local file, a bare path with no scheme and a network share: handing any of them to the
    // system could open or run something other than a web video. Each goes through the same failed
    // state first, so only the address differs from the accepted case.
    for (const char* local : {"file:///home/me/run.sh", "/usr/bin/xterm", "smb://host/share/v.mp4"}) {
        second->setClip(video(QStringLiteral("a2"), QString::fromLatin1(local)), QStringLiteral("m1/a2"),
                        true);
        await(second->tapPlay());
        EXPECT_TRUE(second->shown().failed) << local;
        await(second->openInSystemPlayer());
    }
    // Still the single address opened from the first bubble.
    EXPECT_EQ(opened.size(), 1);
    // Said at least once (a notice already on screen is not repeated), never opened.
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.front(), QStringLiteral("This video can't be played."));
    // Both hooks captured locals of this test by reference, so they are replaced before those go;
    // the opener left behind opens nothing and reports failure.
    flash::setAnnouncer({});
    VideoMessageBubble::externalOpener() = [](const QUrl&) { return false; };
}

TEST_F(VideoViewsTest, TheFullScreenDrawsTheSharedPlayer) {
    prepare = [](StillEngine& e) { e.hold = std::make_unique<async::Completer<void>>(); };
    // Opens the clip on the playback directly, under the id given to the full screen below, so
    // that the view joins a player that is already loading instead of starting one.
    async::detach(playback.open(QStringLiteral("m1/a1"), first->attachment().url), QStringLiteral("t"));
    ASSERT_TRUE(testing::spinUntil([&] { return engines.size() == 1; }));
    // Owned by the window, which deletes it; the reference is only for convenience.
    VideoFullScreen& full =
        *new VideoFullScreen(QStringLiteral("m1/a1"), first->attachment(), &playback, &window);
    window.resize(800, 500);
    full.resize(800, 500);
    full.show();
    EXPECT_FALSE(full.playButton()->isEnabled());
    EXPECT_FALSE(full.scrubber()->isEnabled());
    std::unique_ptr<async::Completer<void>> hold = std::move(engines[0]->hold);
    hold->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return full.shown().ready; }));
    EXPECT_TRUE(full.playButton()->isEnabled());
    EXPECT_TRUE(full.scrubber()->isEnabled());
    // Playback starts by itself once loaded, so the button offers to pause.
    EXPECT_EQ(full.playButton()->toolTip(), QStringLiteral("Pause"));

    // Dragging moves the shown time only; the release seeks.
    full.scrubber()->setSliderDown(true);
    // Halfway along the slider, so 8000 ms gives 4000. As the slider is held down, Qt reports a
    // move and not a release.
    full.scrubber()->setSliderPosition(500);
    EXPECT_EQ(full.shown().shownMs, 4000);
    EXPECT_TRUE(engines[0]->calls.isEmpty());
    // Letting go makes Qt emit the release signal, which triggers the seek. The seek may come a
    // little later, hence the wait.
    full.scrubber()->setSliderDown(false);
    ASSERT_TRUE(testing::spinUntil([&] { return !engines[0]->calls.isEmpty(); }));
    EXPECT_EQ(engines[0]->calls, QStringList{QStringLiteral("seek 4000")});

    // Stopped from elsewhere: a spinner, zero times and a disabled play button.
    await(playback.stop());
    EXPECT_FALSE(full.playButton()->isEnabled());
    EXPECT_EQ(full.shown().totalMs, 0);
}

TEST_F(VideoViewsTest, LooksOfTheBubbleAndTheFullScreen) {
    // A fixed folder, so each run overwrites the pictures of the last one. Nothing here compares
    // them; the checks only make sure that each state was reached before it was grabbed.
    const QString out = QDir::temp().filePath(QStringLiteral("zt_video_looks"));
    QDir().mkpath(out);
    second->grab().save(out + QStringLiteral("/bubble_poster.png"));
    prepare = [](StillEngine& e) { e.hold = std::make_unique<async::Completer<void>>(); };
    async::detach(first->tapPlay(), QStringLiteral("t"));
    ASSERT_TRUE(testing::spinUntil([&] { return engines.size() == 1; }));
    // Gives the event loop time to lay out and paint the loading ring before the picture is taken.
    QTest::qWait(30);
    first->grab().save(out + QStringLiteral("/bubble_loading.png"));
    std::unique_ptr<async::Completer<void>> hold = std::move(engines[0]->hold);
    hold->complete();
    ASSERT_TRUE(testing::spinUntil([&] { return first->shown().playing; }));
    first->grab().save(out + QStringLiteral("/bubble_playing.png"));
    VideoFullScreen& full =
        *new VideoFullScreen(QStringLiteral("m1/a1"), first->attachment(), &playback, &window);
    window.resize(900, 560);
    full.resize(900, 560);
    full.show();
    full.grab().save(out + QStringLiteral("/full_screen.png"));
    // Affects only the engine made for the second bubble by the tap below; the first one's exists
    // already.
    prepare = [](StillEngine& e) { e.fail = true; };
    await(second->tapPlay());
    second->grab().save(out + QStringLiteral("/bubble_failed.png"));
    SUCCEED() << out.toStdString();
}

}  // namespace
}  // namespace zt

// The picture view's fade rules on a fake clock: a memory hit shows at once, a first frame within
// 64 ms shows at once and one at 65 ms fades over 180 ms, a zero duration never fades, a released
// deferral always fades (and a view without a size is never deferred), a new provider keeps the old
// picture until its own arrives, failures show the error painter. The widget form paints the same.

#include "core/images/instant_image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/images/images_test_support.h"
#include "core/utils/bool_notifier.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using Fade = InstantImagePaint::Fade;

// Both hooks empty the shared memory cache, because it is one instance for the whole process: a
// key left by one test would turn another test's load into a memory hit.
class InstantImageTest : public ::testing::Test {
protected:
    void SetUp() override { image_cache::ImageMemoryCache::instance().clear(); }
    void TearDown() override { image_cache::ImageMemoryCache::instance().clear(); }

    std::shared_ptr<ManualProvider> provider(const QString& key) {
        return std::make_shared<ManualProvider>(key);
    }
    // The callback captures the fixture, so a view must be gone before the fixture is. `changes_`
    // adds up the calls from every view made here, so a test with several views sets it back to
    // zero before counting again.
    std::unique_ptr<InstantImagePaint> view(image_cache::ProviderPtr p, InstantImageOptions o = sized()) {
        auto state = std::make_unique<InstantImagePaint>(std::move(p), o, clock_);
        state->setOnChanged([this] { ++changes_; });
        return state;
    }
    // The size matches the canvas in painted(). Both sides are set because a view lacking one is
    // never deferred, which the deferral test shows by clearing the height.
    static InstantImageOptions sized() {
        InstantImageOptions o;
        o.width = 40;
        o.height = 40;
        return o;
    }
    // The colour at the middle of the box after a paint over a blue placeholder.
    QColor painted(const InstantImagePaint& state) {
        // The colour read back tells which painter ran: blue is the placeholder, green the error
        // painter, and red or yellow the picture itself.
        QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        // The paint gets the clock's current time, so a fade's result depends on how far the test
        // has advanced the clock.
        state.paint(
            p, QRectF(0, 0, 40, 40), clock_.monotonicMs(),
            [](QPainter& painter, const QRectF& box) { painter.fillRect(box, Qt::blue); },
            [](QPainter& painter, const QRectF& box) { painter.fillRect(box, Qt::green); });
        p.end();
        return canvas.pixelColor(20, 20);
    }

    async::FakeClock clock_;
    int changes_ = 0;
};

TEST_F(InstantImageTest, APictureInMemoryShowsInTheFirstPaintWithoutFade) {
    image_cache::ImageMemoryCache::instance().put(QStringLiteral("hit"), tinyPicture());
    auto p = provider(QStringLiteral("hit"));
    clock_.advance(500);
    auto state = view(p);
    state->start(nullptr, false);
    EXPECT_EQ(state->fade(), Fade::instant);
    EXPECT_EQ(painted(*state), QColor(Qt::red));
    // The provider has the same key as the cached picture, so no load at all proves that the red
    // came from memory.
    EXPECT_EQ(p->loads(), 0);
    EXPECT_FALSE(state->moving(clock_.monotonicMs()));
}

TEST_F(InstantImageTest, AFirstFrameWithin64MsIsInstantAndLaterFadesIn) {
    // 64 and 65 sit on either side of the limit: a wait of exactly 64 ms still counts as instant,
    // and one more millisecond fades.
    struct Case {
        qint64 arrivesAfterMs;
        Fade fade;
    } cases[] = {{0, Fade::instant}, {64, Fade::instant}, {65, Fade::fading}, {1000, Fade::fading}};
    for (const Case& c : cases) {
        // Each case gets its own key, such as "late-64", so nothing an earlier case left in the
        // cache can answer for it.
        auto p = provider(QStringLiteral("late-%1").arg(c.arrivesAfterMs));
        auto state = view(p);
        state->start(nullptr, false);
        EXPECT_EQ(painted(*state), QColor(Qt::blue));  // the placeholder before the first frame
        clock_.advance(c.arrivesAfterMs);
        p->arrive();
        EXPECT_EQ(state->fade(), c.fade) << c.arrivesAfterMs;
        if (c.fade == Fade::fading) {
            EXPECT_TRUE(state->moving(clock_.monotonicMs()));
            // 90 ms is half of the 180 ms fade. A linear fade would be at exactly 0.5 here and
            // fail the first check, so the curve has to run ahead at the start. The second 90 ms
            // completes the fade, and `moving` must then turn false.
            clock_.advance(90);
            const double half = state->opacityAt(clock_.monotonicMs());
            EXPECT_GT(half, 0.5);
            EXPECT_LT(half, 1.0);
            clock_.advance(90);
            EXPECT_DOUBLE_EQ(state->opacityAt(clock_.monotonicMs()), 1.0);
            EXPECT_FALSE(state->moving(clock_.monotonicMs()));
        }
        // The fading cases have used up their 180 ms by now, so plain red is expected in every
        // case, with no blue showing through.
        EXPECT_EQ(painted(*state), QColor(Qt::red));
    }
}

TEST_F(InstantImageTest, AZeroDurationNeverFades) {
    InstantImageOptions o = sized();
    o.fadeDurationMs = 0;
    auto p = provider(QStringLiteral("zero"));
    auto state = view(p, o);
    state->start(nullptr, false);
    // 5000 ms is far beyond the 64 ms limit, so only the zero duration can explain full opacity
    // right after the arrival.
    clock_.advance(5000);
    p->arrive();
    EXPECT_DOUBLE_EQ(state->opacityAt(clock_.monotonicMs()), 1.0);
    EXPECT_FALSE(state->moving(clock_.monotonicMs()));
    EXPECT_EQ(painted(*state), QColor(Qt::red));
}

TEST_F(InstantImageTest, AReleasedDeferralAlwaysFadesAndLeavesNoListener) {
    BoolNotifier scrolling(true);
    auto p = provider(QStringLiteral("deferred"));
    auto state = view(p);
    // With a size, a low-end device, a raised flag and nothing in memory, every condition for
    // deferral holds, and the provider must not be asked to load yet.
    state->start(&scrolling, true);
    EXPECT_TRUE(state->deferred());
    EXPECT_EQ(p->loads(), 0);
    clock_.advance(1000);
    scrolling.setValue(false);
    EXPECT_FALSE(state->deferred());
    EXPECT_TRUE(state->released());
    EXPECT_EQ(changes_, 1);
    // No time passes between release and arrival, which the 64 ms rule alone would call instant.
    // The expected fade shows that a release overrides that rule.
    p->arrive();  // at once after the release: it still fades
    EXPECT_EQ(state->fade(), Fade::fading);

    // Not deferred: no size, not low-end, not scrolling, or already in memory.
    image_cache::ImageMemoryCache::instance().put(QStringLiteral("cached"), tinyPicture());
    // The flag is raised again so that each case below misses just one condition: the height, the
    // low-end device, or a picture that is not yet in memory.
    scrolling.setValue(true);
    InstantImageOptions noHeight = sized();
    noHeight.height.reset();
    struct Case {
        const char* key;
        InstantImageOptions options;
        bool lowEnd;
    } cases[] = {{"no-height", noHeight, true}, {"not-low-end", sized(), false}, {"cached", sized(), true}};
    for (const Case& c : cases) {
        auto other = view(provider(QString::fromLatin1(c.key)), c.options);
        other->start(&scrolling, c.lowEnd);
        EXPECT_FALSE(other->deferred()) << c.key;
    }
    // A view dropped while deferred no longer hears the flag.
    auto dropped = view(provider(QStringLiteral("dropped")));
    dropped->start(&scrolling, true);
    ASSERT_TRUE(dropped->deferred());
    dropped.reset();
    // Counting restarts after the view is destroyed. The first view is still alive and was
    // released earlier, so a count of zero also shows that it stopped listening.
    changes_ = 0;
    scrolling.setValue(false);
    EXPECT_EQ(changes_, 0);
}

TEST_F(InstantImageTest, ANewProviderKeepsTheOldPictureUntilItsOwnArrives) {
    image_cache::ImageMemoryCache::instance().put(QStringLiteral("old"), tinyPicture(Qt::red));
    auto state = view(provider(QStringLiteral("old")));
    state->start(nullptr, false);
    ASSERT_EQ(state->fade(), Fade::instant);

    auto next = provider(QStringLiteral("new"));
    state->setProvider(next);
    // The fade is undecided again for the new picture, yet the paint still gives the old red
    // rather than the blue placeholder.
    EXPECT_EQ(state->fade(), Fade::undecided);
    EXPECT_EQ(painted(*state), QColor(Qt::red));
    // 200 ms is past the 64 ms limit, so the new picture fades in; the 180 ms that follow complete
    // the fade, and the yellow then covers the red.
    clock_.advance(200);
    next->arrive(tinyPicture(Qt::yellow));
    EXPECT_EQ(state->fade(), Fade::fading);
    clock_.advance(180);
    EXPECT_EQ(painted(*state), QColor(Qt::yellow));

    // The same key again changes nothing.
    state->setProvider(provider(QStringLiteral("new")));
    EXPECT_NE(state->fade(), Fade::undecided);
}

TEST_F(InstantImageTest, AFailureShowsTheErrorPainter) {
    auto p = provider(QStringLiteral("broken"));
    auto state = view(p);
    state->start(nullptr, false);
    p->fail();
    EXPECT_TRUE(state->failed());
    EXPECT_EQ(painted(*state), QColor(Qt::green));
}

TEST_F(InstantImageTest, TheWidgetFormHasItsSizeAndPaintsTheMemoryHit) {
    image_cache::ImageMemoryCache::instance().put(QStringLiteral("widget"), tinyPicture(Qt::red));
    InstantImage widget(provider(QStringLiteral("widget")), sized(), nullptr, &clock_);
    widget.show();
    EXPECT_EQ(widget.size(), QSize(40, 40));
    // The grab paints the widget without any wait for a load, so red here means that the first
    // paint already had the cached picture.
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));
}

TEST(FitPictureTest, CoverCropsAndContainLetterboxes) {
    // Cover scales by the larger ratio, max(50/200, 50/100) = 0.5, so the box shows 100 x 100 of
    // the source, starting at x = (200 - 100) / 2 = 50.
    const FittedPicture cover =
        fitPicture({200, 100}, QRectF(0, 0, 50, 50), ImageFit::cover, Qt::AlignCenter);
    EXPECT_EQ(cover.target, QRectF(0, 0, 50, 50));
    EXPECT_EQ(cover.source, QRectF(50, 0, 100, 100));
    // Contain scales by the smaller ratio, 0.25, giving 50 x 25, and centring puts the top at (50
    // - 25) / 2 = 12.5.
    const FittedPicture contain =
        fitPicture({200, 100}, QRectF(0, 0, 50, 50), ImageFit::contain, Qt::AlignCenter);
    EXPECT_EQ(contain.target, QRectF(0, 12.5, 50, 25));
}

}  // namespace
}  // namespace zt

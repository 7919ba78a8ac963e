// The theme swatch: a die at once when its atlas is at hand, blank then a 200 ms fade when it is
// baked, a late atlas of older settings dropped, the spin clock stopping and going on where it
// stands, the value and tile of each die, and a still swatch that never ticks.

#include "features/dice/presentation/widgets/dice_theme_swatch.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "libs/async/clock.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/canvas/raster_canvas.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// A flat grey sheet of 640 by 512 pixels, room for five by four tiles of 128, with one level and
// no outlines. It is enough for tests that ask whether an atlas is there, not how its faces look.
std::shared_ptr<const DiceFaceAtlas> someAtlas() {
    auto atlas = std::make_shared<DiceFaceAtlas>();
    atlas->levels.emplace_back(640, 512, QImage::Format_ARGB32_Premultiplied);
    atlas->levels[0].fill(0xFFCCCCCC);
    atlas->facePixels = 0.90625 * 128;
    return atlas;
}

// An atlas source whose bakes the test finishes by hand.
struct HeldAtlases {
    std::map<QString, std::shared_ptr<const DiceFaceAtlas>> ready;
    std::vector<
        std::pair<DiceFaceAtlasKey, std::shared_ptr<async::Completer<std::shared_ptr<const DiceFaceAtlas>>>>>
        asked;

    // Gives the swatch two ways to an atlas: a lookup that answers at once from ready, or nullptr,
    // and a bake that waits until the test answers it. Both callbacks hold this, so the object has
    // to outlive the swatches made with it; in the fixture it is a member while the swatches are
    // locals of the test bodies.
    DiceAtlasSource source() {
        return {
            [this](const DiceFaceAtlasKey& key) -> std::shared_ptr<const DiceFaceAtlas> {
                const auto it = ready.find(key.id());
                return it == ready.end() ? nullptr : it->second;
            },
            [this](DiceFaceAtlasKey key, DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
                auto done = std::make_shared<async::Completer<std::shared_ptr<const DiceFaceAtlas>>>();
                // Requests are kept in the order they came, so a test can answer a later one
                // before or after an earlier one by its index.
                asked.emplace_back(key, done);
                // The result has to be taken before the completer is let go below, since the wait
                // goes on through it alone.
                async::SharedResult<std::shared_ptr<const DiceFaceAtlas>> result = done->result();
                // Only the test holds the completer: one it drops unanswered ends the wait instead of
                // keeping this frame and itself alive through each other.
                done.reset();
                std::shared_ptr<const DiceFaceAtlas> atlas = co_await result;
                co_return atlas;
            }};
    }
};

class DiceThemeSwatchTest : public ::testing::Test {
protected:
    // The swatch constructor takes no clock, so the fake one must be the default before a test
    // body builds a swatch.
    void SetUp() override { async::setDefaultClock(&clock_); }
    // clock_ dies with the fixture, so the default must not go on pointing at it.
    void TearDown() override { async::setDefaultClock(nullptr); }
    async::FakeClock clock_;
    HeldAtlases atlases_;
    const DiceThemeSpec ivory_ = resolveDiceTheme(u"classic-ivory"_s);
};

TEST_F(DiceThemeSwatchTest, AtlasAtHandShowsInTheFirstFrame) {
    // The key must be put together from the same inputs as the swatch uses, or the lookup misses
    // and a bake is asked for. The die takes 0.4 of the side, so a swatch of 46 needs a tile for
    // 18.4.
    const DiceFaceAtlasKey key{
        DiceFaceAtlasKey::themeKeyOf(ivory_), 20, std::nullopt,
        DiceFaceAtlasCache::tileFor(20, 46 * 0.4, DiceFaceAtlasCache::screenPixelRatio())};
    // Filled before the swatch is built, because the constructor itself looks for the atlas.
    atlases_.ready[key.id()] = someAtlas();
    DiceThemeSwatch swatch(ivory_, 20, 46, false, nullptr, atlases_.source());
    EXPECT_TRUE(swatch.atlasKey() == key);
    EXPECT_TRUE(swatch.hasAtlas());
    EXPECT_TRUE(swatch.instant());
    EXPECT_EQ(swatch.opacityAt(clock_.monotonicMs()), 1.0);
    EXPECT_TRUE(atlases_.asked.empty()) << "nothing baked";
    EXPECT_FALSE(swatch.ticking()) << "a still swatch never ticks";

    QImage shot(46, 46, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so opacity found at the centre can only come from render().
    shot.fill(0);
    swatch.render(&shot);
    EXPECT_GT(qAlpha(shot.pixel(23, 23)), 200) << "the die is drawn";
}

TEST_F(DiceThemeSwatchTest, BakedAtlasFadesInAndALateOneForOldSettingsIsDropped) {
    DiceThemeSwatch swatch(ivory_, 20, 46, false, nullptr, atlases_.source());
    EXPECT_FALSE(swatch.hasAtlas());
    EXPECT_EQ(swatch.opacityAt(clock_.monotonicMs()), 0.0);
    ASSERT_EQ(atlases_.asked.size(), 1u);

    DiceThemeSpec ember = resolveDiceTheme(u"ember"_s);
    // The second request depends on the two themes being different. Should both names resolve to
    // the same spec, a changed body colour still gives a different key.
    if (ember == ivory_) {
        ember.body = 0xFF882200;
    }
    swatch.setSettings(ember, 20, 46, false);
    ASSERT_EQ(atlases_.asked.size(), 2u) << "the new theme's atlas is asked for";
    // Answered after the settings moved on, so the result belongs to a key the swatch no longer
    // wants.
    atlases_.asked[0].second->complete(someAtlas());
    EXPECT_FALSE(swatch.hasAtlas()) << "the old theme's late atlas is dropped";

    atlases_.asked[1].second->complete(someAtlas());
    ASSERT_TRUE(swatch.hasAtlas());
    EXPECT_FALSE(swatch.instant());
    // The fade starts when the atlas arrives, and the fake clock has not moved since, so this
    // reading is the start of the fade.
    const qint64 shown = clock_.monotonicMs();
    EXPECT_EQ(swatch.opacityAt(shown), 0.0);
    EXPECT_TRUE(swatch.ticking()) << "ticks while it fades";
    // The time is an argument, so the middle of the fade can be read without moving the clock: 100
    // of 200 ms gives 0.5.
    EXPECT_DOUBLE_EQ(swatch.opacityAt(shown + 100), 0.5);
    clock_.advance(DiceThemeSwatch::kFadeMs);
    EXPECT_EQ(swatch.opacityAt(clock_.monotonicMs()), 1.0);
    // Moves a little beyond the end of the fade, so that a tick falling after it has run before
    // ticking() is asked.
    clock_.advance(16);
    EXPECT_FALSE(swatch.ticking()) << "and stops once shown";
}

TEST_F(DiceThemeSwatchTest, SpinStopsWhereItStandsAndGoesOnFromThere) {
    // No bake is answered in this test: the turn is worked out from the clock alone and needs no
    // atlas.
    DiceThemeSwatch swatch(ivory_, 6, 80, true, nullptr, atlases_.source());
    const qint64 start = clock_.monotonicMs();
    EXPECT_DOUBLE_EQ(swatch.spinAt(start + 3000), 0.25) << "a whole turn takes 12 s";
    clock_.advance(3000);
    swatch.setSettings(ivory_, 6, 80, false);
    EXPECT_TRUE(atlases_.asked.size() == 1u) << "spinning alone keeps the atlas";
    clock_.advance(5000);
    EXPECT_DOUBLE_EQ(swatch.spinAt(clock_.monotonicMs()), 0.25) << "stopped where it stood";
    swatch.setSettings(ivory_, 6, 80, true);
    // 0.25 from before the stop plus 6000 / 12000 gives 0.75. Starting again from zero would give
    // 0.5, and counting the 5 seconds of rest would give more than a whole turn.
    EXPECT_DOUBLE_EQ(swatch.spinAt(clock_.monotonicMs() + 6000), 0.75);

    const auto orientation = [](double t) { return DiceThemeSwatch::orientationAt(t); };
    const Quat tilt = Quat::axisAngle(Vec3{1, 0.4, 0.2}, 0.6);
    // Exact equality holds because a turn of zero is the identity and leaves the tilt as it is.
    EXPECT_EQ(orientation(0).w, tilt.w) << "a still swatch is the tilted pose";
    const Quat quarter = orientation(0.25);
    // The tilt is the right-hand factor, so it is applied first and the spin turns the tilted die.
    // The tolerance of 1e-12 is far finer than the gap between 3.14159 and pi, so orientationAt()
    // has to use the same short constant.
    const Quat expected = Quat::axisAngle(Vec3{0.2, 1, 0.1}, 0.25 * 2 * 3.14159) * tilt;
    EXPECT_NEAR(quarter.w, expected.w, 1e-12);
    EXPECT_NEAR(quarter.x, expected.x, 1e-12);

    EXPECT_EQ(swatch.painterAt(0).dice->front().value, 6);
    DiceThemeSwatch d20(ivory_, 20, 80, false, nullptr, atlases_.source());
    // Copied out of the list, because the painter it comes from is a temporary that is gone after
    // this statement.
    const DieRender die = d20.painterAt(0).dice->front();
    EXPECT_EQ(die.value, 20);
    // 0.4 of the side of 80, with the centre at half the side.
    EXPECT_DOUBLE_EQ(die.size, 32);
    EXPECT_EQ(die.centre, QPointF(40, 40));
    EXPECT_EQ(d20.atlasKey().tile,
              DiceFaceAtlasCache::tileFor(20, 32, DiceFaceAtlasCache::screenPixelRatio()));
}

TEST_F(DiceThemeSwatchTest, AtlasThatCannotBeMadeLeavesItBlank) {
    // Built spinning, so that the lack of ticks at the end comes from the missing atlas and not
    // from a still swatch.
    DiceThemeSwatch swatch(ivory_, 20, 46, true, nullptr, atlases_.source());
    ASSERT_EQ(atlases_.asked.size(), 1u);
    atlases_.asked[0].second->fail(std::make_exception_ptr(std::runtime_error("no atlas")));
    EXPECT_FALSE(swatch.hasAtlas());
    EXPECT_EQ(swatch.opacityAt(clock_.monotonicMs()), 0.0);
    EXPECT_FALSE(swatch.ticking()) << "nothing to turn";
}

// A d20 atlas of 128-pixel tiles whose faces carry a pattern, with each face's outline round its tile.
std::shared_ptr<const DiceFaceAtlas> patternedAtlas() {
    auto atlas = std::make_shared<DiceFaceAtlas>();
    QImage level(640, 512, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < level.height(); ++y) {
        for (int x = 0; x < level.width(); ++x) {
            // Neighbouring pixels differ in all three colour channels, so sampling that is
            // slightly off changes the picture. The masks wrap the products into a byte: x = 37
            // gives 259, which becomes 3. Full alpha makes the premultiplied value equal the plain
            // one.
            level.setPixel(x, y, qRgba((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255, 255));
        }
    }
    atlas->levels.push_back(level);
    // A second level at half size, where a tile is 64 pixels.
    atlas->levels.push_back(level.scaled(320, 256));
    for (int face = 0; face < 20; ++face) {
        // Five tiles to a row, with integer division picking the row: face 7 lies in column 2 of
        // row 1, so its middle is (320, 192).
        const QPointF middle((face % 5) * 128 + 64, (face / 5) * 128 + 64);
        atlas->outlines.push_back({middle + QPointF(0, -56), middle + QPointF(48, 28), middle + QPointF(-48, 28)});
    }
    atlas->facePixels = 0.90625 * 128;
    return atlas;
}

TEST_F(DiceThemeSwatchTest, WidgetPaintDrawsWhatACanvasOverTheWholeDeviceDraws) {
    // A painter over a widget or pixmap makes the canvas draw through a buffer; the swatch draws into
    // one over the die's reach alone. What it lays down must match the whole-device buffer, whatever
    // the ratio, the placement's fraction of a pixel and the turn (a reach cut too short shows here).
    const DiceThemeSpec themes[] = {ivory_, resolveDiceTheme(u"void-nebula"_s)};
    struct Case {
        double ratio;
        QPointF at;
        double spin;
    };
    const Case cases[] = {{1, {10, 12}, 0.0},      {1, {17.3, 9.6}, 0.13}, {1, {3.5, 30.25}, 0.61},
                          {2, {10, 12}, 0.37},     {2, {11.7, 8.2}, 0.88}, {1.5, {12.4, 14.1}, 0.5}};
    for (const DiceThemeSpec& theme : themes) {
        for (const Case& c : cases) {
            // The tile follows the screen's pixel ratio, not the ratio of the case, which belongs
            // to the pixmap alone. The die here is 64 * 0.4 = 25.6.
            const DiceFaceAtlasKey key{
                DiceFaceAtlasKey::themeKeyOf(theme), 20, std::nullopt,
                DiceFaceAtlasCache::tileFor(20, 64 * 0.4, DiceFaceAtlasCache::screenPixelRatio())};
            atlases_.ready[key.id()] = patternedAtlas();
            const auto swatch = DiceSwatchPaint::create(theme, 20, 64, c.spin > 0, atlases_.source(), clock_);
            ASSERT_TRUE(swatch->hasAtlas());
            // Brings the swatch to the wanted turn through the clock: 0.13 of a 12 s turn is 1560
            // ms. Both shots use the same now, so a fraction lost in the cast cannot set them
            // apart.
            clock_.advance(qint64(c.spin * DiceSwatchPaint::kTurnMs));
            const qint64 now = clock_.monotonicMs();
            // Prepares the same pixmap for either way of drawing, so a difference can only come
            // from draw. The painter is ended before the pixmap is read.
            auto shot = [&](auto draw) {
                QPixmap pixmap(QSize(120, 120) * c.ratio);
                pixmap.setDevicePixelRatio(c.ratio);
                pixmap.fill(QColor(0xF4, 0xF1, 0xEA));
                QPainter painter(&pixmap);
                draw(painter);
                painter.end();
                return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            };
            const QImage drawn = shot([&](QPainter& painter) { swatch->paint(painter, c.at, now); });
            const QImage whole = shot([&](QPainter& painter) {
                painter.translate(c.at);
                painter.setRenderHint(QPainter::Antialiasing);
                canvas::RasterCanvas canvas(painter);
                swatch->painterAt(swatch->spinAt(now)).paint(canvas, QSizeF(64, 64));
            });
            const QString where = theme.id + u" ratio "_s + QString::number(c.ratio) + u" spin "_s +
                                  QString::number(c.spin);
            // Compares every pixel without tolerance.
            EXPECT_EQ(drawn, whole) << where.toStdString();
            // The swatch's centre in device pixels: at ratio 2 and position (10, 12) it is (84,
            // 88). Pixel (0, 0) lies outside the swatch in each case and is bare background, so
            // two equally empty pictures would fail here.
            const QPointF middle = (c.at + QPointF(32, 32)) * c.ratio;
            EXPECT_NE(drawn.pixel(middle.toPoint()), whole.pixel(0, 0)) << "the die is drawn";
        }
    }
}

}  // namespace
}  // namespace zt

// The nameplate view and thumbnail: an unknown id leaves the child alone (no theme, no halo, no
// ticking); a new id makes a new plate and the same text keeps it; motion off or animate off keeps
// the plate at its still time; a moving plate shows frames drawn ahead with the pixels of painting
// it; a slow device's capped pace shrinks the halo and drops the button
// blurs; the re-inked theme (accents by contrast 3 against the calm colour, surface tones, the halo
// marker on every text style but the large label, the component styles); and the sample's bars.

#include "core/cosmetics/nameplate_decoration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/cosmetics/baked_halo.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_pace.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/nameplate_test_support.h"
#include "core/cosmetics/step_image.h"
#include "core/performance/frame_timings.h"
#include "core/theme/contrast.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/clamped_text.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using zt::testing::SpyPlate;

// Fixture that registers two spy plates under debug ids. Each resolve of an id runs its factory,
// so `made` counts plates built, and the plates of both ids record into the one `log`. The
// factories capture the fixture, so a registration must not outlive the test.
class Decorations : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda runs anew for each plate, so a decoration and a sample with the same id get
        // separate objects.
        debugNameplateArts().insert(QStringLiteral("nameplate.a"), [this] {
            ++made;
            auto plate = std::make_unique<SpyPlate>(&log);
            // A value unlike zero, so a paint at the plate's still time can be told from one at a
            // clock's start.
            plate->still_time = 1.25;
            return plate;
        });
        debugNameplateArts().insert(QStringLiteral("nameplate.b"), [this] {
            ++made;
            auto plate = std::make_unique<SpyPlate>(&log);
            plate->dark = true;
            return plate;
        });
    }
    void TearDown() override {
        // The registered factories hold `this`. Left in place, they would let a later test build
        // plates through a destroyed fixture. The image and halo caches are emptied too, so no
        // test starts with pixels another one made.
        debugNameplateArts().clear();
        PlateImages::clear();
        HaloBake::clearCache();
    }

    // Rises by one for each plate a fixture factory builds, so it shows whether an id was resolved
    // again.
    int made = 0;
    SpyPlate::Log log;
};

// Covers both ways to have no plate: no id at all, and an id that no factory is registered for.
TEST_F(Decorations, AnUnknownIdShowsTheChildUnchanged) {
    for (const std::optional<QString>& id :
         {std::optional<QString>(), std::optional(QStringLiteral("nameplate.x"))}) {
        QWidget window;
        auto* label = new ClampedText(QStringLiteral("Ada"), 1);
        // `clip` and `animate` are both on, so the absence of ticking checked below comes from the
        // missing plate and not from the flags.
        auto* decoration = new NameplateDecoration(label, id, {}, std::nullopt, true, true, &window);
        window.resize(200, 40);
        window.show();
        EXPECT_EQ(decoration->art(), nullptr);
        EXPECT_EQ(ThemeScope::ownedBy(decoration->content()), nullptr);
        EXPECT_TRUE(decoration->content()->halo().isEmpty());
        EXPECT_FALSE(decoration->animating());
        EXPECT_FALSE(decoration->ticking().counted());
        EXPECT_FALSE(decoration->ticking().ownTickerRunning());
        EXPECT_EQ(label->haloParagraph().shadows, nullptr);
    }
}

// Follows one label from its ink colour to the bake key: the label carries only the halo marker,
// and the real shadows sit in the key of the `HaloBake` around it.
TEST_F(Decorations, ANameOnAPlateIsInkedAndHaloedFromOneBake) {
    QWidget window;
    auto* name = new ClampedText(QStringLiteral("Ada"), 1, 16);
    auto* decoration = new NameplateDecoration(name, QStringLiteral("nameplate.b"), QMarginsF(0, 2, 0, 2), 10,
                                               true, false, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(decoration);
    window.resize(240, 80);
    window.show();
    EXPECT_EQ(name->haloParagraph().colour, decoration->art()->ink().toQColor());
    EXPECT_TRUE(HaloBake::marks(name->haloParagraph().shadows));
    // grab() paints synchronously, so the bake can be read right after it without running the
    // event loop.
    window.grab();
    ASSERT_NE(decoration->content()->bake().current(), nullptr);
    EXPECT_EQ(decoration->content()->bake().key()->halo,
              NameplateDecoration::haloOf(*decoration->art(), false));
    // The insets are 2 above and 2 below, so the plate starts at y = 2 and is 4 shorter than the
    // widget, at full width.
    EXPECT_EQ(decoration->plateRect(), QRectF(0, 2, decoration->width(), decoration->height() - 4));
}

TEST_F(Decorations, ANewIdMakesANewPlateAndTheSameTextKeepsIt) {
    QWidget window;
    auto* decoration =
        new NameplateDecoration(new QWidget(), QStringLiteral("nameplate.a"), {}, 10, true, false, &window);
    EXPECT_EQ(made, 1);
    // Comparing this pointer is sound because the first plate is still owned by the decoration
    // when the same id is set again.
    NameplateArt* first = decoration->art();
    decoration->setNameplateId(QStringLiteral("nameplate.a"));
    EXPECT_EQ(decoration->art(), first);
    decoration->setNameplateId(QStringLiteral("nameplate.b"));
    // Also proves that setting the same text built nothing: a rebuild there would have made this
    // 3.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(decoration->art()->isDark());
    // Returning to an earlier id counts as a new one, since the decoration keeps just its current
    // plate. That makes the third build.
    decoration->setNameplateId(QStringLiteral("nameplate.a"));
    EXPECT_EQ(made, 3);
    decoration->setNameplateId(std::nullopt);
    EXPECT_EQ(decoration->art(), nullptr);
    EXPECT_EQ(ThemeScope::ownedBy(decoration->content()), nullptr);
}

// Runs the four pairs of motion setting and `animate`. The plate moves in one of them, with both
// on, and must fall back to its still time in the other three.
TEST_F(Decorations, APlateThatMayNotMoveIsDrawnAtItsStillTime) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    CosmeticMotion motion(preferences);
    for (const bool motionOn : {false, true}) {
        for (const bool animate : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "motion " << motionOn << " animate " << animate);
            motion.set(motionOn);
            QWidget window;
            // Put on the window before the decoration is made, so the decoration has a motion
            // setting to follow. There is no pace here.
            new CosmeticMotionScope(&window, &motion, nullptr);
            auto* decoration = new NameplateDecoration(new QWidget(), QStringLiteral("nameplate.a"), {}, 10,
                                                       true, animate, &window);
            new QVBoxLayout(&window);
            window.layout()->addWidget(decoration);
            window.resize(200, 40);
            window.show();
            const bool moves = motionOn && animate;
            EXPECT_EQ(decoration->animating(), moves);
            // No clock scope is above the decoration and no pace is given, so a moving plate has
            // to run its own ticker.
            EXPECT_EQ(decoration->ticking().ownTickerRunning(), moves);
            // Showing the window may already have painted. Clearing here leaves just the times of
            // the grab below.
            log.movingTimes.clear();
            decoration->grab();
            ASSERT_FALSE(log.movingTimes.empty());
            // The moving layer is painted for a still plate too, at 1.25. For a moving plate the
            // time depends on the running ticker, so no exact value is checked.
            if (!moves) {
                EXPECT_EQ(log.movingTimes.back(), 1.25);
            }
        }
    }
}

TEST_F(Decorations, UnderAClockScopeThePlateFollowsItsClockIsTimedAndHeldWhileScrolling) {
    async::FakeClock clock;
    QWidget window;
    auto* root = new QWidget(&window);
    auto* scope = new CosmeticClockScope(root, 30, clock);
    auto* layout = new QVBoxLayout(root);
    // Made without a parent. It comes under the clock scope when `addWidget` reparents it, so the
    // decoration has to find its clock after construction.
    auto* decoration =
        new NameplateDecoration(new QWidget(), QStringLiteral("nameplate.a"), {}, 10, true, true);
    layout->addWidget(decoration);
    root->resize(200, 40);
    window.resize(200, 40);
    window.show();
    ASSERT_TRUE(decoration->animating());
    EXPECT_TRUE(decoration->ticking().retained());
    EXPECT_FALSE(decoration->ticking().ownTickerRunning());

    int frames = 0;
    // The callback holds `frames` by reference and the timings object is shared by the process, so
    // it must be removed before this test returns.
    const int listening = FrameTimings::instance().addTimingsCallback(
        [&frames](const QList<FrameTiming>& batch) { frames += int(batch.size()); });
    decoration->grab();
    // Timings arrive through the event loop, some time after the paint. The loop stops at the
    // first batch and gives up after 20 turns instead of hanging.
    for (int i = 0; i < 20 && frames == 0; ++i) {
        QCoreApplication::processEvents();
    }
    FrameTimings::instance().removeTimingsCallback(listening);
    EXPECT_GE(frames, 1);                                    // an animated paint counts as a frame
    EXPECT_TRUE(decoration->plateLayer().image().isNull());  // painted live

    scope->scrolled(12);
    decoration->grab();
    EXPECT_FALSE(decoration->plateLayer().image().isNull());  // held as one image
    // Moving the fake clock by the settle time ends the scroll. The next paint is live again and
    // the held image is gone.
    clock.advance(CosmeticClockScope::kScrollSettleMs);
    decoration->grab();
    EXPECT_TRUE(decoration->plateLayer().image().isNull());
}

// Grabs the same clock time twice, once with drawing ahead on and once with it off, and compares
// the pixels.
TEST_F(Decorations, AMovingPlateShowsFramesDrawnAheadWithThePixelsOfPaintingIt) {
    if (!cosmetics::ahead::enabled()) {
        GTEST_SKIP() << "no worker thread to draw ahead on";
    }
    // `NameplateRowAhead` paints plates that do not report `drawsAhead` straight onto the row, so
    // the spy has to opt in.
    struct AheadPlate : SpyPlate {
        bool drawsAhead() const override { return true; }
    };
    // Captures nothing and passes no log, so plate objects drawn on workers share no state with
    // the test through this factory.
    debugNameplateArts().insert(QStringLiteral("nameplate.ahead"), [] {
        auto plate = std::make_unique<AheadPlate>();
        plate->still = 0xFF305080u;
        // Alpha 0xC0 is about three quarters, so the moving layer blends with the opaque still one
        // and a wrong composition order or double blend would show in the pixels.
        plate->moving = 0xC0FFD040u;
        plate->calm_colour = 0xFF101820u;
        plate->strength = 0.7;
        plate->layer = true;
        return plate;
    });
    async::FakeClock clock;
    QWidget window;
    auto* root = new QWidget(&window);
    auto* scope = new CosmeticClockScope(root, 30, clock);
    auto* layout = new QVBoxLayout(root);
    auto* decoration =
        new NameplateDecoration(new QWidget(), QStringLiteral("nameplate.ahead"), {}, 10, true, true);
    layout->addWidget(decoration);
    root->resize(200, 40);
    window.resize(200, 40);
    window.show();
    ASSERT_TRUE(decoration->animating());
    for (int step = 0; step < 5; ++step) {
        // Steps of 1/30 s match the 30 given to the scope: 2.000, 2.033, up to 2.133. The frame
        // drawn ahead is for the clock's likely next time, so an uneven jump would leave it
        // unused.
        scope->shared().clock().setSeconds(2 + step / 30.0);
        const QImage ahead = decoration->grab().toImage();
        // The switch is global. It goes back on before the comparison, so a failed check cannot
        // leave it off for the next step or later tests.
        cosmetics::ahead::setEnabled(false);
        const QImage straight = decoration->grab().toImage();
        cosmetics::ahead::setEnabled(true);
        EXPECT_LE(
            canvas::testing::maxDifference(ahead.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                           straight.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
            2)
            << step;
    }
    // Without this the pixel check could pass by comparing two straight paints. The first of the
    // five steps has no frame waiting, which leaves four chances, and three must be taken.
    EXPECT_GE(decoration->ahead().taken(), 3);
}

// The cap must reach a decoration that already exists: its halo, theme and button styles change
// with no new id and no new widget.
TEST_F(Decorations, ASlowDeviceShrinksTheHaloAndDropsTheButtonBlurs) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    FrameTimings timings;
    async::FakeClock clock;
    CosmeticPace pace(
        QStringLiteral("1.0+1"), &preferences, &timings, [] { return 1; }, nullptr, &clock);
    QWidget window;
    new CosmeticMotionScope(&window, nullptr, &pace);
    auto* decoration =
        new NameplateDecoration(new QWidget(), QStringLiteral("nameplate.a"), {}, 10, true, false, &window);
    window.show();
    EXPECT_FALSE(decoration->capped());
    EXPECT_EQ(decoration->content()->halo().size(), 10);
    EXPECT_EQ(ThemeScope::ownedBy(decoration->content())->iconButton.backdropBlur, 8);
    // Has to come before the deliveries, as the pace judges the frames it is watching.
    pace.watch();
    for (int w = 0; w < 2; ++w) {
        timings.deliver(QList<FrameTiming>(60, FrameTiming{0, 0, 0, 30000}));
    }
    ASSERT_TRUE(pace.capped().value());
    EXPECT_TRUE(decoration->capped());
    EXPECT_EQ(decoration->content()->halo().size(), 1);
    const auto inked = ThemeScope::ownedBy(decoration->content());
    EXPECT_EQ(inked->iconButton.backdropBlur, 0);
    EXPECT_EQ(inked->outlinedButton.backdropBlur, 0);
    // 0.75 of 255 is 191.25, stored as 191. Going through the same eight-bit colour gives the
    // exact `alphaF`, which a plain 0.75 would not equal.
    EXPECT_EQ(inked->iconButton.background.alphaF(), QColor::fromRgba(qRgba(0, 0, 0, 191)).alphaF());
}

TEST(NameplateHalo, TenShadowsInTheCalmColourOrOneWhenCapped) {
    SpyPlate plate;
    plate.calm_colour = 0xFF203040u;
    const QList<TextShadow> full = NameplateDecoration::haloOf(plate, false);
    ASSERT_EQ(full.size(), 10);
    // The alphas are rounded to eight bits: 0xB3 is 179 (about 0.7) and 0xE6 is 230 (about 0.9).
    EXPECT_EQ(full[0], (TextShadow{QColor::fromRgba(0xB3203040u), QPointF(0, 0), 12}));
    EXPECT_EQ(full[1], (TextShadow{QColor::fromRgba(0xE6203040u), QPointF(0, 0), 5}));
    EXPECT_EQ(full[2], (TextShadow{QColor::fromRgba(0xFF203040u), QPointF(1, 0), 0.8}));
    // A diagonal offset of 0.7 on both axes has length 0.99, so this shadow lies about as far from
    // the text as the one at (1, 0).
    EXPECT_EQ(full[9], (TextShadow{QColor::fromRgba(0xFF203040u), QPointF(-0.7, -0.7), 0.8}));
    EXPECT_EQ(NameplateDecoration::haloOf(plate, true),
              (QList<TextShadow>{{QColor::fromRgba(0xFF203040u), QPointF(0, 0), 6}}));
    EXPECT_EQ(HaloBake::reach(full), 24);
    EXPECT_EQ(HaloBake::reach(NameplateDecoration::haloOf(plate, true)), 13);
    // With no shadows the reach is still 1, not 0.
    EXPECT_EQ(HaloBake::reach({}), 1);
}

TEST(InkedThemes, AccentsStandOutAgainstTheCalmColourOrBecomeTheInk) {
    SpyPlate plate;
    plate.calm_colour = 0xFF000000u;
    plate.dark = true;
    // The darkest grey that reaches contrast 3 against black, and the one below it.
    int grey = 0;
    // Searches for the threshold instead of fixing a grey, so both cases sit right beside it. It
    // ends because white on black is far above 3.
    while (contrastRatio(QColor(grey, grey, grey), Qt::black) < 3.0) {
        ++grey;
    }
    const QColor enough(grey, grey, grey);
    const QColor short_(grey - 1, grey - 1, grey - 1);
    // Confirms that the rejected grey misses 3 only narrowly, so the second case tests the limit
    // and not some obviously poor accent.
    ASSERT_GT(contrastRatio(short_, Qt::black), 2.85);
    struct Case {
        QColor primary;
        QColor expected;
    };
    const QColor ink = plate.ink().toQColor();
    for (const Case& c : {Case{enough, enough}, Case{short_, ink}}) {
        ToolkitTheme base;
        base.scheme.primary = c.primary;
        base.scheme.secondary = c.primary;
        const ToolkitTheme inked = NameplateDecoration::inkedTheme(base, plate, false);
        EXPECT_EQ(inked.scheme.primary, c.expected);
        EXPECT_EQ(inked.scheme.secondary, c.expected);
        EXPECT_EQ(inked.scheme.tertiary, c.expected);  // the secondary when the theme has none
    }
}

TEST(InkedThemes, ReInkTextSurfacesAndControls) {
    struct Case {
        bool dark;
        QRgb tone;  // calm black blended towards white by 10 % (dark) or 65 % (light)
    };
    // With a black calm colour the tone is the blend fraction itself: 0.10 × 255 = 25.5 gives
    // 0x1A, and 0.65 × 255 = 165.75 gives 0xA6.
    for (const Case c : {Case{true, 0xFF1A1A1Au}, Case{false, 0xFFA6A6A6u}}) {
        SCOPED_TRACE(c.dark);
        SpyPlate plate;
        plate.calm_colour = 0xFF000000u;
        plate.dark = c.dark;
        ToolkitTheme base;
        // A red shadow the plate would never produce, to show that this one style passes through.
        // The later checks compare the shared pointer, so even an equal copy would fail.
        base.labelLargeShadows =
            std::make_shared<const QList<TextShadow>>(QList<TextShadow>{{Qt::red, {}, 2}});
        base.tokens = ZtTokens{};
        const QColor ink = plate.ink().toQColor();
        const QColor muted = plate.inkMuted().toQColor();

        // Not capped, with the halo baked: the styles get the marker and the buttons keep their
        // blur.
        const ToolkitTheme baked = NameplateDecoration::inkedTheme(base, plate, false, true);
        EXPECT_EQ(baked.scheme.surface.rgba(), c.tone);
        EXPECT_EQ(baked.scheme.surfaceContainerHighest.rgba(), c.tone);
        EXPECT_EQ(baked.dialog.background.rgba(), c.tone);
        EXPECT_EQ(baked.popupMenu.color.rgba(), c.tone);
        EXPECT_EQ(baked.icon, muted) << "menu glyphs too";
        EXPECT_EQ(baked.popupMenu.text, ink);
        EXPECT_EQ(baked.bottomSheet.modalBackground.rgba(), c.tone);
        EXPECT_EQ(baked.scheme.onSurface, ink);
        EXPECT_EQ(baked.scheme.onSurfaceVariant, muted);
        EXPECT_EQ(baked.scheme.outline, muted);
        EXPECT_EQ(baked.icon, muted);
        EXPECT_EQ(baked.palette().color(QPalette::WindowText), ink);  // what stock widgets read
        EXPECT_EQ(baked.textShadows, HaloBake::marker());
        EXPECT_EQ(baked.labelLargeShadows, base.labelLargeShadows);
        EXPECT_EQ(baked.iconButton.foreground, muted);
        // 0.66 × 255 = 168.3, stored as 0xA8.
        EXPECT_EQ(baked.iconButton.background.rgba(), 0xA8000000u);  // calm at 0.66
        EXPECT_EQ(baked.iconButton.side, QColor::fromRgba(plate.ink().withOpacity(0.2).argb));
        EXPECT_EQ(baked.iconButton.sideWidth, 0.7);
        EXPECT_EQ(baked.outlinedButton.foreground, ink);
        EXPECT_EQ(baked.outlinedButton.side, QColor::fromRgba(plate.ink().withOpacity(0.45).argb));
        EXPECT_EQ(baked.outlinedButton.backdropBlur, 8);
        // Text buttons stand on the same chip, in the plate's accent.
        EXPECT_EQ(baked.textButton.foreground, baked.scheme.primary);
        EXPECT_EQ(baked.textButton.background, baked.outlinedButton.background);
        EXPECT_EQ(baked.textButton.radius, baked.outlinedButton.radius);
        EXPECT_EQ(baked.checkbox.side, muted);
        EXPECT_EQ(baked.checkbox.sideWidth, 2);
        EXPECT_EQ(baked.listTile.text, ink);

        // Without the baked halo the styles carry the halo itself.
        const ToolkitTheme real = NameplateDecoration::inkedTheme(base, plate, true);
        // Stops the test on null, because the next line dereferences it.
        ASSERT_NE(real.textShadows, nullptr);
        EXPECT_EQ(*real.textShadows, NameplateDecoration::haloOf(plate, true));
        EXPECT_EQ(real.labelLargeShadows, base.labelLargeShadows);
        EXPECT_EQ(real.iconButton.background.rgba(), 0xBF000000u);  // calm at 0.75
    }
}

TEST_F(Decorations, TheSampleShowsADiscAndTwoBarsInTheInkColours) {
    // The expected numbers are fractions of the height 64: inset 0.18, disc 0.5, long bar 0.42 by
    // 0.1, short bar 0.3 by 0.07, gap beside the disc 0.14 and gap between the bars 0.08.
    const NameplateSample::Geometry g = NameplateSample::geometry(300, 64);
    EXPECT_DOUBLE_EQ(g.inset, 11.52);
    EXPECT_DOUBLE_EQ(g.disc.width(), 32);
    EXPECT_DOUBLE_EQ(g.disc.left(), 11.52);
    EXPECT_DOUBLE_EQ(g.disc.center().y(), 32);
    EXPECT_DOUBLE_EQ(g.longBar.width(), 26.88);
    EXPECT_DOUBLE_EQ(g.longBar.height(), 6.4);
    EXPECT_DOUBLE_EQ(g.shortBar.width(), 19.2);
    EXPECT_DOUBLE_EQ(g.shortBar.height(), 4.48);
    EXPECT_DOUBLE_EQ(g.longBar.left(), 11.52 + 32 + 8.96);
    EXPECT_NEAR(g.shortBar.top() - g.longBar.bottom(), 5.12, 1e-9);
    // The bars and their gap are centred as one block: 6.4 + 5.12 + 4.48 = 16, from 24 to 40, with
    // its middle at 32.
    EXPECT_NEAR((g.longBar.top() + g.shortBar.bottom()) / 2, 32, 1e-9);

    NameplateSample sample(QStringLiteral("nameplate.b"), 300, 64, false);
    EXPECT_EQ(sample.size(), QSize(300, 64));
    ASSERT_NE(sample.art(), nullptr);
    EXPECT_NE(sample.decoration()->art(), sample.art());  // the decoration resolves its own
    const QImage shown = sample.grab().toImage();
    // The bar's centre (65.92, 27.2) truncates to pixel (65, 27), well inside its edges, so
    // anti-aliasing does not touch the colour. Layout units are used as image pixels, which holds
    // at a pixel ratio of 1.
    EXPECT_EQ(shown.pixelColor(QPoint(int(g.longBar.center().x()), int(g.longBar.center().y()))).rgba(),
              sample.art()->ink().argb);
    // A sample without an id must still construct, with no plate of its own and none in its
    // decoration.
    NameplateSample none(std::nullopt, 120, 40, false);
    EXPECT_EQ(none.art(), nullptr);
    EXPECT_EQ(none.decoration()->art(), nullptr);
}

}  // namespace
}  // namespace zt

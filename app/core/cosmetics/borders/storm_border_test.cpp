// The storm border: its strike and flicker timing as pure functions of t, the still time in a bright
// strike, the bolt only on bright strike frames, the puff layers and raindrops of its two sizes, the
// back pass between and during strikes, and the reach below that its registry row answers.

#include "core/cosmetics/borders/storm_border.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

// Samples strikeAt over cycle `a` at 1/120 s.
bool strikesIn(std::int64_t a) {
    // 276 steps of 1/120 s make 2.3 s, exactly one cycle, and a strike of 0.36 s spans about 43 of
    // them, so a whole strike cannot slip between samples. Dim frames count too, as 0.15 is above
    // zero.
    for (int i = 0; i < 276; ++i) {
        if (StormBorder::strikeAt(2.3 * a + i / 120.0).intensity > 0) {
            return true;
        }
    }
    return false;
}

TEST(StormBorder, StrikesAtTheGivenTimes) {
    // 0.2 s lies before cycle 0's strike at about 0.644 s, and outside a strike both fields are
    // expected to be zero, the angle included.
    EXPECT_EQ(StormBorder::strikeAt(0.2).intensity, 0);
    EXPECT_EQ(StormBorder::strikeAt(0.2).angle, 0);
    ASSERT_TRUE(StormBorder::strikeStart(0));
    EXPECT_NEAR(*StormBorder::strikeStart(0), 0.644, 0.001);

    const StormBorder::Light strike = StormBorder::strikeAt(0.67);
    // 0.67 s is about 0.026 s into the strike, where a bright frame has 1 − 0.6 × 0.026 / 0.36,
    // about 0.96. The flicker may instead give the dim level, so both are accepted.
    EXPECT_TRUE((strike.intensity >= 0.4 && strike.intensity <= 1) || strike.intensity == 0.15)
        << strike.intensity;
    // y grows downward on the canvas, so a positive sine means below the centre.
    EXPECT_GT(std::sin(strike.angle), 0) << "strikes come out of the lower half";

    // A strike lasts 0.36 s: on just after its start, off 0.36 s later.
    const double s = *StormBorder::strikeStart(0);
    EXPECT_GT(StormBorder::strikeAt(s + 0.001).intensity, 0);
    EXPECT_EQ(StormBorder::strikeAt(s + 0.3601).intensity, 0);
    EXPECT_EQ(StormBorder::strikeAt(s - 0.001).intensity, 0);
}

TEST(StormBorder, CyclesStrikeByTheirHashAndCycleZeroAlways) {
    EXPECT_TRUE(strikesIn(0));
    int quiet = 0, striking = 0;
    for (std::int64_t a = 1; a < 40; ++a) {
        // Restates the rule for cycles after 0: a hash of 0.3 or more strikes. Both the announced
        // start and the sampled light must agree with it.
        const bool expected = hash01(a, 71) >= 0.3;
        EXPECT_EQ(StormBorder::strikeStart(a).has_value(), expected) << a;
        EXPECT_EQ(strikesIn(a), expected) << a;
        (expected ? striking : quiet) += 1;
    }
    // Without both kinds among cycles 1 to 39, the loop above would check only one side of the
    // rule.
    EXPECT_GT(quiet, 0);
    EXPECT_GT(striking, 0);
    // Every strike frame is bright (fading from 1 to 0.4) or dim at exactly 0.15, in the lower half.
    for (int i = 0; i < 30 * 60; ++i) {
        // 60 s of samples reach from cycle 0 into cycle 26.
        const StormBorder::Light l = StormBorder::strikeAt(i / 30.0 + 0.01);
        if (l.intensity > 0) {
            EXPECT_TRUE(l.intensity == 0.15 || (l.intensity >= 0.4 && l.intensity <= 1)) << l.intensity;
            // The angles keep 0.1π (18°) clear of the horizontal at either side, which is narrower
            // than the lower half itself.
            EXPECT_GT(l.angle, 0.1 * M_PI - 1e-12);
            EXPECT_LT(l.angle, 0.9 * M_PI + 1e-12);
        }
    }
}

TEST(StormBorder, FlickerFadesAcrossItsWindow) {
    int flickering = 0;
    for (int i = 0; i < 24 * 120; ++i) {
        const double t = (i + 0.5) / 24.0;
        const StormBorder::Light l = StormBorder::flicker(t);
        // `fa` is the index of the 0.4 s window. At i = 12, t is about 0.521 and 2.5 t about
        // 1.302, so window 1 is 0.302 gone and the cap is 0.45 × 0.698, about 0.314.
        const double fa = std::floor(2.5 * t);
        EXPECT_LE(l.intensity, 0.45 * (1 - (2.5 * t - fa)) + 1e-12);
        EXPECT_GE(l.intensity, 0);
        flickering += l.intensity > 0;
    }
    EXPECT_GT(flickering, 0);
}

TEST(StormBorder, StillTimeIsABrightMomentOfTheFirstStrike) {
    StormBorder storm;
    EXPECT_NEAR(storm.stillTime(), 0.6641, 1e-4);
    const double s = *StormBorder::strikeStart(0);
    EXPECT_GE(storm.stillTime() - s, 0.02 - 1e-12);
    EXPECT_LT(storm.stillTime() - s, 0.18);
    // Excludes the dim level of 0.15; in the first 0.18 s a bright frame is still at 0.7 or more.
    EXPECT_GT(StormBorder::strikeAt(storm.stillTime()).intensity, 0.4);
    EXPECT_DOUBLE_EQ(borderArtFor(QStringLiteral("border.storm"))->stillTime(), storm.stillTime());
}

// Counts the paths drawn in the two bolt colours in one front pass at radius 54. The alpha byte is
// masked off, so the match rests on RGB alone. Each call uses a new border, so nothing carries
// over between times.
int boltStrokes(double t) {
    StormBorder storm;
    canvas::CallLogCanvas log;
    storm.paintFront(log, QPointF(100, 100), 54, t);
    int strokes = 0;
    for (const canvas::CanvasCall& call : log.named(QStringLiteral("drawPath"))) {
        strokes += (call.color.argb & 0xFFFFFF) == 0xF5FAFF || (call.color.argb & 0xFFFFFF) == 0x78BEFF;
    }
    return strokes;
}

TEST(StormBorder, BoltOnlyOnBrightStrikeFrames) {
    double dim = -1, bright = -1;
    // Looks for the first dim and the first bright strike frame, and stops once both are found; −1
    // marks one not yet found.
    for (int i = 0; i < 30 * 60 && (dim < 0 || bright < 0); ++i) {
        const double t = (i + 0.5) / 30.0;
        const double l = StormBorder::strikeAt(t).intensity;
        if (l == 0.15 && dim < 0) {
            dim = t;
        } else if (l > 0.2 && bright < 0) {
            bright = t;
        }
    }
    // Asserts rather than expects, so that the marker −1 is never painted as a time.
    ASSERT_GE(dim, 0);
    ASSERT_GE(bright, 0);
    EXPECT_EQ(boltStrokes(bright), 2);  // its glow and its core
    EXPECT_EQ(boltStrokes(dim), 0);
    EXPECT_EQ(boltStrokes(0.2), 0);
}

TEST(StormBorder, SmallVariantBelowThirty) {
    struct Case {
        double radius;
        std::vector<size_t> layers;
        int drops;
    };
    // 29.9 and 30 sit on either side of the size switch; 10 and 120 show that the counts do not
    // change further away from it.
    const Case cases[] = {
        {29.9, {19, 8}, 6}, {30, {36, 24, 30}, 11}, {10, {19, 8}, 6}, {120, {36, 24, 30}, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        StormBorder storm;
        canvas::CallLogCanvas log;
        // Painting is what builds the layers for a radius, so it has to come before the getters
        // are read. No strike is on at 0.2 s.
        storm.paintFront(log, QPointF(200, 200), c.radius, 0.2);
        ASSERT_EQ(storm.layers().size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); ++i) {
            EXPECT_EQ(storm.layers()[i].size(), c.layers[i]);
        }
        EXPECT_EQ(storm.small(), c.radius < 30);
        const RingMetrics m(c.radius);
        EXPECT_DOUBLE_EQ(storm.puffSoftness(), c.radius < 30 ? 0.45 : 0.12 * m.width + 0.2);
        EXPECT_EQ(log.count(QStringLiteral("drawLine")), c.drops);
    }
}

TEST(StormBorder, PuffRowsSpreadEvenlyWithTheirRanges) {
    const std::vector<StormBorder::Puff> puffs = StormBorder::row(24, 89, 0.7, 1.05, 0.6, 1.05);
    ASSERT_EQ(puffs.size(), 24u);
    for (size_t i = 0; i < puffs.size(); ++i) {
        const StormBorder::Puff& p = puffs[i];
        // 24 puffs are 15° apart and each may stray 5.25°, so neighbours stay at least 4.5° apart
        // and keep their order.
        EXPECT_NEAR(p.angle, 2 * M_PI * double(i) / 24, 0.35 * 2 * M_PI / 24 + 1e-12);
        EXPECT_TRUE(p.lift >= 0.7 && p.lift < 1.05) << p.lift;
        EXPECT_TRUE(p.size >= 0.6 && p.size < 1.05) << p.size;
        EXPECT_TRUE(p.phase >= 0 && p.phase < 2 * M_PI) << p.phase;
    }
}

TEST(StormBorder, BackGlowsDimBetweenStrikesAndFlashesDuringOne) {
    StormBorder storm;
    const RingMetrics m(54);
    canvas::CallLogCanvas quiet;
    storm.paintBack(quiet, QPointF(100, 100), 54, 0.2);
    // The calm glow must not show up as a circle call, so the single circle in the second half of
    // the test can only be the flash.
    EXPECT_EQ(quiet.count(QStringLiteral("drawCircle")), 0);

    canvas::CallLogCanvas flash;
    storm.paintBack(flash, QPointF(100, 100), 54, storm.stillTime());
    const auto circles = flash.named(QStringLiteral("drawCircle"));
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_DOUBLE_EQ(circles[0].blurSigma, 1.4 * m.width + 1.5);
    EXPECT_NEAR(circles[0].bounds.width(), 2 * 2.2 * m.width, 1e-9);
    EXPECT_EQ(circles[0].color.argb & 0xFFFFFF, 0xAFE1FFu);
}

TEST(StormBorder, ReachBelowAndGapOfItsRow) {
    const QString id = QStringLiteral("border.storm");
    EXPECT_TRUE(std::dynamic_pointer_cast<StormBorder>(borderArtFor(id)));
    // The reach is not proportional to the radius: it doubles from 34.5 to 69 while the radius
    // grows fourfold.
    EXPECT_DOUBLE_EQ(borderReachBelow(id, 30), 34.5);
    EXPECT_DOUBLE_EQ(borderReachBelow(id, 120), 69);
    EXPECT_DOUBLE_EQ(gapBelowDressedAvatar(id, 54), 38.5);
}

}  // namespace
}  // namespace zt::cosmetics

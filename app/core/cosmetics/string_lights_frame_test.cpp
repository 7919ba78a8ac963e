// The string-lights frame: its registry row, the festoon loops and the bulbs round a 340 × 500 card,
// bulbs a keep-clear oval takes without renumbering the rest, the least loops and bulbs of a narrow
// card, when the border is baked as one strip, what rebakes, the glass colours in the baked strips
// and the twinkling glows.

#include "core/cosmetics/string_lights_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

const QColor kLight(0xFFFBFE);
const QColor kDark(0x1C1B1F);

KeepClear rects(std::vector<QRectF> list) {
    return std::make_shared<const std::vector<QRectF>>(std::move(list));
}

CardShape card(QSizeF size, KeepClear keepClear = nullptr, QColor surface = kLight) {
    return CardShape(size, 24, surface, std::move(keepClear));
}

void paint(StringLightsFrame& frame, const CardShape& shape, double t = 2) {
    canvas::CallLogCanvas log;
    frame.paintFront(log, shape, t);
}

TEST(StringLightsFrame, IsTheStringLightsRowStillAtTwoWithoutLayerOrBackPass) {
    auto art = cardArtFor(QStringLiteral("card.stringlights"));
    ASSERT_NE(dynamic_cast<StringLightsFrame*>(art.get()), nullptr);
    EXPECT_EQ(art->stillTime(), 2);
    EXPECT_FALSE(art->usesLayer());
    canvas::CallLogCanvas log;
    art->paintBack(log, card(QSizeF(340, 480), nullptr, kDark));
    EXPECT_TRUE(log.calls().empty());
}

TEST(StringLightsFrame, A340By500CardHangsEightLoopsAndFortyFiveBulbs) {
    StringLightsFrame frame;
    paint(frame, card(QSizeF(340, 500)));
    EXPECT_EQ(frame.loops(), 8);
    const auto& bulbs = frame.bulbs();
    ASSERT_EQ(bulbs.size(), 45u);
    struct Edge {
        int first, count;
        double angle;
    };
    const Edge edges[] = {
        {0, 8, std::numbers::pi / 2}, {8, 14, std::numbers::pi}, {22, 9, -std::numbers::pi / 2}, {31, 14, 0}};
    for (const Edge& e : edges) {
        for (int i = e.first; i < e.first + e.count; ++i) {
            EXPECT_EQ(bulbs[size_t(i)].index, i);
            EXPECT_DOUBLE_EQ(bulbs[size_t(i)].angle, e.angle) << i;
        }
    }
    // Loops of 36 px from 26 to 314, each bulb at the middle of its loop's sag.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(bulbs[size_t(i)].position.x(), 26 + 36 * i + 18, 1e-9);
        EXPECT_NEAR(bulbs[size_t(i)].position.y(), 4.2, 1e-9);
    }
    EXPECT_NEAR(bulbs[8].position.x(), 338.8, 1e-9);  // down the right edge from y 44
    EXPECT_NEAR(bulbs[8].position.y(), 44 + 426.0 / 28, 1e-9);
    EXPECT_NEAR(bulbs[22].position.x(), 310 - 280.0 / 18, 1e-9);  // leftwards along the bottom
    EXPECT_NEAR(bulbs[22].position.y(), 498.8, 1e-9);
    EXPECT_NEAR(bulbs[44].position.y(), 44 + 426.0 / 28, 1e-9);  // the left edge ends at the top
    const canvas::Color glass[] = {0xFFC0222Fu, 0xFFE3AA3Eu, 0xFF3C7A47u};
    const canvas::Color lit[] = {0xFFE5424Eu, 0xFFF5C35Au, 0xFF63B865u,
                                 0xFFFFD9CFu, 0xFFFFF3C9u, 0xFFE2F8D6u};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(StringLightsFrame::glassOf(k), glass[k % 3]);
        EXPECT_EQ(StringLightsFrame::ramp().stepColors()[size_t(StringLightsFrame::ramp().stepAt(k / 5.0))],
                  lit[k]);
    }
}

TEST(StringLightsFrame, AKeepClearOvalTakesBulbsWithoutRenumberingTheRest) {
    StringLightsFrame plain, kept;
    paint(plain, card(QSizeF(340, 500)));
    // The avatar over the top edge: its oval, grown by 6, holds the festoon's bulbs 2 to 5.
    paint(kept, card(QSizeF(340, 500), rects({QRectF(110, -60, 120, 120)})));
    ASSERT_EQ(kept.bulbs().size(), 41u);
    size_t j = 0;
    for (const StringLightBulb& bulb : plain.bulbs()) {
        if (bulb.index >= 2 && bulb.index <= 5) {
            continue;
        }
        EXPECT_EQ(kept.bulbs()[j].index, bulb.index);
        EXPECT_EQ(kept.bulbs()[j].position, bulb.position);
        ++j;
    }
    // The front area keeps the outer band and the overhang, less the oval grown by 2 px.
    const canvas::Path& area = *kept.frontArea();
    EXPECT_FALSE(area.contains(QPointF(170, 5)));
    EXPECT_FALSE(area.contains(QPointF(170 - 61.5, 5)));
    EXPECT_TRUE(area.contains(QPointF(170 - 62.5, 5)));
    EXPECT_TRUE(plain.frontArea()->contains(QPointF(170, 5)));
    EXPECT_TRUE(plain.frontArea()->contains(QPointF(-9, 250)));
    EXPECT_FALSE(plain.frontArea()->contains(QPointF(17, 250)));  // inside the card less 16 px
    EXPECT_TRUE(plain.frontArea()->contains(QPointF(15, 250)));
}

TEST(StringLightsFrame, ANarrowCardKeepsTwoLoopsAndABulbOnEverySide) {
    StringLightsFrame frame;
    paint(frame, card(QSizeF(60, 60)));
    EXPECT_EQ(frame.loops(), 2);
    for (double angle : {std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 2, 0.0}) {
        EXPECT_GE(std::count_if(frame.bulbs().begin(), frame.bulbs().end(),
                                [angle](const StringLightBulb& b) { return b.angle == angle; }),
                  angle == std::numbers::pi / 2 ? 2 : 1)
            << angle;
    }
}

TEST(StringLightsFrame, BakesOneStripOnlyWhenTheBandsWouldMeet) {
    struct Case {
        QSizeF size;
        size_t strips;
    };
    // At s 0.4 the bands meet up to 128 s + 2 = 53.2 high or 32 s + 2 = 14.8 wide.
    const Case cases[] = {{{200, 53}, 1}, {{200, 54}, 4}, {{14, 200}, 1}, {{15, 200}, 4}, {{340, 500}, 4}};
    for (const Case& c : cases) {
        StringLightsFrame frame;
        canvas::CallLogCanvas log;
        frame.paintFront(log, card(c.size), 2);
        EXPECT_EQ(frame.strips().size(), c.strips) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(size_t(log.count(QStringLiteral("drawImageRect"))), c.strips);
    }
    StringLightsFrame frame;
    paint(frame, card(QSizeF(340, 500)));
    const auto& strips = frame.strips();
    EXPECT_EQ(strips[0].rect, QRectF(QPointF(-10, -10), QPointF(350, 64)));
    EXPECT_EQ(strips[3].rect, QRectF(QPointF(324, 64), QPointF(350, 436)));
}

TEST(StringLightsFrame, RebakesForANewDarkFlagButNotForAnEqualShape) {
    StringLightsFrame frame;
    paint(frame, card(QSizeF(340, 500)), 0);
    paint(frame, card(QSizeF(340, 500)), 5);
    paint(frame, card(QSizeF(340, 500), nullptr, QColor(0xF0F0F0)), 5);  // still light
    EXPECT_EQ(frame.bakes(), 1);
    const QImage light = frame.strips()[0].image;
    paint(frame, card(QSizeF(340, 500), nullptr, kDark), 5);
    EXPECT_EQ(frame.bakes(), 2);
    EXPECT_NE(frame.strips()[0].image, light);  // the wire is lighter on a dark card
    paint(frame, card(QSizeF(340, 500), rects({QRectF(10, 10, 20, 20)}), kDark), 5);
    paint(frame, card(QSizeF(340, 500), rects({QRectF(10, 10, 20, 20)}), kDark), 5);  // an equal copy
    EXPECT_EQ(frame.bakes(), 3);
}

TEST(StringLightsFrame, TheStripsShowEachBulbsGlassColour) {
    StringLightsFrame frame;
    paint(frame, card(QSizeF(340, 500)));
    const QImage& top = frame.strips()[0].image;
    ASSERT_EQ(top.width(), 720);  // 360 px at ratio 2
    // Half way down a festoon bulb's glass (6 s below its socket, times 1.2).
    for (int i = 0; i < 3; ++i) {
        const QPointF at = frame.bulbs()[size_t(i)].position + QPointF(0, 6 * 1.2);
        const QColor c = top.pixelColor(int((at.x() + 10) * 2), int((at.y() + 10) * 2));
        SCOPED_TRACE(i);
        EXPECT_EQ(c.alpha(), 255);
        if (i == 0) {
            EXPECT_GT(c.red(), 2 * c.green());
        } else if (i == 1) {
            EXPECT_GT(c.red(), c.blue() + 60);
            EXPECT_GT(c.green(), c.blue() + 40);
        } else {
            EXPECT_GT(c.green(), c.red());
        }
    }
}

TEST(StringLightsFrame, AnUnlitBulbKeepsItsHaloAndShowsNoCore) {
    const double s = 1.3;
    for (int k : {0, 4, 17}) {
        // The time at which bulb k's cycle starts again: its twinkle is 0.
        const double period = 6 + 2.5 * hash01(k, 3);
        const double t = period * (1 - hash01(k, 7)) + 3 * period;
        EXPECT_NEAR(StringLightsFrame::twinkle(k, t), 0, 1e-9);
        const StringLightBulb bulb{QPointF(100, 4), std::numbers::pi / 2, k};
        for (bool dark : {false, true}) {
            const auto [halo, core] = StringLightsFrame::glowsOf(bulb, t, dark, s);
            EXPECT_NEAR(halo.opacity, 0.3 * (dark ? 0.5 : 0.3), 1e-9);
            EXPECT_LE(core.opacity, 0.004);  // the batch skips it
            EXPECT_NEAR(halo.centre.y(), 4 + 6.8 * s, 1e-9);
            EXPECT_DOUBLE_EQ(halo.radius, 8 * s);
            EXPECT_DOUBLE_EQ(core.radius, 3.4 * s);
            EXPECT_DOUBLE_EQ(halo.rampPos, (k % 3) / 5.0);
            EXPECT_DOUBLE_EQ(core.rampPos, (k % 3 + 3) / 5.0);
        }
        const auto lit = StringLightsFrame::glowsOf(bulb, t + period / 2, false, s);
        EXPECT_NEAR(lit.first.opacity, 0.3, 1e-9);
        EXPECT_NEAR(lit.second.opacity, 0.75, 1e-9);
    }
}

}  // namespace
}  // namespace zt::cosmetics

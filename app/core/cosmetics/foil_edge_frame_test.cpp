// The foil-edge frame: its registry row, the keep-clear clip (none without rects), what a rebuild
// takes, the inner hairline on light and dark cards, the two glints half a cycle apart and the
// sliding bands that come back to their start, and the wrap of their shifts.

#include "core/cosmetics/foil_edge_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/cosmetics/prism_light.h"
#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

KeepClear rects(std::vector<QRectF> list) {
    return std::make_shared<const std::vector<QRectF>>(std::move(list));
}

CardShape card(QSizeF size, QColor surface = QColor(0xFFFBFE), KeepClear keepClear = nullptr) {
    return CardShape(size, 24, surface, std::move(keepClear));
}

// The origin of the canvas where each stroked rounded rectangle was drawn, and its rect there.
struct Stroke {
    QPointF origin;
    QRectF rect;
    canvas::Color colour;
    bool shaded;
};

std::vector<Stroke> strokes(const canvas::CallLogCanvas& log) {
    std::vector<Stroke> out;
    for (const auto& call : log.named(QStringLiteral("drawRRect"))) {
        out.push_back({call.transform.map(QPointF(0, 0)), call.transform.mapRect(call.bounds), call.color,
                       call.shader.has_value()});
    }
    return out;
}

std::vector<QPointF> glintCentres(const canvas::CallLogCanvas& log) {
    std::vector<QPointF> out;
    for (const auto& call : log.named(QStringLiteral("drawCircle"))) {
        out.push_back(call.transform.map(QPointF(0, 0)));
    }
    return out;
}

TEST(FoilEdgeFrame, IsTheFoilEdgeRowStillAtOneAndAHalfWithoutLayerOrBackPass) {
    auto art = cardArtFor(QStringLiteral("card.foiledge"));
    ASSERT_NE(dynamic_cast<FoilEdgeFrame*>(art.get()), nullptr);
    EXPECT_EQ(art->stillTime(), 1.5);
    EXPECT_FALSE(art->usesLayer());
    canvas::CallLogCanvas log;
    art->paintBack(log, card(QSizeF(340, 480), QColor(0x1C1B1F)));
    EXPECT_TRUE(log.calls().empty());
}

TEST(FoilEdgeFrame, ClipsOnlyWithKeepClearRectsAndThenTwoPixelsOutsideTheirOvals) {
    FoilEdgeFrame frame;
    canvas::CallLogCanvas plain;
    frame.paintFront(plain, card(QSizeF(340, 480)), 1.5);
    EXPECT_EQ(plain.count(QStringLiteral("clipPath")), 0);
    EXPECT_FALSE(frame.clip());
    EXPECT_EQ(plain.count(QStringLiteral("drawRRect")), 4);

    // A badge over the top-left corner, where a glint and all four strokes pass.
    const QRectF badge(-20, -20, 60, 40);
    canvas::CallLogCanvas kept;
    frame.paintFront(kept, card(QSizeF(340, 480), QColor(0xFFFBFE), rects({badge, QRectF(300, 440, 30, 30)})),
                     3);
    ASSERT_TRUE(frame.clip());
    ASSERT_EQ(kept.count(QStringLiteral("clipPath")), 1);
    EXPECT_EQ(kept.calls()[1].name, QStringLiteral("clipPath"));  // after the save, before any drawing
    const canvas::Path& clip = *frame.clip();
    const QPointF c = badge.center();
    for (const auto& [dx, dy] : {std::pair{32.0, 0.0}, {0.0, 22.0}}) {
        const double grown = std::hypot(dx, dy);
        const QPointF dir(dx / grown, dy / grown);
        EXPECT_FALSE(clip.contains(c + dir * (grown - 0.5)));
        EXPECT_TRUE(clip.contains(c + dir * (grown + 0.5)));
    }
    EXPECT_FALSE(clip.contains(QPointF(315, 455)));
    EXPECT_TRUE(clip.contains(QPointF(-9, 470)));
    // The top-left glint peaks at t 3: it is drawn, and the clip hides it.
    ASSERT_EQ(glintCentres(kept).size(), 1u);
    EXPECT_FALSE(clip.contains(glintCentres(kept)[0]));
}

TEST(FoilEdgeFrame, RebuildsOnlyForANewShapeAndSwitchesTheInnerHairlineAtLuminancePointThree) {
    FoilEdgeFrame frame;
    canvas::CallLogCanvas log;
    frame.paintFront(log, card(QSizeF(340, 480)), 0);
    frame.paintFront(log, card(QSizeF(340, 480)), 7);
    EXPECT_EQ(frame.builds(), 1);
    const auto strokesLight = strokes(log);
    EXPECT_EQ(strokesLight[3].colour, 0x667E86A8u);
    EXPECT_EQ(strokesLight[2].colour, 0xB37E86A8u);

    struct Case {
        QColor surface;
        canvas::Color inner;
    };
    // Luminance 0.3 lies between grey 148 (0.297) and grey 149 (0.301).
    const Case cases[] = {{QColor(0x1C1B1F), 0xB3FFFFFFu},
                          {QColor(0x949494), 0xB3FFFFFFu},
                          {QColor(0x959595), 0x667E86A8u},
                          {QColor(0xFFFBFE), 0x667E86A8u}};
    for (const Case& c : cases) {
        frame.paintFront(log, card(QSizeF(340, 480), c.surface), 0);
        EXPECT_EQ(frame.innerLine().color, c.inner) << c.surface.name().toStdString();
    }
    // Only the crossings rebuild: light to dark, then dark to light.
    EXPECT_EQ(frame.builds(), 3);
    frame.paintFront(log, card(QSizeF(340, 481)), 0);
    EXPECT_EQ(frame.builds(), 4);
}

TEST(FoilEdgeFrame, TheTopLeftGlintPeaksAtThreeAndTheBottomRightAtZero) {
    FoilEdgeFrame frame;
    const CardShape shape = card(QSizeF(340, 480));
    // The 45° point of the band's corner arc: r (1 − 1/√2) + 1.8/√2.
    const double k = 24 * (1 - 1 / std::sqrt(2.0)) + 1.8 / std::sqrt(2.0);
    struct Case {
        double t;
        QPointF centre;
    };
    const Case cases[] = {{0, QPointF(340 - k, 480 - k)}, {3, QPointF(k, k)}, {6, QPointF(340 - k, 480 - k)}};
    for (const Case& c : cases) {
        canvas::CallLogCanvas log;
        frame.paintFront(log, shape, c.t);
        const auto centres = glintCentres(log);
        ASSERT_EQ(centres.size(), 1u) << c.t;
        EXPECT_NEAR(centres[0].x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(centres[0].y(), c.centre.y(), 1e-9);
        EXPECT_EQ(log.count(QStringLiteral("drawVertices")), 1);  // one sparkle batch
    }
    EXPECT_DOUBLE_EQ(FoilEdgeFrame::glintAt(1, 0), 1);
    EXPECT_DOUBLE_EQ(FoilEdgeFrame::glintAt(0, 0), 0);
    EXPECT_NEAR(FoilEdgeFrame::glintAt(0, 1.5), 0.5, 1e-12);
    EXPECT_NEAR(FoilEdgeFrame::glintAt(1, 1.5), 0.5, 1e-12);
    // Corners of the other two numbers sit top-right and bottom-left.
    EXPECT_EQ(FoilEdgeFrame::cornerMid(shape, 1, 1.8), QPointF(340 - k, k));
    EXPECT_EQ(FoilEdgeFrame::cornerMid(shape, 3, 1.8), QPointF(k, 480 - k));
}

TEST(FoilEdgeFrame, TheBandsSlideTheirShadersAndComeBack) {
    struct Case {
        QSizeF size;
        double s;
    };
    const Case cases[] = {{QSizeF(340, 480), 1}, {QSizeF(510, 700), 1.5}, {QSizeF(100, 200), 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        FoilEdgeFrame frame;
        canvas::CallLogCanvas log;
        frame.paintFront(log, card(c.size), frame.stillTime());
        EXPECT_NEAR(frame.foilPeriod(), 336.4 * c.s, 1e-9);
        EXPECT_NEAR(frame.filmPeriod(), 371.428571 * c.s, 1e-5);
        const auto still = strokes(log);
        ASSERT_EQ(still.size(), 4u);
        // The canvas moves by the shift and the outline moves back: it stays on the card's inset.
        EXPECT_NEAR(still[0].origin.x(), 12 * c.s, 1e-9);
        EXPECT_NEAR(still[1].origin.x(), -8.4 * c.s, 1e-9);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(still[i].shaded);
            EXPECT_NEAR(still[i].rect.left(), 1.8 * c.s, 1e-9);
            EXPECT_NEAR(still[i].rect.right(), c.size.width() - 1.8 * c.s, 1e-9);
        }
        for (double t : {0.3, 17.0, 100.0}) {
            EXPECT_NEAR(frame.foilShift(t + 42.05), frame.foilShift(t), 1e-6) << t;
            EXPECT_NEAR(frame.filmShift(t + 66.3265306), frame.filmShift(t), 1e-5) << t;
        }
        for (double t : {-3.0, 0.0, 41.9, 42.05, 1e6}) {
            EXPECT_GE(frame.foilShift(t), 0) << t;
            EXPECT_LT(frame.foilShift(t), frame.foilPeriod()) << t;
            EXPECT_LE(frame.filmShift(t), 0) << t;
            EXPECT_GT(frame.filmShift(t), -frame.filmPeriod()) << t;
        }
    }
}

TEST(FoilEdgeFrame, ShiftsWrapIntoOnePeriodFromZeroUpToButNotIncludingIt) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        double period;
        double wrapped;
    };
    const Case cases[] = {
        {25, 10, 5},
        {30, 10, 0},
        {-1, 10, 9},
        // A tiny negative remainder plus the period rounds to the period itself: that is the start.
        {-1e-18, 10, 0},
        {-30, 10, 0},
        // Times that are not finite, and an empty period, leave the bands where they start.
        {kNaN, 10, 0},
        {kInf, 10, 0},
        {-kInf, 10, 0},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrappedShift(c.x, c.period), c.wrapped) << c.x << " mod " << c.period;
    }
}

}  // namespace
}  // namespace zt::cosmetics

// The quest-log frame: its registry row, the cell size, six and seven bands (the palettes in use come
// from the constant lists at every build), gems a keep-clear rect takes and the sparkle that visits
// the placed ones, the empty and dark rings round a keep-clear oval, the arrow, and stretches that
// end in a shorter cell or draw nothing.

#include "core/cosmetics/quest_log_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "libs/canvas/call_log_canvas.h"

namespace zt::cosmetics {
namespace {

constexpr canvas::Color kInk = 0xFF0B1638u;
constexpr canvas::Color kWhite = 0xFFF7F9FFu;

KeepClear rects(std::vector<QRectF> list) {
    return std::make_shared<const std::vector<QRectF>>(std::move(list));
}

CardShape card(QSizeF size, KeepClear keepClear = nullptr, double radius = 24) {
    return CardShape(size, radius, QColor(0xFFFBFE), std::move(keepClear));
}

// The rectangles drawn live (after the baked bands), in card coordinates, with their colours.
std::vector<std::pair<QRectF, canvas::Color>> live(QuestLogFrame& frame, const CardShape& shape, double t) {
    canvas::CallLogCanvas log;
    frame.paintFront(log, shape, t);
    std::vector<std::pair<QRectF, canvas::Color>> out;
    for (const auto& call : log.named(QStringLiteral("drawRect"))) {
        out.emplace_back(call.transform.mapRect(call.bounds), call.color);
    }
    return out;
}

std::optional<canvas::Color> colourOfCellAt(const QuestLogFrame& frame, QPointF centre) {
    for (const auto& [colour, path] : frame.cells()) {
        if (path.contains(centre)) {
            return colour;
        }
    }
    return std::nullopt;
}

TEST(QuestLogFrame, IsTheQuestLogRowStillAtOneWithoutLayerOrBackPass) {
    auto art = cardArtFor(QStringLiteral("card.questlog"));
    ASSERT_NE(dynamic_cast<QuestLogFrame*>(art.get()), nullptr);
    EXPECT_EQ(art->stillTime(), 1);
    EXPECT_FALSE(art->usesLayer());
    canvas::CallLogCanvas log;
    art->paintBack(log, card(QSizeF(340, 480)));
    EXPECT_TRUE(log.calls().empty());
}

TEST(QuestLogFrame, TheCellSpansWholeDevicePixels) {
    struct Case {
        double scale, ratio, unit;
    };
    const Case cases[] = {{0.45, 1, 1},     {1, 1, 2},   {1, 2, 2},         {0.4, 2, 0.5},     {0.74, 2, 1},
                          {0.7475, 2, 1.5}, {1.6, 3, 3}, {0.4, 3, 2.0 / 3}, {0.45, 3, 2.0 / 3}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(QuestLogFrame::unitFor(c.scale, c.ratio), c.unit) << c.scale << " @" << c.ratio;
    }
}

TEST(QuestLogFrame, SixAndSevenBandBuildsInTurnEachTakeTheirOwnPalettes) {
    const std::vector<canvas::Color> lit7 = {0xFF0B1638u, 0xFFF7F9FFu, 0xFF9FB4FFu, 0xFF24357Eu,
                                             0xFF1B2A6Bu, 0xFF101C4Eu, 0xFF0B1638u};
    const std::vector<canvas::Color> shaded7 = {0xFF0B1638u, 0xFFC9D4FFu, 0xFF7189E6u, 0xFF1B2A6Bu,
                                                0xFF1B2A6Bu, 0xFF9FB4FFu, 0xFF0B1638u};
    auto without4 = [](std::vector<canvas::Color> list) {
        list.erase(list.begin() + 4);
        return list;
    };
    QuestLogFrame frame;
    frame.ratio = 1;
    // s 0.45 at ratio 1: u 1 and 7 > 16 × 0.45 − 1, six bands; s 1: u 2 and 14 ≤ 15, seven.
    const QSizeF sizes[] = {{153, 200}, {340, 480}, {153, 200}, {153, 201}};
    const int expected[] = {6, 7, 6, 6};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        live(frame, card(sizes[i]), 1);
        ASSERT_EQ(frame.bands(), expected[i]);
        EXPECT_EQ(frame.lit(), expected[i] == 7 ? lit7 : without4(lit7));
        EXPECT_EQ(frame.shaded(), expected[i] == 7 ? shaded7 : without4(shaded7));
        // The innermost row of the top edge is the last lit colour.
        const double u = frame.unit();
        EXPECT_EQ(colourOfCellAt(frame, QPointF(sizes[i].width() / 2, (expected[i] - 0.5) * u)), kInk);
        EXPECT_EQ(colourOfCellAt(frame, QPointF(sizes[i].width() / 2, (expected[i] - 1.5) * u)), 0xFF101C4Eu);
        EXPECT_EQ(colourOfCellAt(frame, QPointF(sizes[i].width() / 2, sizes[i].height() - 1.5 * u)),
                  0xFFC9D4FFu);
    }
    EXPECT_DOUBLE_EQ(frame.unit(), 1);
}

TEST(QuestLogFrame, AKeepClearRectNearACornerTakesOnlyThatGemAndTheSparkleSkipsIt) {
    QuestLogFrame plain, kept, bare;
    const QSizeF size(340, 480);
    // 2.4 s a gem: at t 4.85 the third placed gem shows one cell, at 5.0 a plus.
    const auto at = live(plain, card(size), 4.85);
    ASSERT_EQ(plain.gems().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plain.gems()[size_t(i)].index, i);
    }
    const double u = plain.unit();
    const QPointF gem2 = plain.gems()[2].corner;
    EXPECT_LT(gem2.x(), 50);  // bottom-left
    EXPECT_GT(gem2.y(), 430);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at[0].first, QRectF(gem2 + QPointF(1.5 * u, 1.5 * u), QSizeF(u, u)));
    EXPECT_EQ(at[0].second, kWhite);

    const auto corner = rects({QRectF(-10, 470, 20, 20)});
    const auto keptAt = live(kept, card(size, corner), 4.85);
    ASSERT_EQ(kept.gems().size(), 3u);
    EXPECT_EQ(kept.gems()[0].index, 0);
    EXPECT_EQ(kept.gems()[1].index, 1);
    EXPECT_EQ(kept.gems()[2].index, 3);
    EXPECT_EQ(keptAt[0].first, QRectF(kept.gems()[2].corner + QPointF(1.5 * u, 1.5 * u), QSizeF(u, u)));
    const auto plus = live(kept, card(size, corner), 5.0);
    const QPointF p = kept.gems()[2].corner + QPointF(1.5 * u, 1.5 * u);
    EXPECT_EQ(plus[0].first, QRectF(QPointF(p.x() - u, p.y()), QPointF(p.x() + 2 * u, p.y() + u)));
    EXPECT_EQ(plus[1].first, QRectF(QPointF(p.x(), p.y() - u), QPointF(p.x() + u, p.y() + 2 * u)));
    // Before zero the gems are visited the same way round (a mod n is never negative).
    const auto early = live(kept, card(size, corner), -2.4 + 0.05);
    EXPECT_EQ(early[0].first, QRectF(kept.gems()[2].corner + QPointF(1.5 * u, 1.5 * u), QSizeF(u, u)));

    // Every corner kept clear: no gems, no sparkle, only the arrow's eight rows.
    const auto corners = rects(
        {QRectF(0, 0, 20, 20), QRectF(320, 0, 20, 20), QRectF(0, 460, 20, 20), QRectF(320, 460, 20, 20)});
    const auto none = live(bare, card(size, corners), 0.2);
    EXPECT_TRUE(bare.gems().empty());
    EXPECT_EQ(none.size(), 8u);
}

TEST(QuestLogFrame, CellsRoundAKeepClearOvalAreEmptyThenDark) {
    QuestLogFrame frame;
    const QRectF badge(-20, 200, 40, 80);  // an oval over the left edge
    live(frame, card(QSizeF(340, 480), rects({badge})), 1);
    const double u = frame.unit(), m = 1.5;
    const QPointF c = badge.center();
    auto reach = [&](QPointF p, double margin) {
        const double dx = (p.x() - c.x()) / (badge.width() / 2 + margin);
        const double dy = (p.y() - c.y()) / (badge.height() / 2 + margin);
        return dx * dx + dy * dy <= 1;
    };
    int empty = 0, dark = 0, lit = 0;
    for (int i = 0; i < frame.bands(); ++i) {
        for (double y = 180 + u / 2; y < 300; y += u) {
            const QPointF centre((i + 0.5) * u, y);
            const auto colour = colourOfCellAt(frame, centre);
            if (reach(centre, m)) {
                EXPECT_FALSE(colour) << i << " " << y;
                ++empty;
            } else if (reach(centre, m + u)) {
                EXPECT_EQ(colour, kInk) << i << " " << y;
                ++dark;
            } else {
                EXPECT_EQ(colour, frame.lit()[size_t(i)]) << i << " " << y;
                ++lit;
            }
        }
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(dark, 0);
    EXPECT_GT(lit, 0);
}

TEST(QuestLogFrame, TheArrowBlinksBobsAndHidesWhereItsTopMeetsAKeepClearOval) {
    const QSizeF size(340, 480);
    QuestLogFrame frame;
    const auto still = live(frame, card(size), 1);
    const double u = frame.unit();
    const int b = frame.bands();
    const double x0 = 340 - (b + 9) * u, y0 = 480 - (b + 6) * u;
    ASSERT_EQ(still.size(), 8u);  // no sparkle at t 1
    EXPECT_EQ(still[0].first, QRectF(QPointF(x0 - u, y0 - u), QPointF(x0 + 8 * u, y0 + u)));
    EXPECT_EQ(still[0].second, kInk);
    EXPECT_EQ(still[4].first, QRectF(QPointF(x0, y0), QPointF(x0 + 7 * u, y0 + u)));
    EXPECT_EQ(still[7].first, QRectF(QPointF(x0 + 3 * u, y0 + 3 * u), QPointF(x0 + 4 * u, y0 + 4 * u)));
    EXPECT_EQ(still[7].second, kWhite);
    // frac(1.4 t) ≥ 0.5: one cell down; frac(1.1 t) ≥ 0.7: hidden.
    const auto down = live(frame, card(size), 1.1);
    ASSERT_EQ(down.size(), 8u);
    EXPECT_DOUBLE_EQ(down[4].first.top(), y0 + u);
    EXPECT_TRUE(live(frame, card(size), 0.7).empty());

    // The middle of the body's top edge against an oval of a 4 × 4 rect grown by 2 (radius 4).
    const QPointF top(x0 + 3.5 * u, y0);
    for (const auto& [dx, shown] : {std::pair{3.9, false}, {4.1, true}}) {
        QuestLogFrame kept;
        const auto rect = rects({QRectF(top + QPointF(dx - 2, -2), QSizeF(4, 4))});
        EXPECT_EQ(live(kept, card(size, rect), 1).size(), shown ? 8u : 0u) << dx;
    }
}

TEST(QuestLogFrame, OnASmallCardTheArrowStaysOffTheRoundedCornersBand) {
    // 150 × 180 with the usual 24 radius: the arrow's place by the straight edges would lie on the
    // corner's curved band.
    const QSizeF size(150, 180);
    const double radius = 24;
    for (const double t : {1.0, 1.1}) {  // up, and bobbed one cell down
        SCOPED_TRACE(t);
        QuestLogFrame frame;
        const auto rows = live(frame, card(size, nullptr, radius), t);
        ASSERT_EQ(rows.size(), 8u);
        const double inner = radius - frame.bands() * frame.unit();
        const QPointF centre(size.width() - radius, size.height() - radius);
        for (const auto& [rect, colour] : rows) {
            const QPointF end = rect.bottomRight();
            const bool inCorner = end.x() > centre.x() && end.y() > centre.y();
            EXPECT_TRUE(!inCorner || std::hypot(end.x() - centre.x(), end.y() - centre.y()) <= inner)
                << rect.x() << "," << rect.y();
        }
        // Moved along the diagonal by whole cells from the straight-edge place.
        const double u = frame.unit();
        const double x0 = size.width() - (frame.bands() + 9) * u;
        const double shift = x0 - rows[4].first.left();
        EXPECT_GT(shift, 0);
        EXPECT_DOUBLE_EQ(std::fmod(shift, u), 0);
    }
}

TEST(QuestLogFrame, AStretchEndsInAShorterCellAndOneUnderAHundredthDrawsNothing) {
    // At s 0.4 and ratio 2: u 0.5, seven bands, corner squares of 56 cells (28 px).
    auto cellsAt = [](double width) {
        QuestLogFrame frame;
        frame.ratio = 2;
        live(frame, card(QSizeF(width, 300)), 1);
        EXPECT_DOUBLE_EQ(frame.unit(), 0.5);
        return frame.cellCount();
    };
    const int closed = cellsAt(56);
    EXPECT_EQ(cellsAt(56.005), closed);
    EXPECT_EQ(cellsAt(56.3), closed + 2 * 7);
    EXPECT_EQ(cellsAt(56.5), closed + 2 * 7);
    EXPECT_EQ(cellsAt(56.8), closed + 2 * 2 * 7);
}

}  // namespace
}  // namespace zt::cosmetics

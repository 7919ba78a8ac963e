// The hold menu's numbers: the springs and their entrances, closing from a half-open state, and where
// the picture, bar and card stand on a page (tall bubbles, both edges, no picture).

#include "features/chat/presentation/widgets/hold_menu_motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zt {
namespace {

TEST(HoldSpring, EndsAtItsEndsAndOvershootsByDamping) {
    struct Case {
        double damping;
        double peak;
    };
    for (const Case c : {Case{0.86, 1.005}, Case{0.74, 1.032}, Case{0.62, 1.084}, Case{0.55, 1.126}}) {
        EXPECT_EQ(holdSpring(c.damping, 0), 0);
        EXPECT_EQ(holdSpring(c.damping, 1), 1);
        double peak = 0;
        for (int i = 1; i < 1000; ++i)
            peak = std::max(peak, holdSpring(c.damping, i / 1000.0));
        EXPECT_NEAR(peak, c.peak, 0.002) << c.damping;
    }
}

TEST(HoldMenuMotion, TheNinthButtonEntersFrom042To092) {
    // Eight offered keys and the more button: button 8 starts at 0.14 + 0.28 and ends at 0.64 + 0.28.
    const int buttons = 9;
    EXPECT_DOUBLE_EQ(HoldMenuMotion::opening(0.42, buttons).buttons[8], 0.3);
    EXPECT_GT(HoldMenuMotion::opening(0.43, buttons).buttons[8], 0.3);
    EXPECT_DOUBLE_EQ(HoldMenuMotion::opening(0.92, buttons).buttons[8], 1.0);
    // Unclamped: a spring swings past its rest value on the way.
    double most = 0;
    for (int i = 0; i <= 100; ++i)
        most = std::max(most, HoldMenuMotion::opening(0.42 + 0.005 * i, buttons).buttons[8]);
    EXPECT_GT(most, 1.0);
}

TEST(HoldMenuMotion, ClosingFromHalfOpenHoldsTheButtonsAndFadesTheCardBelow045) {
    const int buttons = 7;
    const HoldMenuMotion half = HoldMenuMotion::opening(0.5, buttons);
    for (const double t : {0.5, 0.3, 0.1}) {
        const HoldMenuMotion m = HoldMenuMotion::at(t, true, 0.5, buttons);
        EXPECT_EQ(m.buttons, half.buttons) << t;
    }
    // left = t / closeFrom: 0.225 / 0.5 = 0.45 is where the card has faded away.
    EXPECT_GT(HoldMenuMotion::at(0.3, true, 0.5, buttons).menuOpacity, 0);
    EXPECT_DOUBLE_EQ(HoldMenuMotion::at(0.225, true, 0.5, buttons).menuOpacity, 0);
    EXPECT_DOUBLE_EQ(HoldMenuMotion::at(0.2, true, 0.5, buttons).barOpacity, 0);
    // At the start of the closing nothing jumps; at its end everything is back at rest.
    const HoldMenuMotion start = HoldMenuMotion::at(0.5, true, 0.5, buttons);
    EXPECT_DOUBLE_EQ(start.lift, half.lift);
    EXPECT_DOUBLE_EQ(start.menuScale, half.menuScale);
    EXPECT_DOUBLE_EQ(start.backdrop, half.backdrop);
    const HoldMenuMotion end = HoldMenuMotion::at(0, true, 0.5, buttons);
    EXPECT_DOUBLE_EQ(end.lift, 0);
    EXPECT_DOUBLE_EQ(end.backdrop, 0);
    EXPECT_DOUBLE_EQ(end.pop, 1);
    EXPECT_DOUBLE_EQ(end.menuScale, 0.85);
    EXPECT_DOUBLE_EQ(end.barScale, 0.8);
}

TEST(HoldMenuMotion, AtItsEndsTheMotionRests) {
    // Without animations the route runs 1 ms and the values jump to these.
    const HoldMenuMotion open = HoldMenuMotion::opening(1, 3);
    EXPECT_DOUBLE_EQ(open.backdrop, 1);
    EXPECT_DOUBLE_EQ(open.lift, 1);
    EXPECT_NEAR(open.pop, 1, 1e-12);
    EXPECT_DOUBLE_EQ(open.menuScale, 1);
    EXPECT_DOUBLE_EQ(open.menuOpacity, 1);
    EXPECT_DOUBLE_EQ(open.barScale, 1);
    for (double b : open.buttons)
        EXPECT_DOUBLE_EQ(b, 1);
    const HoldMenuMotion closed = HoldMenuMotion::opening(0, 3);
    EXPECT_DOUBLE_EQ(closed.backdrop, 0);
    EXPECT_DOUBLE_EQ(closed.menuOpacity, 0);
    EXPECT_DOUBLE_EQ(closed.menuScale, 0.55);
}

HoldMenuLayoutInput page(std::optional<QRectF> rect, bool mine = false, bool bar = true) {
    HoldMenuLayoutInput in;
    in.page = QSizeF(900, 700);
    in.rect = rect;
    if (rect)
        in.origin = rect->topLeft();
    in.mine = mine;
    in.hasBar = bar;
    in.barInset = bar ? 52 : 0;
    in.lift = 1;
    return in;
}

TEST(HoldMenuLayout, ATallBubbleIsCutTo48AndTheCardKeepsAllItCan) {
    // avail = 700 − 12 − 12 = 676; the card may take 676 − 60 − 8 − 48 = 560.
    HoldMenuLayoutInput in = page(QRectF(100, 50, 300, 900));
    const HoldMenuPlacement needsLittle = placeHoldMenu(in, 300);
    ASSERT_TRUE(needsLittle.preview);
    EXPECT_DOUBLE_EQ(needsLittle.menu.height(), 300);
    EXPECT_DOUBLE_EQ(needsLittle.preview->height(), 676 - 60 - 8 - 300);
    const HoldMenuPlacement needsMore = placeHoldMenu(in, 900);
    EXPECT_DOUBLE_EQ(needsMore.menuMaxHeight, 560);
    EXPECT_DOUBLE_EQ(needsMore.menu.height(), 560);
    EXPECT_DOUBLE_EQ(needsMore.preview->height(), 48);
    // The whole group stays inside: bar, picture, gap and card.
    EXPECT_DOUBLE_EQ(needsMore.bar->top(), 12);
    EXPECT_DOUBLE_EQ(needsMore.menu.bottom(), 700 - 12);
}

TEST(HoldMenuLayout, BubblesAtTheEdgesAreMovedInside) {
    struct Case {
        QRectF rect;
        double barTop;
    };
    // At the very top the bar sits 12 px from the edge; at the bottom the card ends 12 px above it.
    for (const Case c :
         {Case{QRectF(20, 0, 200, 40), 12}, Case{QRectF(20, 680, 200, 40), 700 - 12 - (60 + 40 + 8 + 150)}}) {
        const HoldMenuPlacement p = placeHoldMenu(page(c.rect), 150);
        ASSERT_TRUE(p.bar);
        EXPECT_DOUBLE_EQ(p.bar->top(), c.barTop);
        EXPECT_DOUBLE_EQ(p.preview->top(), c.barTop + 60);
        EXPECT_LE(p.menu.bottom(), 700 - 12);
    }
    // A keyboard (or bottom padding) pushes the group up by its height.
    HoldMenuLayoutInput in = page(QRectF(20, 680, 200, 40));
    in.keyboard = 100;
    EXPECT_DOUBLE_EQ(placeHoldMenu(in, 150).menu.bottom(), 700 - 100 - 12);
}

TEST(HoldMenuLayout, SidesFollowWhoseItemItIs) {
    const QRectF bubble(500, 300, 250, 60);
    const HoldMenuPlacement own = placeHoldMenu(page(bubble, true), 100);
    EXPECT_DOUBLE_EQ(own.menu.right(), 750);  // under the bubble's right edge
    EXPECT_DOUBLE_EQ(own.bar->left(), 12);
    EXPECT_DOUBLE_EQ(own.bar->right(), 900 - (52 + 150));
    const HoldMenuPlacement other = placeHoldMenu(page(bubble, false), 100);
    EXPECT_DOUBLE_EQ(other.menu.left(), 500);
    EXPECT_DOUBLE_EQ(other.bar->left(), 552);
    EXPECT_DOUBLE_EQ(other.bar->right(), 888);
    EXPECT_DOUBLE_EQ(other.menu.width(), 270);
}

TEST(HoldMenuLayout, WithoutAPictureTheGroupIsCentredAtTheEdge) {
    const HoldMenuPlacement p = placeHoldMenu(page(std::nullopt), 200);
    EXPECT_FALSE(p.preview);
    // total = 60 + 0 + 0 + 200; centred: (700 − 260) / 2.
    EXPECT_DOUBLE_EQ(p.bar->top(), 220);
    EXPECT_DOUBLE_EQ(p.menu.top(), 280);
    EXPECT_DOUBLE_EQ(p.menu.left(), 12);
    EXPECT_DOUBLE_EQ(p.bar->left(), 52 + 12);
}

TEST(HoldMenuLayout, ThePictureTravelsFromItsOriginWithTheLift) {
    HoldMenuLayoutInput in = page(QRectF(100, 0, 200, 40), false, true);
    in.origin = QPointF(100, 0);
    in.lift = 0;
    const HoldMenuPlacement atStart = placeHoldMenu(in, 100);
    EXPECT_DOUBLE_EQ(atStart.preview->top(), 0);
    EXPECT_DOUBLE_EQ(atStart.bar->top(), -60);  // the bar travels with it
    in.lift = 1;
    EXPECT_DOUBLE_EQ(placeHoldMenu(in, 100).preview->top(), 72);
}

TEST(HoldPreviewClip, AShortenedPictureIsCutFlat) {
    // Full height: the badge's reach below the bubble and the margin stay visible.
    EXPECT_EQ(holdPreviewClip(21, 100, 2, QSizeF(200, 100)), QRectF(QPointF(-21, -21), QPointF(221, 123)));
    EXPECT_EQ(holdPreviewClip(21, 100, 2, QSizeF(200, 99.6)), QRectF(QPointF(-21, -21), QPointF(221, 122.6)));
    // Shortened: cut at its own bottom edge.
    EXPECT_EQ(holdPreviewClip(21, 100, 2, QSizeF(200, 48)), QRectF(QPointF(-21, -21), QPointF(221, 48)));
}

}  // namespace
}  // namespace zt

/*
 * Checks the width rules with tables of values on and just beside each threshold, and the grid
 * rule with two windows of known width. The expected numbers are written out rather than computed
 * from the layout constants, so changing a constant fails here. The grid test creates widgets,
 * which requires a running QApplication.
 */
#include "core/layout/window_class.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <limits>

namespace zt {
namespace {

TEST(WindowClass, ThresholdsOfTheWindowWidth) {
    struct Case {
        double width;
        WindowClass expected;
        bool wide;
        bool large;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractional widths such as 599.9 and 1199.9 would fail if the width were rounded before the
    // comparison. The NaN row expects false from both predicates as well as the compact class.
    const Case cases[] = {
        {0, WindowClass::compact, false, false},     {389, WindowClass::compact, false, false},
        {599.9, WindowClass::compact, false, false}, {600, WindowClass::medium, true, false},
        {839.9, WindowClass::medium, true, false},   {840, WindowClass::expanded, true, false},
        {1199, WindowClass::expanded, true, false},  {1199.9, WindowClass::expanded, true, false},
        {1200, WindowClass::expanded, true, true},   {5000, WindowClass::expanded, true, true},
        {nan, WindowClass::compact, false, false},
    };
    for (const Case& c : cases) {
        // Adds the width to a failure message, since every row fails at the same source line.
        SCOPED_TRACE(c.width);
        EXPECT_EQ(windowClassFor(c.width), c.expected);
        EXPECT_EQ(isWideLayoutFor(c.width), c.wide);
        EXPECT_EQ(isLargeLayoutFor(c.width), c.large);
    }
}

TEST(WindowClass, BodyWidthLeavesRoomForRailOrSidebarAndDivider) {
    EXPECT_EQ(bodyWidthFor(500), 500);
    EXPECT_EQ(bodyWidthFor(599), 599);
    // 600 - 80 - 1: the first width at which the rail and divider are taken off.
    EXPECT_EQ(bodyWidthFor(600), 519);
    EXPECT_EQ(bodyWidthFor(1000), 919);
    EXPECT_EQ(bodyWidthFor(1199), 1118);
    // 1200 - 232 - 1: the sidebar replaces the rail here, so the body is narrower than at 1199.
    EXPECT_EQ(bodyWidthFor(1200), 967);
    EXPECT_EQ(bodyWidthFor(1300), 1067);
    EXPECT_EQ(bodyWidthFor(1000, 10), 909) << "the left inset is taken off too";
    EXPECT_EQ(bodyWidthFor(500, 10), 500) << "not on a compact layout";
}

TEST(WindowClass, ColumnsForClampsToOneAndTheMaximum) {
    struct Case {
        int maxColumns;
        double width;
        double cell;
        int expected;
    };
    // 879 / 440 is just under 2 and rounds down to 1, while 880 gives exactly 2. 5000 / 440 would
    // give 11 and is cut to the maximum. The last two rows cover a zero cell width and a maximum
    // of 0, which both end at 1.
    const Case cases[] = {
        {2, 879, 440, 1},  {2, 880, 440, 2}, {2, 5000, 440, 2}, {2, 100, 440, 1},
        {3, 1320, 440, 3}, {3, 0, 440, 1},   {2, 880, 0, 1},    {0, 5000, 440, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 / %2 max %3").arg(c.width).arg(c.cell).arg(c.maxColumns).toStdString());
        EXPECT_EQ(columnsFor(c.maxColumns, c.width, c.cell), c.expected);
    }
}

TEST(WindowClass, GridRuleFollowsTheWindow) {
    // A widget without a parent is its own window, so resize() alone sets the width the rule looks
    // at and nothing has to be shown.
    QWidget narrow;
    narrow.resize(500, 400);
    QWidget wide;
    wide.resize(1000, 400);

    const AdaptiveGridRule compact = adaptiveGridDelegate(&narrow, 4, 120, 1.0, 8, 8);
    EXPECT_TRUE(compact.fixedCount);
    // With a fixed count neither the width nor the extent of 120 matters.
    EXPECT_EQ(compact.columnsIn(1000), 4);
    // Four columns have three gaps of 8: (424 - 24) / 4 = 100.
    EXPECT_DOUBLE_EQ(compact.cellSize(424).width(), 100);

    const AdaptiveGridRule fitted = adaptiveGridDelegate(&wide, 4, 120, 2.0, 8, 0);
    EXPECT_FALSE(fitted.fixedCount);
    // As many as fit with cells at most 120 wide: 919 / 128 rounded up.
    EXPECT_EQ(fitted.columnsIn(919), 8);
    // Seven gaps of 8 leave 863, so each of the eight cells is 107.875 wide.
    EXPECT_LE(fitted.cellSize(919).width(), 120);
    // The aspect ratio is width over height, so 2.0 makes a cell half as high as it is wide.
    EXPECT_DOUBLE_EQ(fitted.cellSize(919).height(), fitted.cellSize(919).width() / 2);
}

}  // namespace
}  // namespace zt

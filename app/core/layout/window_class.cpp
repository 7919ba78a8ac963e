/*
 * Turns widths into window classes, body widths, column counts and cell sizes by plain arithmetic.
 * The functions that take a widget read the width of its top-level window and hand it to their
 * counterparts that take a number, so each threshold is tested in one place.
 * adaptiveGridDelegate() picks the grid's mode from the window, while the resulting rule computes
 * its columns from whatever width it is given later.
 */
#include "core/layout/window_class.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zt {

WindowClass windowClassFor(double windowWidth) {
    if (std::isnan(windowWidth)) {
        return WindowClass::compact;
    }
    // The larger threshold is tested first, since a width of 900 passes both.
    if (windowWidth >= layout::kExpandedFrom) {
        return WindowClass::expanded;
    }
    if (windowWidth >= layout::kMediumFrom) {
        return WindowClass::medium;
    }
    return WindowClass::compact;
}

bool isWideLayoutFor(double windowWidth) {
    return windowClassFor(windowWidth) != WindowClass::compact;
}

bool isLargeLayoutFor(double windowWidth) {
    return windowWidth >= layout::kLargeFrom;
}

double bodyWidthFor(double windowWidth, double leftInset) {
    if (!isWideLayoutFor(windowWidth)) {
        return windowWidth;
    }
    // At 1199 the body is 1199 - 80 - 1 = 1118, but at 1200 it is 1200 - 232 - 1 = 967: it gets
    // narrower when the sidebar replaces the rail.
    const double side = isLargeLayoutFor(windowWidth) ? layout::kSidebarWidth : layout::kRailWidth;
    return windowWidth - side - layout::kDividerWidth - leftInset;
}

double windowWidthOf(const QWidget* context) {
    return context ? context->window()->width() : 0;
}

WindowClass windowClassOf(const QWidget* context) {
    return windowClassFor(windowWidthOf(context));
}

bool isWideLayout(const QWidget* context) {
    return isWideLayoutFor(windowWidthOf(context));
}

bool isLargeLayout(const QWidget* context) {
    return isLargeLayoutFor(windowWidthOf(context));
}

int columnsFor(int maxColumns, double availableWidth, double cellWidth) {
    const int upper = std::max(1, maxColumns);
    // Written as a negation so that a NaN cell width is caught along with zero and negative ones.
    if (!(cellWidth > 0) || std::isnan(availableWidth)) {
        return 1;
    }
    const double ratio = std::floor(availableWidth / cellWidth);
    if (ratio <= 1) {
        return 1;
    }
    // The cap is applied while the ratio is still a double, because converting an infinite or huge
    // value to int is undefined.
    return ratio >= upper ? upper : static_cast<int>(ratio);
}

int AdaptiveGridRule::columnsIn(double width) const {
    if (fixedCount) {
        return std::max(1, crossAxisCount);
    }
    if (!(maxCrossAxisExtent > 0) || !(width > 0)) {
        return 1;
    }
    // Each column is counted with one gap and the result rounded up: 919 / (120 + 8) = 7.18 gives
    // 8 columns.
    return std::max(1, static_cast<int>(std::ceil(width / (maxCrossAxisExtent + crossAxisSpacing))));
}

QSizeF AdaptiveGridRule::cellSize(double width) const {
    const int columns = columnsIn(width);
    // Eight columns have seven gaps, so 919 - 7 * 8 = 863 is shared out at 107.875 each; gaps
    // wider than the grid leave 0 rather than a negative size.
    const double usable = std::max(0.0, width - crossAxisSpacing * (columns - 1));
    const double cross = usable / columns;
    const double aspect = childAspectRatio > 0 ? childAspectRatio : 1.0;
    return QSizeF(cross, cross / aspect);
}

AdaptiveGridRule adaptiveGridDelegate(const QWidget* context, int crossAxisCount, double maxCrossAxisExtent,
                                      double childAspectRatio, double crossAxisSpacing,
                                      double mainAxisSpacing) {
    AdaptiveGridRule rule;
    // The mode is fixed here, so a window resized across the 600 threshold needs a new rule.
    rule.fixedCount = !isWideLayout(context);
    rule.crossAxisCount = crossAxisCount;
    rule.maxCrossAxisExtent = maxCrossAxisExtent;
    rule.childAspectRatio = childAspectRatio;
    rule.crossAxisSpacing = crossAxisSpacing;
    rule.mainAxisSpacing = mainAxisSpacing;
    return rule;
}

}  // namespace zt

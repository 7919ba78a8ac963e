#pragma once
// The window classes and layout predicates every screen adapts to, and the grid and column
// helpers. All measurements are logical pixels. The window predicates measure the window (the
// top-level widget), the column helpers the width they are given.

#include <QSizeF>

class QWidget;

namespace zt {

enum class WindowClass { compact, medium, expanded };

namespace layout {
inline constexpr double kMediumFrom = 600;
inline constexpr double kExpandedFrom = 840;
inline constexpr double kLargeFrom = 1200;
inline constexpr double kSidebarWidth = 232;
// The rail's width as the body-width rule assumes it.
inline constexpr double kRailWidth = 80;
inline constexpr double kDividerWidth = 1;
// Bottom-bar labels shrink in windows narrower than this.
inline constexpr double kShrinkLabelsBelow = 390;
inline constexpr double kShrunkLabelSize = 11;
}  // namespace layout

// `expanded` from 840, `medium` from 600, else `compact`; a width that is not a number is compact.
WindowClass windowClassFor(double windowWidth);
// True from 600 (every class but compact).
bool isWideLayoutFor(double windowWidth);
// True from 1200.
bool isLargeLayoutFor(double windowWidth);
// The width left for the page body beside the navigation frame: the whole window on a compact
// layout, else the window minus the sidebar (large) or the rail, the divider and the left inset.
double bodyWidthFor(double windowWidth, double leftInset = 0);

// The width of the window that holds `context` (0 without a context).
double windowWidthOf(const QWidget* context);
WindowClass windowClassOf(const QWidget* context);
bool isWideLayout(const QWidget* context);
bool isLargeLayout(const QWidget* context);

// The integer part of availableWidth / cellWidth, clamped to 1..maxColumns.
int columnsFor(int maxColumns, double availableWidth, double cellWidth);

// A grid's layout rule: on a wide window as many columns as fit with cells at most
// `maxCrossAxisExtent` wide, on a compact window exactly `crossAxisCount` columns.
struct AdaptiveGridRule {
    bool fixedCount = true;
    int crossAxisCount = 1;
    double maxCrossAxisExtent = 0;
    double childAspectRatio = 1.0;
    double crossAxisSpacing = 0;
    double mainAxisSpacing = 0;

    bool operator==(const AdaptiveGridRule&) const = default;

    // The number of columns across `width`.
    int columnsIn(double width) const;
    // One cell's size across `width`.
    QSizeF cellSize(double width) const;
};

AdaptiveGridRule adaptiveGridDelegate(const QWidget* context, int crossAxisCount, double maxCrossAxisExtent,
                                      double childAspectRatio = 1.0, double crossAxisSpacing = 0,
                                      double mainAxisSpacing = 0);

}  // namespace zt

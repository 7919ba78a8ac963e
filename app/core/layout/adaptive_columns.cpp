/*
 * Implements a height-for-width layout whose geometry comes from one place: cellsFor computes a
 * box per item at the origin. heightForWidth measures those boxes and setGeometry moves them into
 * the real rectangle, so the reported height and the placed widgets agree. The column count
 * depends on the width alone and is worked out anew on each call.
 */
#include "core/layout/adaptive_columns.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/layout/window_class.h"

namespace zt {

AdaptiveColumns::AdaptiveColumns(double minCellWidth, int maxColumns, double spacing, QWidget* parent)
    : QLayout(parent), minCellWidth_(minCellWidth), maxColumns_(maxColumns), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to delete its own layout items. takeAt returns null once the list is
// empty, which ends the loop.
AdaptiveColumns::~AdaptiveColumns() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

int AdaptiveColumns::columnsIn(double width, double cellWidth, int maxColumns) {
    // The zt:: prefix is needed: inside the class the bare name finds the member function, not the
    // free one.
    return zt::columnsFor(maxColumns, width, cellWidth);
}

int AdaptiveColumns::columnsFor(double width) const {
    return zt::columnsFor(maxColumns_, width, minCellWidth_);
}

void AdaptiveColumns::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* AdaptiveColumns::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveColumns::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    return items_.takeAt(index);
}

int AdaptiveColumns::heightOf(QLayoutItem* item, int width) {
    if (item->hasHeightForWidth()) {
        return item->heightForWidth(width);
    }
    return item->sizeHint().height();
}

// Returns one box per item, in item order, which setGeometry relies on when it pairs them by
// index. Rows follow each other without a vertical gap; gap_ applies between columns only.
QList<QRect> AdaptiveColumns::cellsFor(int width) const {
    QList<QRect> cells;
    const int n = columnsFor(width);
    if (n <= 1) {
        int y = 0;
        for (QLayoutItem* item : items_) {
            const int h = heightOf(item, width);
            cells.append(QRect(0, y, width, h));
            y += h;
        }
        return cells;
    }
    const double cell = (width - gap_ * (n - 1)) / n;
    int y = 0;
    for (qsizetype start = 0; start < items_.size(); start += n) {
        int rowHeight = 0;
        for (int c = 0; c < n && start + c < items_.size(); ++c) {
            // Both edges are rounded from the exact position, so rounding errors do not add up
            // along a row. At width 901 with two columns and no gap a cell is 450.5: the first
            // runs from 0 to 451, the second from 451 to 901.
            const int x0 = static_cast<int>(std::round(c * (cell + gap_)));
            const int x1 = static_cast<int>(std::round(c * (cell + gap_) + cell));
            const int h = heightOf(items_[start + c], x1 - x0);
            // Each cell keeps its own height; only the start of the next row follows the tallest
            // one.
            cells.append(QRect(x0, y, x1 - x0, h));
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight;
    }
    return cells;
}

int AdaptiveColumns::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    int bottom = 0;
    for (const QRect& r : cellsFor(width - m.left() - m.right())) {
        // QRect::bottom() is the last row inside the box (y + height - 1), hence the + 1. With no
        // items the result is just the margins.
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return bottom + m.top() + m.bottom();
}

QSize AdaptiveColumns::sizeHint() const {
    int w = 0;
    for (QLayoutItem* item : items_) {
        w = std::max(w, item->sizeHint().width());
    }
    return QSize(w, heightForWidth(w));
}

QSize AdaptiveColumns::minimumSize() const {
    int w = 0;
    for (QLayoutItem* item : items_) {
        w = std::max(w, item->minimumSize().width());
    }
    // The height stays 0 because it depends on the width, which heightForWidth answers.
    return QSize(w, 0);
}

void AdaptiveColumns::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QRect> cells = cellsFor(inner.width());
    for (qsizetype i = 0; i < items_.size() && i < cells.size(); ++i) {
        items_[i]->setGeometry(cells[i].translated(inner.topLeft()));
    }
}

}  // namespace zt

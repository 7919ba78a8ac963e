/*
 * Measures and places buttons for Qt's layout system. fitsInRow chooses between row and stack, and
 * both heightForWidth and boxesFor follow it at the width inside the margins, so the height
 * reported to Qt agrees with the boxes placed later. setGeometry takes boxes that start at the
 * origin and shifts them inside the margins. Changing the items or a spacing invalidates the
 * layout, so that Qt measures again.
 */
#include "core/widgets/adaptive_button_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zt {

AdaptiveButtonRow::AdaptiveButtonRow(double spacing, double runSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing) {
    // Otherwise the style's default margins would narrow the width shared by the buttons.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. takeAt removes each one from the list before it is deleted and
// returns null once the list is empty, which ends the loop.
AdaptiveButtonRow::~AdaptiveButtonRow() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void AdaptiveButtonRow::setButtonSpacing(double spacing) {
    if (spacing == spacing_) {
        return;
    }
    spacing_ = spacing;
    invalidate();
}

void AdaptiveButtonRow::setRunSpacing(double runSpacing) {
    if (runSpacing == runSpacing_) {
        return;
    }
    runSpacing_ = runSpacing;
    invalidate();
}

void AdaptiveButtonRow::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveButtonRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveButtonRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int AdaptiveButtonRow::naturalWidth(QLayoutItem* item) {
    return item->sizeHint().width();
}

int AdaptiveButtonRow::heightAt(QLayoutItem* item, int width) {
    if (item->hasHeightForWidth()) {
        return item->heightForWidth(width);
    }
    return item->sizeHint().height();
}

// Two buttons in 300 with spacing 12 get (300 − 12) / 2 = 144 each. Callers must rule out an empty
// list first, since n is the divisor.
double AdaptiveButtonRow::cellWidth(double width) const {
    const auto n = static_cast<double>(items_.size());
    return (width - spacing_ * (n - 1)) / n;
}

bool AdaptiveButtonRow::fitsInRow(double width) const {
    // A NaN cell would fail every comparison below and force a stack.
    if (std::isinf(width) || std::isnan(width) || items_.isEmpty()) {
        return true;
    }
    const double cell = cellWidth(width);
    return std::all_of(items_.begin(), items_.end(),
                       [cell](QLayoutItem* item) { return naturalWidth(item) <= cell; });
}

QList<QRect> AdaptiveButtonRow::boxesFor(int width) const {
    QList<QRect> boxes;
    const qsizetype n = items_.size();
    if (n == 0) {
        return boxes;
    }
    boxes.resize(n);
    if (fitsInRow(width)) {
        const double cell = cellWidth(width);
        int rowHeight = 0;
        QList<int> heights;
        for (QLayoutItem* item : items_) {
            heights.append(heightAt(item, static_cast<int>(std::floor(cell))));
            rowHeight = std::max(rowHeight, heights.back());
        }
        double x = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Both edges are rounded from the exact position, so rounding errors do not add up
            // along the row. At width 301 with spacing 12 the cell is 144.5: the boxes span 0 to
            // 145 and 157 to 301. No box is narrower than the floored width its height was
            // measured at.
            const int left = static_cast<int>(std::round(x));
            const int right = static_cast<int>(std::round(x + cell));
            boxes[i] = QRect(left, (rowHeight - heights[i]) / 2, right - left, heights[i]);
            x += cell + spacing_;
        }
        return boxes;
    }
    double y = 0;
    // Walks backwards to put the last button at the top, but stores by index, so boxes stay in
    // child order as setGeometry expects.
    for (qsizetype i = n - 1; i >= 0; --i) {
        const int h = heightAt(items_[i], width);
        boxes[i] = QRect(0, static_cast<int>(std::round(y)), width, h);
        y += h + runSpacing_;
    }
    return boxes;
}

int AdaptiveButtonRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    if (items_.isEmpty()) {
        return m.top() + m.bottom();
    }
    double h = 0;
    if (fitsInRow(inner)) {
        const int cell = static_cast<int>(std::floor(cellWidth(inner)));
        for (QLayoutItem* item : items_) {
            h = std::max<double>(h, heightAt(item, cell));
        }
    } else {
        for (QLayoutItem* item : items_) {
            h += heightAt(item, inner);
        }
        h += runSpacing_ * static_cast<double>(items_.size() - 1);
    }
    // Rounds up so that a fractional run spacing does not cost the stack its last pixel.
    return static_cast<int>(std::ceil(h)) + m.top() + m.bottom();
}

QSize AdaptiveButtonRow::sizeHint() const {
    if (items_.isEmpty()) {
        return QSize(0, 0);
    }
    int widest = 0;
    int tallest = 0;
    for (QLayoutItem* item : items_) {
        widest = std::max(widest, naturalWidth(item));
        tallest = std::max(tallest, item->sizeHint().height());
    }
    const auto n = static_cast<double>(items_.size());
    const QMargins m = contentsMargins();
    // Cells are equal, so the widest button sets them all. Widths 100 and 140 need 140 × 2 + 12 =
    // 292; their plain sum, 252, would give cells of 120 and force a stack.
    const int w = static_cast<int>(std::ceil(widest * n + spacing_ * (n - 1)));
    return QSize(w + m.left() + m.right(), tallest + m.top() + m.bottom());
}

QSize AdaptiveButtonRow::minimumSize() const {
    int widest = 0;
    for (QLayoutItem* item : items_) {
        widest = std::max(widest, item->minimumSize().width());
    }
    const QMargins m = contentsMargins();
    // The height stays 0 because it depends on the width; heightForWidth supplies it.
    return QSize(widest + m.left() + m.right(), 0);
}

void AdaptiveButtonRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QRect> boxes = boxesFor(inner.width());
    for (qsizetype i = 0; i < items_.size(); ++i) {
        items_[i]->setGeometry(boxes[i].translated(inner.topLeft()));
    }
}

}  // namespace zt

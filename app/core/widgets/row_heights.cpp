/*
 * Keeps row heights beside a Fenwick tree of their sums, so changing one height, summing the rows
 * before an index and finding the row at an offset each take logarithmic steps. Inserting,
 * removing and resetting edit the list, then rebuild the whole tree in linear time, since later
 * rows change slots. Slot i, counted from one, sums the i & -i heights ending at row i - 1.
 */
#include "core/widgets/row_heights.h"

#include <algorithm>

namespace zt {

void RowHeights::rebuild() {
    const qsizetype n = heights_.size();
    tree_ = QList<double>(n + 1, 0.0);
    // Lower slots have already pushed their sums into slot i, so one pass suffices: heights 10,
    // 20, 30 give 10, 30, 30.
    for (qsizetype i = 1; i <= n; ++i) {
        tree_[i] += heights_[i - 1];
        const qsizetype parent = i + (i & -i);
        if (parent <= n)
            tree_[parent] += tree_[i];
    }
}

void RowHeights::set(qsizetype index, double height) {
    if (index < 0 || index >= heights_.size())
        return;
    const double delta = height - heights_[index];
    if (delta == 0)
        return;
    heights_[index] = height;
    for (qsizetype i = index + 1; i < tree_.size(); i += i & -i)
        tree_[i] += delta;
}

void RowHeights::insert(qsizetype at, qsizetype count, double height) {
    if (count <= 0)
        return;
    heights_.insert(std::clamp<qsizetype>(at, 0, heights_.size()), count, height);
    rebuild();
}

void RowHeights::insert(qsizetype at, const QList<double>& heights) {
    if (heights.isEmpty())
        return;
    at = std::clamp<qsizetype>(at, 0, heights_.size());
    heights_.insert(at, heights.size(), 0.0);
    std::copy(heights.begin(), heights.end(), heights_.begin() + at);
    rebuild();
}

void RowHeights::remove(qsizetype at, qsizetype count) {
    if (at < 0 || count <= 0 || at >= heights_.size())
        return;
    heights_.remove(at, std::min(count, heights_.size() - at));
    rebuild();
}

void RowHeights::reset(const QList<double>& heights) {
    heights_ = heights;
    rebuild();
}

double RowHeights::before(qsizetype index) const {
    // An index equal to the row count gives the total height.
    index = std::clamp<qsizetype>(index, 0, heights_.size());
    double sum = 0;
    for (qsizetype i = index; i > 0; i -= i & -i)
        sum += tree_[i];
    return sum;
}

qsizetype RowHeights::indexAt(double offset) const {
    const qsizetype n = heights_.size();
    if (n == 0)
        return -1;
    if (offset < 0)
        return 0;
    // Binary lifting: the largest prefix whose sum is <= offset is the count of rows wholly before.
    qsizetype pos = 0;
    double rest = offset;
    qsizetype step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        // Relies on heights not being negative. With heights 10, 20, 30, offset 30 takes step 2,
        // leaving rest 0, and lands on row 2: a boundary belongs to the row after it.
        if (pos + step <= n && tree_[pos + step] <= rest) {
            pos += step;
            rest -= tree_[pos];
        }
    }
    // An offset at or past the total counts every row, so it is held to the last.
    return std::min(pos, n - 1);
}

}  // namespace zt

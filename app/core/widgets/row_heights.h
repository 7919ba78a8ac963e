#pragma once
// The heights of a list's rows in a Fenwick tree: the top of any row (the sum of the heights before
// it) and the row at any offset in O(log n); a height change in O(log n); inserting or removing rows
// rebuilds the tree in O(n), once per batch.

#include <QList>

namespace zt {

class RowHeights {
public:
    qsizetype size() const { return heights_.size(); }
    double at(qsizetype index) const { return heights_.at(index); }
    void set(qsizetype index, double height);
    void insert(qsizetype at, qsizetype count, double height);
    void insert(qsizetype at, const QList<double>& heights);
    void remove(qsizetype at, qsizetype count);
    void reset(const QList<double>& heights);

    // The sum of the heights of rows [0, index).
    double before(qsizetype index) const;
    double total() const { return before(heights_.size()); }
    // The row whose span [before(i), before(i + 1)) holds `offset`: 0 below 0, size() − 1 past the end,
    // -1 when empty. Rows of no height never hold an offset.
    qsizetype indexAt(double offset) const;

private:
    void rebuild();

    QList<double> heights_;
    QList<double> tree_;  // 1-based
};

}  // namespace zt

/*
 * Holds the list's rows and turns each edit into a signal sent once the rows have changed. The key
 * index is lazy: edits that shift positions or change keys only mark it stale, and the next lookup
 * rebuilds it in one pass. A keyed update goes through the same remove and insert steps, so
 * listeners hear several small edits, each indexed against the rows as they stand then.
 */
#include "core/widgets/painted_list_model.h"

#include <algorithm>

namespace zt {

PaintedListModel::PaintedListModel(QObject* parent) : QObject(parent) {}

void PaintedListModel::reindex() const {
    if (indexed_)
        return;
    byKey_.clear();
    byKey_.reserve(rows_.size());
    // With duplicate keys the last row wins.
    for (qsizetype i = 0; i < rows_.size(); ++i)
        byKey_.insert(rows_[i].key, i);
    indexed_ = true;
}

qsizetype PaintedListModel::indexOf(const QString& key) const {
    reindex();
    return byKey_.value(key, -1);
}

void PaintedListModel::insert(qsizetype at, const QList<PaintedRow>& rows) {
    if (rows.isEmpty())
        return;
    at = std::clamp<qsizetype>(at, 0, rows_.size());
    rows_.insert(at, rows.size(), PaintedRow{});
    std::copy(rows.begin(), rows.end(), rows_.begin() + at);
    indexed_ = false;
    Q_EMIT rowsInserted(at, rows.size());
}

void PaintedListModel::remove(qsizetype at, qsizetype count) {
    if (at < 0 || count <= 0 || at >= rows_.size())
        return;
    // With 5 rows, remove(3, 10) takes and tells only 2.
    count = std::min(count, rows_.size() - at);
    rows_.remove(at, count);
    indexed_ = false;
    Q_EMIT rowsRemoved(at, count);
}

void PaintedListModel::replace(qsizetype at, const PaintedRow& row) {
    if (at < 0 || at >= rows_.size())
        return;
    // Positions don't move here, so the index stays valid unless the key differs.
    if (rows_[at].key != row.key)
        indexed_ = false;
    rows_[at] = row;
    Q_EMIT rowsChanged(at, 1);
}

void PaintedListModel::reset(const QList<PaintedRow>& rows) {
    rows_ = rows;
    indexed_ = false;
    ++resets_;
    Q_EMIT modelReset();
}

PaintedListModel::UpdateCounts PaintedListModel::update(const QList<PaintedRow>& next) {
    UpdateCounts counts;
    QHash<QString, qsizetype> nextIndex;
    nextIndex.reserve(next.size());
    for (qsizetype j = 0; j < next.size(); ++j)
        nextIndex.insert(next[j].key, j);

    // 1. Rows that go, and rows whose key moved against the others (kept: increasing next index).
    QList<bool> keep(rows_.size(), false);
    qsizetype lastKept = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const qsizetype j = nextIndex.value(rows_[i].key, -1);
        // A missing key gives -1 and is never kept. The scan is greedy: from A B C to B C A, A is
        // kept at 2, so B (0) and C (1) are removed and inserted again.
        if (j > lastKept) {
            keep[i] = true;
            lastKept = j;
        }
    }
    // Back to front, so removals don't shift the indices in keep still to be visited.
    for (qsizetype i = rows_.size() - 1; i >= 0;) {
        if (keep[i]) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !keep[first - 1])
            --first;
        counts.removed += i - first + 1;
        remove(first, i - first + 1);
        i = first - 1;
    }

    // 2. Walk the new rows: kept rows line up in order; the others are inserted in runs.
    qsizetype changedFirst = -1;
    qsizetype changedCount = 0;
    const auto flushChanged = [&] {
        if (changedCount > 0)
            Q_EMIT rowsChanged(changedFirst, changedCount);
        changedFirst = -1;
        changedCount = 0;
    };
    for (qsizetype j = 0; j < next.size();) {
        if (j < rows_.size() && rows_[j].key == next[j].key) {
            PaintedRow& row = rows_[j];
            // Data is compared by pointer, so a new object with equal content counts as a change.
            if (row.kind != next[j].kind || row.data != next[j].data) {
                row = next[j];
                ++counts.replaced;
                if (changedCount > 0 && changedFirst + changedCount == j) {
                    ++changedCount;
                } else {
                    flushChanged();
                    changedFirst = j;
                    changedCount = 1;
                }
            }
            ++j;
            continue;
        }
        flushChanged();
        // Every remaining old row is kept, so the one at j comes later in `next`.
        const qsizetype end = j < rows_.size() ? nextIndex.value(rows_[j].key) : next.size();
        insert(j, next.mid(j, end - j));
        counts.inserted += end - j;
        j = end;
    }
    // A run that reaches the last row is still pending here.
    flushChanged();
    return counts;
}

}  // namespace zt

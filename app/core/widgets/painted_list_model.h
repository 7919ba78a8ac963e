#pragma once
// The rows of a painted list, in list order (for a reversed list, index 0 is the bottom row).
//
//     PaintedListModel model;
//     model.update(rowsNow);   // inserts, removes and replaces by key; never a reset once filled
//
// Changes are told in runs (first index, count) after they are made; the list re-lays out only the
// rows named. `update` keeps every row whose key stays, replaces those whose kind or data object
// changed, and inserts and removes the rest, so a list keeps its place, its layouts and its
// animations across a new state. A key that moves against the others is removed and inserted again.
// UI thread only.

#include <QHash>
#include <QList>
#include <QObject>

#include "core/widgets/painted_list_rows.h"

namespace zt {

class PaintedListModel : public QObject {
    Q_OBJECT

public:
    explicit PaintedListModel(QObject* parent = nullptr);

    qsizetype size() const { return rows_.size(); }
    const PaintedRow& at(qsizetype index) const { return rows_.at(index); }
    const QList<PaintedRow>& rows() const { return rows_; }
    // -1 when no row has the key.
    qsizetype indexOf(const QString& key) const;

    void insert(qsizetype at, const QList<PaintedRow>& rows);
    void append(const QList<PaintedRow>& rows) { insert(rows_.size(), rows); }
    void remove(qsizetype at, qsizetype count);
    void replace(qsizetype at, const PaintedRow& row);
    // Replaces every row at once (a reset); `update` is the way for a list on screen.
    void reset(const QList<PaintedRow>& rows);

    struct UpdateCounts {
        qsizetype inserted = 0;
        qsizetype removed = 0;
        qsizetype replaced = 0;
    };
    // Turns the rows into `next` by key (see the header comment).
    UpdateCounts update(const QList<PaintedRow>& next);

    // How many resets were told (tests).
    int resetCount() const { return resets_; }

Q_SIGNALS:
    void rowsInserted(qsizetype first, qsizetype count);
    void rowsRemoved(qsizetype first, qsizetype count);
    void rowsChanged(qsizetype first, qsizetype count);
    void modelReset();

private:
    void reindex() const;

    QList<PaintedRow> rows_;
    mutable QHash<QString, qsizetype> byKey_;
    mutable bool indexed_ = true;
    int resets_ = 0;
};

}  // namespace zt

#pragma once
// A column of rows that the user puts in order by dragging: by a row's handle at once, or anywhere on
// the row after holding the button for half a second. The dragged row follows the pointer; on release
// the column reports the move (the new index counted in the list without the moved row) and lays the
// rows out again. The column keeps no order of its own: its owner rebuilds the rows.
//
//     auto* column = new ReorderColumn([this](int from, int to) { moveEntry(from, to); }, this);
//     column->addRow(row, handle);
//
// UI thread only.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace zt {

class ReorderColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kLongPressMs = 500;

    explicit ReorderColumn(std::function<void(int from, int to)> onDrop, QWidget* parent = nullptr);

    // `handle` (inside `row`) starts a drag at once; with `anywhere` the whole row does after a hold.
    void addRow(QWidget* row, QWidget* handle, bool anywhere = false);
    int count() const { return int(rows_.size()); }
    QWidget* rowAt(int index) const { return rows_.value(index); }
    // The index a row dropped with its centre at `y` (column coordinates) would take.
    int dropIndex(int from, int y) const;
    bool isDragging() const { return dragging_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOf(QObject* watched) const;
    void finish();

    std::function<void(int, int)> onDrop_;
    QVBoxLayout* layout_;
    QList<QPointer<QWidget>> rows_;
    QList<QPointer<QWidget>> handles_;
    QList<bool> anywhere_;
    std::optional<int> pressed_;
    bool pressedOnHandle_ = false;
    qint64 pressedAt_ = 0;
    int grabOffset_ = 0;
    std::optional<int> dragging_;
};

}  // namespace zt

/*
 * Turns mouse events on the rows and their handles, caught by an event filter, into a drag and one
 * reported move. A press notes the row, the time and the grab point; a move may start the drag and
 * then carries the row; the release works out the new index and tells the owner. The parallel
 * lists share one index per row, so they have to grow together.
 */
#include "features/character/presentation/profile/reorder_column.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "libs/async/clock.h"

namespace zt {

ReorderColumn::ReorderColumn(std::function<void(int from, int to)> onDrop, QWidget* parent)
    : QWidget(parent), onDrop_(std::move(onDrop)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void ReorderColumn::addRow(QWidget* row, QWidget* handle, bool anywhere) {
    row->setParent(this);
    layout_->addWidget(row);
    rows_.append(row);
    handles_.append(handle);
    anywhere_.append(anywhere);
    if (handle) {
        handle->setCursor(Qt::OpenHandCursor);
        handle->installEventFilter(this);
    }
    if (anywhere) {
        row->installEventFilter(this);
    }
}

int ReorderColumn::indexOf(QObject* watched) const {
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i) == watched || handles_.at(i) == watched) {
            return i;
        }
    }
    return -1;
}

// Counts the other rows whose centre lies above `y`. With centres at 19, 59 and 99, row 0 dropped
// at y = 70 passes only the second row and gets index 1.
int ReorderColumn::dropIndex(int from, int y) const {
    int index = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        if (i == from || !rows_.at(i)) {
            continue;
        }
        const QRect r = layout_->itemAt(i) ? layout_->itemAt(i)->geometry() : rows_.at(i)->geometry();
        if (r.center().y() < y) {
            ++index;
        }
    }
    return index;
}

bool ReorderColumn::eventFilter(QObject* watched, QEvent* event) {
    const int index = indexOf(watched);
    if (index < 0) {
        return QWidget::eventFilter(watched, event);
    }
    QWidget* row = rows_.at(index);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || dragging_) {
                break;
            }
            pressed_ = index;
            pressedOnHandle_ = watched == handles_.at(index);
            pressedAt_ = async::defaultClock().monotonicMs();
            grabOffset_ = row->mapFromGlobal(mouse->globalPosition().toPoint()).y();
            if (pressedOnHandle_) {
                dragging_ = index;
                row->raise();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // No timer runs: the hold is checked when a move arrives, so a press held still starts
            // nothing until the pointer moves at 500 ms or later.
            if (!dragging_ && pressed_ == index && anywhere_.at(index) &&
                async::defaultClock().monotonicMs() - pressedAt_ >= kLongPressMs) {
                dragging_ = index;
                row->raise();
            }
            if (dragging_ == index) {
                const int y = mapFromGlobal(mouse->globalPosition().toPoint()).y() - grabOffset_;
                // Keeps the row's centre within the column: a row 40 high in a column of 120 gets
                // y from -20 to 100.
                row->move(row->x(), std::clamp(y, -row->height() / 2, height() - row->height() / 2));
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            const bool wasDragging = dragging_ == index;
            pressed_.reset();
            if (wasDragging) {
                finish();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReorderColumn::finish() {
    // The index is taken while the row still stands where it was dropped; activating the layout
    // then puts it back in its slot. `dragging_` is cleared before `onDrop_` runs, so the owner
    // sees no drag going on.
    const int from = *dragging_;
    dragging_.reset();
    QWidget* row = rows_.value(from);
    const int to = row ? dropIndex(from, row->geometry().center().y()) : from;
    layout_->invalidate();
    layout_->activate();
    if (to != from && onDrop_) {
        onDrop_(from, to);
    }
}

}  // namespace zt

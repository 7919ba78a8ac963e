// Pointer, keyboard and drag input of the painted list.
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_accessible.h"
#include "core/widgets/painted_list_model.h"
#include "libs/async/clock.h"

namespace zt {

namespace {
// Distance in pixels that a press may wander before it stops being a long press, and that it must
// exceed sideways to become a swipe.
constexpr double kSwipeSlop = 8;
constexpr double kWheelNotchPx = 60;
}  // namespace

// Leave is handed to leaveEvent here so that hover and cursor are dropped when the pointer leaves
// the viewport, and it still goes on to the base class. A tooltip request ends here even when
// there is no text, which also hides a tip left from another row.
bool PaintedList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        leaveEvent(event);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<RowUnder> under = rowUnder(help->pos());
        const QString text =
            under ? under->delegate->toolTipAt(*under->row, *under->layout, under->local) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Resolves a viewport position to its row, delegate and layout, or nothing if one of them is
// missing. The result holds pointers into the model and the layouts, so use it at once and don't
// keep it across a change of rows. `local` is relative to the row: (30, 130) over a row at (0,
// 100) gives (30, 30).
std::optional<PaintedList::RowUnder> PaintedList::rowUnder(QPointF pos) const {
    const qsizetype at = indexAt(pos);
    if (at < 0 || !model_)
        return std::nullopt;
    const PaintedRow& row = model_->at(at);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    const PaintedRowLayout* layout = layoutOf(at);
    if (!d || !layout)
        return std::nullopt;
    return RowUnder{&row, d, layout, pos - rowRect(at).topLeft()};
}

// cursorBefore_ has two levels. The outer one says that a delegate's cursor is showing; the inner
// one holds the cursor set on the viewport before, or nothing if it had none of its own. Restoring
// needs both, since setting back an inherited cursor would pin it to the viewport.
void PaintedList::updateCursor(QPointF pos) {
    const std::optional<RowUnder> under = rowUnder(pos);
    const std::optional<Qt::CursorShape> shape =
        under ? under->delegate->cursorAt(*under->row, *under->layout, under->local) : std::nullopt;
    QWidget* port = viewport();
    if (shape) {
        // Saved just on the first override. Moving straight from one shape to another would
        // otherwise save the delegate's shape as the one to restore.
        if (!cursorBefore_)
            cursorBefore_ =
                port->testAttribute(Qt::WA_SetCursor) ? std::optional<QCursor>(port->cursor()) : std::nullopt;
        port->setCursor(*shape);
    } else if (cursorBefore_) {
        if (*cursorBefore_)
            port->setCursor(**cursorBefore_);
        else
            port->unsetCursor();
        cursorBefore_.reset();
    }
}

void PaintedList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        bumpLayoutGeneration();
}

// hidden_ is cleared before the relayout and the frame request, so both already run with the list
// counted as shown.
void PaintedList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (!hidden_)
        return;
    hidden_ = false;
    // Rows that moved on while hidden show where they are now.
    relayout();
    viewport()->update();
    scheduleFrame();
}

void PaintedList::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    hidden_ = true;
    // No clock reading here: a window closing as it is destroyed hides its lists last.
    if (ticker_->isActive() && !selfMoving())
        ticker_->cancel();
}

void PaintedList::wheelEvent(QWheelEvent* event) {
    // Pixel deltas are used as they come. Otherwise 120 angle units make one notch: a turn of 60
    // units moves 30 pixels.
    const double dy = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                    : event->angleDelta().y() / 120.0 * kWheelNotchPx;
    if (dy == 0)
        return;
    // Whether the wheel moved anything is told by comparing offsets, so scrollByReader has to
    // change offset_ before it returns.
    const double before = offset_;
    scrollByReader(reversed_ ? dy : -dy);
    // A list that cannot move that way (one that fits, or one at its end) leaves the wheel to what
    // it lies in: a short list inside a scrolling page must not stop the page under the pointer.
    if (offset_ == before) {
        event->ignore();
        return;
    }
    event->accept();
}

// An index out of range clears the current row instead of being clamped. A part that was current
// is dropped in either case, even if the row stays the same.
void PaintedList::setCurrentIndex(qsizetype index) {
    if (index < -1 || index >= heights_.size())
        index = -1;
    setCurrent(index, -1);
}

void PaintedList::notifyFocus() {
    painted_list_accessible::focusMoved(*this);
}

// Both fields change before the repaint, the signal and the focus notice, so listeners see the new
// state. Moving from part 0 to part 1 of row 2 repaints that row once and reports the focus, but
// emits no currentChanged, which is about rows.
void PaintedList::setCurrent(qsizetype index, int part) {
    if (index < 0)
        part = -1;
    if (index == current_ && part == currentPart_)
        return;
    const qsizetype before = current_;
    current_ = index;
    currentPart_ = part;
    updateRow(before);
    if (current_ != before)
        updateRow(current_);
    if (current_ != before)
        Q_EMIT currentChanged(current_);
    // Comes after the signal and reads the current row afresh, so if a handler moved it again, the
    // latest place is reported.
    notifyFocus();
}

// Const, so it makes do with the layout layoutOf has; a row without one tells no parts. Boxes are
// relative to the row.
QList<AccessiblePart> PaintedList::partsOf(qsizetype index) const {
    if (!model_ || index < 0 || index >= model_->size())
        return {};
    const PaintedRow& row = model_->at(index);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    const PaintedRowLayout* layout = layoutOf(index);
    if (!d || !layout)
        return {};
    return d->accessibleParts(row, *layout);
}

// Goes through ensureLayout, unlike partsOf, because keyboard travel also asks about rows that may
// have no layout yet.
QList<AccessiblePart> PaintedList::focusablePartsOf(qsizetype index) {
    if (!model_ || index < 0 || index >= model_->size())
        return {};
    const PaintedRow& row = model_->at(index);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    const PaintedRowLayout* layout = d ? ensureLayout(index) : nullptr;
    if (!layout)
        return {};
    QList<AccessiblePart> parts = d->accessibleParts(row, *layout);
    parts.removeIf([](const AccessiblePart& p) { return !p.focusable; });
    return parts;
}

// A row can be current if it is selectable itself or has a focusable part. Selectable is asked
// first, which spares such rows the layout needed to list their parts.
bool PaintedList::reachable(qsizetype index) {
    if (!model_ || index < 0 || index >= model_->size())
        return false;
    const PaintedRow& row = model_->at(index);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    return d && (d->selectable(row) || !focusablePartsOf(index).isEmpty());
}

// Shared by the keyboard and assistive technology. It reports the centre of the part's box as the
// click position, as there is no pointer. False means that the part is missing or disabled. It
// returns right after the signal, whose handler may change the rows.
bool PaintedList::clickPart(qsizetype index, int part) {
    for (const AccessiblePart& p : partsOf(index)) {
        if (p.part == part && p.enabled) {
            Q_EMIT rowClicked(index, part, p.box.center());
            return true;
        }
    }
    return false;
}

// Makes the nearest reachable row at or beyond `to` current, picks a part in it and scrolls it
// into view. If travel runs off the end of the list, nothing changes.
void PaintedList::moveCurrent(qsizetype to) {
    if (!model_ || model_->size() == 0)
        return;
    const qsizetype n = model_->size();
    // Lets callers overshoot: a page down beyond the end aims at the last row.
    to = std::clamp<qsizetype>(to, 0, n - 1);
    // Up and Down keep the column of the part they leave, as near as the new row allows.
    std::optional<double> column;
    for (const AccessiblePart& p : partsOf(current_))
        if (p.part == currentPart_)
            column = p.box.center().x();
    // Step over rows that cannot be current, in the direction of travel.
    const qsizetype step = to >= current_ ? 1 : -1;
    qsizetype at = to;
    while (at >= 0 && at < n && !reachable(at))
        at += step;
    if (at < 0 || at >= n)
        return;
    int part = -1;
    const QList<AccessiblePart> parts = focusablePartsOf(at);
    if (!parts.isEmpty()) {
        part = parts.first().part;
        // Leaving a part centred at 150 for a row with parts at 50, 140 and 230 picks the one at
        // 140. On a tie the earlier part stays, as the comparison is strict.
        if (column) {
            double best = std::abs(parts.first().box.center().x() - *column);
            for (const AccessiblePart& p : parts) {
                const double distance = std::abs(p.box.center().x() - *column);
                if (distance < best) {
                    best = distance;
                    part = p.part;
                }
            }
        }
    }
    setCurrent(at, part);
    // Bring it fully on screen with the least move.
    const double edge = edgeOf(at);
    const double h = heightOf(at);
    // With offset 100 and a viewport 400 high, a row from 480 to 540 ends 40 below the view, so
    // the offset becomes 540 - 400 = 140. A row already in full view causes no scrolling.
    if (edge < offset_) {
        applyOffset(edge, true);
    } else if (edge + h > offset_ + viewportHeight()) {
        applyOffset(edge + h - viewportHeight(), true);
    }
    relayout();
}

// Moves by one part, with `step` 1 or -1, and crosses into a neighbouring row at either end. If
// the current part is not among the focusable ones, it goes straight to the next row.
void PaintedList::movePart(int step) {
    if (!model_ || model_->size() == 0)
        return;
    if (current_ < 0)
        return;
    const QList<AccessiblePart> parts = focusablePartsOf(current_);
    qsizetype at = -1;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts.at(i).part == currentPart_)
            at = i;
    if (at >= 0 && at + step >= 0 && at + step < parts.size()) {
        setCurrent(current_, parts.at(at + step).part);
        return;
    }
    // Past the row's ends: the next row in reading order.
    const qsizetype next = reversed_ ? -step : step;
    for (qsizetype row = current_ + next; row >= 0 && row < model_->size(); row += next) {
        if (!reachable(row))
            continue;
        const QList<AccessiblePart> there = focusablePartsOf(row);
        moveCurrent(row);
        // moveCurrent chose a part by column, which suits Up and Down. Here reading order counts:
        // going forward enters at the row's first part, going back at its last.
        if (!there.isEmpty())
            setCurrent(row, step > 0 ? there.first().part : there.last().part);
        return;
    }
}

// Cases that break out of the switch have used the key and reach accept() at the end; those that
// return have passed it to the base class.
void PaintedList::keyPressEvent(QKeyEvent* event) {
    // Up means toward the top of the screen: older rows in a reversed list.
    const qsizetype up = reversed_ ? 1 : -1;
    // The distance between the ends of the visible range, but at least 1: a range from 10 to 17
    // gives a page of 7.
    const qsizetype page = [&] {
        const auto range = visibleRange();
        return range ? std::max<qsizetype>(1, range->second - range->first) : 1;
    }();
    // With no current row, travel starts from what the reader sees, the first row of the visible
    // range.
    const qsizetype from = current_ < 0 ? (visibleRange() ? visibleRange()->first : 0) : current_;
    const qsizetype last = model_ ? model_->size() - 1 : -1;
    switch (event->key()) {
        case Qt::Key_Up:
            // The first press with no current row lands on the starting row itself and does not
            // step past it.
            moveCurrent(current_ < 0 ? from : from + up);
            break;
        case Qt::Key_Down:
            moveCurrent(current_ < 0 ? from : from - up);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Forward follows the reading direction: Right in a left-to-right layout, Left in a
            // right-to-left one.
            const bool forward = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
            if (current_ < 0 || focusablePartsOf(current_).isEmpty()) {
                // No part to move from: the keys belong to whoever wants them.
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            movePart(forward ? 1 : -1);
            break;
        }
        case Qt::Key_PageUp:
            moveCurrent(from + up * page);
            break;
        case Qt::Key_PageDown:
            moveCurrent(from - up * page);
            break;
        case Qt::Key_Home:
            // Home means the top of the screen, which in a reversed list is the highest index.
            moveCurrent(reversed_ ? last : 0);
            break;
        case Qt::Key_End:
            moveCurrent(reversed_ ? 0 : last);
            break;
        case Qt::Key_Menu:
            // The signal wants a position within the row, hence the subtraction: a row of 300 by
            // 40 gives (150, 20).
            if (current_ >= 0)
                Q_EMIT rowMenuRequested(current_, rowRect(current_).center() - rowRect(current_).topLeft(),
                                        MenuTrigger::keyboard);
            break;
        case Qt::Key_F10:
            // Shift+F10 is the customary second key for a context menu; F10 without Shift stays
            // with the base class.
            if (!(event->modifiers() & Qt::ShiftModifier)) {
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            if (current_ >= 0)
                Q_EMIT rowMenuRequested(current_, rowRect(current_).center() - rowRect(current_).topLeft(),
                                        MenuTrigger::keyboard);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A current part is clicked like a button; a row without one is activated as a whole.
            if (current_ >= 0 && currentPart_ >= 0)
                clickPart(current_, currentPart_);
            else if (current_ >= 0)
                Q_EMIT rowActivated(current_);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

// A right press asks for the menu at once. A left press just records where it began; whether it is
// a click, a swipe or a long press is settled by later events. pressPos_ holds a value as long as
// that press lasts.
void PaintedList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const qsizetype at = indexAt(event->position());
        if (at >= 0) {
            Q_EMIT rowMenuRequested(at, event->position() - rowRect(at).topLeft(), MenuTrigger::pointer);
            event->accept();
            return;
        }
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressPos_ = event->position();
    pressIndex_ = indexAt(event->position());
    pressConsumed_ = false;
    updateRow(pressIndex_);
    if (pressIndex_ >= 0) {
        // One timer serves all presses. Its callback reads the members when it fires, so it acts
        // on the latest press.
        if (!longPress_)
            longPress_ = clock_.createTimer([this] {
                // The press may have ended or turned into a swipe in the meantime.
                if (!pressPos_ || pressIndex_ < 0 || swipe_)
                    return;
                // Set before the signal, so the release cannot also count as a click, even if it
                // arrives while the handler is still showing a menu.
                pressConsumed_ = true;
                Q_EMIT rowMenuRequested(pressIndex_, *pressPos_ - rowRect(pressIndex_).topLeft(),
                                        MenuTrigger::longPress);
            });
        longPress_->startSingleShot(kLongPressMs);
    }
    event->accept();
}

// Hover and cursor follow the pointer with or without a button; the rest applies while a left
// press on a row lasts.
void PaintedList::mouseMoveEvent(QMouseEvent* event) {
    const qsizetype over = indexAt(event->position());
    if (over != hover_) {
        updateRow(hover_);
        hover_ = over;
        updateRow(hover_);
    }
    updateCursor(event->position());
    if (!pressPos_ || pressIndex_ < 0 || !model_)
        return;
    const QPointF moved = event->position() - *pressPos_;
    // Movement in any direction ends the long press: (6, 6) is about 8.5 pixels away and cancels
    // it, though neither axis is far enough to start a swipe.
    if (longPress_ && std::hypot(moved.x(), moved.y()) > kSwipeSlop)
        longPress_->cancel();
    const PaintedRow& row = model_->at(pressIndex_);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    // The movement has to be mainly sideways: (12, 5) starts a swipe, (12, 15) does not. While an
    // earlier swipe is still held in swipe_, no new one begins.
    if (!swipe_ && d && std::abs(moved.x()) > kSwipeSlop && std::abs(moved.x()) > std::abs(moved.y())) {
        // What the swipe moves is decided where the press began.
        const PaintedRowLayout* layout = layoutOf(pressIndex_);
        const PartSwipe at = layout ? d->swipeAt(row, *layout, *pressPos_ - rowRect(pressIndex_).topLeft())
                                    : PartSwipe{d->swipeRange(row), -1};
        // A range that allows no movement starts no swipe, so the press can still end as a click.
        if (at.range.any())
            swipe_ = Swipe{row.key, 0, 0, std::nullopt, at.part, at.range};
    }
    // The key guards against rows having shifted under the pressed index, and a swipe already let
    // go no longer follows the pointer.
    if (swipe_ && swipe_->key == row.key && !swipe_->releasedMs) {
        // With a range of -80 to 0, a pull of -120 stops at -80 and one of 30 stays at 0.
        swipe_->offset = std::clamp(moved.x(), swipe_->range.minimum, swipe_->range.maximum);
        updateRow(pressIndex_);
    }
}

// Settles what the press was, in this order: already used by a long press, a swipe, or a click on
// the row where it began.
void PaintedList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressPos_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // The press is copied and cleared before any signal goes out, so handlers find no press in
    // progress.
    const qsizetype pressed = pressIndex_;
    pressPos_.reset();
    pressIndex_ = -1;
    if (longPress_)
        longPress_->cancel();
    updateRow(pressed);
    if (pressConsumed_) {
        pressConsumed_ = false;
        return;
    }
    if (swipe_ && !swipe_->releasedMs && pressed >= 0 && swipe_->key == keyAt(pressed)) {
        if (swipe_->part >= 0)
            Q_EMIT rowPartSwiped(pressed, swipe_->part, swipe_->offset);
        else
            Q_EMIT rowSwiped(pressed, swipe_->offset);
        // Where and when the swipe was let go is kept for the frames that follow. swipe_ itself
        // stays, so swipeOffset still answers for the row.
        swipe_->releasedAt = swipe_->offset;
        swipe_->releasedMs = nowMs();
        scheduleFrame();
        return;
    }
    const qsizetype at = indexAt(event->position());
    // Releasing over another row, or outside the rows, cancels the click.
    if (at < 0 || at != pressed || !model_)
        return;
    const PaintedRow& row = model_->at(at);
    const PaintedRowDelegate* d = delegateFor(row.kind);
    const PaintedRowLayout* layout = layoutOf(at);
    if (!d || !layout)
        return;
    const QPointF local = event->position() - rowRect(at).topLeft();
    const int part = d->hitTest(row, *layout, local);
    if (part < 0)
        return;
    // Asked before the click is told: a handler may change the rows, and free this one.
    const bool selectable = d->selectable(row);
    Q_EMIT rowClicked(at, part, local);
    if (selectable) {
        // The row becomes current before it is activated, so a handler of rowActivated finds it in
        // place.
        setCurrentIndex(at);
        Q_EMIT rowActivated(at);
    }
}

void PaintedList::leaveEvent(QEvent*) {
    // A position outside the viewport has no row under it, which makes updateCursor restore the
    // earlier cursor.
    updateCursor(QPointF(-1, -1));
    if (hover_ < 0)
        return;
    updateRow(hover_);
    hover_ = -1;
}

// Compared by key, so the offset stays with its row when indexes shift; other rows get 0.
double PaintedList::swipeOffset(const QString& key) const {
    return swipe_ && swipe_->key == key ? swipe_->offset : 0;
}

// Tracks the row that would take the drop and sets the scrolling near the edges. Old and new
// targets are repainted only when the target changes.
void PaintedList::updateDropTarget(QPointF pos, const QMimeData* mime) {
    qsizetype target = -1;
    if (const qsizetype at = indexAt(pos); at >= 0 && model_) {
        const PaintedRow& row = model_->at(at);
        const PaintedRowDelegate* d = delegateFor(row.kind);
        if (d && d->acceptsDrop(row, mime))
            target = at;
    }
    if (target != dropTarget_) {
        updateRow(dropTarget_);
        dropTarget_ = target;
        updateRow(dropTarget_);
    }
    // Near an edge the list scrolls toward it, faster closer in.
    const double h = viewportHeight();
    double speed = 0;
    // The speed grows from 0 at the inner border of the zone to full at the edge, so halfway in
    // gives half speed. The max keeps a pointer beyond the edge at full speed.
    if (pos.y() < kEdgeScrollZone)
        speed = kEdgeScrollSpeed * (1 - std::max(0.0, pos.y()) / kEdgeScrollZone);
    else if (pos.y() > h - kEdgeScrollZone)
        speed = -kEdgeScrollSpeed * (1 - std::max(0.0, h - pos.y()) / kEdgeScrollZone);
    // Positive speed moves toward the top of the screen.
    edgeScrollSpeed_ = reversed_ ? speed : -speed;
    if (edgeScrollSpeed_ != 0)
        scheduleFrame();
}

void PaintedList::dragEnterEvent(QDragEnterEvent* event) {
    // Accepted whatever row lies under the pointer, because Qt sends no move events to a widget
    // that refused the enter. Each move then decides for its own position.
    event->acceptProposedAction();
    updateDropTarget(event->position(), event->mimeData());
}

void PaintedList::dragMoveEvent(QDragMoveEvent* event) {
    updateDropTarget(event->position(), event->mimeData());
    if (dropTarget_ >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void PaintedList::dragLeaveEvent(QDragLeaveEvent*) {
    updateRow(dropTarget_);
    dropTarget_ = -1;
    // Without this the list would keep the scrolling speed of a drag that has left.
    edgeScrollSpeed_ = 0;
}

void PaintedList::dropEvent(QDropEvent* event) {
    // The target is worked out again for the exact drop position. This may also set an edge speed,
    // so the reset has to come after it.
    updateDropTarget(event->position(), event->mimeData());
    const qsizetype target = dropTarget_;
    updateRow(dropTarget_);
    dropTarget_ = -1;
    edgeScrollSpeed_ = 0;
    if (target < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Sent last, with the target copied beforehand, so a handler that changes the rows meets no
    // leftover drag state. The mime data belongs to the drag and should be read during the call.
    Q_EMIT rowDropped(target, event->mimeData());
}

}  // namespace zt

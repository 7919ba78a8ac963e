/*
 * Keeps the row being read at the same spot on screen when the content of a PaintedList changes
 * around it. After a painted frame, note() remembers an anchor row and where it stood;
 * correctionFor() later tells the list how far that row has strayed. Scrolling is added up in
 * between, and moves run through whileMoving() suspend both steps.
 */
#include "features/chat/presentation/widgets/reading_place.h"

#include <cmath>
#include <exception>

#include "core/widgets/painted_list.h"

namespace zt {

// The leading null character keeps this key apart from ordinary text keys.
const QString& ReadingPlace::bottomKey() {
    static const QString key = QString(QChar(0)) + QStringLiteral("bottom");
    return key;
}

ReadingPlace::ReadingPlace(QObject* parent) : QObject(parent) {}

ReadingPlace::~ReadingPlace() {
    if (list_)
        list_->setPlaceKeeper(nullptr);
}

void ReadingPlace::attach(PaintedList* list) {
    if (list_ == list)
        return;
    if (list_)
        list_->setPlaceKeeper(nullptr);
    list_ = list;
    anchorKey_.reset();
    if (list_ && !disposed_)
        list_->setPlaceKeeper(this);
    scheduleNote();
}

PaintedList* ReadingPlace::list() const {
    return list_.data();
}

void ReadingPlace::letGo() {
    anchorKey_.reset();
    scheduleNote();
}

QCoro::Task<void> ReadingPlace::whileMoving(QCoro::Task<void> move) {
    QPointer<ReadingPlace> self(this);
    ++moves_;
    letGo();
    std::exception_ptr failure;
    // A failure is held back until the count is lowered; otherwise one failed move would switch
    // off corrections for good. The object may be deleted during the wait, hence the check of
    // self.
    try {
        co_await std::move(move);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        --moves_;
        if (!disposed_)
            scheduleNote();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ReadingPlace::scheduleNote() {
    if (noteScheduled_ || disposed_)
        return;
    noteScheduled_ = true;
    // A note follows a drawn frame: make sure one comes.
    if (list_)
        list_->viewport()->update();
}

void ReadingPlace::dispose() {
    disposed_ = true;
    noteScheduled_ = false;
    anchorKey_.reset();
    if (list_)
        list_->setPlaceKeeper(nullptr);
}

// Returns how far the anchor is from where scrolling alone would have put it. Noted at edge 500
// with offset 200, it stood 300 away; after scrolling 50, 250 is expected. If the edge is now 580
// at offset 250, the distance is 330 and the correction 80.
double ReadingPlace::correctionFor(const PaintedList& list) {
    if (moves_ >= 1 || disposed_ || !anchorKey_)
        return 0;
    scheduleNote();
    const qsizetype at = list.indexOf(*anchorKey_);
    if (at < 0)
        return 0;
    const double result = (list.edgeOf(at) - list.offset()) - (anchorEdge_ - anchorPixels_ - scrolledSince_);
    return std::abs(result) >= kLeastCorrection ? result : 0;
}

void ReadingPlace::scrolled(double delta) {
    if (disposed_)
        return;
    scrolledSince_ += delta;
    scheduleNote();
}

void ReadingPlace::framePainted(const PaintedList&) {
    if (noteScheduled_)
        note();
}

// Near the bottom the bottom row is the anchor. Elsewhere it is the topmost row wholly in view, or
// the topmost partly visible one when none fits.
void ReadingPlace::note() {
    noteScheduled_ = false;
    if (disposed_ || moves_ >= 1 || !list_)
        return;
    const PaintedList& list = *list_;
    // Nothing can be measured yet, so the earlier anchor stays.
    if (list.rowCount() == 0 || list.viewportHeight() <= 0)
        return;
    const bool nearBottom = list.offset() <= kBottomReach;
    std::optional<qsizetype> candidate;
    if (nearBottom) {
        const qsizetype bottom = list.indexOf(bottomKey());
        if (bottom >= 0 && list.laidOut(bottom))
            candidate = bottom;
    } else if (const auto range = list.visibleRange()) {
        const double h = list.viewportHeight();
        std::optional<qsizetype> whole;
        std::optional<qsizetype> part;
        double wholeTop = 0;
        double partTop = 0;
        for (qsizetype i = range->first; i <= range->second; ++i) {
            if (!list.laidOut(i) || list.keyAt(i) == bottomKey())
                continue;
            const QRectF box = list.rowRect(i);
            if (box.top() >= 0 && box.bottom() <= h) {
                if (!whole || box.top() < wholeTop) {
                    whole = i;
                    wholeTop = box.top();
                }
            } else if (box.bottom() > 0 && box.top() < h) {
                if (!part || box.top() < partTop) {
                    part = i;
                    partTop = box.top();
                }
            }
        }
        candidate = whole ? whole : part;
    }
    if (candidate) {
        anchorKey_ = list.keyAt(*candidate);
        anchorEdge_ = list.edgeOf(*candidate);
        anchorPixels_ = list.offset();
    } else {
        anchorKey_.reset();
    }
    scrolledSince_ = 0;
    if (nearBottom != atBottom_) {
        atBottom_ = nearBottom;
        Q_EMIT atBottomChanged(atBottom_);
    }
}

}  // namespace zt

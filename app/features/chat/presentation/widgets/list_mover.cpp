/*
 * Sorts each move by its distance from the visible rows: near targets are scrolled or jumped to in
 * place, far ones go through restartAt. animateList turns the list's callback into a signal, which
 * moveTo awaits inside the reading place. restartAt stores the start position before it emits, so
 * a listener can read it at once, and started resets it to the newest end.
 */
#include "features/chat/presentation/widgets/list_mover.h"

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/reading_place.h"

namespace zt {

namespace {

// Turns the list's completion callback into something a coroutine can wait for.
class MoveDone : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(bool arrived);
};

QCoro::Task<void> animateList(QPointer<PaintedList> list, qsizetype index, double alignment, qint64 ms) {
    if (!list)
        co_return;
    auto waiter = std::make_unique<MoveDone>();
    MoveDone* raw = waiter.get();
    // The list holds the callback and may call it after this coroutine's frame, which owns the
    // waiter, has gone; the guard is null by then.
    QPointer<MoveDone> guard(raw);
    list->animateTo(index, alignment, ms, [guard](bool arrived) {
        if (guard)
            Q_EMIT guard->done(arrived);
    });
    // The list goes away with its move: stop waiting then too.
    QObject::connect(list.data(), &QObject::destroyed, raw, [raw] { Q_EMIT raw->done(false); });
    co_await qCoro(raw, &MoveDone::done);
}

}  // namespace

ListMover::ListMover(ReadingPlace& place, QObject* parent) : QObject(parent), place_(place) {}

ListMover::~ListMover() = default;

void ListMover::attach(PaintedList* list) {
    list_ = list;
}

PaintedList* ListMover::list() const {
    return list_.data();
}

bool ListMover::isFar(qsizetype index) const {
    const auto range = list_ ? list_->visibleRange() : std::nullopt;
    if (!range)
        return true;
    // With rows 10 to 19 visible the span is 20, so targets up to 39 are near and 40 is far.
    const qsizetype span = 2 * (range->second - range->first + 1);
    return index < range->first - span || index > range->second + span;
}

QCoro::Task<void> ListMover::moveTo(qsizetype index, double alignment) {
    if (!list_)
        co_return;
    if (isFar(index)) {
        restartAt(index, alignment);
        co_return;
    }
    auto move = animateList(list_, index, alignment, kMoveMs);
    co_await place_.whileMoving(std::move(move));
}

void ListMover::jumpTo() {
    if (!list_)
        return;
    if (isFar(0)) {
        restartAt(0, 0);
        return;
    }
    place_.letGo();
    list_->jumpTo(0, 0);
}

void ListMover::restartAt(qsizetype index, double alignment) {
    place_.letGo();
    initialIndex_ = index;
    initialAlignment_ = alignment;
    ++generation_;
    Q_EMIT restarted(generation_);
}

void ListMover::started() {
    initialIndex_ = 0;
    initialAlignment_ = 0;
}

}  // namespace zt

#include "list_mover.moc"

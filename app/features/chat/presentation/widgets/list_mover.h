#pragma once
// The chat screen's one way of moving the message list: a near target is reached by a 300 ms
// ease-out scroll inside the reading place's `whileMoving`; a far one restarts the list at the target
// (the generation goes up by one and listeners hear of it once), and the list view rebuilds there and
// calls `started`. Index 0 is the newest end.
//
//     ListMover mover(place);
//     mover.attach(&list);
//     co_await mover.moveTo(index);
//
// A target is far when nothing is on screen, or when it lies more than twice the number of rows on
// screen beyond them. Moves while no list is attached do nothing. UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

namespace zt {

class PaintedList;
class ReadingPlace;

class ListMover : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMoveMs = 300;

    explicit ListMover(ReadingPlace& place, QObject* parent = nullptr);
    ~ListMover() override;

    void attach(PaintedList* list);
    PaintedList* list() const;

    int generation() const { return generation_; }
    qsizetype initialIndex() const { return initialIndex_; }
    double initialAlignment() const { return initialAlignment_; }

    bool isFar(qsizetype index) const;
    // Completes when the move has finished (at once for a restart).
    QCoro::Task<void> moveTo(qsizetype index, double alignment = 0);
    // To the newest end at once (after a send).
    void jumpTo();
    void restartAt(qsizetype index, double alignment);
    // The list rebuilt for the new generation.
    void started();

Q_SIGNALS:
    void restarted(int generation);

private:
    ReadingPlace& place_;
    QPointer<PaintedList> list_;
    int generation_ = 0;
    qsizetype initialIndex_ = 0;
    double initialAlignment_ = 0;
};

}  // namespace zt

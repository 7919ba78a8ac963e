#pragma once
// Keeps what the reader looks at in the message list where it is while the content changes under
// it: new messages below, older pages above, rows growing in their entrances, typing rows coming and
// going. It also says whether the reader is at the newest end (`atBottom`), which the chat's motion
// (entrances only at the bottom) and the screen's scroll-to-bottom button follow.
//
//     ReadingPlace place;
//     place.attach(&list);                       // the message list's painted list (reversed)
//     connect(&place, &ReadingPlace::atBottomChanged, ...);
//     co_await place.whileMoving(list.animate...);
//
// How: after a frame with a note scheduled the place notes an anchor row (the bottom row, keyed
// kBottomKey, when within 24 px of the newest end; else the topmost row wholly on screen, else the
// topmost partly on screen) with its edge and the offset. When the content's dimensions change the
// list asks for a correction: (the anchor's edge now − the offset now) − (noted edge − noted offset −
// what the reader scrolled since), applied when at least 0.01 px either way. So the anchor stays
// exactly where the reader saw it, and at the bottom the list stays pinned to the newest end.
// Programmatic moves (`whileMoving`) let go of the anchor and suspend notes and corrections until
// they end. Only the list's own scrolling counts; scrolls nested in a row never reach the place.
// After `dispose` nothing is noted or corrected. UI thread only.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "core/widgets/painted_list_rows.h"

namespace zt {

class PaintedList;

class ReadingPlace : public QObject, public PaintedListPlaceKeeper {
    Q_OBJECT

public:
    static constexpr double kBottomReach = 24;
    static constexpr double kLeastCorrection = 0.01;
    // The bottom row's key: no message key can equal it.
    static const QString& bottomKey();

    explicit ReadingPlace(QObject* parent = nullptr);
    ~ReadingPlace() override;

    // Becomes the list's place keeper (and stops keeping another list's place).
    void attach(PaintedList* list);
    PaintedList* list() const;

    bool atBottom() const { return atBottom_; }
    const std::optional<QString>& anchorKey() const { return anchorKey_; }
    double anchorEdge() const { return anchorEdge_; }
    double anchorPixels() const { return anchorPixels_; }
    double scrolledSince() const { return scrolledSince_; }
    int moves() const { return moves_; }
    bool noteScheduled() const { return noteScheduled_; }

    // Forgets the anchor and schedules a note.
    void letGo();
    // Counts a programmatic move while `move` runs; a failure is passed on.
    QCoro::Task<void> whileMoving(QCoro::Task<void> move);
    // Notes after the next frame (at most one pending; none once disposed).
    void scheduleNote();
    void dispose();
    bool disposed() const { return disposed_; }

    double correctionFor(const PaintedList& list) override;
    void scrolled(double delta) override;
    void framePainted(const PaintedList& list) override;

Q_SIGNALS:
    void atBottomChanged(bool atBottom);

private:
    void note();

    QPointer<PaintedList> list_;
    bool atBottom_ = true;
    std::optional<QString> anchorKey_;
    double anchorEdge_ = 0;
    double anchorPixels_ = 0;
    double scrolledSince_ = 0;
    int moves_ = 0;
    bool noteScheduled_ = false;
    bool disposed_ = false;
};

}  // namespace zt

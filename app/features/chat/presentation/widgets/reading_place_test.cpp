// The reading place over a reversed painted list, and the list mover: older rows arriving above and
// rows growing above the anchor leave it still, rows arriving or growing below it while scrolled up
// are absorbed by the offset, arrivals at the bottom keep the newest end in view, drifts under
// 0.01 px are ignored, nothing is corrected during a move, the reader's own scrolling is kept,
// `atBottom` notifies on changes only, `dispose` stops everything; `isFar` at the span's edge,
// restarts when nothing is laid out, animated near moves inside `whileMoving`, `jumpTo`.
#include "features/chat/presentation/widgets/reading_place.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QPainter>
#include <QTest>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

struct Tall : PaintedRowData {
    double height = 40;
};

class TallKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = dataAs<Tall>(row).height;
        return l;
    }
    void paint(QPainter& p, const PaintedRow&, const PaintedRowLayout& l,
               const RowPaintContext& c) const override {
        p.fillRect(QRectF(0, 0, c.width, l.height), Qt::gray);
    }
    double estimatedHeight(const PaintedRow&, int) const override { return 40; }
};

PaintedRow tall(const QString& key, double height = 40) {
    auto data = std::make_shared<Tall>();
    data->height = height;
    return PaintedRow{key, 0, data};
}

// The footer at index 0, then rows "m0" (newest) .. "m<n-1>" (oldest).
QList<PaintedRow> chat(int from, int count, double height = 40) {
    QList<PaintedRow> rows;
    for (int i = from; i < from + count; ++i)
        rows.append(tall("m" + QString::number(i), height));
    return rows;
}

struct PlaceFixture : ::testing::Test {
    async::FakeClock clock;
    PaintedListModel model;
    PaintedList list{clock};
    ReadingPlace place;
    QList<bool> bottomTold;

    void SetUp() override {
        list.setDelegate(0, std::make_shared<TallKind>());
        list.setReversed(true);
        list.resize(300, 400);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.setModel(&model);
        place.attach(&list);
        QObject::connect(&place, &ReadingPlace::atBottomChanged, [this](bool b) { bottomTold.append(b); });
        model.update(QList<PaintedRow>{tall(ReadingPlace::bottomKey(), 1)} + chat(0, 200));
        frame();
    }
    void frame() { list.viewport()->repaint(); }
    // Where the row is on screen.
    double topOf(const QString& key) const { return list.rowRect(list.indexOf(key)).top(); }
    // Scrolled up by the reader and noted.
    void readAt(double offset) {
        list.scrollByReader(offset - list.offset());
        frame();
    }
    void setRows(const QList<PaintedRow>& rows) {
        model.update(rows);
        list.layoutNow();
    }
    QList<PaintedRow> rows() const { return model.rows(); }
};

TEST_F(PlaceFixture, RowsAboveTheAnchorLeaveItStill) {
    readAt(2000);
    ASSERT_FALSE(place.atBottom());
    const QString anchor = *place.anchorKey();
    const double top = topOf(anchor);

    setRows(rows() + chat(1000, 100));  // an older page
    EXPECT_DOUBLE_EQ(topOf(anchor), top);
    QList<PaintedRow> grown = rows();
    const qsizetype above = list.indexOf(anchor) + 1;
    grown[above] = tall(grown[above].key, 130);  // a picture arrived above
    setRows(grown);
    EXPECT_DOUBLE_EQ(topOf(anchor), top);
}

TEST_F(PlaceFixture, RowsBelowTheAnchorAreAbsorbedByTheOffset) {
    readAt(2000);
    const QString anchor = *place.anchorKey();
    const double top = topOf(anchor);
    QList<PaintedRow> next = rows();
    next.insert(1, tall("new1", 75));
    next.insert(1, tall("new2", 33.5));
    setRows(next);
    EXPECT_DOUBLE_EQ(topOf(anchor), top);
    // Rows that far below are not measured yet: the offset took their estimated heights.
    EXPECT_DOUBLE_EQ(list.offset(), 2000 + list.heightOf(1) + list.heightOf(2));

    next = rows();
    const qsizetype below = list.indexOf(anchor) - 1;
    next[below] = tall(next[below].key, 90);
    setRows(next);
    EXPECT_DOUBLE_EQ(topOf(anchor), top);
}

TEST_F(PlaceFixture, ArrivalsAtTheBottomKeepTheNewestEndInView) {
    ASSERT_TRUE(place.atBottom());
    EXPECT_EQ(place.anchorKey(), ReadingPlace::bottomKey());
    for (int i = 0; i < 5; ++i) {
        QList<PaintedRow> next = rows();
        next.insert(1, tall("arrived" + QString::number(i), 60));
        setRows(next);
        frame();
        EXPECT_EQ(list.offset(), 0);
    }
    EXPECT_TRUE(bottomTold.isEmpty());  // never left the bottom
}

TEST_F(PlaceFixture, DriftsUnderAHundredthOfAPixelAreIgnored) {
    readAt(1500);
    const qsizetype below = list.indexOf(*place.anchorKey()) - 2;  // on screen, under the anchor
    QList<PaintedRow> next = rows();
    next[below] = tall(next[below].key, 40.009);
    setRows(next);
    EXPECT_EQ(list.offset(), 1500);
    next = rows();
    next[below - 1] = tall(next[below - 1].key, 40.02);
    setRows(next);
    EXPECT_NEAR(list.offset(), 1500 + 0.009 + 0.02, 1e-9);  // the two together pass the threshold
}

TEST_F(PlaceFixture, NothingIsCorrectedDuringAMoveAndANoteFollowsIt) {
    readAt(1500);
    // A move that runs until the list arrives.
    ListMover mover(place);
    mover.attach(&list);
    auto move = mover.moveTo(list.visibleRange()->first + 3);
    EXPECT_EQ(place.moves(), 1);
    EXPECT_FALSE(place.anchorKey().has_value());
    const double before = list.offset();
    QList<PaintedRow> next = rows();
    next.insert(1, tall("during", 80));
    setRows(next);
    EXPECT_EQ(list.offset(), before);  // not corrected
    clock.advance(ListMover::kMoveMs + 20);
    QCoreApplication::processEvents();  // the arrival is told on the next turn
    EXPECT_TRUE(move.isReady());
    EXPECT_EQ(place.moves(), 0);
    frame();
    EXPECT_TRUE(place.anchorKey().has_value());  // noted afresh after the move
}

TEST_F(PlaceFixture, TheReadersOwnScrollingIsKeptAndBottomNotifiesOnChange) {
    readAt(1000);
    EXPECT_EQ(bottomTold, QList<bool>{false});
    const QString anchor = *place.anchorKey();
    const double top = topOf(anchor);
    list.scrollByReader(-30);  // not noted yet: the next change must keep this
    QList<PaintedRow> next = rows();
    next.insert(1, tall("x", 50));
    setRows(next);
    EXPECT_DOUBLE_EQ(topOf(anchor), top - 30);  // toward the newest end: rows move up
    frame();
    frame();
    readAt(10);
    EXPECT_EQ(bottomTold, (QList<bool>{false, true}));
}

TEST_F(PlaceFixture, DisposeStopsNotesAndCorrections) {
    readAt(1000);
    place.dispose();
    QList<PaintedRow> next = rows();
    next.insert(1, tall("x", 50));
    setRows(next);
    // The list falls back to keeping its first row; the place itself notes nothing more.
    EXPECT_FALSE(place.noteScheduled());
    place.scheduleNote();
    EXPECT_FALSE(place.noteScheduled());
    EXPECT_EQ(place.correctionFor(list), 0);
}

TEST_F(PlaceFixture, FarTargetsAtTheSpansEdge) {
    list.resize(300, 200);
    list.layoutNow();
    list.jumpTo(10);  // rows 10..14 on screen
    ASSERT_EQ(list.visibleRange(), (std::pair<qsizetype, qsizetype>{10, 14}));
    ListMover mover(place);
    EXPECT_TRUE(mover.isFar(12));  // no list attached: nothing laid out
    mover.attach(&list);
    EXPECT_FALSE(mover.isFar(24));
    EXPECT_TRUE(mover.isFar(25));
    EXPECT_FALSE(mover.isFar(0));

    QList<int> restarts;
    QObject::connect(&mover, &ListMover::restarted, [&](int g) { restarts.append(g); });
    auto far = mover.moveTo(25, 0.5);
    EXPECT_TRUE(far.isReady());
    EXPECT_EQ(restarts, QList<int>{1});
    EXPECT_EQ(mover.initialIndex(), 25);
    EXPECT_EQ(mover.initialAlignment(), 0.5);
    mover.started();
    EXPECT_EQ(mover.initialIndex(), 0);

    // Index 0 within reach: a jump, no restart.
    list.jumpTo(3);
    mover.jumpTo();
    EXPECT_EQ(list.offset(), 0);
    EXPECT_EQ(restarts.size(), 1);
    // A moved-away list restarts for index 0.
    list.jumpTo(150);
    mover.jumpTo();
    EXPECT_EQ(restarts, (QList<int>{1, 2}));
}

TEST(ListMoverTest, WithoutAListNothingMovesOrNotifies) {
    ReadingPlace place;
    ListMover mover(place);
    int told = 0;
    QObject::connect(&mover, &ListMover::restarted, [&] { ++told; });
    auto move = mover.moveTo(5);
    EXPECT_TRUE(move.isReady());
    mover.jumpTo();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(mover.generation(), 0);
}

}  // namespace
}  // namespace zt

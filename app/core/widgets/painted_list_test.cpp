// The painted list: heights in the Fenwick tree, keyed model updates (never a reset), reversed
// geometry, layout only within a screen, the first row kept still without a place keeper, a place
// keeper's correction, rows that grow on the clock (ticking only while they move and the list shows),
// animated moves, the keyboard's current row, swipes, drop targets with edge scrolling, pooled embeds,
// snapshots at the pixel ratio with the overhang, grid cells, and scroll moves told to the cosmetic clock
// scope.
#include "core/widgets/painted_list.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/widgets/painted_list_model.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

constexpr int kPlain = 1;
constexpr int kGrowing = 2;

struct Box : PaintedRowData {
    double height = 40;
    bool selectable = true;
    bool swipes = false;
    bool drops = false;
    bool embed = false;
    qint64 growFromMs = -1;  // grows from 0 to `height` over 100 ms from here
    QString tip;             // shown over the first 100 px
    bool hand = false;       // a pointing hand over the first 100 px
};

class BoxKind : public PaintedRowDelegate {
public:
    mutable int layouts = 0;
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row, const RowLayoutContext&) const override {
        ++layouts;
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = dataAs<Box>(row).height;
        return l;
    }
    void paint(QPainter& p, const PaintedRow&, const PaintedRowLayout& l,
               const RowPaintContext& c) const override {
        p.fillRect(QRectF(-4, 0, c.width + 8, l.height), c.current ? Qt::red : Qt::gray);
    }
    double estimatedHeight(const PaintedRow&, int) const override { return 30; }
    QMargins overhang(const PaintedRow&, const PaintedRowLayout&) const override { return {4, 0, 4, 0}; }
    double shownHeight(const PaintedRow& row, const PaintedRowLayout& l, qint64 now) const override {
        const Box& box = dataAs<Box>(row);
        if (box.growFromMs < 0)
            return l.height;
        return l.height * std::clamp((now - box.growFromMs) / 100.0, 0.0, 1.0);
    }
    bool movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64 now) const override {
        const Box& box = dataAs<Box>(row);
        return box.growFromMs >= 0 && now < box.growFromMs + 100;
    }
    QString toolTipAt(const PaintedRow& row, const PaintedRowLayout&, QPointF local) const override {
        return local.x() < 100 ? dataAs<Box>(row).tip : QString();
    }
    std::optional<Qt::CursorShape> cursorAt(const PaintedRow& row, const PaintedRowLayout&,
                                            QPointF local) const override {
        if (local.x() < 100 && dataAs<Box>(row).hand)
            return Qt::PointingHandCursor;
        return std::nullopt;
    }
    bool selectable(const PaintedRow& row) const override { return dataAs<Box>(row).selectable; }
    SwipeRange swipeRange(const PaintedRow& row) const override {
        return dataAs<Box>(row).swipes ? SwipeRange{-80, 80} : SwipeRange{};
    }
    bool acceptsDrop(const PaintedRow& row, const QMimeData*) const override {
        return dataAs<Box>(row).drops;
    }
    int embedKind(const PaintedRow& row) const override { return dataAs<Box>(row).embed ? 7 : 0; }
    QWidget* createEmbed(int, QWidget* parent) const override {
        ++created;
        return new QLabel(parent);
    }
    QRectF bindEmbed(QWidget*, const PaintedRow&, const PaintedRowLayout&, double height) const override {
        return QRectF(10, 0, 100, height);
    }
    mutable int created = 0;
};

Box sized(double height, bool selectable = true) {
    Box b;
    b.height = height;
    b.selectable = selectable;
    return b;
}

PaintedRow box(const QString& key, Box b = {}, int kind = kPlain) {
    return PaintedRow{key, kind, std::make_shared<Box>(b)};
}

QList<PaintedRow> boxes(int from, int count, double height = 40) {
    QList<PaintedRow> rows;
    for (int i = from; i < from + count; ++i)
        rows.append(box(QString::number(i), sized(height)));
    return rows;
}

TEST(RowHeightsTest, PrefixesAndOffsets) {
    RowHeights h;
    h.reset({10, 0, 20, 30});
    EXPECT_EQ(h.before(0), 0);
    EXPECT_EQ(h.before(2), 10);
    EXPECT_EQ(h.total(), 60);
    struct Case {
        double offset;
        qsizetype index;
    };
    // Row 1 has no height, so no offset falls in it.
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{9.99, 0}, Case{10, 2}, Case{29.9, 2}, Case{30, 3},
                         Case{59, 3}, Case{500, 3}}) {
        EXPECT_EQ(h.indexAt(c.offset), c.index) << c.offset;
    }
    h.set(0, 15);
    h.insert(1, {5, 5});
    h.remove(4, 1);
    EXPECT_EQ(h.total(), 15 + 5 + 5 + 0 + 30);
    EXPECT_EQ(h.indexAt(24), 2);
    EXPECT_EQ(RowHeights().indexAt(3), -1);
}

TEST(PaintedListModelTest, UpdatesByKeyWithoutReset) {
    PaintedListModel model;
    model.reset(boxes(0, 5));
    QList<QString> told;
    QObject::connect(&model, &PaintedListModel::rowsInserted,
                     [&](qsizetype f, qsizetype n) { told.append(QString("+%1,%2").arg(f).arg(n)); });
    QObject::connect(&model, &PaintedListModel::rowsRemoved,
                     [&](qsizetype f, qsizetype n) { told.append(QString("-%1,%2").arg(f).arg(n)); });
    QObject::connect(&model, &PaintedListModel::rowsChanged,
                     [&](qsizetype f, qsizetype n) { told.append(QString("~%1,%2").arg(f).arg(n)); });

    // New rows before and after, one row replaced, one removed, the rest the same objects.
    QList<PaintedRow> next = model.rows();
    next.removeAt(3);
    next[1] = box("1", sized(80));
    next = boxes(100, 2) + next + boxes(200, 3);
    const auto counts = model.update(next);
    EXPECT_EQ(counts.inserted, 5);
    EXPECT_EQ(counts.removed, 1);
    EXPECT_EQ(counts.replaced, 1);
    EXPECT_EQ(told, (QList<QString>{"-3,1", "+0,2", "~3,1", "+6,3"}));
    ASSERT_EQ(model.size(), next.size());
    for (qsizetype i = 0; i < next.size(); ++i)
        EXPECT_EQ(model.at(i).key, next[i].key);
    EXPECT_EQ(model.indexOf("200"), 6);

    // A key that moved against the others goes and comes back.
    told.clear();
    next.move(0, 5);
    model.update(next);
    EXPECT_EQ(model.at(5).key, "100");
    EXPECT_EQ(model.resetCount(), 1);  // only the first fill
}

struct ListFixture : ::testing::Test {
    async::FakeClock clock;
    PaintedListModel model;
    std::shared_ptr<BoxKind> kind = std::make_shared<BoxKind>();
    std::unique_ptr<PaintedList> list;

    void SetUp() override {
        list = std::make_unique<PaintedList>(clock);
        list->setDelegate(kPlain, kind);
        list->setDelegate(kGrowing, kind);
        list->resize(300, 400);
        list->show();
        list->setModel(&model);
    }
    void fill(int count, bool reversed) {
        list->setReversed(reversed);
        model.update(boxes(0, count));
        list->layoutNow();
    }
};

TEST_F(ListFixture, ReversedRowsStackFromTheBottom) {
    fill(3, true);
    EXPECT_EQ(list->rowRect(0), QRectF(0, 360, 300, 40));
    EXPECT_EQ(list->rowRect(2), QRectF(0, 280, 300, 40));
    EXPECT_EQ(list->indexAt({5, 390}), 0);
    EXPECT_EQ(list->indexAt({5, 100}), -1);
    EXPECT_EQ(list->maxOffset(), 0);
    list->setReversed(false);
    EXPECT_EQ(list->rowRect(0), QRectF(0, 0, 300, 40));
}

TEST_F(ListFixture, LaysOutOnlyWithinAScreen) {
    fill(5000, true);
    int laidOut = 0;
    for (qsizetype i = 0; i < list->rowCount(); ++i)
        laidOut += list->laidOut(i);
    // The viewport (10 rows) and up to a screen on either side.
    EXPECT_LE(laidOut, 31);
    EXPECT_GE(laidOut, 10);
    EXPECT_EQ(list->visibleRange(), (std::pair<qsizetype, qsizetype>{0, 9}));
    EXPECT_DOUBLE_EQ(list->contentHeight(), 30 * 5000 + (laidOut * 10));

    // Far away: the rows there are measured, the ones left behind lose their layouts.
    list->jumpTo(2500);
    EXPECT_TRUE(list->laidOut(2500));
    EXPECT_FALSE(list->laidOut(0));
    EXPECT_EQ(list->visibleRange()->first, 2500);
}

// Every step of a long scroll measures rows whose estimates were short, so the list corrects its
// offset between the passes of one layout and lays out rows at more than one place: those must go too.
TEST_F(ListFixture, AScrollThroughALongListKeepsOnlyTheLayoutsNearTheScreen) {
    fill(3000, true);
    list->setOffset(list->maxOffset());
    double last = -1;
    for (int guard = 0; guard < 10000 && list->offset() != last; ++guard) {
        last = list->offset();
        list->scrollByReader(-400);
    }
    EXPECT_EQ(list->offset(), 0);
    int laidOut = 0;
    for (qsizetype i = 0; i < list->rowCount(); ++i)
        laidOut += list->laidOut(i);
    // Two screens behind the viewport and three ahead of its top, 40 px rows: about 50.
    EXPECT_LE(laidOut, 60);
    EXPECT_GE(laidOut, 10);
}

// The wheel moves the list where it can move, and is left to the page around it where it cannot, so
// that a short list in a scrolling page does not stop the page under the pointer.
TEST_F(ListFixture, TheWheelIsLeftToTheParentWhereTheListCannotMove) {
    struct Case {
        const char* name;
        int rows;
        bool reversed;
        bool atEnd;   // starts at its largest offset
        int notches;  // > 0 turns the wheel away from the user (up)
        bool taken;
    };
    const Case cases[] = {
        {"a list that fits, down", 3, false, false, -1, false},
        {"a list that fits, up", 3, false, false, 1, false},
        {"a long list at its top, up", 100, false, false, 1, false},
        {"a long list at its top, down", 100, false, false, -1, true},
        {"a long list at its bottom, down", 100, false, true, -1, false},
        {"a reversed list at its newest, down", 100, true, false, -1, false},
        {"a reversed list at its newest, up", 100, true, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.rows, c.reversed);
        list->setOffset(0);
        // Rows measured on the way in grow from their estimates: go on until the end stays put.
        for (int guard = 0; c.atEnd && guard < 100 && list->offset() != list->maxOffset(); ++guard)
            list->setOffset(list->maxOffset());
        const double before = list->offset();
        const QPointF at(10, 10);
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * c.notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setAccepted(false);
        QApplication::sendEvent(list->viewport(), &wheel);
        EXPECT_EQ(wheel.isAccepted(), c.taken);
        EXPECT_EQ(list->offset() != before, c.taken);
    }
}

TEST_F(ListFixture, WithoutAKeeperTheFirstRowOnScreenStaysStill) {
    fill(100, false);
    list->setOffset(400);  // row 10 at the top
    const QRectF before = list->rowRect(10);
    model.update(boxes(1000, 20, 55) + model.rows());  // older rows above, not measured yet
    list->layoutNow();
    EXPECT_NEAR(list->rowRect(list->indexOf("10")).top(), before.top(), 1e-9);

    // At the leading end the list stays at the leading end.
    list->setOffset(0);
    model.update(boxes(2000, 3) + model.rows());
    list->layoutNow();
    EXPECT_EQ(list->offset(), 0);
}

struct FixedKeeper : PaintedListPlaceKeeper {
    double next = 0;
    double scrolledTotal = 0;
    int asked = 0;
    double correctionFor(const PaintedList&) override {
        ++asked;
        return std::exchange(next, 0);
    }
    void scrolled(double delta) override { scrolledTotal += delta; }
    void framePainted(const PaintedList&) override {}
};

TEST_F(ListFixture, AKeeperCorrectsAndHearsOnlyTheReader) {
    FixedKeeper keeper;
    list->setPlaceKeeper(&keeper);
    fill(100, true);
    list->setOffset(300);
    EXPECT_EQ(keeper.scrolledTotal, 0);  // programmatic
    list->scrollByReader(25);
    EXPECT_EQ(keeper.scrolledTotal, 25);
    keeper.next = 12.5;
    model.update(boxes(500, 1) + model.rows());
    list->layoutNow();
    EXPECT_GE(keeper.asked, 1);
    EXPECT_DOUBLE_EQ(list->offset(), 325 + 12.5);
    EXPECT_EQ(keeper.scrolledTotal, 25);
}

TEST_F(ListFixture, GrowingRowsTickOnlyWhileTheyMove) {
    fill(3, true);
    EXPECT_EQ(clock.armedTimerCount(), 0);
    Box growing = sized(50);
    growing.growFromMs = clock.monotonicMs();
    model.update(QList<PaintedRow>{box("new", growing, kGrowing)} + model.rows());
    EXPECT_EQ(list->heightOf(0), 0);
    EXPECT_EQ(clock.armedTimerCount(), 1);
    clock.advance(48);
    EXPECT_DOUBLE_EQ(list->heightOf(0), 24);
    clock.advance(64);  // the first frame at or past the end
    EXPECT_DOUBLE_EQ(list->heightOf(0), 50);
    EXPECT_EQ(clock.armedTimerCount(), 0);
}

// A hidden list (an unselected tab) stops ticking for its rows and shows them where they are when it
// shows again; a move of the list itself still arrives while hidden.
TEST_F(ListFixture, AHiddenListStandsStillUntilShownAgain) {
    fill(200, true);
    Box growing = sized(50);
    growing.growFromMs = clock.monotonicMs();
    model.update(QList<PaintedRow>{box("new", growing, kGrowing)} + model.rows());
    EXPECT_EQ(clock.armedTimerCount(), 1);
    list->hide();
    EXPECT_EQ(clock.armedTimerCount(), 0);
    clock.advance(200);
    EXPECT_LT(list->heightOf(0), 50);
    list->show();
    EXPECT_DOUBLE_EQ(list->heightOf(0), 50);
    EXPECT_EQ(clock.armedTimerCount(), 0);
    list->hide();
    QList<bool> results;
    list->animateTo(50, 0, 100, [&](bool arrived) { results.append(arrived); });
    clock.advance(200);
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(clock.armedTimerCount(), 0);
    list->show();
    // Growing again while shown ticks again.
    list->jumpTo(0);
    growing.growFromMs = clock.monotonicMs();
    model.update(QList<PaintedRow>{box("newer", growing, kGrowing)} + model.rows());
    EXPECT_EQ(clock.armedTimerCount(), 1);
}

TEST_F(ListFixture, AnimatedMovesArriveAndReplacedMovesSayNo) {
    fill(200, true);
    QList<bool> results;
    list->animateTo(50, 0, 300, [&](bool arrived) { results.append(arrived); });
    clock.advance(160);
    EXPECT_GT(list->offset(), 0);
    EXPECT_LT(list->offset(), list->edgeOf(50));
    clock.advance(160);
    EXPECT_DOUBLE_EQ(list->offset(), list->edgeOf(50));
    EXPECT_EQ(results, QList<bool>{true});
    list->animateTo(10, 0, 300, [&](bool arrived) { results.append(arrived); });
    list->jumpTo(0);
    EXPECT_EQ(results, (QList<bool>{true, false}));
    EXPECT_FALSE(list->animating());
}

TEST_F(ListFixture, KeyboardMovesTheCurrentRowOverUnselectableRows) {
    list->setReversed(true);
    QList<PaintedRow> rows = boxes(0, 30);
    rows[2] = box("2", sized(40, false));
    model.update(rows);
    list->show();
    list->setFocus();
    QSignalSpy activated(list.get(), &PaintedList::rowActivated);
    QTest::keyClick(list.get(), Qt::Key_End);
    EXPECT_EQ(list->currentIndex(), 0);
    QTest::keyClick(list.get(), Qt::Key_Up);  // up = older in a reversed list
    QTest::keyClick(list.get(), Qt::Key_Up);
    EXPECT_EQ(list->currentIndex(), 3);
    QTest::keyClick(list.get(), Qt::Key_Home);
    EXPECT_EQ(list->currentIndex(), 29);
    EXPECT_EQ(list->visibleRange()->second, 29);  // brought on screen
    QTest::keyClick(list.get(), Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].value<qsizetype>(), 29);
}

// Rows of tiles (parts 1, 2, … at 100 px steps, 90 wide), none selectable as a whole, and a row with
// a picture that is read but not reached by the keyboard.
constexpr int kTiles = 3;
struct Tiles : PaintedRowData {
    QString name;
    QStringList tiles;
    int selected = -1;
    int disabled = -1;
    bool picture = false;
};
class TilesKind : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow&, const RowLayoutContext&) const override {
        auto l = std::make_shared<PaintedRowLayout>();
        l->height = 60;
        return l;
    }
    void paint(QPainter&, const PaintedRow&, const PaintedRowLayout&, const RowPaintContext& c) const override {
        painted.insert(c.index, c.currentPart);
    }
    bool selectable(const PaintedRow&) const override { return false; }
    QString accessibleName(const PaintedRow& row) const override { return dataAs<Tiles>(row).name; }
    QList<AccessiblePart> accessibleParts(const PaintedRow& row, const PaintedRowLayout&) const override {
        const Tiles& t = dataAs<Tiles>(row);
        QList<AccessiblePart> parts;
        for (int i = 0; i < t.tiles.size(); ++i) {
            AccessiblePart p;
            p.part = 1 + i;
            p.box = QRectF(i * 100, 5, 90, 50);
            p.name = t.tiles.at(i);
            p.selected = i == t.selected;
            p.enabled = i != t.disabled;
            parts.append(p);
        }
        if (t.picture) {
            AccessiblePart coin;
            coin.box = QRectF(0, 0, 60, 60);
            coin.name = t.name;
            coin.role = AccessiblePart::Role::image;
            coin.focusable = false;
            parts.append(coin);
        }
        return parts;
    }
    mutable QHash<int, int> painted;  // row index → the part painted as current
};

PaintedRow tiles(const QString& key, const QString& name, QStringList names, int selected = -1,
                 int disabled = -1, bool picture = false) {
    auto t = std::make_shared<Tiles>();
    t->name = name;
    t->tiles = std::move(names);
    t->selected = selected;
    t->disabled = disabled;
    t->picture = picture;
    return PaintedRow{key, kTiles, t};
}

struct PartsFixture : ListFixture {
    std::shared_ptr<TilesKind> tileKind = std::make_shared<TilesKind>();
    QList<PaintedRow> rows;
    void SetUp() override {
        ListFixture::SetUp();
        list->setDelegate(kTiles, tileKind);
        rows = {box("heading", sized(30, false)),
                tiles("a", "Dice", {"Ruby", "Jade", "Onyx"}, 1),
                tiles("b", "Sets", {"Fire", "Ice"}, -1, 1),
                tiles("coin", "Coin flip: Heads", {}, -1, -1, true)};
        model.update(rows);
        list->layoutNow();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
        list->setFocus();
    }
};

TEST_F(PartsFixture, TheKeyboardReachesTilesPartByPartAndClicksThem) {
    QSignalSpy clicked(list.get(), &PaintedList::rowClicked);
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 1) << "the heading is passed over";
    EXPECT_EQ(list->currentPart(), 1);
    const auto at = [&] { return std::pair{list->currentIndex(), list->currentPart()}; };
    const struct {
        Qt::Key key;
        std::pair<qsizetype, int> lands;
    } steps[] = {
        {Qt::Key_Right, {1, 2}}, {Qt::Key_Right, {1, 3}},
        {Qt::Key_Right, {2, 1}},  // on past the row's end
        {Qt::Key_Left, {1, 3}},  {Qt::Key_Left, {1, 2}},
        {Qt::Key_Down, {2, 2}},  // the column kept: Ice lies under Jade
        {Qt::Key_Down, {2, 2}},  // the coin's row holds nothing to reach
        {Qt::Key_Up, {1, 2}},
    };
    for (const auto& step : steps) {
        QTest::keyClick(list.get(), step.key);
        EXPECT_EQ(at(), step.lands) << "after key " << int(step.key);
    }
    list->viewport()->repaint();
    EXPECT_EQ(tileKind->painted.value(1), 2) << "the row paints its keyboard part";
    QTest::keyClick(list.get(), Qt::Key_Return);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].value<qsizetype>(), 1);
    EXPECT_EQ(clicked[0][1].toInt(), 2);
    EXPECT_EQ(clicked[0][2].toPointF(), QPointF(145, 30));
    // A disabled tile is reached but not clicked.
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(PartsFixture, AssistiveTechnologySeesRowsAndTheirParts) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->role(), QAccessible::List);
    ASSERT_EQ(root->childCount(), 4);
    QAccessibleInterface* dice = root->child(1);
    ASSERT_TRUE(dice);
    EXPECT_EQ(dice->role(), QAccessible::ListItem);
    EXPECT_EQ(dice->text(QAccessible::Name), "Dice");
    EXPECT_EQ(dice->parent(), root);
    EXPECT_EQ(root->indexOfChild(dice), 1);
    ASSERT_EQ(dice->childCount(), 3);
    QAccessibleInterface* jade = dice->child(1);
    EXPECT_EQ(jade->role(), QAccessible::Button);
    EXPECT_EQ(jade->text(QAccessible::Name), "Jade");
    EXPECT_TRUE(jade->state().selected);
    EXPECT_FALSE(dice->child(0)->state().selected);
    EXPECT_EQ(jade->parent(), dice);
    EXPECT_EQ(dice->indexOfChild(jade), 1);
    const QRect rowOnScreen(list->viewport()->mapToGlobal(QPoint(0, 30)), QSize(300, 60));
    EXPECT_EQ(jade->rect(), QRect(rowOnScreen.topLeft() + QPoint(100, 5), QSize(90, 50)));
    EXPECT_EQ(root->childAt(jade->rect().center().x(), jade->rect().center().y()), jade);
    EXPECT_EQ(root->child(1), dice) << "one interface per row";

    // The coin's row: one picture node with its label, not a keyboard stop.
    QAccessibleInterface* coin = root->child(3)->child(0);
    EXPECT_EQ(coin->role(), QAccessible::Graphic);
    EXPECT_EQ(coin->text(QAccessible::Name), "Coin flip: Heads");
    EXPECT_FALSE(coin->state().focusable);
    EXPECT_TRUE(coin->actionInterface()->actionNames().isEmpty());

    // A press clicks the tile as Enter does; a disabled one offers no press.
    QSignalSpy clicked(list.get(), &PaintedList::rowClicked);
    ASSERT_TRUE(jade->actionInterface());
    jade->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][1].toInt(), 2);
    EXPECT_TRUE(root->child(2)->child(1)->state().disabled);
    EXPECT_TRUE(root->child(2)->child(1)->actionInterface()->actionNames().isEmpty());

    // The keyboard's tile has the focus.
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Right);
    EXPECT_EQ(root->focusChild(), jade);
    EXPECT_TRUE(jade->state().focused);

    // Rows are followed by key: the tile stays right when a row goes before it, and goes with its row.
    rows.removeFirst();
    model.update(rows);
    list->layoutNow();
    EXPECT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->indexOfChild(dice), 0);
    EXPECT_EQ(jade->text(QAccessible::Name), "Jade");
    rows.removeFirst();
    model.update(rows);
    EXPECT_FALSE(dice->isValid());
    EXPECT_FALSE(jade->isValid());
}

TEST_F(ListFixture, SwipesAreClampedToldAndSpringBack) {
    QList<PaintedRow> rows = boxes(0, 5);
    Box swiping = sized(40);
    swiping.swipes = true;
    rows[0] = box("0", swiping);
    model.update(rows);
    list->show();
    QSignalSpy swiped(list.get(), &PaintedList::rowSwiped);
    QWidget* vp = list->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(vp, QPoint(150, 22));
    QTest::mouseMove(vp, QPoint(260, 22));
    EXPECT_EQ(list->swipeOffset("0"), 80);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(260, 22));
    ASSERT_EQ(swiped.size(), 1);
    EXPECT_EQ(swiped[0][1].toDouble(), 80);
    clock.advance(80);
    EXPECT_GT(list->swipeOffset("0"), 0);
    clock.advance(80);
    EXPECT_EQ(list->swipeOffset("0"), 0);
    EXPECT_EQ(clock.armedTimerCount(), 0);

    // A row without a swipe only clicks.
    QSignalSpy clicked(list.get(), &PaintedList::rowClicked);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(100, 60));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].value<qsizetype>(), 1);
}

TEST_F(ListFixture, HoverShowsTheKindsToolTipAndPointerShapeAndRestoresTheListsOwn) {
    QList<PaintedRow> rows = boxes(0, 5);
    Box button = sized(40);
    button.tip = "Rename";
    button.hand = true;
    rows[1] = box("1", button);
    model.update(rows);
    list->layoutNow();
    QWidget* vp = list->viewport();
    vp->setCursor(Qt::CrossCursor);  // a screen's own choice for the whole list

    QTest::mouseMove(vp, QPoint(50, 60));
    EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(vp, QPoint(200, 60));  // the same row, off its button
    EXPECT_EQ(vp->cursor().shape(), Qt::CrossCursor);
    QTest::mouseMove(vp, QPoint(50, 60));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(vp, &leave);
    EXPECT_EQ(vp->cursor().shape(), Qt::CrossCursor);

    QHelpEvent overButton(QEvent::ToolTip, QPoint(50, 60), vp->mapToGlobal(QPoint(50, 60)));
    QCoreApplication::sendEvent(vp, &overButton);
    EXPECT_EQ(QToolTip::text(), "Rename");
    QHelpEvent overPlainRow(QEvent::ToolTip, QPoint(50, 20), vp->mapToGlobal(QPoint(50, 20)));
    QCoreApplication::sendEvent(vp, &overPlainRow);
    EXPECT_FALSE(overPlainRow.isAccepted());
}

TEST_F(ListFixture, DropTargetsAndEdgeScrolling) {
    QList<PaintedRow> rows = boxes(0, 100);
    Box target = sized(40);
    target.drops = true;
    rows[1] = box("1", target);
    model.update(rows);
    list->show();
    QMimeData mime;
    mime.setText("x");
    QList<qsizetype> dropped;
    QObject::connect(list.get(), &PaintedList::rowDropped,
                     [&](qsizetype index, const QMimeData*) { dropped.append(index); });
    QWidget* vp = list->viewport();
    // Moves go to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &enter);
    QDragMoveEvent over(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &over);
    EXPECT_TRUE(over.isAccepted());
    QDragMoveEvent nearBottom(QPoint(50, 395), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &nearBottom);
    EXPECT_FALSE(nearBottom.isAccepted());  // row 9 takes no drops
    clock.advance(160);
    EXPECT_GT(list->offset(), 50);  // scrolls down toward the edge
    const double scrolled = list->offset();
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(vp, &leave);
    clock.advance(100);
    EXPECT_EQ(list->offset(), scrolled);  // stopped with the drag
    list->setOffset(0);
    QDragEnterEvent again(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &again);
    QDropEvent onTarget(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &onTarget);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0], 1);
}

TEST_F(ListFixture, EmbedsArePooledOverRowsOnScreen) {
    QList<PaintedRow> rows;
    for (int i = 0; i < 500; ++i) {
        Box b = sized(40);
        b.embed = i % 2 == 0;
        rows.append(box(QString::number(i), b));
    }
    model.update(rows);
    list->layoutNow();
    EXPECT_EQ(list->boundEmbeds().size(), 5);  // rows 0, 2, 4, 6, 8 of the ten on screen
    EXPECT_EQ(list->boundEmbeds().value("4")->geometry(), QRect(10, 160, 100, 40));
    for (int step = 0; step < 50; ++step) {
        list->scrollByReader(173);
        EXPECT_LE(list->boundEmbeds().size(), 6);  // eleven rows partly on screen at most
    }
    EXPECT_LE(kind->created, 6);  // the pool serves every row that comes on screen
}

// Kinds number their embeds on their own, so two kinds may both use 7: a widget that a row of one kind
// gave back never goes to a row of the other (a voice message's player bound as a game's card).
TEST_F(ListFixture, AnEmbedGoesBackOnlyToRowsOfTheKindThatMadeIt) {
    constexpr int kOther = 3;
    struct ButtonKind : BoxKind {
        QWidget* createEmbed(int, QWidget* parent) const override { return new QPushButton(parent); }
    };
    list->setDelegate(kOther, std::make_shared<ButtonKind>());
    Box withEmbed = sized(40);
    withEmbed.embed = true;
    model.update({box(QStringLiteral("label"), withEmbed, kPlain)});
    list->layoutNow();
    ASSERT_TRUE(qobject_cast<QLabel*>(list->boundEmbeds().value(QStringLiteral("label"))));

    // In one pass the plain row leaves and a row of the other kind comes.
    model.update({box(QStringLiteral("button"), withEmbed, kOther)});
    list->layoutNow();
    EXPECT_TRUE(qobject_cast<QPushButton*>(list->boundEmbeds().value(QStringLiteral("button"))))
        << "the other kind's row was handed the plain kind's widget";

    model.update({box(QStringLiteral("label2"), withEmbed, kPlain)});
    list->layoutNow();
    EXPECT_TRUE(qobject_cast<QLabel*>(list->boundEmbeds().value(QStringLiteral("label2"))));
    EXPECT_EQ(kind->created, 1) << "the plain kind's widget waited in its own pool";
}

TEST_F(ListFixture, SnapshotsCarryTheOverhangAtThePixelRatio) {
    fill(3, false);
    const QImage shot = list->snapshot(1, 2);
    EXPECT_EQ(shot.size(), (QSizeF(300 + 8 + 4, 40 + 4) * list->devicePixelRatioF()).toSize());
    EXPECT_EQ(shot.devicePixelRatio(), list->devicePixelRatioF());
    EXPECT_EQ(shot.pixelColor(3, 10), QColor(Qt::gray));  // the overhang is painted
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);          // the margin is clear
    EXPECT_TRUE(list->snapshot(99).isNull());
}

TEST(PaintedListScopeTest, ScrollMovesReachTheCosmeticClockScope) {
    async::FakeClock clock;
    QWidget screen;
    auto* scope = new CosmeticClockScope(&screen, 30, clock);
    PaintedListModel model;
    auto* list = new PaintedList(clock, &screen);
    list->setDelegate(kPlain, std::make_shared<BoxKind>());
    list->resize(300, 400);
    screen.show();
    list->setModel(&model);
    model.update(boxes(0, 100));
    list->layoutNow();
    EXPECT_FALSE(scope->scrolling().value());
    list->scrollByReader(120);
    EXPECT_TRUE(scope->scrolling().value());
    clock.advance(CosmeticClockScope::kScrollSettleMs);
    EXPECT_FALSE(scope->scrolling().value());
}

TEST(GridCellsTest, FitsCellsAndFindsColumns) {
    const GridCells grid = GridCells::fit(310, 100, 5);
    EXPECT_EQ(grid.columns, 3);
    EXPECT_DOUBLE_EQ(grid.cellWidth, 100);
    EXPECT_EQ(grid.cell(2, 50), QRectF(210, 0, 100, 50));
    EXPECT_EQ(grid.columnAt(50), 0);
    EXPECT_EQ(grid.columnAt(102), -1);  // the gap
    EXPECT_EQ(grid.columnAt(309), 2);
    EXPECT_EQ(grid.columnAt(400), -1);
    EXPECT_EQ(GridCells::fit(50, 100, 5).columns, 1);
}

}  // namespace
}  // namespace zt

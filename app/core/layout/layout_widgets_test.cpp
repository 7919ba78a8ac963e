/*
 * Checks the layout widgets by laying out real widgets and comparing exact geometry, and the
 * scrolling and refresh wrappers by stepping their inputs by hand. The geometry tests show a host,
 * let pending events run so the layouts settle, then read the children's rectangles. Resizing the
 * same host afterwards checks that a layout recovers from its earlier state. The refresh and
 * scrolling tests use a gate and a fake clock, so the test decides when work ends or time passes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/layout/adaptive_columns.h"
#include "core/layout/content_box.h"
#include "core/layout/hold_while_scrolling.h"
#include "core/layout/refreshable_column.h"
#include "core/layout/text_scale.h"
#include "core/widgets/progress_spinner.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// A widget of a fixed preferred height.
QWidget* block(int height) {
    // Only the height is fixed; the width stays free for the layout under test to decide. The
    // widget has no parent until it is added somewhere.
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// A scale set on the page hides the window's for the row below it, while the window's own reading
// stays at 1.3. Setting 0 removes the page's entry instead of scaling by nothing.
TEST(TextScaleTest, TheNearestScaleAboveAWidgetHoldsAndNoneReadsOne) {
    QWidget window;
    auto* page = new QWidget(&window);
    auto* row = new QWidget(page);
    EXPECT_DOUBLE_EQ(TextScale::of(row), 1.0);
    EXPECT_DOUBLE_EQ(TextScale::of(nullptr), 1.0);
    TextScale::set(&window, 1.3);
    EXPECT_DOUBLE_EQ(TextScale::of(row), 1.3);
    TextScale::set(page, 1.5);  // a page of its own inside the window
    EXPECT_DOUBLE_EQ(TextScale::of(row), 1.5);
    EXPECT_DOUBLE_EQ(TextScale::of(&window), 1.3);
    TextScale::set(page, 0);  // taken off: the window's again
    EXPECT_DOUBLE_EQ(TextScale::of(row), 1.3);
    // A row moved under another parent reads its new parent's scale.
    QWidget other;
    row->setParent(&other);
    EXPECT_DOUBLE_EQ(TextScale::of(row), 1.0);
}

TEST(AdaptiveColumnsLayout, CutsIntoRowsAndKeepsTheLastRowsCellWidth) {
    QWidget host;
    auto* columns = new AdaptiveColumns(440, 2, 0, &host);
    QWidget* a = block(100);
    QWidget* b = block(60);
    QWidget* c = block(80);
    for (QWidget* w : {a, b, c}) {
        columns->addWidget(w);
    }
    host.resize(900, 400);
    host.show();
    QCoreApplication::processEvents();

    // Two columns of at least 440 fit in 900, and the spare 20 is shared, giving 450 each. The
    // third block starts at 100, below the taller of the first two, so the total is 100 + 80 =
    // 180.
    EXPECT_EQ(columns->columnsFor(900), 2);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 450, 100));
    EXPECT_EQ(b->geometry(), QRect(450, 0, 450, 60)) << "cells are top-aligned";
    EXPECT_EQ(c->geometry(), QRect(0, 100, 450, 80)) << "the short last row keeps the cell width";
    EXPECT_EQ(columns->heightForWidth(900), 180);

    // One pixel short of the 880 that two columns need, so the blocks stack in a single column:
    // 100 + 60 + 80 = 240.
    host.resize(879, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 879, 100));
    EXPECT_EQ(c->geometry(), QRect(0, 160, 879, 80));
    EXPECT_EQ(columns->heightForWidth(879), 240);
    EXPECT_EQ(AdaptiveColumns::columnsIn(1000, 300), 3);
    // The width has room for three, but the third argument limits the answer to two.
    EXPECT_EQ(AdaptiveColumns::columnsIn(1000, 300, 2), 2);
}

TEST(AdaptiveColumnsLayout, SpacingGoesBeforeEveryCellButTheFirst) {
    QWidget host;
    auto* columns = new AdaptiveColumns(200, 3, 10, &host);
    QWidget* a = block(10);
    QWidget* b = block(10);
    QWidget* c = block(10);
    for (QWidget* w : {a, b, c}) {
        columns->addWidget(w);
    }
    // Exactly three cells of 200 and two gaps of 10, so the cells start at 0, 210 and 420.
    host.resize(620, 100);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(a->geometry().x(), 0);
    EXPECT_EQ(b->geometry().x(), 210);
    EXPECT_EQ(c->geometry().x(), 420);
    EXPECT_EQ(c->geometry().width(), 200);
}

TEST(ContentBoxWidget, CapsTheWidthAndCentresAtTheTop) {
    auto* child = new QLabel(QStringLiteral("form"));
    // The box takes the parentless label as its child, so the label is freed with the box on the
    // stack.
    ContentBox box(600, child);
    box.resize(400, 300);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 400, 300));

    // The 400 beyond the cap is split evenly, 200 on each side.
    box.resize(1000, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(child->geometry(), QRect(200, 0, 600, 300));
}

TEST(ContentBoxWidget, InAnOpenHeightItTakesTheChildsHeight) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new ContentBox(600, block(120));
    layout->addWidget(box);
    // The stretch takes up the spare height, which leaves the box at the height it asks for
    // instead of filling the area.
    layout->addStretch(1);
    area.setWidget(column);
    area.resize(900, 600);
    area.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box->height(), 120);
    EXPECT_EQ(box->child()->width(), 600);
}

TEST(ContentAppBarWidget, InsetsOnlyInALargeWindow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QLabel(QStringLiteral("Title"));
    bar->setFixedHeight(56);
    auto* wrapper = new ContentAppBar(720, bar);
    layout->addWidget(wrapper);
    layout->addStretch(1);
    window.resize(1400, 600);
    window.show();
    QCoreApplication::processEvents();
    // (1400 - 720) / 2 = 340 on each side.
    EXPECT_EQ(wrapper->sideInset(wrapper->width()), 340);
    EXPECT_EQ(bar->geometry(), QRect(340, 0, 720, 56));
    EXPECT_EQ(wrapper->height(), 56) << "as tall as the bar";

    // 1100 still exceeds the cap by 380, yet the inset is 0 because the window is below the large
    // class.
    window.resize(1100, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(wrapper->sideInset(wrapper->width()), 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1100, 56));
}

TEST(ContentAppBarWidget, ACapThatFollowsTheLayoutIsAskedAgainAsTheWindowChanges) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // A bar whose row wants less height than the bar's own least height.
    auto* bar = new QWidget;
    (new QHBoxLayout(bar))->addWidget(new QLabel(QStringLiteral("Title")));
    bar->setMinimumHeight(56);
    auto* wrapper =
        new ContentAppBar([](double windowWidth) { return windowWidth >= 1600 ? 1360.0 : 1040.0; }, bar);
    layout->addWidget(wrapper);
    layout->addStretch(1);
    window.show();
    // The insets follow from the cap for each window: (1400 - 1040) / 2 = 180, (1800 - 1360) / 2 =
    // 220 and (1300 - 1040) / 2 = 130, while 1100 is not large and gets none. One window runs
    // through all the widths, so the cap has to change both upwards and downwards.
    const struct {
        int window;
        QRect bar;
    } cases[] = {{1400, QRect(180, 0, 1040, 56)}, {1800, QRect(220, 0, 1360, 56)},
                 {1300, QRect(130, 0, 1040, 56)}, {1100, QRect(0, 0, 1100, 56)}};
    for (const auto& c : cases) {
        window.resize(c.window, 600);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->geometry(), c.bar) << c.window;
    }
}

// The gate is taken by value so the suspended coroutine keeps its own copy. The count rises before
// the wait, so it tells how many refreshes have started, not how many have ended.
QCoro::Task<> waitFor(async::SharedResult<void> gate, int* runs) {
    ++*runs;
    co_await gate;
}

TEST(RefreshableColumnWidget, F5RefreshesAndARequestWhileRunningJoinsIt) {
    async::Completer<void> gate;
    int runs = 0;
    const async::SharedResult<void> gateResult = gate.result();
    // The column is declared after what its callback uses, so it is destroyed before the counter.
    RefreshableColumn column([&runs, gateResult] { return waitFor(gateResult, &runs); });
    column.addWidget(new QLabel(QStringLiteral("row")));
    column.resize(400, 300);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));

    QTest::keyClick(&column, Qt::Key_F5);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(column.isRefreshing());
    EXPECT_TRUE(column.indicator()->isVisible());

    column.refreshAction()->trigger();
    EXPECT_EQ(runs, 1) << "joins the running refresh";

    // Opening the gate lets the one refresh finish; the test then spins until the column reports
    // it, instead of expecting that at once.
    gate.complete();
    EXPECT_TRUE(testing::spinUntil([&] { return !column.isRefreshing(); }));
    EXPECT_FALSE(column.indicator()->isVisible());
}

// Records each call in order, so a repeated or missing call shows up as well as a wrong final
// state.
class Picture : public QWidget, public HoldableAnimation {
public:
    void setHeld(bool held) override { held_.append(held); }
    QList<bool> held_;
};

TEST(HoldWhileScrollingWrapper, FreezesWhileTheScopesListScrolls) {
    async::FakeClock clock;
    QWidget root;
    CosmeticClockScope scope(&root, 30, clock);
    auto* picture = new Picture;
    // The parent is passed in, so the scope is found during construction and the picture gets its
    // first call, false, right there.
    auto* hold = new HoldWhileScrolling(picture, &root);
    EXPECT_FALSE(hold->holds());

    scope.scrolled(12);
    EXPECT_TRUE(hold->holds());
    // Moves the fake clock by the settle time, which ends the scroll without real waiting.
    clock.advance(CosmeticClockScope::kScrollSettleMs);
    EXPECT_FALSE(hold->holds());
    // One entry from construction, one from the scroll and one from settling.
    EXPECT_EQ(picture->held_, (QList<bool>{false, true, false}));

    // Outside any scope it is just its child.
    auto* alone = new Picture;
    HoldWhileScrolling bare(alone);
    EXPECT_FALSE(bare.holds());
    EXPECT_EQ(bare.child(), alone);
}

}  // namespace
}  // namespace zt

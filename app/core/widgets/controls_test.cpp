/*
 * Checks layout and input of the shared controls on real widgets. Tests that click or move the
 * focus put the control into a `ControlsWindow`; the flow box and chip tests do without it. Layout
 * work is posted, so `processEvents()` runs before geometry is read, and states that arrive over
 * time are awaited with `testing::spinUntil`.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/flow_box.h"
#include "core/widgets/segmented_button.h"
#include "core/widgets/toggles.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Runs break where the next child would pass the width; children of a run stand `spacing` apart and
// runs `runSpacing` apart; hidden children take no room; centred runs share their slack on both sides.
TEST(FlowBoxTest, ChildrenWrapIntoRunsAndHiddenOnesTakeNoRoom) {
    // Children are placed at their size hints.
    struct Sized : QWidget {
        QSize size;
        QSize sizeHint() const override { return size; }
    };
    FlowBox box(8, 4);
    QList<QWidget*> children;
    for (int i = 0; i < 4; ++i) {
        auto* child = new Sized;
        // Heights alternate between 30 and 40, so the first run is as tall as its middle child,
        // 40, and the second starts at 44 after the run spacing of 4.
        child->size = QSize(100, 30 + 10 * (i % 2));
        box.add(child);
        children.append(child);
    }
    box.show();
    box.resize(330, box.heightForWidth(330));
    QCoreApplication::processEvents();
    // 100 + 8 + 100 + 8 + 100 = 316 fits in 330; the fourth goes to a second run.
    EXPECT_EQ(children[1]->geometry().topLeft(), QPoint(108, 0));
    EXPECT_EQ(children[2]->geometry().topLeft(), QPoint(216, 0));
    EXPECT_EQ(children[3]->geometry().topLeft(), QPoint(0, 40 + 4)) << "below the tallest of the first run";
    EXPECT_EQ(box.heightForWidth(330), 44 + 40);
    // Two children side by side would need 208, so at 100 each of the four has its own run.
    EXPECT_EQ(box.heightForWidth(100), 30 + 4 + 40 + 4 + 30 + 4 + 40) << "one child a run";

    children[1]->hide();
    box.resize(331, box.heightForWidth(331));
    QCoreApplication::processEvents();
    EXPECT_EQ(children[2]->geometry().topLeft(), QPoint(108, 0)) << "the hidden child left no gap";
    EXPECT_EQ(box.heightForWidth(330), 40) << "all three fit in one run";

    box.setCentred(true);
    box.resize(400, box.heightForWidth(400));
    QCoreApplication::processEvents();
    // Three children are visible again, 316 wide with their gaps, which leaves 84 to share: the
    // first starts at 42.
    EXPECT_EQ(children[0]->geometry().left(), (400 - 316) / 2);
    // The least width is one child's, since the others can wrap below it.
    EXPECT_EQ(box.minimumSizeHint().width(), 100);
}

// A column that laid the box out while it was still narrow (one child a run) is told once the box
// has its real width, so the column's least height shrinks to the runs it now has.
TEST(FlowBoxTest, AColumnLearnsTheLeastHeightOfTheWidthTheBoxWasGiven) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    struct Sized : QWidget {
        QSize sizeHint() const override { return {100, 30}; }
    };
    auto* box = new FlowBox(8, 4);
    for (int i = 0; i < 3; ++i) {
        box->add(new Sized);
    }
    layout->addWidget(box);
    column.resize(120, 200);
    column.show();
    // The column hears of the box's new height through posted events; read before they are
    // delivered, its least height could still be the old one. At 120 two children do not fit side
    // by side, so three runs make 98.
    QCoreApplication::processEvents();
    EXPECT_EQ(column.minimumSizeHint().height(), 3 * 30 + 2 * 4);
    // All three need 316, so at 400 they stand in one run.
    column.resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(column.minimumSizeHint().height(), 30) << "one run at 400";
}

TEST(SwitchControl, ClicksAndSpaceFlipItAndTheThumbSlides) {
    testing::ControlsWindow window;
    auto* toggle = new ZtSwitch;
    window.add(toggle);
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    QCoreApplication::processEvents();

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    // A user's click starts a slide, so the position reaches its end only after the event loop has
    // run for a while.
    EXPECT_TRUE(testing::spinUntil([&] { return toggle->position() == 1.0; }));

    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle->isChecked());
    // Counted before the `setChecked` below, because `toggled` also reports changes made from
    // code.
    EXPECT_EQ(toggled.count(), 2);

    toggle->setChecked(true);
    EXPECT_EQ(toggle->position(), 1.0) << "set from code: no slide";
}

TEST(ChipControl, ASelectedChipGrowsByItsCheckMark) {
    ZtChip chip(QStringLiteral("Fantasy"));
    const int plain = chip.sizeHint().width();
    chip.setChecked(true);
    // The terms come to 18 pixels more than the unchecked chip, while the height stays the same.
    EXPECT_EQ(chip.sizeHint().width(), plain + 18 + 8 - 8);
    EXPECT_EQ(chip.sizeHint().height(), ZtChip::kHeight);
}

TEST(SegmentedControl, ClicksAndArrowsChooseAndOnlyUsersAreReported) {
    testing::ControlsWindow window;
    auto* segments =
        new SegmentedButton({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")});
    // The fixed width gives the x positions below their meaning: of three segments across 300
    // pixels, 250 falls in the last, 50 in the first and 350 outside the control.
    segments->setFixedWidth(300);
    window.add(segments);
    QSignalSpy chosen(segments, &SegmentedButton::selectionChanged);
    QCoreApplication::processEvents();

    QTest::mouseClick(segments, Qt::LeftButton, {}, QPoint(250, 20));
    EXPECT_EQ(segments->selectedIndex(), 2);
    segments->setFocus();
    QTest::keyClick(segments, Qt::Key_Left);
    EXPECT_EQ(segments->selectedIndex(), 1);
    QTest::keyClick(segments, Qt::Key_Right);
    QTest::keyClick(segments, Qt::Key_Right);
    EXPECT_EQ(segments->selectedIndex(), 2) << "stops at the last";
    segments->setSelectedIndex(0);
    // Three reports: the click to 2, Left to 1 and the first Right to 2. The second Right changes
    // nothing, and the index set from code is not reported.
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(segments->segmentAt(QPoint(50, 20)), 0);
    EXPECT_EQ(segments->segmentAt(QPoint(350, 20)), -1);
}

TEST(FloatingLabel, FloatsWhenFocusedOrFilledAndShowsErrors) {
    testing::ControlsWindow window;
    auto* other = new QLineEdit;
    auto* field = new FloatingLabelField(QStringLiteral("Name"));
    window.add(other);
    window.add(field);
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->labelFloats());
    // Taken before any error is set, as the height the field must return to once the error is
    // cleared.
    const int plainHeight = field->height();

    field->lineEdit()->setFocus();
    // Focus may arrive only with later events. The wait is an assertion because the checks after
    // it mean nothing without the focus.
    ASSERT_TRUE(testing::spinUntil([&] { return field->lineEdit()->hasFocus(); }));
    EXPECT_TRUE(field->labelFloats());
    other->setFocus();
    ASSERT_TRUE(testing::spinUntil([&] { return other->hasFocus(); }));
    EXPECT_FALSE(field->labelFloats());
    // The focus is on the other editor by now, so the text alone must hold the label up.
    field->setText(QStringLiteral("Elara"));
    EXPECT_TRUE(field->labelFloats());

    field->setErrorText(QStringLiteral("Too long"));
    EXPECT_TRUE(field->hasError());
    EXPECT_GT(field->height(), plainHeight) << "room for the error line";
    field->setErrorText(QString());
    EXPECT_FALSE(field->hasError());
    EXPECT_EQ(field->height(), plainHeight);
}

TEST(FloatingLabel, OneLineAndManyLineTextsStartAtTheSameInset) {
    // Set before the fields are constructed, so both are built under the same theme.
    ThemeScope::setAppTheme(ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson(QStringLiteral("light")))));
    testing::ControlsWindow window;
    auto* line = new FloatingLabelField(QStringLiteral("Title"));
    auto* lines = new FloatingLabelField(QStringLiteral("Description"), 1, 4);
    window.add(lines);
    window.add(line);
    line->setText(QStringLiteral("Skyship"));
    lines->setText(QStringLiteral("Skyship"));
    QCoreApplication::processEvents();
    // `setText` leaves the cursor at the end; at position 0 the cursor rectangle marks where the
    // first letter starts, in both editors.
    line->lineEdit()->setCursorPosition(0);
    QTextCursor start = lines->textEdit()->textCursor();
    start.setPosition(0);
    lines->textEdit()->setTextCursor(start);
    // The style's own padding would inset the one-line editor a second time inside its box.
    const int lineX = line->lineEdit()
                          ->mapTo(line, line->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft())
                          .x();
    // The cursor rectangle is in the viewport's coordinates, so it is mapped from the viewport to
    // the field before the two insets are compared.
    const int linesX =
        lines->textEdit()->viewport()->mapTo(lines, lines->textEdit()->cursorRect().topLeft()).x();
    EXPECT_NEAR(lineX, linesX, 3);
}

}  // namespace
}  // namespace zt

/*
 * Drives a search field in a test window with simulated keys and clicks, and checks its clear
 * button, its reports and its keyboard focus.
 */
#include "core/widgets/search_field.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "core/widgets/controls_test_support.h"

namespace zt {
namespace {

TEST(SearchFieldControl, TheClearButtonComesAndGoesWithTheText) {
    testing::ControlsWindow window;
    auto* field = new SearchField(QStringLiteral("Search chats"));
    window.add(field);
    QStringList reported;
    field->setOnChanged([&](const QString& text) { reported << text; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->showsClearButton());

    field->lineEdit()->setFocus();
    // A simulated key counts as a user edit, so it is reported, which setText() would not be.
    QTest::keyClick(field->lineEdit(), Qt::Key_A);
    EXPECT_TRUE(field->showsClearButton());
    EXPECT_EQ(reported, QStringList({"a"}));

    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(reported, QStringList({"a", ""})) << "the empty text is reported once";
    EXPECT_FALSE(field->showsClearButton());
    EXPECT_EQ(field->clearButton()->toolTip(), QStringLiteral("Clear"));
}

TEST(SearchFieldControl, AGivenClearActionRunsInsteadOfEmptying) {
    testing::ControlsWindow window;
    auto* field = new SearchField(QStringLiteral("Search"));
    window.add(field);
    int cleared = 0;
    QStringList reported;
    field->setOnClear([&] { ++cleared; });
    field->setOnChanged([&](const QString& text) { reported << text; });
    // Setting text from code brings up the clear button without a report, so the list must still
    // be empty at the end.
    field->setText(QStringLiteral("abc"));
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(reported.isEmpty());
}

TEST(SearchFieldControl, AClickOutsideTakesTheKeyboardAway) {
    testing::ControlsWindow window;
    auto* field = new SearchField(QStringLiteral("Search"));
    auto* other = new QWidget;
    other->setMinimumHeight(100);
    window.add(other);
    window.add(field);
    QCoreApplication::processEvents();
    field->lineEdit()->setFocus();
    // Stops here when the window cannot get the focus, since the last check would then pass
    // without proving anything.
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    // A plain QWidget takes no focus when clicked, so the editor can lose it only through the
    // field's own event filter.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
}

}  // namespace
}  // namespace zt

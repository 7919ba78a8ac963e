/*
 * Tests the sheet's filter on its own, then drives the button with real clicks and keys in a test
 * window: copy, undo, copy again, nothing copied, and a dismissed sheet. The form is replaced by a
 * fixed list of candidates and an apply step that records the id it receives and hands back a
 * prepared undo. The fixture collects those ids and the analytics events, so a test can check what
 * was reported as well as what is visible.
 */
#include "core/widgets/copy_from.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include "core/analytics/analytics.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/search_field.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The match test lowers only the title, never the query. A query passed on as "MOON" would
// therefore match nothing, which is what lets the filter test notice a missing trim or
// lower-casing.
FolderPickItem item(const QString& id, const QString& title, const QString& description = {}) {
    FolderPickItem pick;
    pick.id = id;
    pick.title = title;
    if (!description.isEmpty()) {
        pick.description = description;
    }
    pick.matches = [title](const QString& query) { return title.toLower().contains(query); };
    return pick;
}

CopyFromButton::Texts texts() {
    return {QStringLiteral("character"),
            QStringLiteral("Copy from another character"),
            QStringLiteral("Copy from which character?"),
            QStringLiteral("Fills the empty fields."),
            QStringLiteral("Search characters..."),
            QStringLiteral("No characters match.")};
}

// Stands in for a form's apply. An undo given here means something was copied, while nullopt means
// every field was already filled.
QCoro::Task<std::optional<CopyFromButton::Undo>> applyWith(std::optional<CopyFromButton::Undo> undo,
                                                           QStringList* applied, QString id) {
    applied->append(id);
    co_return undo;
}

TEST(CopyFromSheetFilter, TrimsAndLowerCasesTheQuery) {
    testing::ControlsWindow window;
    CopyFromSheet sheet(QStringLiteral("t"), QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("none"),
                        {item("1", "Elara Moon"), item("2", "Brannic"), item("3", "Moonshade")});
    auto ids = [&] {
        QStringList list;
        for (const auto& i : sheet.shown()) {
            list << i.id;
        }
        return list;
    };
    EXPECT_EQ(ids(), QStringList({"1", "2", "3"}));
    // Trimmed and lowered to "moon", this matches "Elara Moon" and "Moonshade" but not "Brannic",
    // and the given order stays.
    sheet.setQuery(QStringLiteral("  MOON "));
    EXPECT_EQ(ids(), QStringList({"1", "3"}));
    sheet.setQuery(QStringLiteral("   "));
    EXPECT_EQ(ids(), QStringList({"1", "2", "3"})) << "a query of spaces shows everything";
    sheet.setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("copy-from-empty")), nullptr);
}

class CopyFromButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::setSink([this](const QString& event, const QJsonObject& params) {
            events_.append(event + ":" + params.value("kind").toString());
        });
    }
    // The sink captures the fixture, which is destroyed after each test, so it has to be removed
    // before then.
    void TearDown() override { Analytics::setSink({}); }

    // The events are processed before returning so that tests see the button after it has been
    // shown and has settled its visibility.
    CopyFromButton* make(QList<FolderPickItem> candidates, std::optional<CopyFromButton::Undo> undo) {
        auto* button = new CopyFromButton(
            texts(), [candidates] { return candidates; },
            [this, undo](QString id) { return applyWith(undo, &applied_, id); });
        window_.add(button);
        QCoreApplication::processEvents();
        return button;
    }

    // Finds an item's tile by its object name in whatever content is on top. It gives null both
    // when nothing is open and when the open content has no such tile, so tests assert on it
    // before clicking.
    QWidget* sheetTile(const QString& id) {
        QWidget* sheet = window_.topContent();
        return sheet ? sheet->findChild<QWidget*>(QStringLiteral("copy-from-") + id) : nullptr;
    }

    testing::ControlsWindow window_;
    QStringList applied_;
    QStringList events_;
};

TEST_F(CopyFromButtonTest, WithoutOtherItemsThereIsNoButton) {
    CopyFromButton* button = make({}, std::nullopt);
    EXPECT_FALSE(button->copyButton()->isVisible());
    EXPECT_FALSE(button->doneBox()->isVisible());
}

TEST_F(CopyFromButtonTest, CopyThenUndoThenCopyAgain) {
    int undone = 0;
    CopyFromButton* button =
        make({item("c1", "Elara"), item("c2", "Brannic")}, CopyFromButton::Undo([&] { ++undone; }));
    ASSERT_TRUE(button->copyButton()->isVisible());

    QTest::mouseClick(button->copyButton(), Qt::LeftButton);
    ASSERT_NE(sheetTile("c2"), nullptr);
    QTest::mouseClick(sheetTile("c2"), Qt::LeftButton);
    // The copy finishes in coroutines after the click returns, so the test runs the event loop
    // until the undo is there.
    ASSERT_TRUE(testing::spinUntil([&] { return button->hasCopied(); }));
    EXPECT_EQ(applied_, QStringList({"c2"}));
    // The source is named by the item's title, whereas apply above received its id.
    EXPECT_EQ(button->copiedFrom(), QStringLiteral("Brannic"));
    EXPECT_TRUE(button->doneBox()->isVisible());
    EXPECT_FALSE(button->copyButton()->isVisible());
    EXPECT_EQ(events_, QStringList({"create_form_copied:character"}));

    QTest::mouseClick(button->undoButton(), Qt::LeftButton);
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(button->hasCopied());
    EXPECT_TRUE(button->copyButton()->isVisible());

    QTest::mouseClick(button->copyButton(), Qt::LeftButton);
    ASSERT_NE(sheetTile("c1"), nullptr);
    QTest::mouseClick(sheetTile("c1"), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return button->hasCopied(); }));
    EXPECT_EQ(button->copiedFrom(), QStringLiteral("Elara"));
}

TEST_F(CopyFromButtonTest, NothingCopiedSaysSoAndKeepsTheButton) {
    CopyFromButton* button = make({item("c1", "Elara")}, std::nullopt);
    QTest::mouseClick(button->copyButton(), Qt::LeftButton);
    ASSERT_NE(sheetTile("c1"), nullptr);
    QTest::mouseClick(sheetTile("c1"), Qt::LeftButton);
    // hasCopied() stays false on this path, so the message is the sign that the copy attempt has
    // ended.
    ASSERT_TRUE(testing::spinUntil([&] { return !window_.said().isEmpty(); }));
    EXPECT_EQ(window_.said().front(),
              QStringLiteral("Every field already has something, so nothing was copied."));
    EXPECT_FALSE(button->hasCopied());
    EXPECT_TRUE(button->copyButton()->isVisible());
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(CopyFromButtonTest, ADismissedSheetLeavesTheButtonIdle) {
    // The prepared undo would make a copy succeed, so an empty applied_ shows that dismissing
    // never reached the apply step.
    CopyFromButton* button = make({item("c1", "Elara")}, CopyFromButton::Undo([] {}));
    QTest::mouseClick(button->copyButton(), Qt::LeftButton);
    ASSERT_NE(window_.topContent(), nullptr);
    QTest::keyClick(window_.topContent(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(window_.navigator()->depth(), 1);
    EXPECT_TRUE(applied_.isEmpty());
    EXPECT_FALSE(button->isBusy());
    EXPECT_TRUE(button->copyButton()->isEnabled());
}

}  // namespace
}  // namespace zt

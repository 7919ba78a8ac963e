#include "core/widgets/duplicate_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/services/slot_limit_reached_exception.h"
#include "core/utils/text_rules.h"
#include "core/widgets/controls_test_support.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

QString english(const QString& name) {
    return name + QStringLiteral(" (copy)");
}

TEST(DuplicateName, FitsTheCopyIntoTheLimit) {
    EXPECT_EQ(duplicateName(english, QStringLiteral("Elara"), 100), QStringLiteral("Elara (copy)"));
    EXPECT_EQ(duplicateName(english, QStringLiteral("  Elara  "), 100), QStringLiteral("Elara (copy)"));
    EXPECT_EQ(duplicateName(english, QStringLiteral("    "), 100), QStringLiteral(" (copy)"));

    const QString hundred = QString(93, QLatin1Char('a')) + QStringLiteral("  bbbbb");
    ASSERT_EQ(TextRules::count(hundred), 100);
    // The last 7 graphemes go ("bbbbb" and the two spaces left before them are trimmed away).
    EXPECT_EQ(duplicateName(english, hundred, 100),
              QString(93, QLatin1Char('a')) + QStringLiteral(" (copy)"));

    // Tiny limits leave only the suffix, even if that is still too long.
    EXPECT_EQ(duplicateName(english, QStringLiteral("Elara"), 3), QStringLiteral(" (copy)"));
}

TEST(DuplicateName, TooManyCodePointsShortensOneGraphemeAtATime) {
    // A family emoji: one grapheme of seven code points.
    const QString family = QString::fromUtf8(
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91"
        "\xa7\xe2\x80\x8d\xf0\x9f\x91\xa6");
    ASSERT_EQ(TextRules::count(family), 1);
    ASSERT_EQ(TextRules::codePoints(family), 7);
    QString name;
    for (int i = 0; i < 10; ++i) {
        name += family;
    }
    // max 10: 8 × 10 = 80 code points; 10 families (70) plus " (copy)" (7) = 77 would fit the code
    // points but not the graphemes (17 > 10), so 7 go at once; then 3 families + suffix fit.
    const QString copy = duplicateName(english, name, 10);
    EXPECT_LE(TextRules::count(copy), 10);
    EXPECT_LE(TextRules::codePoints(copy), 80);
    EXPECT_EQ(copy, family + family + family + QStringLiteral(" (copy)"));

    // Within the graphemes but over the code points: one grapheme at a time. A letter with twenty
    // combining marks is one grapheme of 21 code points.
    const QString heavy = QStringLiteral("a") + QString(20, QChar(0x0301));
    ASSERT_EQ(TextRules::count(heavy), 1);
    const auto bang = [](const QString& n) -> QString { return n + QStringLiteral("!"); };
    // Three of them and "!": 4 graphemes (≤ 5) but 64 code points (> 40); two: 43, still too many.
    EXPECT_EQ(duplicateName(bang, heavy + heavy + heavy, 5), heavy + QStringLiteral("!"));
}

// A scripted service: each attempt answers with the next outcome.
struct Script {
    enum class Answer { made, noSlot, network };
    QList<Answer> answers;
    QStringList requestIds;
    QList<bool> gateAnswers;
    int gateCalls = 0;
    std::optional<int> result;
    bool finished = false;
};

QCoro::Task<int> scriptedMake(Script* script, QString requestId) {
    script->requestIds.append(requestId);
    const Script::Answer answer =
        script->answers.isEmpty() ? Script::Answer::made : script->answers.takeFirst();
    if (answer == Script::Answer::noSlot) {
        throw SlotLimitReachedException(QStringLiteral("You have no free chat slot."));
    }
    if (answer == Script::Answer::network) {
        throw NetworkException(QStringLiteral("offline"));
    }
    co_return 42;
}

QCoro::Task<bool> scriptedGate(Script* script) {
    ++script->gateCalls;
    co_return script->gateAnswers.isEmpty() ? true : script->gateAnswers.takeFirst();
}

QCoro::Task<> run(QWidget* context, Script* script) {
    script->result = co_await runDuplicate<int>(
        context, QStringLiteral("Duplicate chat?"), QStringLiteral("A copy is made."),
        [script](QString id) { return scriptedMake(script, id); },
        [script](QWidget*) { return scriptedGate(script); });
    script->finished = true;
}

class DuplicateFlowTest : public ::testing::Test {
protected:
    DuplicateDialog* dialog() { return qobject_cast<DuplicateDialog*>(window_.topContent()); }
    void start() { async::detach(run(window_.home(), &script_), QStringLiteral("test")); }

    testing::ControlsWindow window_;
    Script script_;
};

TEST_F(DuplicateFlowTest, ConfirmMakesTheCopy) {
    start();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->confirmButton()->text(), QStringLiteral("Duplicate"));
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return script_.finished; }));
    EXPECT_EQ(script_.result, 42);
    EXPECT_EQ(window_.navigator()->depth(), 1);
}

TEST_F(DuplicateFlowTest, ADeclinedGateShowsNothing) {
    script_.gateAnswers = {false};
    start();
    ASSERT_TRUE(testing::spinUntil([&] { return script_.finished; }));
    EXPECT_EQ(script_.result, std::nullopt);
    EXPECT_EQ(window_.navigator()->depth(), 1);
    EXPECT_TRUE(script_.requestIds.isEmpty());
}

TEST_F(DuplicateFlowTest, NoFreeSlotAsksTheGateAgainAndReopensRunningWithTheSameRequestId) {
    script_.answers = {Script::Answer::noSlot, Script::Answer::made};
    start();
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return script_.finished; }));
    EXPECT_EQ(script_.gateCalls, 2);
    EXPECT_EQ(script_.result, 42);
    ASSERT_EQ(script_.requestIds.size(), 2);
    EXPECT_EQ(script_.requestIds[0], script_.requestIds[1]);
    EXPECT_FALSE(script_.requestIds[0].isEmpty());
}

TEST_F(DuplicateFlowTest, ANetworkFailureKeepsTheDialogForAnotherTry) {
    script_.answers = {Script::Answer::network};
    start();
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() && dialog()->hasFailed(); }));
    EXPECT_FALSE(dialog()->isRunning());
    EXPECT_EQ(dialog()->confirmButton()->text(), QStringLiteral("Try Again"));
    EXPECT_TRUE(dialog()->findChild<QWidget*>(QStringLiteral("duplicate-failed"))->isVisible());

    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return script_.finished; }));
    EXPECT_EQ(script_.result, std::nullopt);
}

// A make that waits until the test lets it go.
QCoro::Task<int> heldMake(async::SharedResult<void> gate) {
    co_await gate;
    co_return 7;
}

QCoro::Task<> runHeld(QWidget* context, async::SharedResult<void> gate, std::optional<int>* out, bool* done) {
    // Named before the co_await: GCC 12 destroys the captures of a lambda written inside a co_await
    // expression twice, and the gate's shared state went with the extra release.
    const auto make = [gate](QString) { return heldMake(gate); };
    *out = co_await runDuplicate<int>(context, QStringLiteral("t"), QStringLiteral("b"), make,
                                      [](QWidget*) -> QCoro::Task<bool> { co_return true; });
    *done = true;
}

TEST_F(DuplicateFlowTest, WhileRunningNothingCanCloseTheDialog) {
    async::Completer<void> release;
    std::optional<int> out;
    bool done = false;
    async::detach(runHeld(window_.home(), release.result(), &out, &done), QStringLiteral("test"));
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog()->isRunning());
    EXPECT_FALSE(dialog()->confirmButton()->isEnabled());
    EXPECT_FALSE(dialog()->cancelButton()->isEnabled());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QTest::mouseClick(window_.navigator()->top()->host(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(window_.navigator()->depth(), 2);

    release.complete();
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(out, 7);
}

}  // namespace
}  // namespace zt

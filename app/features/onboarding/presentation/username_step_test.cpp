// The username step page: what keeps, what is refused before the service, and a failed save.

#include "features/onboarding/presentation/username_step.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "features/auth/presentation/widgets/auth_form.h"
#include "features/profile/data/profile_update_exception.h"
#include "l10n/localizations.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

class UsernameStepTest : public ::testing::Test {
protected:
    UsernameStep* make(const QString& suggestion) {
        // The page is a child of root_, which deletes it, so the tests don't.
        auto* step = new UsernameStep(
            suggestion, std::nullopt,
            [this](QString name) -> QCoro::Task<void> {
                // Recorded before the flags are looked at, so refused names are listed in sent_
                // too.
                sent_.append(name);
                if (refuse_) {
                    throw ProfileUpdateException(ProfileUpdateError::usernameTaken, QStringLiteral("409"));
                }
                if (throwOther_) {
                    throw 42;  // not a std::exception
                }
                co_return;
            },
            &root_);
        QObject::connect(step, &UsernameStep::finished, step,
                         [this](UsernameStepResult r) { results_.append(r); });
        return step;
    }

    QWidget root_;
    // Fixes the language to English, since the tests compare literal texts.
    LocalizationScope* scope_ = new LocalizationScope(u"en", &root_);
    QStringList sent_;
    QList<UsernameStepResult> results_;
    // Both flags are read on each call, so a test can change the outcome between two saves on the
    // same page.
    bool refuse_ = false;
    bool throwOther_ = false;
};

TEST_F(UsernameStepTest, SavingTheSuggestionOrItsBlankVariantKeepsWithoutAskingTheService) {
    UsernameStep* step = make(QStringLiteral("Ann Lee"));
    EXPECT_EQ(step->keepButton()->text(), QStringLiteral("Keep Ann Lee"));
    // With the outer blanks removed and the inner run reduced to one, this is "Ann Lee" again, so
    // there is nothing to send.
    step->field()->setText(QStringLiteral("  Ann   Lee "));
    step->save();
    EXPECT_EQ(results_, QList<UsernameStepResult>{UsernameStepResult::kept});
    EXPECT_TRUE(sent_.isEmpty());
    step->save();  // done: nothing more
    EXPECT_EQ(results_.size(), 1);
    // An empty suggestion leaves no name to put on the button, so it offers to skip instead.
    EXPECT_EQ(make(QString())->keepButton()->text(), QStringLiteral("Skip"));
}

TEST_F(UsernameStepTest, ANameThatBreaksTheRulesNeverReachesTheService) {
    UsernameStep* step = make(QStringLiteral("Ann"));
    step->field()->setText(QStringLiteral("ann@home"));
    step->save();
    EXPECT_EQ(
        step->field()->errorText(),
        QStringLiteral("A username can't contain @, quotation marks, backslashes or invisible characters."));
    // Neither a request nor a result: the page stays open for another try.
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_TRUE(results_.isEmpty());
    step->field()->setText(QStringLiteral("ann b"));  // typing clears the error
    EXPECT_TRUE(step->field()->errorText().isEmpty());
}

TEST_F(UsernameStepTest, ATakenNameShowsWhyAndLeavesThePageUsable) {
    refuse_ = true;
    UsernameStep* step = make(QStringLiteral("Ann"));
    step->field()->setText(QStringLiteral("Annie"));
    step->save();
    // The save is a coroutine, so the error text is read only after the busy state has ended.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !step->saving(); }));
    EXPECT_EQ(sent_, QStringList{QStringLiteral("Annie")});
    EXPECT_EQ(step->field()->errorText(),
              QStringLiteral("This username is already taken. Please choose a different one."));
    EXPECT_TRUE(step->keepButton()->isEnabled());
    EXPECT_TRUE(results_.isEmpty());

    // The second save goes out with the same text on the same page, which shows that a refusal
    // doesn't block a repeat.
    refuse_ = false;
    step->save();
    // This waits for the result and not for saving() to drop, because saving() stays true after a
    // success.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !results_.isEmpty(); }));
    EXPECT_EQ(results_, QList<UsernameStepResult>{UsernameStepResult::saved});
    EXPECT_TRUE(step->saving());  // both buttons stay disabled while the page leaves
}

// Whatever the save throws, the page leaves its busy state: the buttons work again.
TEST_F(UsernameStepTest, ASaveThrowingAnythingElseAlsoLeavesThePageUsable) {
    // An int gets past handlers for std::exception, so this checks that the page also copes with a
    // type it can't read a message from.
    throwOther_ = true;
    UsernameStep* step = make(QStringLiteral("Ann"));
    step->field()->setText(QStringLiteral("Annie"));
    step->save();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !step->saving(); }));
    // Such a failure carries no text of its own, so the test asks only that some error is shown.
    EXPECT_FALSE(step->field()->errorText().isEmpty());
    EXPECT_TRUE(step->keepButton()->isEnabled());
    EXPECT_TRUE(results_.isEmpty());
}

}  // namespace
}  // namespace zt

// The username step page: what keeps, what is refused before the service, and a failed save.

#include "features/onboarding/presentation/username_step.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/profile/data/profile_update_exception.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

class UsernameStepTest : public ::testing::Test {
protected:
    UsernameStep* make(const QString& suggestion) {
        auto* step = new UsernameStep(
            suggestion, std::nullopt,
            [this](QString name) -> QCoro::Task<void> {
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
    LocalizationScope* scope_ = new LocalizationScope(u"en", &root_);
    QStringList sent_;
    QList<UsernameStepResult> results_;
    bool refuse_ = false;
    bool throwOther_ = false;
};

TEST_F(UsernameStepTest, SavingTheSuggestionOrItsBlankVariantKeepsWithoutAskingTheService) {
    UsernameStep* step = make(QStringLiteral("Ann Lee"));
    EXPECT_EQ(step->keepButton()->text(), QStringLiteral("Keep Ann Lee"));
    step->field()->setText(QStringLiteral("  Ann   Lee "));
    step->save();
    EXPECT_EQ(results_, QList<UsernameStepResult>{UsernameStepResult::kept});
    EXPECT_TRUE(sent_.isEmpty());
    step->save();  // done: nothing more
    EXPECT_EQ(results_.size(), 1);
    EXPECT_EQ(make(QString())->keepButton()->text(), QStringLiteral("Skip"));
}

TEST_F(UsernameStepTest, ANameThatBreaksTheRulesNeverReachesTheService) {
    UsernameStep* step = make(QStringLiteral("Ann"));
    step->field()->setText(QStringLiteral("ann@home"));
    step->save();
    EXPECT_EQ(
        step->field()->errorText(),
        QStringLiteral("A username can't contain @, quotation marks, backslashes or invisible characters."));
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
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !step->saving(); }));
    EXPECT_EQ(sent_, QStringList{QStringLiteral("Annie")});
    EXPECT_EQ(step->field()->errorText(),
              QStringLiteral("This username is already taken. Please choose a different one."));
    EXPECT_TRUE(step->keepButton()->isEnabled());
    EXPECT_TRUE(results_.isEmpty());

    refuse_ = false;
    step->save();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !results_.isEmpty(); }));
    EXPECT_EQ(results_, QList<UsernameStepResult>{UsernameStepResult::saved});
    EXPECT_TRUE(step->saving());  // both buttons stay disabled while the page leaves
}

// Whatever the save throws, the page leaves its busy state: the buttons work again.
TEST_F(UsernameStepTest, ASaveThrowingAnythingElseAlsoLeavesThePageUsable) {
    throwOther_ = true;
    UsernameStep* step = make(QStringLiteral("Ann"));
    step->field()->setText(QStringLiteral("Annie"));
    step->save();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !step->saving(); }));
    EXPECT_FALSE(step->field()->errorText().isEmpty());
    EXPECT_TRUE(step->keepButton()->isEnabled());
    EXPECT_TRUE(results_.isEmpty());
}

// The account's own picture is what the step shows, and the buttons follow the window: under the
// text on a wide one, pinned to the bottom of a narrow one, moving when the window is resized.
TEST_F(UsernameStepTest, ShowsTheUsersPictureAndPinsTheButtonsBelowOnANarrowWindow) {
    root_.resize(400, 700);
    UsernameStep* step = new UsernameStep(
        QStringLiteral("Ann"), QStringLiteral("https://cdn.test/ann.png"),
        [](QString) -> QCoro::Task<void> { co_return; }, &root_);
    root_.show();
    step->resize(400, 700);
    ASSERT_NE(step->avatar(), nullptr);
    EXPECT_EQ(step->avatar()->picture(), std::optional<QString>(QStringLiteral("https://cdn.test/ann.png")));
    EXPECT_TRUE(step->buttonsBelow());
    root_.resize(900, 700);
    step->resize(900, 700);
    EXPECT_FALSE(step->buttonsBelow());
    root_.resize(500, 700);
    step->resize(500, 700);
    EXPECT_TRUE(step->buttonsBelow());
    EXPECT_TRUE(step->keepButton()->isVisible());
}

// Going back from the step keeps the name: it is reported once as kept, like the keep button.
TEST_F(UsernameStepTest, LeavingThePageByGoingBackReportsTheNameKept) {
    QStringList events;
    Analytics::setSink([&events](const QString& event, const QJsonObject&) { events.append(event); });
    auto* navigator = new Navigator(&root_);
    navigator->resize(400, 700);
    navigator->push(std::make_unique<PageRoute>(RouteSettings{QStringLiteral("home"), {}},
                                                [] { return new QLabel(QStringLiteral("home")); }));
    std::optional<std::optional<UsernameStepResult>> outcome;
    async::detach(
        [](QWidget* context, std::optional<std::optional<UsernameStepResult>>& out) -> QCoro::Task<void> {
            out = co_await showUsernameStep(context, QStringLiteral("Ann"), std::nullopt,
                                            [](QString) -> QCoro::Task<void> { co_return; });
        }(navigator, outcome),
        QStringLiteral("test"));
    ASSERT_TRUE(zt::testing::spinUntil([&] { return navigator->depth() == 2; }));
    EXPECT_TRUE(navigator->pop());
    ASSERT_TRUE(zt::testing::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_EQ(events.count(QStringLiteral("username_step_kept")), 1);
    Analytics::setSink({});
}

}  // namespace
}  // namespace zt

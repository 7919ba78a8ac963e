// A new account through the whole application against the stand-in: after the main screen's first
// frame the username step opens (with the tour's top bar), then the first-run tour; finishing it
// with "Start a chat" stores "tour_completed_at" on the service and opens the chats tab with chat
// creation; after a restart the tour does not open again.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/ai_consent/ai_features_views.h"
#include "core/content_filter/content_filter_views.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/home/main_navigation_screen.h"
#include "features/onboarding/data/tour_service.h"
#include "features/onboarding/presentation/first_run_tour.h"
#include "features/onboarding/presentation/tour_pages.h"
#include "features/onboarding/presentation/username_step.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class FirstRunTourAppTest : public zt::testing::WholeAppTest {
protected:
    FirstRunTourAppTest() : WholeAppTest(u"newcomer@example.com"_s) {}

    void SetUp() override {
        WholeAppTest::SetUp();
        preferences_->remove(TourService::doneKey(user_->sub));  // a new account: the tour is due
        TourMotion::setReduced(true);
    }
    void TearDown() override {
        TourMotion::setReduced(false);
        WholeAppTest::TearDown();
    }

    bool startApp() {
        view().resize(1000, 760);
        view().show();
        WholeAppTest::startApp();
        MyApp* root = app();
        if (!root) {
            return false;
        }
        screen_ = nullptr;
        return spinUntil(
            [&] {
                screen_ = qobject_cast<MainNavigationScreen*>(root->home());
                return screen_ != nullptr;
            },
            15000);
    }

    template <typename Widget>
    Widget* waitFor() {
        Widget* found = nullptr;
        spinUntil(
            [&] {
                found = view().findChild<Widget*>();
                return found && found->isVisible();
            },
            15000);
        return found;
    }

    QJsonObject document() { return service_.state<fake::ProfilePreferencesState>().documents[user_->sub]; }

    MainNavigationScreen* screen_ = nullptr;
};

TEST_F(FirstRunTourAppTest, UsernameStepThenTourThenItsActionAndNoTourAfterARestart) {
    signInEarlier();
    ASSERT_TRUE(startApp());

    auto* ai = waitFor<AiFeaturesChoiceDialog>();
    ASSERT_NE(ai, nullptr) << "the AI features question did not open";
    QTest::mouseClick(ai->keepOffButton(), Qt::LeftButton);

    auto* step = waitFor<UsernameStep>();
    ASSERT_NE(step, nullptr) << "the username step did not open";
    auto* bar = step->findChild<FirstRunTopBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->skipButton()->isVisible());
    EXPECT_EQ(view().findChild<FirstRunTour*>(), nullptr);  // the tour waits for the step
    step->keep();

    auto* tour = waitFor<FirstRunTour>();
    ASSERT_NE(tour, nullptr) << "the tour did not open";
    EXPECT_EQ(tour->count(), 7);  // AI features were kept off
    const int chatsBefore = ChatListScreen::newChatRequests().value();
    for (int i = 0; i < tour->count() - 1; ++i) {
        QTest::keyClick(tour, Qt::Key_Right);
    }
    ASSERT_TRUE(tour->onLast());
    auto* chat = tour->findChild<TourActionTile*>(u"tour_action_chat"_s);
    ASSERT_NE(chat, nullptr);
    QTest::mouseClick(chat, Qt::LeftButton);

    auto* filter = waitFor<ContentFilterChoiceDialog>();
    ASSERT_NE(filter, nullptr) << "the content filter question did not follow the tour";
    QTest::mouseClick(filter->keepOnButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return screen_->firstFrameDone(); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return document().value("tour_completed_at"_L1).toDouble() >= 1; }, 10000));
    EXPECT_EQ(screen_->currentIndex(), 0);  // the chats tab
    EXPECT_EQ(ChatListScreen::newChatRequests().value(), chatsBefore + 1);

    stopApp();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(spinUntil([&] { return screen_->firstFrameDone(); }, 20000));
    EXPECT_EQ(view().findChild<FirstRunTour*>(), nullptr);
    EXPECT_EQ(view().findChild<UsernameStep*>(), nullptr);
}

}  // namespace
}  // namespace zt

// The first-run questions of a new account through the whole application against the stand-in:
// after the main screen's first frame the AI features question opens, then the content-filter
// question, each once; the answers reach the account's preferences document; after a restart
// neither opens again.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/ai_consent/ai_features_views.h"
#include "core/content_filter/content_filter_views.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

// A new account (its preferences document is empty) that signed in once before on this device.
class AiFirstRunIntegrationTest : public zt::testing::WholeAppTest {
protected:
    AiFirstRunIntegrationTest() : WholeAppTest(u"new@example.com"_s) {}

    // Starts the application and waits for the main screen; true once it shows.
    bool startApp() {
        view().resize(900, 700);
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

    template <typename Dialog>
    Dialog* waitFor() {
        Dialog* found = nullptr;
        spinUntil(
            [&] {
                found = view().findChild<Dialog*>();
                return found && found->isVisible();
            },
            15000);
        return found;
    }

    QJsonObject document() { return service_.state<fake::ProfilePreferencesState>().documents[user_->sub]; }

    MainNavigationScreen* screen_ = nullptr;
};

TEST_F(AiFirstRunIntegrationTest, ANewAccountIsAskedEachQuestionOnce) {
    signInEarlier();
    ASSERT_TRUE(startApp());

    auto* ai = waitFor<AiFeaturesChoiceDialog>();
    ASSERT_NE(ai, nullptr) << "the AI features question did not open";
    EXPECT_EQ(view().findChildren<AiFeaturesChoiceDialog*>().size(), 1);
    EXPECT_EQ(view().findChild<ContentFilterChoiceDialog*>(), nullptr);  // asked after the AI question
    QTest::mouseClick(ai->keepOffButton(), Qt::LeftButton);

    auto* filter = waitFor<ContentFilterChoiceDialog>();
    ASSERT_NE(filter, nullptr) << "the content filter question did not open";
    EXPECT_EQ(view().findChildren<ContentFilterChoiceDialog*>().size(), 1);
    QTest::mouseClick(filter->keepOnButton(), Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return screen_->firstFrameDone(); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return document().value("content_filter"_L1) == QJsonValue(true); }, 10000));
    EXPECT_EQ(document().value("ai_features"_L1), QJsonValue(false));

    // A restart asks neither again.
    stopApp();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(spinUntil([&] { return screen_->firstFrameDone(); }, 20000));
    EXPECT_EQ(view().findChild<AiFeaturesChoiceDialog*>(), nullptr);
    EXPECT_EQ(view().findChild<ContentFilterChoiceDialog*>(), nullptr);
}

}  // namespace
}  // namespace zt

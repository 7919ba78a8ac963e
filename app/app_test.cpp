#include "app.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "features/home/main_navigation_screen.h"
#include "features/home/main_screen_services.h"
#include "l10n/localizations.h"
#include "libs/async/shared_result.h"
#include "root_main_screen_services.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

TEST(RootHomeTest, TheHomeFollowsTheSignInStateAndTheCachedChats) {
    struct Case {
        AuthStatus status;
        bool hasChats;
        RootHome home;
    };
    const Case cases[] = {
        {AuthStatus::unauthenticated, true, RootHome::signIn}, {AuthStatus::error, true, RootHome::signIn},
        {AuthStatus::authenticated, false, RootHome::main},    {AuthStatus::initial, true, RootHome::main},
        {AuthStatus::initial, false, RootHome::signIn},        {AuthStatus::loading, true, RootHome::main},
        {AuthStatus::unverified, false, RootHome::signIn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(homeFor(c.status, c.hasChats), c.home) << toString(c.status).toStdString() << c.hasChats;
    }
}

TEST(RootHomeTest, TheTextScaleStopsAtOnePointThree) {
    EXPECT_DOUBLE_EQ(MyApp::clampedTextScale(2.0), 1.3);
    EXPECT_DOUBLE_EQ(MyApp::clampedTextScale(1.3), 1.3);
    EXPECT_DOUBLE_EQ(MyApp::clampedTextScale(1.1), 1.1);
}

// Start-up steps whose AI question fails, with the notification prompts held by the screen.
class FailingStartServices : public MainScreenServices {
public:
    bool ready = true;
    bool hasNotificationPrompts() const override { return true; }
    void setNotificationPromptsReady(bool value) override { ready = value; }
    std::optional<SignedInUser> currentUser() const override {
        SignedInUser user;
        user.id = QStringLiteral("u1");
        return user;
    }
    QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget*) override {
        throw std::runtime_error("the AI choice could not be read");
        co_return;
    }
};

TEST(RootPromptsTest, AFailingStartUpStepStillLetsLaterPromptsShow) {
    FailingStartServices services;
    QWidget window;
    new LocalizationScope(u"en", &window);
    auto* screen = new MainNavigationScreen(services, &window);
    releasePromptsWhenFirstFrameEnds(*screen, services);
    window.show();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return screen->firstFrameDone(); }));
    EXPECT_TRUE(services.ready);
}

TEST(RootPromptsTest, AScreenThatWentAwayMidWayLeavesThePromptsHeld) {
    auto gate = std::make_shared<async::Completer<void>>();
    struct Held : FailingStartServices {
        std::shared_ptr<async::Completer<void>> gate;
        QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget*) override {
            const async::SharedResult<void> wait = gate->result();
            co_await wait;
        }
    } held;
    held.gate = gate;
    QWidget window;
    new LocalizationScope(u"en", &window);
    auto* screen = new MainNavigationScreen(held, &window);
    releasePromptsWhenFirstFrameEnds(*screen, held);
    window.show();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !held.ready; }));
    delete screen;  // signed out while the question was open
    gate->complete();
    EXPECT_FALSE(held.ready);
}

}  // namespace
}  // namespace zt

/*
 * Checks the root widget's static rules and its start-up wiring without building the whole
 * application. The home choice and the text scale are called as plain functions. The prompt tests
 * run a real main screen over fake services and watch one flag that the release function and the
 * screen's steps change. The desktop tests start the integration over a fake window host, or over
 * none, and follow a click through the routing's ports.
 */
#include "app.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "core/desktop/desktop_integration.h"
#include "core/desktop/fake_window_host.h"
#include "features/home/main_navigation_screen.h"
#include "features/home/main_screen_services.h"
#include "l10n/localizations.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "root_main_screen_services.h"
#include "root_routing.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

TEST(RootHomeTest, TheHomeFollowsTheSignInStateAndTheCachedChats) {
    struct Case {
        AuthStatus status;
        bool hasChats;
        RootHome home;
    };
    // Cached chats decide only in the initial and loading states. An error gives the sign-in page
    // although chats are cached, and an authenticated user gets the main screen without them.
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
    // One value above the limit, one exactly on it and one below: 2.0 is cut to 1.3, while 1.3 and
    // 1.1 come back unchanged.
    EXPECT_DOUBLE_EQ(MyApp::clampedTextScale(2.0), 1.3);
    EXPECT_DOUBLE_EQ(MyApp::clampedTextScale(1.3), 1.3);
    EXPECT_DOUBLE_EQ(MyApp::clampedTextScale(1.1), 1.1);
}

// Start-up steps whose AI question fails, with the notification prompts held by the screen.
class FailingStartServices : public MainScreenServices {
public:
    // Written through setNotificationPromptsReady, so a test reads here whether prompts are held
    // (false) or may show (true).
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
        // Never reached, but it makes the function a coroutine: the exception then travels in the
        // task and surfaces where the caller awaits it, not at the call itself.
        co_return;
    }
};

TEST(RootPromptsTest, AFailingStartUpStepStillLetsLaterPromptsShow) {
    // Declared before the window, so the screen, which is the window's child and refers to these
    // services, is destroyed first.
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
    // Keeps the signed-in user and the flag of its base, and replaces the failing question by one
    // that stays open until the test completes the gate.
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
    // Waiting for the flag to drop proves that the prompts were really held before the screen
    // goes; without this the final check could not tell held from never started.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !held.ready; }));
    // The deletion has to come before the gate completes, otherwise the step could finish with its
    // screen still present and release the prompts in the normal way.
    delete screen;  // signed out while the question was open
    gate->complete();
    EXPECT_FALSE(held.ready);
}

// The root's desktop start: the tray gets the catalogue's texts and a clicked notification reaches
// the routing, which asks for the click's navigation and performs it (here: the chat list).
TEST(RootDesktopTest, ANotificationClickIsRoutedThroughTheRootRouting) {
    // The fake host has to exist before the desktop start, which finds the window channel through
    // it; the test without a host gets no integration.
    testing::FakeWindowHost host;
    QTemporaryDir dir;
    auto prefs = std::make_shared<prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
    // The texts port hands out a reference to this object, so it is declared before the routing
    // and outlives it.
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");

    std::vector<std::int64_t> asked;
    int refreshes = 0;
    RoutingPorts ports;
    ports.texts = [&]() -> const AppLocalizations& { return *texts; };
    ports.signedInOrChecked = []() -> QCoro::Task<void> { co_return; };
    ports.auth = [] { return RouteAuth::signedIn; };
    ports.hasNavigator = [] { return false; };
    ports.chatRefreshRequested = [&] { ++refreshes; };
    // Stands in for the notifier's lookup: it records each id asked for, knows only 7, and answers
    // nothing for any other id.
    ports.routeFor = [&](std::int64_t id) -> std::optional<NotificationNavigation> {
        asked.push_back(id);
        if (id != 7) {
            return std::nullopt;
        }
        NotificationNavigation nav;
        nav.isInvite = true;
        return nav;
    };
    RootRouting routing(std::move(ports));

    const std::shared_ptr<DesktopIntegration> integration =
        testing::await(MyApp::startDesktop(routing, prefs));
    ASSERT_TRUE(integration);
    const auto tray = host.callsOf(QStringLiteral("setTray"));
    // Stops the test here unless there was exactly one tray call, because front() below needs an
    // element.
    ASSERT_EQ(tray.size(), 1u);
    const auto* trayTexts = std::get_if<engine::EncodableMap>(&tray.front().arguments);
    ASSERT_NE(trayTexts, nullptr);
    EXPECT_EQ(trayTexts->at(engine::EncodableValue(QStringLiteral("open"))),
              engine::EncodableValue(texts->trayOpen()));

    host.callApp(QStringLiteral("notificationClicked"), 3);  // a notification the notifier no longer knows
    host.callApp(QStringLiteral("notificationClicked"), 7);
    // Id 3 has no navigation and adds no refresh, id 7 is an invite and adds one, so the count
    // settles at 1.
    ASSERT_TRUE(testing::spinUntil([&] { return refreshes == 1; }));
    // Both clicks reached the lookup, in the order they were made, including the one that led
    // nowhere.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{3, 7}));
}

TEST(RootDesktopTest, WithoutADesktopHostTheStartGivesNoIntegration) {
    QTemporaryDir dir;
    auto prefs = std::make_shared<prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    // Only the texts port is filled in, since no click arrives in this test.
    RoutingPorts ports;
    ports.texts = [&]() -> const AppLocalizations& { return *texts; };
    RootRouting routing(std::move(ports));
    EXPECT_FALSE(testing::await(MyApp::startDesktop(routing, prefs)));
}

}  // namespace
}  // namespace zt

/*
 * Drives the real screen inside a real window, with the services replaced by a recorder and the
 * time limit run by a fake clock. The fixture's open() shows the window and waits for its
 * exposure; the start-up conversation goes on after that, so tests that depend on its end also
 * wait for it. Checks then read three kinds of evidence: the order of recorded service calls, the
 * bodies and buttons now in the frame, and the process-wide current-tab value. Work that the
 * screen defers to the event loop needs a spin or processEvents() before it can be checked.
 */
#include "features/home/main_navigation_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/layout/adaptive_navigation.h"
#include "core/services/feature_discovery_service.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/notice_badge.h"
#include "features/home/main_screen_services.h"
#include "features/home/tab_empty_state.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// A tab screen that remembers what it was built with.
class RecordingTab : public QLabel, public SelectableTab {
public:
    // Keeps the whole request, so a test can check the user and sub-tab the screen asked with, not
    // just that a body appeared.
    explicit RecordingTab(TabBodyRequest request) : request_(std::move(request)) {}
    void setTabSelected(bool selected) override { selected_ = selected; }
    const TabBodyRequest& request() const { return request_; }
    bool selected() const { return selected_; }

private:
    TabBodyRequest request_;
    bool selected_ = false;
};

// Records every call; each step can be told to wait until the test releases it.
class FakeServices : public MainScreenServices {
public:
    // Holds the steps in the order they were called, with their argument after a colon, as in
    // "terms:u1". Screen reports, tab requests and guideline dialogs are kept in members of their
    // own, so they do not disturb comparisons of the whole list.
    QStringList calls;
    QList<AppScreen> screens;
    std::optional<SignedInUser> user =
        SignedInUser{QStringLiteral("u1"), QStringLiteral("Elara"), std::nullopt, {}};
    bool prompts = true;
    bool tracking = false;
    bool termsGate = true;
    bool tourDue = false;
    std::optional<TourAction> tourAnswer;
    int unread = 0;
    bool promptsReady = true;
    prefs::Preferences* store = nullptr;
    FeatureDiscoveryService* discovery = nullptr;
    // Tabs outside this set get a null body, which makes the screen fall back to its empty state.
    QSet<AppTab> builtTabs = {AppTab::friends, AppTab::world};
    QList<AppTab> requestedTabs;  // every tab screen asked for, in order
    // While this is empty the tracking question returns at once. Emplacing a completer makes it
    // wait until the test calls complete(), which stands for a question left open.
    std::optional<async::Completer<void>> trackingGate;
    int guidelinesShown = 0;

    // Emits even when the count is the same, as a burst of messages might.
    void setUnread(int count) {
        unread = count;
        Q_EMIT chatsTabCountChanged();
    }

    QWidget* buildTabBody(const TabBodyRequest& request) override {
        requestedTabs << request.tab;
        return builtTabs.contains(request.tab) ? new RecordingTab(request) : nullptr;
    }
    std::optional<SignedInUser> currentUser() const override { return user; }
    void requestUserRefresh() override { calls << "userRefresh"; }
    prefs::Preferences* preferences() const override { return store; }
    FeatureDiscoveryService* featureDiscovery() const override { return discovery; }
    int chatsTabCount() const override { return unread; }
    void reportScreen(AppScreen screen) override { screens << screen; }
    void reachSignedInStep() override { calls << "funnel"; }
    QCoro::Task<> showWorldGuidelines(QWidget*) override {
        ++guidelinesShown;
        co_return;
    }
    bool hasNotificationPrompts() const override { return prompts; }
    void setNotificationPromptsReady(bool ready) override {
        promptsReady = ready;
        // Recorded as two different words, so the expected order shows both when the prompts are
        // held and when they are released.
        calls << (ready ? "promptsReady" : "promptsHeld");
    }
    bool hasUsernameStep() const override { return true; }
    void warmUpUsernameStep(const QString& id) override { calls << "warmUp:" + id; }
    bool hasTermsGate() const override { return termsGate; }
    QCoro::Task<> checkTerms(QString id) override {
        calls << "terms:" + id;
        co_return;
    }
    QCoro::Task<> untilTermsSettled() override {
        calls << "termsSettled";
        co_return;
    }
    bool hasTrackingConsent() const override { return tracking; }
    QCoro::Task<> askTrackingAfterSignIn() override {
        calls << "tracking";
        // The call is recorded before this wait, so a test can spin until "tracking" appears and
        // know the question is open.
        if (trackingGate) {
            const async::SharedResult<void> wait = trackingGate->result();
            co_await wait;
        }
    }
    QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget*) override {
        calls << "ai";
        co_return;
    }
    QCoro::Task<std::optional<TourAction>> showFirstRunTourIfDue(QWidget* context, BeforeTour before,
                                                                 QString id) override {
        calls << "tour:" + id;
        // Follows the contract the screen depends on: a tour that is not due returns without
        // calling `before`, and a due one runs it ahead of giving the answer. With tourDue set and
        // no tourAnswer, the tour counts as closed without a choice.
        if (!tourDue) {
            co_return std::nullopt;
        }
        co_await before(context);
        co_return tourAnswer;
    }
    QCoro::Task<> showUsernameStepIfDue(QWidget*, QString suggestion, std::optional<QString>, QString id,
                                        std::function<void()> onSaved) override {
        calls << "username:" + suggestion + ":" + id;
        // Saving succeeds at once, so "userRefresh" lands directly after the "username" entry.
        onSaved();
        co_return;
    }
    QCoro::Task<> askContentFilterChoiceIfNeeded(QWidget*) override {
        calls << "contentFilter";
        co_return;
    }
    QCoro::Task<> showNotificationsOffPromptIfDue(QWidget*, QString id) override {
        calls << "notificationsOff:" + id;
        co_return;
    }
    void showChatSection(int section) override { calls << QStringLiteral("section:%1").arg(section); }
    void requestNewChat() override { calls << "newChat"; }
    void requestNewCharacter() override { calls << "newCharacter"; }
};

class MainNavigationScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.store = &prefs_;
        window_ = std::make_unique<QWidget>();
        // The screen looks up its texts from its place in the widget tree, so the scope has to be
        // on the window before a screen is added.
        new LocalizationScope(u"en", window_.get());
        layout_ = new QVBoxLayout(window_.get());
        layout_->setContentsMargins(0, 0, 0, 0);
        // Narrow enough for the frame to use the bottom bar, which tap() and the badge helpers
        // reach into.
        window_->resize(500, 800);
    }

    // On return the window is exposed, but the other tabs may still be unbuilt and the
    // conversation still running.
    MainNavigationScreen* open() {
        screen_ = new MainNavigationScreen(services_, clock_);
        // Adding the screen to the layout makes the window its parent, so it is destroyed with the
        // window unless a test deletes it first.
        layout_->addWidget(screen_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return screen_;
    }
    bool waitForFirstFrame() {
        // Looks at screen_ on each turn, so it must not be used after that screen was deleted.
        return testing::spinUntil([&] { return screen_->firstFrameDone(); });
    }
    void tap(int index) {
        // The bottom bar on a narrow window.
        QTest::mouseClick(screen_->frame()->bar()->button(index), Qt::LeftButton);
    }
    // The badge of the Chats icon on show (the destination also holds its hidden other icon).
    NoticeBadge* chatsBadge() {
        for (NoticeBadge* badge : screen_->frame()->bar()->button(0)->findChildren<NoticeBadge*>(
                 QStringLiteral("chats-tab-unread"))) {
            if (badge->isVisible()) {
                return badge;
            }
        }
        // Null means that no badge is on show, so tests assert on it before reading the pill.
        return nullptr;
    }

    // The order of these members matters. They are destroyed from last to first, so the window and
    // the screen in it go before the services and clock the screen refers to, and the preferences
    // go before the directory that holds their file.
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath("prefs.json")};
    async::FakeClock clock_;
    FakeServices services_;
    std::unique_ptr<QWidget> window_;
    QVBoxLayout* layout_ = nullptr;
    MainNavigationScreen* screen_ = nullptr;
};

TEST_F(MainNavigationScreenTest, TabsLabelsAndEmptyStatesOfTheMissingScreens) {
    open();
    NavigationBar* bar = screen_->frame()->bar();
    ASSERT_EQ(bar->count(), 5);
    const QStringList labels = {"Chats", "World", "Friends", "Characters", "Profile"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bar->button(i)->label(), labels[i]);
    }
    // tabBody() builds a missing body on the spot, so these checks do not depend on how far the
    // deferred building has come.
    EXPECT_NE(qobject_cast<TabEmptyState*>(screen_->tabBody(AppTab::chats)), nullptr);
    EXPECT_NE(qobject_cast<TabEmptyState*>(screen_->tabBody(AppTab::profile)), nullptr);
    auto* world = dynamic_cast<RecordingTab*>(screen_->tabBody(AppTab::world));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->request().userId, QStringLiteral("u1"));
    EXPECT_EQ(services_.screens.front(), AppScreen::chats);
    // The funnel step is reported by the constructor, ahead of anything the conversation does.
    EXPECT_EQ(services_.calls.front(), QStringLiteral("funnel"));
}

// The first frame waits only for the selected tab's screen; the others follow once the window is on
// screen, and at once in a window that is on screen already (the home after a sign-in).
TEST_F(MainNavigationScreenTest, TheSelectedTabIsBuiltForTheFirstFrameAndTheOthersOnceItIsOnScreen) {
    // Written out instead of calling open(), because waiting for the exposure there would let the
    // other tabs be built before the next check.
    screen_ = new MainNavigationScreen(services_, clock_);
    layout_->addWidget(screen_);
    window_->show();
    // Read right after show(), with no turn of the event loop in between: the selected tab is the
    // sole one requested so far.
    EXPECT_EQ(services_.requestedTabs, QList<AppTab>{AppTab::chats});
    ASSERT_TRUE(testing::spinUntil([&] { return services_.requestedTabs.size() == kAppTabCount; }));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));

    // Cleared so that the list describes the second screen alone; the first one stays in the
    // window.
    services_.requestedTabs.clear();
    auto* again = new MainNavigationScreen(services_, clock_);
    layout_->addWidget(again);
    again->show();
    // Even in a window already on screen the other tabs wait for a timer, so one request is
    // visible at this point.
    EXPECT_EQ(services_.requestedTabs, QList<AppTab>{AppTab::chats});
    ASSERT_TRUE(testing::spinUntil([&] { return services_.requestedTabs.size() == kAppTabCount; }));
    EXPECT_NE(dynamic_cast<RecordingTab*>(again->tabBody(AppTab::world)), nullptr);
}

TEST_F(MainNavigationScreenTest, TappingReportsNewTabsAndKeepsTheScreens) {
    open();
    QWidget* world = screen_->tabBody(AppTab::world);
    // Drops the report of the starting tab, leaving the ones caused by taps.
    services_.screens.clear();
    tap(0);
    EXPECT_TRUE(services_.screens.isEmpty()) << "tapping the current tab reports nothing";
    tap(3);
    tap(1);
    EXPECT_EQ(services_.screens, (QList<AppScreen>{AppScreen::characters, AppScreen::world}));
    EXPECT_EQ(screen_->currentIndex(), 1);
    EXPECT_EQ(MainNavigationScreen::currentTab().value(), 1);
    EXPECT_EQ(screen_->tabBody(AppTab::world), world) << "switching keeps the tab screens";
    EXPECT_TRUE(static_cast<RecordingTab*>(world)->selected());
}

TEST_F(MainNavigationScreenTest, TheWorldGuidelinesAreOfferedOnceByTapCodeOrTour) {
    open();
    ASSERT_TRUE(waitForFirstFrame());
    tap(1);
    ASSERT_TRUE(testing::spinUntil([&] { return services_.guidelinesShown == 1; }));
    EXPECT_EQ(prefs_.getBool(MainNavigationScreen::kWorldGuidelinesShownKey), true);
    tap(0);
    // The offers are repeated by tap, by code and by the tour; each passes the same stored
    // preference, which the first tap has set.
    tap(1);
    screen_->switchToTab(1);
    screen_->runTourAction(TourAction::browseWorld);
    // Gives a second dialog the chance to appear, without which the unchanged count would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_EQ(services_.guidelinesShown, 1);
}

TEST_F(MainNavigationScreenTest, SwitchToFriendsReopensOnTheSubTabATapDoesNot) {
    open();
    tap(2);
    QWidget* first = screen_->tabBody(AppTab::friends);
    // Taps leave the generation at 0; it counts re-creations from code.
    EXPECT_EQ(screen_->friendsGeneration(), 0);
    tap(2);
    EXPECT_EQ(screen_->tabBody(AppTab::friends), first) << "a tap keeps the friends screen";

    screen_->switchToTab(2, 1);
    auto* fresh = dynamic_cast<RecordingTab*>(screen_->tabBody(AppTab::friends));
    ASSERT_NE(fresh, nullptr);
    // Comparing addresses is sound here: the new body is created while the old one still exists,
    // so the two cannot share one.
    EXPECT_NE(static_cast<QWidget*>(fresh), first);
    EXPECT_EQ(fresh->request().friendsSubTab, 1);
    EXPECT_EQ(screen_->friendsGeneration(), 1);
    EXPECT_EQ(screen_->friendsSubTab(), 1);
}

TEST_F(MainNavigationScreenTest, TheChatsBadgeFollowsTheCount) {
    open();
    ASSERT_NE(chatsBadge(), nullptr);
    // With nothing unread the badge is still there around the icon, but its pill is hidden.
    EXPECT_FALSE(chatsBadge()->pill()->isVisible());
    // The cases sit at the edges: 99 is the last number shown as it is, 100 becomes "99+", and the
    // closing 0 checks that a pill once shown goes away again.
    const std::pair<int, const char*> cases[] = {{1, "1"}, {99, "99"}, {100, "99+"}, {0, ""}};
    for (const auto& [count, text] : cases) {
        services_.setUnread(count);
        // Runs the zero timer that rebuilds the buttons; before it, the badge would still show the
        // former count.
        QCoreApplication::processEvents();
        ASSERT_NE(chatsBadge(), nullptr);
        EXPECT_EQ(chatsBadge()->pill()->isVisible(), count > 0) << count;
        if (count > 0) {
            EXPECT_EQ(chatsBadge()->pill()->text(), QString::fromLatin1(text));
        }
    }
}

TEST_F(MainNavigationScreenTest, TheProfileDotGoesOnceTheProfileTabWasShown) {
    prefs_.setString(QStringLiteral("app_locale"), QStringLiteral("en"));
    FeatureDiscoveryService discovery(prefs_);
    testing::await(discovery.initialize());
    // Must be set before open(), since the screen connects to the discovery service while it is
    // being constructed.
    services_.discovery = &discovery;
    open();
    // Looks the dot up afresh on each call, because a rebuild of the destinations can replace the
    // icon that holds it.
    auto dotOf = [&] {
        return screen_->frame()->bar()->button(4)->findChild<NewFeatureDot*>(
            QStringLiteral("profile-tab-dot"));
    };
    ASSERT_NE(dotOf(), nullptr);
    EXPECT_TRUE(dotOf()->shows());
    // Marking the tab seen changes the destinations while the tap is still being delivered: the
    // tapped button takes them in place rather than being deleted inside its own click.
    const QPointer<NavigationDestinationButton> tapped = screen_->frame()->bar()->button(4);
    tap(4);
    ASSERT_TRUE(tapped);
    EXPECT_EQ(screen_->frame()->bar()->button(4), tapped.data());
    ASSERT_NE(dotOf(), nullptr);
    EXPECT_FALSE(dotOf()->shows());
    EXPECT_FALSE(discovery.isUnseen(QStringLiteral("themes.tab")));
}

TEST_F(MainNavigationScreenTest, AnOlderScreenGoingLeavesTheNewerScreensTab) {
    open();
    MainNavigationScreen* older = screen_;
    auto* newer = new MainNavigationScreen(services_, clock_);
    layout_->addWidget(newer);
    // Gives the shared value a number other than 0, so a wrong reset by the older screen would be
    // noticed.
    newer->switchToTab(3);
    // The live pointer already names the newer screen, so this destructor leaves the current tab
    // alone.
    delete older;
    EXPECT_EQ(MainNavigationScreen::currentTab().value(), 3);
    EXPECT_EQ(MainNavigationScreen::globalKey(), newer);
    screen_ = newer;
    delete newer;
    screen_ = nullptr;
    EXPECT_EQ(MainNavigationScreen::currentTab().value(), 0) << "the last screen going resets it";
}

TEST_F(MainNavigationScreenTest, TheStartUpConversationRunsInOrder) {
    open();
    ASSERT_TRUE(waitForFirstFrame());
    // The user's terms are checked before the AI question, and the prompts are released just ahead
    // of the last step. "tracking" is absent because consent is off by default here, and
    // "username" because no tour is due.
    const QStringList expected = {
        "funnel", "promptsHeld", "warmUp:u1",     "terms:u1",     "termsSettled",
        "ai",     "tour:u1",     "contentFilter", "promptsReady", "notificationsOff:u1"};
    EXPECT_EQ(services_.calls, expected);
}

TEST_F(MainNavigationScreenTest, ADueTourOffersTheUsernameStepAndNoNotificationPrompt) {
    // The answer stays empty, so this is a tour that was opened and then closed without a choice.
    services_.tourDue = true;
    open();
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_TRUE(services_.calls.contains("username:Elara:u1"));
    EXPECT_TRUE(services_.calls.contains("userRefresh"));
    // The entry would carry the user's id after a colon, so the joined text is searched for the
    // bare name.
    EXPECT_FALSE(services_.calls.join(',').contains("notificationsOff"))
        << "closed without a choice: no prompt follows either";
}

TEST_F(MainNavigationScreenTest, TheTourChoiceIsCarriedOut) {
    services_.tourDue = true;
    services_.tourAnswer = TourAction::createCharacter;
    open();
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_EQ(screen_->currentIndex(), 3);
    // The action comes last, after the prompts have been released, and no notification prompt
    // follows it.
    EXPECT_EQ(services_.calls.back(), QStringLiteral("newCharacter"));

    services_.calls.clear();
    // Started from the characters tab, so the index going to 0 shows that the action itself
    // switched tabs.
    screen_->runTourAction(TourAction::startChat);
    EXPECT_EQ(screen_->currentIndex(), 0);
    EXPECT_EQ(services_.calls, QStringList({"section:0", "newChat"}));
    // Exploring changes nothing: the screen stays on the tab it was on.
    screen_->runTourAction(TourAction::explore);
    EXPECT_EQ(screen_->currentIndex(), 0);
}

TEST_F(MainNavigationScreenTest, AnUnansweredTrackingQuestionIsAbandonedAfterThreeMinutes) {
    services_.tracking = true;
    services_.trackingGate.emplace();
    open();
    ASSERT_TRUE(testing::spinUntil([&] { return services_.calls.contains("tracking"); }));
    // One second short of the limit: 179,000 of 180,000 ms have passed, so the conversation must
    // still be waiting and "ai" not yet asked.
    clock_.advance(179'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(services_.calls.contains("ai"));
    // Brings the total to exactly 180,000 ms, at which the wait gives up and the following steps
    // run.
    clock_.advance(1'000);
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_TRUE(services_.calls.contains("ai"));
    // Lets the abandoned question finish, so its coroutine is not left suspended when the test
    // ends.
    services_.trackingGate->complete();
}

TEST_F(MainNavigationScreenTest, SigningOutDuringTheTrackingQuestionEndsTheSequenceQuietly) {
    services_.tracking = true;
    services_.trackingGate.emplace();
    open();
    ASSERT_TRUE(testing::spinUntil([&] { return services_.calls.contains("tracking"); }));
    // Set directly on the notifier, as the screen itself is still on tab 0; without this the reset
    // by the destructor could not be seen.
    MainNavigationScreen::currentTab().setValue(3);
    // Deletes the screen while its conversation is suspended in the tracking question.
    delete screen_;
    screen_ = nullptr;
    EXPECT_EQ(MainNavigationScreen::currentTab().value(), 0);
    EXPECT_EQ(MainNavigationScreen::globalKey(), nullptr);
    // Resumes the conversation without a screen: it must notice that and return before it asks the
    // next question.
    services_.trackingGate->complete();
    QCoreApplication::processEvents();
    EXPECT_FALSE(services_.calls.contains("ai"));
    EXPECT_FALSE(services_.promptsReady) << "the prompts stay held until a later main screen finishes";
}

TEST_F(MainNavigationScreenTest, TheBodiesSurviveTheFrameChangingWithTheWindow) {
    open();
    QWidget* world = screen_->tabBody(AppTab::world);
    // The frame changes its form with the width, so these sizes go up from the starting 500 and
    // then down again. The same pointer each time shows that the body was carried over and not
    // built anew.
    for (int width : {900, 1300, 450}) {
        window_->resize(width, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen_->tabBody(AppTab::world), world);
    }
    EXPECT_EQ(MainNavigationScreen::globalKey(), screen_);
}

}  // namespace
}  // namespace zt

// The friends and direct-message views against the stand-in: the composer gate (blocked while the
// service still allows writing, a refusal swapping the composer for the bar, the add-friend step),
// the safety notice (29 and 31 days, the 200 remembered closings), the invite button's states, one
// profile modal per person however often it is asked for and a warm-up that fails or hangs, the
// Requests badge, the direct rows' previews and the friends list's search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/notice_badge.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/direct/direct_chat_pieces.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/friends/friends_services.h"
#include "features/friends/presentation/add_friend_screen.h"
#include "features/friends/presentation/family_requests.h"
#include "features/friends/presentation/friend_rows.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/friends_views.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/friends/testing/friends_stand_in.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Real service objects talk over HTTP to the fake backend in `stand`, so each test seeds the
// backend's state, builds a widget on `page` and waits on the event loop for the answers. Time
// comes from `stand.clock`, which a test moves by hand. The signed-in user is "me" throughout.
class FriendsScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // backend that did not start.
        ASSERT_TRUE(stand.start());
        ASSERT_TRUE(dir.isValid());
        preferences = std::make_unique<prefs::Preferences>(dir.filePath(u"prefs.json"_s));
        // Each id doubles as the username, which is why later checks can look for "ann" in shown
        // texts and "ann" in id sets alike.
        for (const QString& id : {u"ann"_s, u"bo"_s, u"cy"_s}) {
            stand.person(id, id);
        }
        friends = std::make_unique<FriendsService>(FriendsService::UsernameLookup{}, *stand.http,
                                                   stand.base(fake::base::friends),
                                                   stand.base(fake::base::profile));
        // This is built from `*preferences`, so the preferences have to exist first.
        direct = std::make_unique<DirectMessagesService>(
            std::make_unique<HttpDirectMessagesApi>(*stand.http, stand.base(fake::base::chat)), *preferences,
            &stand.clock);
        family = std::make_unique<FamilyLinksService>(
            std::make_unique<HttpFamilyLinksApi>(*stand.http, stand.base(fake::base::character)),
            &stand.clock);
        services.friends = friends.get();
        services.direct = direct.get();
        services.family = family.get();
        services.clock = &stand.clock;
        // The widgets learn who is signed in from this function. The seeded friendships and
        // requests name "me" as one side to match it.
        services.userId = [] { return u"me"_s; };
        navigator = std::make_unique<Navigator>();
        // English is fixed here because the tests compare whole texts such as "You blocked ann."
        // literally.
        new LocalizationScope(u"en", navigator.get());
        navigator->resize(900, 700);
        navigator->show();
        // The builder fills `page` as it makes the home route's widget. The event pass that
        // follows comes before the test body hangs anything on `page`. This route is also why an
        // idle navigator has a depth of 1.
        navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [this] {
            page = new QWidget;
            return page;
        }));
        QApplication::processEvents();
    }

    // The condition is never true, so this always runs the event loop for the whole time. It
    // serves checks that something did not happen, and layouts that need a few passes; where there
    // is a state to wait for, the tests use `spinUntil` with a real condition.
    void settle(int ms = 100) {
        testing::spinUntil([] { return false; }, ms);
    }

    // Members are destroyed in reverse order: the navigator goes first, then the services, and the
    // backend and its clock last. Moving `stand` below the services would leave them with a dead
    // HTTP client and clock while they are torn down.
    testing::FriendsStandIn stand;
    QTemporaryDir dir;
    std::unique_ptr<prefs::Preferences> preferences;
    std::unique_ptr<FriendsService> friends;
    std::unique_ptr<DirectMessagesService> direct;
    std::unique_ptr<FamilyLinksService> family;
    // FriendsScreen and the tabs take this struct by value, so a test has to set a hook such as
    // `clearRequestNotifications` before it builds the screen.
    PeopleServices services;
    std::unique_ptr<Navigator> navigator;
    QWidget* page = nullptr;
};

// The gate is driven from two sides in turn: first the block list hides the composer although the
// chat allows writing, then the chat's own refusal hides it although nobody is blocked. Each side
// brings its own text and button.
TEST_F(FriendsScreensTest, TheComposerGateFollowsBlocksAndTheServicesFact) {
    stand.befriend(u"me"_s, u"ann"_s);
    stand.directChat(u"d1"_s, u"ann"_s);
    // Blocked here, while the service's list still says the user may write.
    stand.service.script(
        u"GET"_s, fake::base::friends + u"/friends/blocked"_s,
        {Step::respond(fake::Reply::json(QJsonObject{
            {"blocked",
             QJsonArray{QJsonObject{{"user_id", "ann"}, {"username", "ann"}, {"blocked_at", 1}}}}}))});
    // The chat list is loaded before the gate is built, so that "d1" is already known to the
    // service.
    testing::await(direct->load(u"me"_s));
    // This is the premise of the first half: the chat itself permits writing, so the bar that
    // appears can only come from the block list.
    ASSERT_TRUE(direct->byId(u"d1"_s)->direct->canMessage);

    auto* composer = new QWidget;
    auto* gate = new DirectComposerGate(u"d1"_s, u"ann"_s, u"ann"_s, composer, services, page);
    // The block list arrives over HTTP, so the gate turns blocked some event passes after it was
    // built.
    ASSERT_TRUE(testing::spinUntil([&] { return gate->blocked(); }));
    EXPECT_FALSE(gate->composerShown());
    EXPECT_EQ(gate->barText()->text(), u"You blocked ann."_s);
    EXPECT_EQ(gate->barAction()->text(), u"Unblock"_s);

    gate->barAction()->click();
    // Waiting for `busy` to clear as well keeps the next step from starting while the unblock call
    // is still running.
    ASSERT_TRUE(testing::spinUntil([&] { return !gate->blocked() && !gate->busy(); }));
    EXPECT_TRUE(gate->composerShown());

    // A refusal over the socket swaps the composer for the bar without reopening the chat.
    direct->markCannotMessage(u"d1"_s);
    // There is no wait here: the gate has to follow the service's change within the same call.
    EXPECT_FALSE(gate->composerShown());
    EXPECT_EQ(gate->barText()->text(), u"You can't message ann right now."_s);
    EXPECT_EQ(gate->barAction()->text(), u"Add friend"_s);
    // The test began by making me and ann friends. The friendship is removed on the backend so
    // that the request sent by the next click goes to someone who is not a friend yet.
    stand.service.state<fake::FriendsState>().friendships = QJsonArray();
    gate->barAction()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return gate->requestSent() && !gate->busy(); }));
    EXPECT_EQ(gate->barAction()->text(), u"Friend Request Sent"_s);
    // After sending, the button stays in the bar as a status and takes no second click.
    EXPECT_FALSE(gate->barAction()->isEnabled());
}

// The notice depends on the chat's age and on whether this user closed it before, so the test
// checks the age rule alone first and then the remembered closings.
TEST_F(FriendsScreensTest, TheSafetyNoticeShowsOnNewChatsUntilClosed) {
    const QDateTime now = stand.clock.now();
    Chat chat;
    chat.id = u"d1"_s;
    chat.createdAt = now.addDays(-29);
    // The two cases bracket the limit, 29 days counting as new and 31 as old. Neither pins what
    // happens at exactly 30.
    EXPECT_TRUE(DmSafetyNotice::isNew(chat, now));
    chat.createdAt = now.addDays(-31);
    EXPECT_FALSE(DmSafetyNotice::isNew(chat, now));

    // One day old is well inside the limit, so from here on age cannot be what hides a notice.
    chat.createdAt = now.addDays(-1);
    DmSafetyNotice notice(chat, u"me"_s, u"ann"_s, {}, {}, services, preferences.get(), page);
    EXPECT_TRUE(notice.shown());
    notice.close();
    EXPECT_FALSE(notice.shown());
    // A second notice for the same chat and user is built from the same preferences, which shows
    // that the closing was stored and not just kept in the first widget.
    DmSafetyNotice again(chat, u"me"_s, u"ann"_s, {}, {}, services, preferences.get(), page);
    EXPECT_FALSE(again.shown());
    // The person's id is empty here, and the notice stays hidden although the chat is new.
    DmSafetyNotice nobody(chat, u"me"_s, QString(), {}, {}, services, nullptr, page);
    EXPECT_FALSE(nobody.shown());

    // 200 later closings push the first one out.
    for (int i = 0; i < 200; ++i) {
        // "d1" was closed first, then c0 to c199 follow, which makes 201 closings for a store that
        // keeps 200. The oldest, "d1", drops out and "c0" is now the oldest one kept.
        DmSafetyNoticeStore::close(preferences.get(), u"me"_s, u"c%1"_s.arg(i));
    }
    EXPECT_FALSE(DmSafetyNoticeStore::isClosed(preferences.get(), u"me"_s, u"d1"_s));
    EXPECT_TRUE(DmSafetyNoticeStore::isClosed(preferences.get(), u"me"_s, u"c0"_s));
    // Closings are kept per user, so what "me" closed is still open for "other".
    EXPECT_FALSE(DmSafetyNoticeStore::isClosed(preferences.get(), u"other"_s, u"c0"_s));
}

// Each case builds a fresh button, which looks up by itself how the two people stand; the test
// then checks which parts exist for that status.
TEST_F(FriendsScreensTest, TheInviteButtonFindsHowTheyStand) {
    stand.befriend(u"me"_s, u"ann"_s);
    // Requests run both ways between bo and me. The received one decides the status, since bo is
    // expected as `requestReceived` below and not as already sent.
    stand.request(u"bo"_s, u"me"_s);
    stand.request(u"me"_s, u"bo"_s);
    struct Case {
        QString user;
        bool overlay;
        SendFriendInviteButton::Status status;
        bool messageButton;
    };
    using S = SendFriendInviteButton::Status;
    // Ann appears twice because `overlay` changes the form for friends: with it a status pill is
    // shown, without it an action button. For bo and cy the table expects a message button as
    // well.
    const Case cases[] = {{u"ann"_s, false, S::alreadyFriends, false},
                          {u"ann"_s, true, S::alreadyFriends, false},
                          {u"bo"_s, false, S::requestReceived, true},
                          {u"cy"_s, false, S::canSend, true}};
    for (const Case& c : cases) {
        SendFriendInviteButton button(c.user, c.user, c.overlay, services, page);
        // The lookup needs the event loop, so directly after construction the status is still
        // `loading`.
        EXPECT_EQ(button.status(), S::loading);
        ASSERT_TRUE(testing::spinUntil([&] { return button.status() != S::loading; }));
        EXPECT_EQ(button.status(), c.status) << c.user.toStdString();
        EXPECT_EQ(button.messageButton() != nullptr, c.messageButton) << c.user.toStdString();
        if (c.status == S::alreadyFriends) {
            // For friends exactly one of the two forms exists: overlay gives a pill and no action
            // button, and the other way round.
            EXPECT_EQ(button.pill() != nullptr, c.overlay);
            EXPECT_EQ(button.actionButton() != nullptr, !c.overlay);
        }
        // A status pill carries its icon beside the text.
        if (button.pill()) {
            ASSERT_NE(button.pillIcon(), nullptr);
            EXPECT_FALSE(button.pillIcon()->pixmap().isNull()) << c.user.toStdString();
            const Glyph want = c.status == S::alreadyFriends ? Glyph::checkCircle : Glyph::hourglass;
            // The glyph's number is read from a property on the icon label, since a pixmap alone
            // does not tell which glyph was drawn into it.
            EXPECT_EQ(button.pillIcon()->property("glyph").toInt(), static_cast<int>(want));
        }
    }
    // A refused request shows the service's words; a tap sends again.
    stand.service.script(u"POST"_s, fake::base::friends + u"/friends/requests"_s,
                         {Step::status(409, {{"message", "Slow down"}})});
    // The script holds a single 409, so the first send is refused and the second one reaches the
    // backend's normal handling.
    SendFriendInviteButton button(u"cy"_s, u"cy"_s, false, services, page);
    // Sending starts only after the lookup has ended, so its answer cannot overwrite the status
    // that the send leaves behind.
    ASSERT_TRUE(testing::spinUntil([&] { return button.status() == S::canSend; }));
    testing::await(button.sendRequest());
    EXPECT_EQ(button.status(), S::error);
    EXPECT_EQ(button.actionButton()->text(), u"Slow down"_s);
    // The error state is no dead end: the same call works again from it and ends in `sent`.
    testing::await(button.sendRequest());
    EXPECT_EQ(button.status(), S::sent);
}

TEST_F(FriendsScreensTest, OneProfileOpensPerPersonAndAFailedWarmUpDoesNotStopIt) {
    // A warm-up that never ends: the modal opens after 450 ms, once however often it was asked for.
    int warmed = 0;
    // This hook stands for the loading of pictures before the modal opens. It counts its calls and
    // then waits on a result that nobody completes, so only the time limit can let the opening go
    // on.
    services.warm = [&](QString, double, std::optional<QString>) -> QCoro::Task<void> {
        ++warmed;
        const async::Completer<void> never;
        const async::SharedResult<void> pending = never.result();
        co_await pending;
    };
    bool first = false;
    bool second = false;
    // The flag is taken by reference and set after the modal has closed, so it has to outlive the
    // coroutine. Each test therefore waits for its flag before it returns.
    auto open = [&](bool& done) -> QCoro::Task<void> {
        co_await showUserProfile(page, u"ann"_s, std::nullopt, u"ann"_s, services);
        done = true;
    };
    // A QCoro task starts running at the call and returns at its first suspension. The first
    // opening is therefore already registered for ann when the second one is asked for.
    auto a = open(first);
    auto b = open(second);
    EXPECT_TRUE(second);  // the second tap returned at once
    // The second request shares nothing with the first and warms nothing: it ends before it
    // reaches the hook.
    EXPECT_EQ(warmed, 1);
    // 449 ms leaves the navigator at the home route alone, and one more millisecond reaches 450
    // and pushes the modal. The pair pins the limit from both sides.
    stand.clock.advance(449);
    QApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 1);
    stand.clock.advance(1);
    ASSERT_TRUE(testing::spinUntil([&] { return navigator->depth() == 2; }));
    // The mark against double opening is lifted once the modal is up; left in place, it would
    // block any later opening for ann.
    EXPECT_TRUE(openingProfiles().isEmpty());
    UserProfileModal* modal = nullptr;
    // `showUserProfile` hands back no widget, so the modal is looked for among all widgets. The
    // first match is kept, as `modal` is only assigned while it is null.
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            modal = modal ? modal : qobject_cast<UserProfileModal*>(w);
        }
        return modal != nullptr;
    }));
    EXPECT_FALSE(modal->isMe());
    EXPECT_EQ(modal->name(), u"ann"_s);
    // The card stands in its own dialog frame: one layer over the whole window, no second scrim.
    ASSERT_NE(Route::of(modal), nullptr);
    EXPECT_EQ(Route::of(modal)->kind(), Route::Kind::overlay);
    EXPECT_EQ(modal->size(), navigator->size());
    ASSERT_NE(modal->card(), nullptr);
    // Popping the route ends the wait inside `showUserProfile`, which is what sets `first`.
    navigator->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return first; }));

    // A warm-up that fails opens the modal all the same.
    services.warm = [&](QString, double, std::optional<QString>) -> QCoro::Task<void> {
        throw std::runtime_error("pictures unavailable");
        // This line is never reached, but it makes the lambda a coroutine. Without it the
        // exception would leave the call itself instead of travelling inside the returned task.
        co_return;
    };
    bool third = false;
    auto c = open(third);
    // The clock is not advanced this time: a failed warm-up opens the modal at once and does not
    // sit out the 450 ms.
    ASSERT_TRUE(testing::spinUntil([&] { return navigator->depth() == 2; }));
    // Closed here, so the opening ends while `third` is there to be set.
    navigator->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return third; }));
}

TEST_F(FriendsScreensTest, BlockingFromAProfileConfirmsWithTheWarningButtonAndClosesTheModal) {
    // The warm-up ends immediately, so the modal opens without any move of the clock.
    services.warm = [](QString, double, std::optional<QString>) -> QCoro::Task<void> { co_return; };
    bool closed = false;
    auto open = [&]() -> QCoro::Task<void> {
        co_await showUserProfile(page, u"ann"_s, std::nullopt, u"ann"_s, services);
        closed = true;
    };
    auto opening = open();
    UserProfileModal* modal = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            modal = modal ? modal : qobject_cast<UserProfileModal*>(w);
        }
        return modal != nullptr;
    }));
    auto* block = modal->findChild<QPushButton*>(u"profile-block"_s);
    ASSERT_NE(block, nullptr);
    block->click();
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            // The dialog is found by the button's object name. The visibility check passes over a
            // button that exists but is not on screen yet, since clicking it early would skip the
            // dialog's showing.
            if (w->objectName() == u"profile-block-confirm"_s && w->isVisible()) {
                confirm = qobject_cast<QPushButton*>(w);
            }
        }
        return confirm != nullptr;
    }));
    EXPECT_EQ(confirm->text(), u"Block"_s);
    // The expected colour is read from the theme at the button itself, so the check holds
    // whichever theme is active.
    EXPECT_EQ(confirm->palette().color(QPalette::Button), zt(confirm).colors.warning);
    confirm->click();
    // Confirming closes the profile too, not just the dialog: `closed` is set only when
    // `showUserProfile` has returned.
    ASSERT_TRUE(testing::spinUntil([&] { return closed; }));
    EXPECT_TRUE(friends->blockedIds().contains(u"ann"_s));
}

TEST_F(FriendsScreensTest, TheRequestsBadgeCountsFriendAndFamilyRequests) {
    // Three friend requests here and two family requests below add up to the badge's 5. Unequal
    // counts make sure that a badge showing only one kind, 3 or 2, fails.
    stand.request(u"ann"_s, u"me"_s);
    stand.request(u"bo"_s, u"me"_s);
    stand.request(u"cy"_s, u"me"_s);
    for (const QString& id : {u"f1"_s, u"f2"_s}) {
        stand.service.state<fake::FriendsState>().familyRequests.append(
            QJsonObject{{"request_id", id},
                        {"from_user_id", "ann"},
                        {"from_character_id", "x"},
                        {"to_character_id", "y"},
                        {"to_user_id", "me"},
                        {"created_at", 1}});
    }
    auto* screen = new FriendsScreen(services, 1, page);
    EXPECT_EQ(screen->currentTab(), 1);
    // The two kinds are loaded separately, so the badge may pass through a partial total before it
    // reaches 5.
    ASSERT_TRUE(testing::spinUntil([&] { return screen->requestsBadge() == 5; }));
    // The number lives in the pill alone; the tab's own text stays the same with and without
    // requests.
    EXPECT_EQ(screen->tabs()->tabText(1), u"Requests"_s);
    ASSERT_NE(screen->requestsBadgePill(), nullptr) << "the total stands in a badge beside the text";
    EXPECT_EQ(screen->requestsBadgePill()->text(), u"5"_s);
    // The first screen goes before the backend is emptied, so the second half looks at one screen
    // only.
    delete screen;

    stand.service.state<fake::FriendsState>().requests = QJsonArray();
    stand.service.state<fake::FriendsState>().familyRequests = QJsonArray();
    auto* empty = new FriendsScreen(services, 2, page);
    ASSERT_TRUE(testing::spinUntil([&] { return empty->bloc().state().status == FriendsStatus::loaded; }));
    // `loaded` speaks for the bloc, while family requests come through a service that outlives the
    // first screen. The extra time lets its refresh finish before the pill is expected to be gone.
    settle();
    EXPECT_EQ(empty->tabs()->tabText(1), u"Requests"_s);
    EXPECT_EQ(empty->requestsBadgePill(), nullptr);
    EXPECT_EQ(empty->currentTab(), 2);
}

TEST_F(FriendsScreensTest, AFamilyRequestShownInTheListTakesBackItsNotificationsOnce) {
    for (const QString& id : {u"f1"_s, u"f2"_s}) {
        stand.service.state<fake::FriendsState>().familyRequests.append(
            QJsonObject{{"request_id", id},
                        {"from_user_id", "ann"},
                        {"from_character_id", "x"},
                        {"to_character_id", "y"},
                        {"to_user_id", "me"},
                        {"created_at", 1}});
    }
    QStringList cleared;
    // The hook records ids in the order of the calls, so both a repeated call and a changed order
    // would show in the list.
    services.clearRequestNotifications = [&](const QString& id) { cleared.append(id); };
    auto* screen = new FriendsScreen(services, 1, page);
    ASSERT_TRUE(testing::spinUntil([&] { return cleared.size() == 2; }));
    EXPECT_EQ(cleared, (QStringList{u"f1"_s, u"f2"_s}));
    // A rebuild of the tab (the highlight moving) does not ask again.
    family->highlight(u"f1"_s);
    settle();
    EXPECT_EQ(cleared.size(), 2);
    delete screen;
}

TEST_F(FriendsScreensTest, TheFriendsListSortsSearchesAndStillCountsEveryone) {
    stand.person(u"dee"_s, u"  "_s);
    // The friends are added as cy, ann, bo, so the order expected below can only come from
    // sorting.
    for (const QString& id : {u"cy"_s, u"ann"_s, u"bo"_s}) {
        stand.befriend(u"me"_s, id);
    }
    auto* screen = new FriendsScreen(services, 0, page);
    ASSERT_TRUE(testing::spinUntil([&] { return screen->bloc().state().friends.size() == 3; }));
    FriendsListTab* tab = screen->friendsTab();
    QStringList names;
    for (const Friend& f : tab->shownFriends()) {
        names.append(f.username);
    }
    EXPECT_EQ(names, (QStringList{u"ann"_s, u"bo"_s, u"cy"_s}));
    // Nobody's name contains "zz". The search narrows the shown rows but not the bloc's list,
    // which is why the page does not fall back to its empty state.
    tab->setQuery(u"zz"_s);
    EXPECT_TRUE(tab->shownFriends().isEmpty());
    EXPECT_EQ(tab->page()->shown(), 2);  // the count label and the no-match line, no empty state
    delete screen;
}

// The rows come in while the list is still hidden behind the spinner: the grid follows the page's
// width, not the hidden list's default one.
TEST_F(FriendsScreensTest, FriendsLoadedBehindTheSpinnerStandInTwoColumnsOnAWideWindow) {
    for (const QString& id : {u"cy"_s, u"ann"_s, u"bo"_s}) {
        stand.befriend(u"me"_s, id);
    }
    navigator->resize(1400, 900);
    auto* screen = new FriendsScreen(services, 0, page);
    // The screen gets 1168 while the window is 1400. The size is set before the first show, so the
    // rows arrive while the list has never been laid out at it.
    screen->resize(1168, 900);
    screen->show();
    // Page 2 is the list itself, so the wait ends when it has replaced the spinner.
    ASSERT_TRUE(testing::spinUntil([&] { return screen->friendsTab()->page()->shown() == 2; }));
    settle();
    PaintedListModel* model = screen->friendsTab()->page()->model();
    int grids = 0;
    for (qsizetype i = 0; i < model->size(); ++i) {
        if (model->at(i).kind == kFriendsGridKind) {
            ++grids;
            EXPECT_EQ(dataAs<FriendsGridRow>(model->at(i)).columns, 2);
        }
    }
    // With two columns, ann and bo fill the first grid row and cy stands in the second, which
    // makes 2. One column would give 3 rows.
    EXPECT_EQ(grids, 2) << "three friends in two runs of two columns";
    delete screen;
}

// The layout follows the window's class, not the screen's own width: beside the navigation rail a
// large window gives the screen less than 1200 and the column still takes 1040.
TEST_F(FriendsScreensTest, TheWindowDecidesTheColumnTheTabsAndWhereTheAddButtonStands) {
    auto* screen = new FriendsScreen(services, 0, page);
    screen->show();
    struct Case {
        int window;
        int screen;
        int column;
    };
    // In the first case the window passes 1200 though the screen, at 1168, does not, and the
    // column still takes 1040. A 900 window gives 720, and at 480 the column is as wide as the
    // screen.
    for (const Case& c : {Case{1400, 1168, 1040}, Case{900, 900, 720}, Case{480, 480, 480}}) {
        navigator->resize(c.window, 900);
        screen->resize(c.screen, 900);
        settle();
        const QWidget* row = screen->tabs()->parentWidget();
        EXPECT_EQ(row->width(), c.column) << c.window;
        const QRect bar = screen->tabs()->geometry();
        // From a window width of 600 the tabs are centred at their natural widths; below that they
        // stretch over the whole row.
        if (c.window >= 600) {
            EXPECT_LT(bar.width(), row->width() / 2) << "the tabs keep their own widths";
            // The tolerance of 2 pixels leaves room for rounding when odd widths are halved.
            EXPECT_NEAR(bar.center().x(), row->rect().center().x(), 2) << "and stand in the middle";
        } else {
            EXPECT_GE(bar.width(), row->width() - 1) << "the tabs share the whole width";
        }
        // `QRect::right()` is left + width - 1, so 1 is added to get the true outer edge.
        const int fabRight = screen->addFriendButton()->geometry().right() + 1;
        const int columnRight = row->geometry().right() + 1;
        // The button keeps 16 pixels to the column's edge in a large window and to the screen's
        // edge otherwise: 900 - 16 = 884 and 480 - 16 = 464 for the two smaller cases.
        EXPECT_EQ(fabRight, (c.window >= 1200 ? columnRight : c.screen) - 16) << c.window;
    }
    delete screen;
}

TEST_F(FriendsScreensTest, AddFriendShowsTheFailureUnderItsLabelledFieldAndKeepsTheText) {
    // The screen lives on the stack although it has a parent. That works because it is destroyed
    // first and takes itself out of `page`'s children.
    AddFriendScreen screen(friends.get(), nullptr, page);
    screen.resize(560, 600);
    screen.show();
    EXPECT_EQ(screen.fieldBox()->label(), u"Username or email"_s) << "a label of its own, not a placeholder";
    EXPECT_EQ(screen.spinner()->parentWidget(), screen.fieldBox()) << "the spinner stands in the field";
    screen.field()->setText(u"   "_s);
    testing::await(screen.sendRequest());
    EXPECT_TRUE(screen.errorText().isEmpty()) << "spaces only: nothing happens";
    // The lookup by name is answered with 404 before any friend request is made, and that status
    // has its own message.
    stand.service.script(u"POST"_s, fake::base::profile + u"/profile/lookup"_s, {Step::status(404)});
    screen.field()->setText(u"nobody"_s);
    testing::await(screen.sendRequest());
    EXPECT_EQ(screen.errorText(), u"No user found with that username or email"_s);
    EXPECT_EQ(screen.fieldBox()->errorText(), screen.errorText());
    // The text stays in the field so that a typing mistake can be corrected instead of written
    // again.
    EXPECT_EQ(screen.field()->text(), u"nobody"_s);
    EXPECT_FALSE(screen.busy());
    EXPECT_FALSE(screen.spinner()->isVisible());
}

TEST(DirectRowTest, PreviewsNameTheCharacterTheSenderOrTheAttachment) {
    const auto texts = lookupAppLocalizations(u"en");
    // Builds a direct chat whose last message has just a sender and a preview; the loop below sets
    // the remaining fields for each case.
    auto chatWith = [](const QString& from, const QString& preview) {
        Chat chat;
        chat.direct = DirectInfo{};
        DirectLastMessage last;
        last.userId = from;
        last.preview = preview;
        chat.direct->lastMessage = last;
        return chat;
    };
    struct Case {
        QString from;
        QString preview;
        std::optional<QString> attachment;
        std::optional<QString> character;
        bool deleted;
        const char* expected;
    };
    // The cases show what wins. Deletion replaces everything, then a character's name comes before
    // "You", and a blank name counts as none. Without a preview the attachment kind is named:
    // "gif" and "image" have their own words, and "pdf" falls to "File".
    const Case cases[] = {
        {u"me"_s, u"hello"_s, std::nullopt, u"Mira"_s, false, "Mira: hello"},
        {u"ann"_s, u"hello"_s, std::nullopt, u"  "_s, false, "hello"},
        {u"me"_s, u"hello"_s, std::nullopt, std::nullopt, false, "You: hello"},
        {u"me"_s, u"hello"_s, std::nullopt, std::nullopt, true, "Message deleted"},
        {u"ann"_s, QString(), u"gif"_s, std::nullopt, false, "GIF"},
        {u"ann"_s, QString(), u"image"_s, std::nullopt, false, "Photo"},
        {u"ann"_s, QString(), u"pdf"_s, std::nullopt, false, "File"},
        {u"ann"_s, QString(), std::nullopt, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        Chat chat = chatWith(c.from, c.preview);
        chat.direct->lastMessage->attachment = c.attachment;
        chat.direct->lastMessage->characterName = c.character;
        chat.direct->lastMessage->deleted = c.deleted;
        EXPECT_EQ(directPreview(chat, u"me"_s, *texts), QString::fromUtf8(c.expected)) << c.expected;
    }
    // A chat without direct info yields an empty text, so a caller need not check for it first.
    EXPECT_EQ(directPreview(Chat{}, u"me"_s, *texts), QString());
}

// A direct row writes its time as a chat list row does, in whole 24-hour periods: the clock time in
// 24 hours within a day (also past midnight), "Yesterday", the weekday's name, else month and day.
TEST(DirectRowTest, TheTimeIsWrittenAsTheChatListWritesIt) {
    const auto texts = lookupAppLocalizations(u"en");
    // All cases are measured from noon on 15 June 2025, a Sunday.
    const QDateTime now(QDate(2025, 6, 15), QTime(12, 0));
    struct Case {
        QDateTime at;
        const char* expected;
    };
    // 22:47 the evening before is 13 h 13 min ago, under 24 hours, so it shows the clock time
    // despite the new date. 11:00 that same day is 25 hours ago and becomes "Yesterday". Three
    // days and one hour gives the weekday, ten days and one hour the date.
    const Case cases[] = {
        {QDateTime(QDate(2025, 6, 15), QTime(9, 5)), "09:05"},
        {QDateTime(QDate(2025, 6, 14), QTime(22, 47)), "22:47"},
        {QDateTime(QDate(2025, 6, 14), QTime(11, 0)), "Yesterday"},
        {QDateTime(QDate(2025, 6, 12), QTime(11, 0)), "Thursday"},
        {QDateTime(QDate(2025, 6, 5), QTime(11, 0)), "Jun 5"},
    };
    for (const Case& c : cases) {
        Chat chat;
        chat.direct = DirectInfo{};
        DirectLastMessage last;
        last.createdAt = c.at;
        chat.direct->lastMessage = last;
        EXPECT_EQ(directRowOf(chat, u"me"_s, false, false, now, *texts).time, QString::fromUtf8(c.expected))
            << c.expected;
    }
}

TEST_F(FriendsScreensTest, TheNewMessageSheetListsFriendsByNameEachWithTheChatIcon) {
    for (const QString& id : {u"cy"_s, u"ann"_s, u"bo"_s}) {
        stand.befriend(u"me"_s, id);
    }
    auto shown = showNewMessageSheet(page, services);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        // The search starts afresh on each pass, so the pointer is never left over from a sheet
        // that has gone since.
        sheet = nullptr;
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() == u"new-message-sheet"_s) {
                sheet = w;
            }
        }
        const auto* list = sheet ? sheet->findChild<FriendsListPage*>() : nullptr;
        return list && list->model()->size() == 4;  // three tiles and the room below
    }));
    const PaintedListModel* model = sheet->findChild<FriendsListPage*>()->model();
    QStringList keys;
    for (qsizetype i = 0; i < model->size(); ++i) {
        if (model->at(i).kind != kFriendsGridKind) {
            continue;  // the room below the last tile
        }
        const auto& grid = dataAs<FriendsGridRow>(model->at(i));
        // The sheet uses one column, so each grid row holds one friend and reading `cells[0]`
        // misses nobody.
        ASSERT_EQ(grid.cells.size(), 1);
        keys.append(grid.cells[0].key);
        // The end of each tile says what a tap does; the whole tile, icon included, opens the chat.
        EXPECT_EQ(grid.cells[0].trailingIcon, Glyph::chatBubbleOutline);
        EXPECT_TRUE(grid.cells[0].tappable);
    }
    // The keys carry the friend's id behind a prefix and come out by name, although cy was
    // befriended first.
    EXPECT_EQ(keys, (QStringList{u"new-message-ann"_s, u"new-message-bo"_s, u"new-message-cy"_s}));
}

TEST_F(FriendsScreensTest, TheDirectSectionOffersNewMessageWhereTheGroupSectionOffersNewChat) {
    // The chats tab as the app puts it together: the group page beside the direct-messages view.
    stand.befriend(u"me"_s, u"ann"_s);
    auto* groups = new QWidget;
    auto* view = new DirectMessagesView(services, nullptr, nullptr);
    // Made before it is placed, as the tab pages are: the view builds itself once it is first shown.
    auto* sections = new ChatSections(groups, view, direct.get());
    sections->setParent(page);
    sections->resize(480, 640);
    // `ChatSections::show(int)` is called on the class and picks the section. It also hides
    // `QWidget::show()`, which is why the next line names the base class.
    ChatSections::show(0);
    sections->QWidget::show();
    QApplication::processEvents();
    // The direct view is first shown here, and only then builds its content, so looking for the
    // button any earlier would find nothing.
    ChatSections::show(1);
    QApplication::processEvents();
    auto* fab = sections->findChild<QPushButton*>(u"new-message-fab"_s);
    ASSERT_NE(fab, nullptr);
    ASSERT_TRUE(fab->isVisibleTo(sections));
    EXPECT_EQ(fab->text(), u"New Message"_s);
    // Over the view's bottom-right corner, whatever the view shows.
    EXPECT_EQ(fab->geometry().right(), view->width() - 17);
    EXPECT_EQ(fab->geometry().bottom(), view->height() - 17);
    fab->click();
    ASSERT_TRUE(testing::spinUntil([] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (w->objectName() == u"new-message-sheet"_s && w->isVisible()) {
                return true;
            }
        }
        return false;
    }));
    ChatSections::show(0);
    EXPECT_FALSE(fab->isVisibleTo(sections));  // the group section has its own button
}

// Ann asks to add her character Mira to the family of Oren.
FamilyRequest familyRequest() {
    FamilyRequest request;
    // The id matches the path "/family-requests/f1/accept" that a test below scripts, so the two
    // have to change together.
    request.requestId = u"f1"_s;
    request.fromUsername = u"ann"_s;
    request.fromCharacterName = u"Mira"_s;
    request.toCharacterName = u"Oren"_s;
    return request;
}

TEST_F(FriendsScreensTest, TheAddBackSheetCountsCharactersAsAPersonDoesAndKeepsWhatWasWritten) {
    FamilyRequest request = familyRequest();
    request.label = u"Sibling"_s;
    auto* sheet = new FamilyAddBackSheet(request, family.get(), services, page);
    EXPECT_EQ(sheet->label()->text(), u"Sibling"_s);

    // Sixty emoji are sixty characters (120 UTF-16 units): all taken; a sixty-first is refused.
    const QString emoji = u"\U0001F600"_s;
    sheet->label()->setText(emoji.repeated(60));
    EXPECT_EQ(sheet->label()->text(), emoji.repeated(60));
    // `setText` leaves the cursor at the end, so this is a sixty-first character typed after a
    // full field.
    sheet->label()->insert(u"x"_s);
    EXPECT_EQ(sheet->label()->text(), emoji.repeated(60));

    // A full notes field keeps its text, end included, when something is typed in its middle.
    const QString full = u"a"_s.repeated(250) + u"b"_s.repeated(250);
    sheet->notes()->setPlainText(full);
    ASSERT_EQ(sheet->notes()->toPlainText(), full);
    QTextCursor cursor = sheet->notes()->textCursor();
    cursor.setPosition(250);
    sheet->notes()->setTextCursor(cursor);
    sheet->notes()->insertPlainText(u"zz"_s);
    EXPECT_EQ(sheet->notes()->toPlainText(), full);
    // The refused typing must also leave the cursor at 250; putting the old text back as a whole
    // would otherwise move it away from where the person was writing.
    EXPECT_EQ(sheet->notes()->textCursor().position(), 250);
    delete sheet;
}

// On a narrow window the five relationship chips wrap inside the sheet instead of widening it past the
// window, and the sheet is as tall as what it shows: no gaps and no scroll bar on a window with room.
TEST_F(FriendsScreensTest, TheAddBackSheetsRelationshipChipsWrapWithinANarrowWindow) {
    const FamilyRequest request = familyRequest();
    for (const int width : {360, 480, 900}) {
        SCOPED_TRACE(width);
        navigator->resize(width, 900);
        // The task is kept in `shown` while the sheet is open, and the sheet itself is found
        // through the navigator.
        auto shown = showFamilyAddBackSheet(page, request, family.get(), services);
        QWidget* sheet = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            sheet = navigator->findChild<FamilyAddBackSheet*>();
            return sheet && sheet->isVisible();
        }));
        auto* panel = navigator->findChild<QWidget*>(u"sheet-panel"_s);
        auto* scroll = panel->findChild<QScrollArea*>(u"sheet-scroll"_s);
        settle(400);  // the entrance
        auto* chips = sheet->findChild<QWidget*>(u"family-add-back-relations"_s);
        ASSERT_NE(chips, nullptr);
        EXPECT_LE(panel->width(), width);
        // The sheet is measured against the scroll area's viewport, because content wider than
        // that would be cut off or scroll sideways even if the panel fits.
        EXPECT_LE(sheet->width(), scroll->viewport()->width());
        const QList<QPushButton*> relations = chips->findChildren<QPushButton*>();
        ASSERT_EQ(relations.size(), 5);
        int runs = 0;
        int lastTop = -1;
        for (const QPushButton* chip : relations) {
            const QRect inSheet(chip->mapTo(sheet, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(sheet->rect().contains(inSheet)) << chip->text().toStdString();
            EXPECT_TRUE(
                navigator->rect().contains(QRect(chip->mapTo(navigator.get(), QPoint(0, 0)), chip->size())))
                << chip->text().toStdString();
            // A new run is counted whenever a chip's top differs from the one before. `lastTop`
            // starts at -1, so the first chip counts too: tops of 0, 0, 0, 40, 40 give 2 runs.
            runs += chip->y() != lastTop ? 1 : 0;
            lastTop = chip->y();
        }
        // Only the two ends are pinned, more than one run at 360 and exactly one at 900. At 480
        // either is accepted, since that depends on the width of the texts.
        if (width == 360) {
            EXPECT_GT(runs, 1) << "wrapped";
        } else if (width == 900) {
            EXPECT_EQ(runs, 1) << "one run where there is room";
        }
        EXPECT_EQ(chips->height(), chips->heightForWidth(chips->width())) << "no room beside the runs";
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        navigator->pop();
        // The closing sheet gets time to go, so that the next width's search does not find it
        // again.
        settle(400);
    }
}

TEST_F(FriendsScreensTest, TheAddBackButtonShowsASpinnerInsteadOfItsLabelWhileAdding) {
    const FamilyRequest request = familyRequest();
    // Held, then refused as full: the sheet stays open for another try.
    stand.service.script(u"POST"_s, fake::base::character + u"/family-requests/f1/accept"_s,
                         {Step::status(409).heldBy(u"hang"_s)});
    auto* sheet = new FamilyAddBackSheet(request, family.get(), services, page);
    sheet->show();
    auto* spinner = sheet->save()->findChild<QWidget*>(u"family-add-back-spinner"_s);
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(sheet->save()->text(), u"Add"_s);
    // The task runs up to its first suspension within this call, so the busy look can be checked
    // on the next lines without a wait.
    auto adding = sheet->add();
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(sheet->save()->text().isEmpty());
    EXPECT_FALSE(sheet->save()->isEnabled());
    // The request has to reach the backend before `release()`, or there would be no held reply to
    // let go.
    ASSERT_TRUE(testing::spinUntil([&] { return stand.service.heldCount() == 1; }));
    stand.service.release();
    // A QCoro task can be moved but not copied, hence the `std::move`. After it the sheet has
    // dealt with the 409 and gives back the label and the enabled button.
    testing::await(std::move(adding));
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(sheet->save()->text(), u"Add"_s);
    EXPECT_TRUE(sheet->save()->isEnabled());
    delete sheet;
}

}  // namespace
}  // namespace zt

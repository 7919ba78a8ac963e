/*
 * Drives RootRouting through fake ports that append one short word per action to a shared log,
 * then compares that log with the expected words. Because the comparison is of ordered lists, most
 * tests pin down the sequence of effects as well as the effects themselves. The fakes read their
 * answers from fixture fields at call time, so a test steers the routing by changing those fields
 * between calls. The last two tests turn this round: they fill real ports, with a window or with
 * nothing to reach, and call them directly.
 */
#include "root_routing.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <stdexcept>

#include "core/desktop/desktop_integration.h"
#include "core/desktop/fake_window_host.h"
#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/top_snackbar_view.h"
#include "l10n/localizations.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "root_link_ports.h"
#include "root_notifications.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

// Fake ports that note every action as a short word, with the state a test sets.
class RoutingFixture : public ::testing::Test {
protected:
    // The lambdas capture this, so copies of the ports handed to a RootRouting still read and
    // write this fixture. The coroutine lambdas reach their captures through the function object
    // that holds them, not through the coroutine frame, so the ports must outlive a task they
    // started.
    RoutingFixture() {
        RoutingPorts& p = ports;
        p.signedInOrChecked = []() -> QCoro::Task<void> { co_return; };
        p.waitForAuthCheck = []() -> QCoro::Task<void> { co_return; };
        p.auth = [this] { return auth; };
        p.currentUserId = [this]() -> std::optional<QString> {
            // The id is derived from auth, so the two cannot disagree: signedOut and checking both
            // give no user.
            if (auth == RouteAuth::signedIn) {
                return QStringLiteral("me");
            }
            return std::nullopt;
        };
        p.lastAccountId = [this] { return lastAccount; };
        p.texts = [this]() -> const AppLocalizations& { return *texts; };
        p.mainScreen = [this]() -> QCoro::Task<bool> {
            // Noted before the answer is given, so a log without "main" means the wait was never
            // begun, even when mounted is false.
            note(QStringLiteral("main"));
            co_return mounted;
        };
        p.hasNavigator = [this] { return mounted; };
        p.popToFirstRoute = [this] { note(QStringLiteral("popFirst")); };
        p.switchToTab = [this](int tab, std::optional<int> sub) {
            // The sub-tab follows a slash when there is one: tab 2 with sub-tab 3 gives "tab2/3",
            // tab 0 without one gives "tab0".
            note(QStringLiteral("tab%1%2").arg(tab).arg(sub ? QStringLiteral("/%1").arg(*sub) : QString()));
        };
        p.showChatSection = [this](int s) { note(QStringLiteral("section%1").arg(s)); };
        p.notice = [this](const QString& text, NoticeKind kind) {
            // The kind is written as its enum number: plain 0, info 1, success 2, error 3. The
            // text is filled in last, so a percent sign in it is not taken for a placeholder.
            note(QStringLiteral("notice%1:%2").arg(int(kind)).arg(text));
        };
        p.chatRefreshRequested = [this] { note(QStringLiteral("refreshChats")); };
        p.refreshIncomingJoinRequests = [this] { note(QStringLiteral("refreshJoinRequests")); };
        p.isViewingChat = [this](const QString& id) { return id == viewing; };
        p.showMessage = [this](const QString& c, const QString& m) {
            note(QStringLiteral("showMessage:") + c + '/' + m);
        };
        p.requestRefresh = [this] { note(QStringLiteral("requestRefresh")); };
        // Look-ups like this one leave no word in the log; a test sees their answer only through
        // what the routing does next.
        p.messageExists = [this](QString id) -> QCoro::Task<bool> { co_return cached.contains(id); };
        p.cacheMessage = [this](NotificationNavigation nav) -> QCoro::Task<void> {
            // Needs a message id, as the optional is read unchecked. The id is not added to
            // cached, so a test that wants the message to count as stored has to list it there
            // itself.
            note(QStringLiteral("cache:") + *nav.messageId);
            co_return;
        };
        p.chatToOpenIsDirect = [this](QString id) -> QCoro::Task<bool> {
            // Thrown inside a coroutine, so the exception is kept in the task and comes out where
            // the routing awaits it.
            if (id == QLatin1String("gone")) {
                throw std::runtime_error("Chat not found");
            }
            // Ids starting with "dm" are direct chats: "dm1" leads to section 1, "g1" to section
            // 0.
            co_return id.startsWith(QLatin1String("dm"));
        };
        p.openChat = [this](const QString& id, bool instant) {
            // A trailing "!" marks an instant opening, so "open:dm1!" and "open:dm1" are different
            // results.
            note(QStringLiteral("open:") + id + (instant ? QStringLiteral("!") : QString()));
        };
        p.isWorldChat = [this](QString id) -> QCoro::Task<bool> {
            // Decided by the id's prefix, as with "world7". Session notifications do not depend on
            // it: the id "w1" fails this check and still opens as a world chat through its flag.
            co_return id.startsWith(QLatin1String("world"));
        };
        p.openWorldChat = [this](QString id, QString user) -> QCoro::Task<void> {
            note(QStringLiteral("world:") + id + '@' + user);
            co_return;
        };
        p.chatTitle = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            note(QStringLiteral("title:") + id);
            std::optional<QString> title = QStringLiteral("Dragons");
            co_return title;
        };
        p.confirmJoin = [this](std::optional<QString> title) -> QCoro::Task<bool> {
            note(QStringLiteral("confirm:") + title.value_or(QStringLiteral("?")));
            co_return confirm;
        };
        p.joinChat = [this](QString id) -> QCoro::Task<void> {
            // Noted before the failures below, so a refused join still shows up as an attempt.
            note(QStringLiteral("join:") + id);
            if (joinStatus) {
                // JoinRefusal does not derive from std::exception, so a handler for that type
                // would not catch it. The status is tested before joinOffline and wins when both
                // are set.
                throw JoinRefusal{*joinStatus};
            }
            if (joinOffline) {
                throw NetworkException(QStringLiteral("Connection refused"));
            }
            co_return;
        };
        p.chatJoinedViaLink = [this] { note(QStringLiteral("analytics")); };
        // Nothing is handed back later by this fake; a test plays the sign-in by calling
        // handleLandedLink itself.
        p.holdUntilSignedIn = [this](QUrl uri) { note(QStringLiteral("hold:") + uri.toString()); };
        p.handleEventLink = [](QUrl uri) -> QCoro::Task<bool> {
            co_return uri.path() == QLatin1String("/event");
        };
        p.shortcutOpened = [this](const QString& target, const QString& via) {
            note(QStringLiteral("shortcut:") + target + '/' + via);
        };
        p.showNewMessageSheet = [this] { note(QStringLiteral("newMessageSheet")); };
        p.refreshFamilyRequests = [this] { note(QStringLiteral("refreshFamily")); };
        p.familyHighlight = [this](const QString& id) { note(QStringLiteral("highlight:") + id); };
        p.showCharacter = [this](QString id) -> QCoro::Task<bool> {
            note(QStringLiteral("character:") + id);
            co_return id != QLatin1String("gone");
        };
        p.refreshCredits = [this] { note(QStringLiteral("refreshCredits")); };
        p.openEarnCredits = [this] { note(QStringLiteral("earnCredits")); };
        p.keepInviteCode = [this](QString code) -> QCoro::Task<void> {
            note(QStringLiteral("keep:") + code);
            co_return;
        };
        p.openInviteSignUp = [this](QString code) -> QCoro::Task<void> {
            note(QStringLiteral("signUp:") + code);
            co_return;
        };
        p.keptInviteCode = [this] { return keptCode; };
        p.claimInvite = [this]() -> QCoro::Task<std::optional<InviteClaim>> {
            note(QStringLiteral("claim"));
            // Keeps the claim pending across turns of the event loop. Without this suspension the
            // first caller's claim would finish before a second caller could arrive, and there
            // would be no running claim to share.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            // Read after the pause and ahead of claimResult, so a refusal code wins whatever
            // result is set.
            if (!claimRefusal.isEmpty()) {
                throw InviteRefusal{claimRefusal};
            }
            std::optional<InviteClaim> result = claimResult;
            co_return result;
        };
        p.refusalText = [](const QString& code) -> QString { return QStringLiteral("refused ") + code; };
        p.inviteOnlyNewDialog = [this](QString title, QString text, QString button) -> QCoro::Task<void> {
            // Title, text and button are joined with "|", which lets one word in the log check all
            // three.
            note(QStringLiteral("dialog:") + title + '|' + text + '|' + button);
            co_return;
        };
        p.chatMessageCountIncremented = [this](const QString& id, const QDateTime&) {
            note(QStringLiteral("count:") + id);
        };
        p.unreadOnNewMessage = [this](const QString& id, const QDateTime&, const QString& sender) {
            note(QStringLiteral("unread:") + id + '/' + sender);
        };
        p.placesOnNewMessage = [this](const QString& id, const QString&) {
            note(QStringLiteral("places:") + id);
        };
        p.cacheNotifiedMessage = [this](InAppNotification n) -> QCoro::Task<void> {
            note(QStringLiteral("cache:") + *n.messageId);
            co_return;
        };
        p.refreshRewards = [this] { note(QStringLiteral("refreshRewards")); };
        p.silenced = [this](const InAppNotification& n) {
            // In the muted chat reactions and plain messages are silenced, while an invite that is
            // not a reaction passes.
            return n.chatId == muted && (n.isReaction || !n.isInvite);
        };
        p.turnedOff = [this](const InAppNotification&, bool isDirect) { return isDirect && directOff; };
        p.isDirectChat = [](const QString& id) { return id.startsWith(QLatin1String("dm")); };
        p.showInAppNotice = [this](InAppNotice notice) {
            // The first arg call fills the heading and text together, and the second puts the
            // icon's enum number in the remaining place: "show:Ann|hi|8" is a chat notice.
            note(QStringLiteral("show:%1|%2|%3").arg(notice.heading, notice.text).arg(int(notice.icon)));
            lastNotice = notice;
            return true;
        };
        p.parse = [](const QUrl& uri) {
            const QString path = uri.path();
            // The prefix is eight characters long, so mid(8) leaves just the code: "/invite/ABC"
            // gives "ABC".
            if (path.startsWith(QLatin1String("/invite/"))) {
                return ParsedLink{ParsedLink::Kind::invite, path.mid(8), {}};
            }
            if (path.startsWith(QLatin1String("/chat/"))) {
                // A path of "/chat/" alone still parses as a chat link, with an empty id; refusing
                // it is left to the routing.
                return ParsedLink{ParsedLink::Kind::chat, path.mid(6), {}};
            }
            if (path.startsWith(QLatin1String("/shortcut/"))) {
                // /shortcut/<kind>/<id>
                const QStringList parts = path.split(QLatin1Char('/'));
                ParsedLink link{ParsedLink::Kind::shortcut, {}, {}};
                // The path starts with a slash, so the first part is empty: "/shortcut/3/dm4"
                // splits into "", "shortcut", "3", "dm4", and the kind is at index 2. 3 is
                // openChat. A missing part reads as an empty string, which toInt turns into 0,
                // openChats.
                link.shortcut.kind = static_cast<ShortcutTarget::Kind>(parts.value(2).toInt());
                link.shortcut.id = parts.value(3);
                link.shortcut.target = parts.value(2);
                link.shortcut.via = QStringLiteral("menu");
                return link;
            }
            // Other paths, "/event" among them, parse as none.
            return ParsedLink{};
        };
    }

    void note(const QString& what) { log << what; }
    QStringList route(const NotificationNavigation& nav) {
        log.clear();
        // A fresh routing for each call, so nothing held or running carries over from one case to
        // the next. It is destroyed only after the await has returned, which keeps its ports alive
        // for the whole task.
        RootRouting routing(ports);
        await(routing.handleNotificationNavigation(nav));
        return log;
    }
    // The caller passes its own routing, because the account a link was held for lives in that
    // object and a later handleLandedLink has to find it.
    QStringList link(RootRouting& routing, const QString& url) {
        log.clear();
        await(routing.handleDeepLink(QUrl(url)));
        return log;
    }

    // RootRouting takes its ports by value. A port replaced here reaches only the routings built
    // afterwards, whereas the state fields below can change at any time.
    RoutingPorts ports;
    RouteAuth auth = RouteAuth::signedIn;
    // Empty stands for a device where nobody has signed in before.
    QString lastAccount;
    bool mounted = true;
    bool confirm = true;
    std::optional<int> joinStatus;
    bool joinOffline = false;
    QString viewing;
    // Message ids that messageExists reports as already stored.
    QStringList cached;
    QStringList log;
    std::optional<QString> muted;
    // None means there is no invite code to claim, and the routing then stops before it calls
    // claimInvite.
    std::optional<QString> keptCode = QStringLiteral("ABC");
    // Gives the success text with 50 credits and the inviter's name; an empty optional stands for
    // nothing to claim.
    std::optional<InviteClaim> claimResult = InviteClaim{50, QStringLiteral("Ann"), false};
    QString claimRefusal;
    bool directOff = false;
    InAppNotice lastNotice;
    // The English catalogue, which is why expectations can spell out the sentences a user would
    // see.
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
};

// An empty id serves the friends, family and credits cases, where the flags alone decide the way.
NotificationNavigation chat(const QString& id) {
    NotificationNavigation nav;
    nav.chatId = id;
    return nav;
}

// Adds the fields of a carried message. A tap built this way is expected to store the message
// before the chat opens, unless its id is already in cached.
NotificationNavigation withMessage(NotificationNavigation nav) {
    nav.messageId = QStringLiteral("m1");
    nav.senderId = QStringLiteral("u2");
    nav.content = QStringLiteral("hi");
    nav.createdAt = 1700000000000;
    return nav;
}

// One table for the branches of a tap. An empty expected list is a full statement too: that tap
// must cause no refresh, no navigation and no notice.
TEST_F(RoutingFixture, NotificationTapsLeadWhereTheirFlagsSay) {
    struct Case {
        const char* name;
        std::function<NotificationNavigation()> nav;
        RouteAuth auth;
        QStringList expected;
    };
    const QString info = QStringLiteral("notice%1:").arg(int(NoticeKind::info));
    const std::vector<Case> cases = {
        {"friends",
         [] {
             auto n = chat({});
             n.openFriends = true;
             n.friendsTab = 3;
             return n;
         },
         RouteAuth::signedIn,
         {"popFirst", "main", "tab2/3"}},
        {"family accepted",
         [] {
             auto n = chat({});
             n.isFamily = true;
             n.familyAccepted = true;
             // An accepted request opens the character's card. The family requests are refreshed
             // first, before the wait for the main screen.
             n.familyCharacterId = "c1";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshFamily", "main", "character:c1"}},
        {"family gone",
         [] {
             auto n = chat({});
             n.isFamily = true;
             n.familyAccepted = true;
             // The fake showCharacter answers false for this id, so the same path ends in an info
             // notice.
             n.familyCharacterId = "gone";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshFamily", "main", "character:gone", info + "That character isn't available any more"}},
        {"family request",
         [] {
             auto n = chat({});
             n.isFamily = true;
             // A request still open is highlighted before the screen changes, then tab 2 opens at
             // sub-tab 1.
             n.familyRequestId = "h1";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshFamily", "highlight:h1", "popFirst", "main", "tab2/1"}},
        {"family signed out",
         [] {
             auto n = chat({});
             // Signed out, even the refresh that otherwise opens this branch is skipped.
             n.isFamily = true;
             return n;
         },
         RouteAuth::signedOut,
         {}},
        {"credits",
         [] {
             auto n = chat({});
             n.openCredits = true;
             return n;
         },
         RouteAuth::signedIn,
         {"refreshCredits", "main", "earnCredits"}},
        {"credits signed out",
         [] {
             auto n = chat({});
             n.openCredits = true;
             return n;
         },
         RouteAuth::signedOut,
         {}},
        {"world chat",
         [] {
             auto n = chat("w1");
             n.isSession = true;
             return n;
         },
         RouteAuth::signedIn,
         {"main", "world:w1@me"}},
        {"world chat on screen",
         [] {
             auto n = chat("open");
             // The id equals viewing, so the routing stops before it waits for the main screen.
             n.isSession = true;
             return n;
         },
         RouteAuth::signedIn,
         {}},
        {"chats list",
         [] {
             auto n = chat("c");
             // Leads to the chat list, not into the chat: "c" is never opened, and the list is
             // refreshed once its tab is shown.
             n.isInvite = true;
             return n;
         },
         RouteAuth::signedIn,
         {"popFirst", "main", "tab0", "refreshChats"}},
        {"join declined",
         [] {
             auto n = chat("c");
             n.isJoinRequest = true;
             // A declined request leaves the user on the current screen, with the list refreshed
             // and a notice shown.
             n.joinStatus = "join_rejected";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshChats", info + "Your join request was declined"}},
        {"join cancelled",
         [] {
             auto n = chat("c");
             n.isJoinRequest = true;
             n.joinStatus = "join_cancelled";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshChats", info + "That chat is now full"}},
        {"join requested",
         [] {
             auto n = chat("c");
             n.isJoinRequest = true;
             // Someone asks to join, so the incoming requests are refreshed in place of the chats,
             // and the group chat section is chosen before its tab is shown.
             n.joinStatus = "join_requested";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshJoinRequests", "popFirst", "section0", "main", "tab0"}},
        {"join other",
         [] {
             auto n = chat("g1");
             n.isJoinRequest = true;
             // A status without a branch of its own refreshes the chats and opens the chat like a
             // plain tap.
             n.joinStatus = "join_approved";
             return n;
         },
         RouteAuth::signedIn,
         {"refreshChats", "section0", "open:g1"}},
        {"group chat with message",
         [] { return withMessage(chat("g1")); },
         RouteAuth::signedIn,
         {"cache:m1", "section0", "open:g1"}},
        {"direct chat instantly",
         [] {
             auto n = chat("dm1");
             n.instant = true;
             return n;
         },
         RouteAuth::signedIn,
         {"section1", "open:dm1!"}},
        {"already cached message",
         [] {
             auto n = withMessage(chat("g1"));
             // Replaces "m1" with the id listed in cached, so the expected log has no "cache"
             // word.
             n.messageId = "old";
             return n;
         },
         RouteAuth::signedIn,
         {"section0", "open:g1"}},
        {"chat on screen",
         [] {
             auto n = withMessage(chat("open"));
             // The chat is already on screen, so it is not opened again: the message is shown
             // first, then stored, then a refresh is requested.
             n.showMessage = true;
             return n;
         },
         RouteAuth::signedIn,
         {"showMessage:open/m1", "cache:m1", "requestRefresh"}},
        {"chat signed out", [] { return withMessage(chat("g1")); }, RouteAuth::signedOut, {}},
        {"chat not found",
         [] { return chat("gone"); },
         RouteAuth::signedIn,
         {QStringLiteral("notice%1:Something went wrong. Please try again.").arg(int(NoticeKind::error))}},
    };
    // Shared by all cases, so an id of "open" always means the chat on screen and a message id of
    // "old" one already stored. Other cases must avoid both.
    viewing = QStringLiteral("open");
    cached = {QStringLiteral("old")};
    for (const Case& c : cases) {
        auth = c.auth;
        // The case name is printed on failure, since the line number is the same for the whole
        // table.
        EXPECT_EQ(route(c.nav()), c.expected) << c.name;
    }
}

TEST_F(RoutingFixture, WithoutANavigatorTapsDoNothingOnScreen) {
    mounted = false;
    auto friends = chat({});
    friends.openFriends = true;
    // Not even "popFirst" or "main" appears, so the navigator is checked before the first step of
    // the branch.
    EXPECT_EQ(route(friends), QStringList{});
    EXPECT_EQ(route(chat("g1")), QStringList{});
}

TEST_F(RoutingFixture, AChatLinkAsksWithTheTitleBeforeJoining) {
    RootRouting routing(ports);
    // The joining steps run strictly after the confirmation: join, analytics, refresh, open. The
    // chat opens without "!", unlike one opened from a shortcut.
    EXPECT_EQ(link(routing, "zantux://app/chat/g1"), (QStringList{"title:g1", "confirm:Dragons", "join:g1",
                                                                  "analytics", "refreshChats", "open:g1"}));
    // The routing built above sees this change, because its copied port still reads the fixture.
    // The title is looked up before the question, so a refusal leaves two words and no join.
    confirm = false;
    EXPECT_EQ(link(routing, "zantux://app/chat/g1"), (QStringList{"title:g1", "confirm:Dragons"}));
}

TEST_F(RoutingFixture, ChatLinkBranches) {
    RootRouting routing(ports);
    viewing = QStringLiteral("open");
    // A link to the chat on screen does not even look up the title.
    EXPECT_EQ(link(routing, "zantux://app/chat/open"), QStringList{});
    EXPECT_EQ(link(routing, "zantux://app/chat/"), QStringList{});
    // A world chat is entered without the title look-up and the question that other chats get.
    EXPECT_EQ(link(routing, "zantux://app/chat/world7"), (QStringList{"main", "world:world7@me"}));
    EXPECT_EQ(link(routing, "zantux://app/event"), QStringList{});

    const QString error = QStringLiteral("notice%1:").arg(int(NoticeKind::error));
    const std::vector<std::pair<int, QString>> refusals = {
        {403, "This chat is private. Ask its owner for an invitation."},
        {404, "That chat is no longer available."},
        {409, "This chat is full."},
        {500, "Something went wrong. Please try again."}};
    for (const auto& [status, text] : refusals) {
        joinStatus = status;
        // Only the last word is compared, since the title, the question and the join attempt come
        // before it. 403, 404 and 409 have their own texts; 500 stands for a status that falls
        // back to the general one.
        EXPECT_EQ(link(routing, "zantux://app/chat/g1").last(), error + text) << status;
    }
    // The fake join tests the status first, so a leftover 500 would hide the offline failure set
    // next.
    joinStatus.reset();
    joinOffline = true;
    EXPECT_EQ(link(routing, "zantux://app/chat/g1").last(),
              error + "No internet connection. Please check your network and try again.");
}

TEST_F(RoutingFixture, AHeldChatLinkLandsOnlyForTheSameAccount) {
    RootRouting routing(ports);
    auth = RouteAuth::signedOut;
    lastAccount = QStringLiteral("alice");
    // Signed out, the link is held before the notice is shown, and the chat's title is not looked
    // up.
    EXPECT_EQ(
        link(routing, "zantux://app/chat/g1"),
        (QStringList{"hold:zantux://app/chat/g1",
                     QStringLiteral("notice%1:Sign in to join this chat.").arg(int(NoticeKind::plain))}));
    EXPECT_EQ(routing.heldForAccount(), std::optional<QString>(QStringLiteral("alice")));

    auth = RouteAuth::signedIn;
    log.clear();
    // The link was held while alice was the last account, so bob's sign-in drops it without a word
    // in the log.
    await(routing.handleLandedLink(QUrl("zantux://app/chat/g1"), QStringLiteral("bob")));
    EXPECT_EQ(log, QStringList{});

    auth = RouteAuth::signedOut;
    // Held anew, because bob's sign-in has already ended the first hold.
    link(routing, "zantux://app/chat/g1");
    auth = RouteAuth::signedIn;
    log.clear();
    await(routing.handleLandedLink(QUrl("zantux://app/chat/g1"), QStringLiteral("alice")));
    // Looks for the join alone, as the full sequence is checked in the test on chat links; the
    // whole log is printed on failure.
    EXPECT_TRUE(log.contains("join:g1")) << log.join(',').toStdString();

    // Nobody was signed in here before: whoever signs in first may land it.
    lastAccount.clear();
    auth = RouteAuth::signedOut;
    link(routing, "zantux://app/chat/g2");
    auth = RouteAuth::signedIn;
    log.clear();
    await(routing.handleLandedLink(QUrl("zantux://app/chat/g2"), QStringLiteral("carol")));
    EXPECT_TRUE(log.contains("join:g2"));
}

TEST_F(RoutingFixture, ShortcutsOpenTheirScreensOrWaitForSignIn) {
    using K = ShortcutTarget::Kind;
    const auto url = [](K kind, const QString& id = {}) {
        return QStringLiteral("zantux://app/shortcut/%1/%2").arg(int(kind)).arg(id);
    };
    // The fake parse uses the kind's number as the analytics label and a fixed "menu" as the
    // place, so openChat is expected as "shortcut:3/menu".
    const auto tag = [](K kind) { return QStringLiteral("shortcut:%1/menu").arg(int(kind)); };
    RootRouting routing(ports);
    viewing = QStringLiteral("open");
    EXPECT_EQ(link(routing, url(K::openChats)),
              (QStringList{"main", tag(K::openChats), "popFirst", "section0", "tab0"}));
    EXPECT_EQ(link(routing, url(K::openMessages)),
              (QStringList{"main", tag(K::openMessages), "popFirst", "section1", "tab0"}));
    EXPECT_EQ(link(routing, url(K::newMessage)),
              (QStringList{"main", tag(K::newMessage), "popFirst", "section1", "tab0", "newMessageSheet"}));
    EXPECT_EQ(link(routing, url(K::openChat, "dm4")),
              (QStringList{"main", tag(K::openChat), "section1", "open:dm4!"}));
    // The shortcut is still counted for analytics although the chat is already on screen.
    EXPECT_EQ(link(routing, url(K::openChat, "open")), (QStringList{"main", tag(K::openChat)}));
    EXPECT_EQ(
        link(routing, url(K::openChat, "gone")),
        (QStringList{
            "main", tag(K::openChat),
            QStringLiteral("notice%1:Something went wrong. Please try again.").arg(int(NoticeKind::error))}));
    // The second "main" belongs to opening the character card, which waits for the main screen
    // itself.
    EXPECT_EQ(link(routing, url(K::openCharacter, "c7")),
              (QStringList{"main", tag(K::openCharacter), "main", "character:c7"}));
    auth = RouteAuth::signedOut;
    // Held without a notice and without analytics, whereas a held chat link also asks the user to
    // sign in.
    EXPECT_EQ(link(routing, url(K::openChats)), QStringList{"hold:" + url(K::openChats)});
}

TEST_F(RoutingFixture, InviteLinksKeepTheCodeThenClaimOrOpenSignUp) {
    RootRouting routing(ports);
    // Only the first two words are taken, because the claim goes on to the main screen and a
    // success notice. The code is kept before any other step.
    EXPECT_EQ(link(routing, "https://zantux.example/invite/ABC").mid(0, 2),
              (QStringList{"keep:ABC", "claim"}));
    auth = RouteAuth::signedOut;
    EXPECT_EQ(link(routing, "https://zantux.example/invite/ABC"), (QStringList{"keep:ABC", "signUp:ABC"}));
    // While the session is still being checked the code is kept, with neither a claim nor the
    // sign-up screen.
    auth = RouteAuth::checking;
    EXPECT_EQ(link(routing, "https://zantux.example/invite/ABC"), (QStringList{"keep:ABC"}));
}

TEST_F(RoutingFixture, ALinkAndASignInClaimAtOnceMakeOneClaim) {
    RootRouting routing(ports);
    bool first = false;
    bool second = false;
    // Both lambdas are named locals because their coroutines reach the captures through the lambda
    // objects, which must outlive the tasks. Called as temporaries, they would leave those
    // references dangling.
    auto fromLink = [&]() -> QCoro::Task<void> {
        co_await routing.claimKeptInvite(true);
        first = true;
    };
    auto fromSignIn = [&]() -> QCoro::Task<void> {
        co_await routing.claimKeptInvite(false);
        second = true;
    };
    // A QCoro task starts running when it is called, so this one is already paused inside the fake
    // claim when the next line asks for the same claim.
    auto a = fromLink();
    auto b = fromSignIn();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return first && second; }));
    const QString success = QStringLiteral("notice%1:").arg(int(NoticeKind::success));
    // Both callers finish, yet the claim, the wait for the main screen and the notice each appear
    // once.
    EXPECT_EQ(log,
              (QStringList{"claim", "main", success + texts->earnClaimSuccess(50, QStringLiteral("Ann"))}));
    log.clear();
    // Sharing lasts only while a claim is running; a call after it has ended starts a new one.
    await(routing.claimKeptInvite(false));
    EXPECT_EQ(log.count(QStringLiteral("claim")), 1);
}

TEST_F(RoutingFixture, ClaimOutcomesAndRefusals) {
    RootRouting routing(ports);
    const auto claim = [&](bool fromLink) {
        log.clear();
        await(routing.claimKeptInvite(fromLink));
        return log;
    };
    const QString success = QStringLiteral("notice%1:").arg(int(NoticeKind::success));
    const QString error = QStringLiteral("notice%1:").arg(int(NoticeKind::error));
    // keptForLater selects the text for a kept invite. With the flag off and no inviter name, as
    // in the next case, the text without a name is used.
    claimResult = InviteClaim{20, {}, true};
    EXPECT_EQ(claim(false), (QStringList{"claim", "main", success + texts->earnInviteKept(20)}));
    claimResult = InviteClaim{20, {}, false};
    EXPECT_EQ(claim(false), (QStringList{"claim", "main", success + texts->earnClaimSuccessNoName(20)}));
    // Nothing was claimed, so the routing ends quietly and does not wait for the main screen.
    claimResult.reset();
    EXPECT_EQ(claim(false), QStringList{"claim"});

    // This code gets a dialog in place of a notice, with the refusal text as its body.
    claimRefusal = QStringLiteral("already_claimed");
    EXPECT_EQ(claim(false),
              (QStringList{"claim", "main",
                           "dialog:This invite is only for new accounts|refused already_claimed|Got it!"}));
    // Being offline stays silent after a plain sign-in, but is reported when the user came by a
    // link.
    claimRefusal = QStringLiteral("offline");
    EXPECT_EQ(claim(false), QStringList{"claim"});
    EXPECT_EQ(claim(true), (QStringList{"claim", "main", error + "refused offline"}));
    // Other refusals are shown even when no link was followed.
    claimRefusal = QStringLiteral("expired");
    EXPECT_EQ(claim(false), (QStringList{"claim", "main", error + "refused expired"}));

    // The refusal is still set, so the empty log proves that claimInvite was not called at all.
    keptCode.reset();
    EXPECT_EQ(claim(true), QStringList{});
}

TEST_F(RoutingFixture, ADesktopNotificationClickRoutesWhatTheNotifierStillKnows) {
    // Created before startDesktop and kept until the end of the test, since the clicks below are
    // sent through it.
    zt::testing::FakeWindowHost host;
    QTemporaryDir dir;
    auto prefs = std::make_shared<prefs::Preferences>(dir.filePath(QStringLiteral("p.json")));
    // Must be replaced before the routing is built, which takes its own copy. Id 4 is the one the
    // notifier still knows; other ids get no route.
    ports.routeFor = [](std::int64_t id) -> std::optional<NotificationNavigation> {
        if (id != 4) {
            return std::nullopt;
        }
        NotificationNavigation nav;
        nav.isInvite = true;
        return nav;
    };
    RootRouting routing(ports);
    const auto integration = await(routing.startDesktop(prefs));
    ASSERT_NE(integration, nullptr);
    log.clear();
    host.callApp(QStringLiteral("notificationClicked"), 9);
    // Gives work queued by the click a chance to run; otherwise the empty log could merely mean
    // that nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{});
    host.callApp(QStringLiteral("notificationClicked"), 4);
    // The click hands back no task to await, so the test runs the event loop until the four words
    // of a chat list tap are there.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (QStringList{"popFirst", "main", "tab0", "refreshChats"}));
}

InAppNotification message(const QString& chatId, const QString& id) {
    InAppNotification n;
    n.chatId = chatId;
    n.messageId = id;
    n.senderId = QStringLiteral("u2");
    n.content = QStringLiteral("hi");
    n.createdAt = 1700000000000;
    // The spaces are deliberate: the notice is expected with the heading "Ann", so the routing has
    // to trim the title.
    n.title = QStringLiteral(" Ann ");
    n.body = QStringLiteral("hi");
    return n;
}

TEST_F(RoutingFixture, InAppNoticesUpdateLocalStateThenShowUnlessSilenced) {
    RootRouting routing(ports);
    const auto run = [&](const InAppNotification& n) {
        log.clear();
        await(routing.handleInAppNotification(n));
        return log;
    };
    const QString chatIcon = QString::number(int(InAppNoticeIcon::chat));
    // Local state comes first: unread, places, count and the stored message, and only then the
    // notice.
    EXPECT_EQ(run(message("g1", "m9")),
              (QStringList{"unread:g1/u2", "places:g1", "count:g1", "cache:m9", "show:Ann|hi|" + chatIcon}));
    // A message already stored is neither counted nor stored again, so a second arrival changes
    // nothing but still shows its notice.
    cached = {QStringLiteral("m9")};
    EXPECT_EQ(run(message("g1", "m9")), QStringList{"show:Ann|hi|" + chatIcon});

    auto quiet = message("g1", "m10");
    // A blank title and no body leave nothing to show. The id "m10" is new, so the counters and
    // the store are still updated.
    quiet.title = QStringLiteral("  ");
    quiet.body.reset();
    EXPECT_EQ(run(quiet), (QStringList{"unread:g1/u2", "places:g1", "count:g1", "cache:m10"}));

    auto titleOnly = message("g1", "m9");
    // Without a body the title moves into the text and the heading stays empty, giving
    // "show:|Ann|8".
    titleOnly.body.reset();
    EXPECT_EQ(run(titleOnly), QStringList{"show:|Ann|" + chatIcon});

    muted = QStringLiteral("g1");
    auto reaction = message("g1", "m9");
    reaction.isReaction = true;
    EXPECT_EQ(run(reaction), QStringList{});
    auto invite = message("g1", "m9");
    invite.isInvite = true;
    EXPECT_EQ(run(invite), QStringList{"show:Ann|hi|" + QString::number(int(InAppNoticeIcon::mail))});

    // Applies to direct chats alone in this fake, and "dm1" counts as one by its prefix.
    directOff = true;
    EXPECT_EQ(run(message("dm1", "m9")), QStringList{});

    auto reward = message({}, "r");
    // Empties the optional, which is not the same as holding an empty string. The expected log has
    // no unread, count or cache word, so a reward without a chat touches no chat state.
    reward.chatId.reset();
    reward.isReward = true;
    EXPECT_EQ(run(reward),
              (QStringList{"refreshRewards", "show:Ann|hi|" + QString::number(int(InAppNoticeIcon::gift))}));
}

TEST_F(RoutingFixture, AnInAppNoticeTapLeadsWhereItsKindSays) {
    struct Case {
        const char* name;
        std::function<void(InAppNotification&)> set;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"plain message", [](InAppNotification&) {}, {"section0", "open:g1"}},
        {"plain without chat", [](InAppNotification& n) { n.chatId.reset(); }, {}},
        {"friend",
         [](InAppNotification& n) {
             n.isFriend = true;
             n.friendsTab = 2;
         },
         {"popFirst", "main", "tab2/2"}},
        {"family",
         [](InAppNotification& n) {
             n.isFamily = true;
             n.familyRequestId = "h";
         },
         {"refreshFamily", "highlight:h", "popFirst", "main", "tab2/1"}},
        {"invite",
         [](InAppNotification& n) { n.isInvite = true; },
         {"popFirst", "main", "tab0", "refreshChats"}},
        {"session", [](InAppNotification& n) { n.isSession = true; }, {"main", "world:g1@me"}},
        {"reward",
         [](InAppNotification& n) { n.isReward = true; },
         {"refreshCredits", "main", "earnCredits"}},
        {"game turn", [](InAppNotification& n) { n.isGameTurn = true; }, {"section0", "open:g1"}},
    };
    for (const Case& c : cases) {
        InAppNotification n = message("g1", "m1");
        c.set(n);
        RootRouting::InAppTap tap = RootRouting::tapOf(n);
        RootRouting routing(ports);
        log.clear();
        // A tap that leads nowhere is not played; its log stays empty, which is what the case
        // expects.
        if (tap.friendsTab || tap.navigation) {
            InAppNotice shown;
            // Set before the routing below is built, so that its copy hands the notice, with its
            // onTap, back to the test.
            ports.showInAppNotice = [&](InAppNotice notice) {
                shown = notice;
                return true;
            };
            RootRouting tapping(ports);
            // Marks the message as stored, so no "cache:m1" joins the words of cases that open a
            // chat.
            cached = {QStringLiteral("m1")};
            await(tapping.handleInAppNotification(n));
            // Drops what the arrival itself noted, such as the reward refresh, and leaves only the
            // effects of the tap.
            log.clear();
            ASSERT_TRUE(shown.onTap) << c.name;
            shown.onTap();
            // The tap returns nothing to await, so the test waits for the expected number of
            // words. A wait that runs out is not checked here, as the comparison below reports the
            // difference.
            zt::testing::spinUntil([&] { return log.size() >= c.expected.size(); }, 500);
        }
        EXPECT_EQ(log, c.expected) << c.name;
    }
    InAppNotification reaction = message("g1", "m1");
    reaction.isReaction = true;
    const auto nav = RootRouting::tapOf(reaction).navigation;
    ASSERT_TRUE(nav);
    // A tap on a reaction leads to the message it belongs to, so the navigation must carry both
    // the flag and the message id.
    EXPECT_TRUE(nav->showMessage);
    EXPECT_EQ(nav->messageId, std::optional<QString>(QStringLiteral("m1")));
}

// The shell's own port puts the notice in a pill over the root navigator, with the kind's glyph in
// its disc and the title as the heading.
TEST(InAppNoticePortTest, TheNoticeIsAPillWithItsGlyphOverTheNavigator) {
    QWidget window;
    window.resize(800, 600);
    // Owned by the window through Qt's parent link, so it is not deleted by hand.
    auto* navigator = new Navigator(&window);
    navigator->resize(window.size());
    window.show();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return window.isVisible(); }));

    locator::Locator registry;
    RoutingPorts ports;
    RootNotificationContext context;
    context.registry = &registry;
    context.navigator = [navigator] { return navigator; };
    fillNotificationPorts(ports, context);

    InAppNotice notice;
    notice.text = QStringLiteral("hi");
    notice.heading = QStringLiteral("Ann");
    notice.icon = InAppNoticeIcon::mail;
    ASSERT_TRUE(ports.showInAppNotice(notice));
    auto* pill = qobject_cast<flash::FlashPill*>(Flash::current());
    ASSERT_NE(pill, nullptr);
    // The pill shares the top-level window, so it lies over the navigator and is not a separate
    // window.
    EXPECT_EQ(pill->window(), &window);
    EXPECT_FALSE(pill->view()->spec().icon.isNull());
    EXPECT_TRUE(pill->view()->layout().disc.has_value());
    EXPECT_EQ(pill->view()->spec().title, QStringLiteral("Ann"));
    EXPECT_EQ(pill->view()->spec().message, QStringLiteral("hi"));

    // Mail is left out because the pill above has already shown that its glyph is not null.
    for (InAppNoticeIcon icon : {InAppNoticeIcon::personAdd, InAppNoticeIcon::family,
                                 InAppNoticeIcon::approval, InAppNoticeIcon::event, InAppNoticeIcon::gift,
                                 InAppNoticeIcon::dice, InAppNoticeIcon::heart, InAppNoticeIcon::chat}) {
        EXPECT_FALSE(inAppNoticeIcon(icon).isNull()) << int(icon);
    }

    RoutingPorts without;
    RootNotificationContext none;
    none.registry = &registry;
    // The cast gives the lambda the return type Navigator*; a bare nullptr would make it return
    // std::nullptr_t.
    none.navigator = [] { return static_cast<Navigator*>(nullptr); };
    fillNotificationPorts(without, none);
    EXPECT_FALSE(without.showInAppNotice(notice));
}

// The link ports never leave a port empty that the routing calls: with nothing to reach (no
// navigator, no repository, no family service) each one answers nothing instead of throwing.
TEST(RootLinkPorts, WithNothingToReachEveryPortAnswersNothing) {
    RoutingPorts ports;
    int refreshes = 0;
    LinkPortsContext context;
    context.navigator = [] { return static_cast<Navigator*>(nullptr); };
    context.family = [] { return static_cast<FamilyLinksService*>(nullptr); };
    context.refreshFamilyRequests = [&] { ++refreshes; };
    fillLinkPorts(ports, context);
    // Calling an empty std::function throws std::bad_function_call, so the ports are checked here
    // before they are called.
    ASSERT_TRUE(ports.chatTitle && ports.confirmJoin && ports.joinChat && ports.showCharacter &&
                ports.showNewMessageSheet && ports.refreshFamilyRequests && ports.familyHighlight);
    // Within namespace zt the name testing finds zt::testing, so GoogleTest's own namespace needs
    // leading colons, as in the fixture's base class.
    EXPECT_EQ(testing::await(ports.chatTitle(QStringLiteral("c9"))), std::nullopt);
    // False is the answer of a user who declines, so with no screen to ask on a chat is never
    // joined.
    EXPECT_FALSE(testing::await(ports.confirmJoin(QStringLiteral("Harbour watch"))));
    EXPECT_FALSE(testing::await(ports.showCharacter(QStringLiteral("char_rowan"))));
    ports.showNewMessageSheet();
    ports.familyHighlight(QStringLiteral("req-1"));
    ports.refreshFamilyRequests();
    // The refresh is passed on to the context even without a family service. A count of one also
    // shows that the highlight call before it did not trigger a refresh.
    EXPECT_EQ(refreshes, 1);
    // Without a chat repository nothing can be joined: a plain failure, which the routing shows.
    EXPECT_THROW(testing::await(ports.joinChat(QStringLiteral("c9"))), Exception);
}

}  // namespace
}  // namespace zt

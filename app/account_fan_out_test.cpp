/*
 * Drives AccountFanOut with hand-made sign-in states and compares the journal of a recording
 * service double with the expected steps and their order. The expected lists are written out again
 * here rather than taken from the code, so a changed order there fails a test. The fixture holds
 * the preferences and the services outside the fan-out, which lets one test build a second fan-out
 * over the same stored flag. Gates hold a wipe step open to test what happens while a wipe is
 * under way.
 */
#include "account_fan_out.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "libs/prefs/preferences.h"
#include "testing/recording_root_services.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::RecordingRootServices;

// Without an id the state has no user at all, which is different from a user with an empty id;
// these tests do not build the latter.
AuthState stateOf(AuthStatus status, std::optional<QString> userId = std::nullopt) {
    AuthState state;
    state.status = status;
    if (userId) {
        User user;
        user.id = *userId;
        state.user = user;
    }
    return state;
}

// The steps, each with the account they are given.
QStringList withAccount(const QStringList& steps, const QString& account) {
    QStringList out;
    for (const QString& step : steps) {
        // Matches the journal's form for a step with an account: loadChats for u1 becomes
        // loadChats(u1).
        out.append(step + QLatin1Char('(') + account + QLatin1Char(')'));
    }
    return out;
}

// The account work of a sign-in, in the order the services must hear of it.
const QStringList kAccountWork = {
    "themeUseAccount",          "chatThemesUseAccount",
    "speakerUseAccount",        "loadChats",
    "loadCharacters",           "loadUserEmojis",
    "loadEmojiPreferences",     "gifUseAccount",
    "refreshEmojiCache",        "reconcileThemeShop",
    "refreshCosmeticsShop",     "localeSignedIn",
    "loadAppearance",           "loadChatFolders",
    "loadCharacterFolders",     "loadAiFeatures",
    "contentFilterUseAccount",  "loadOutbox",
    "unreadSignedIn",           "muteSignedIn",
    "soundsSignedIn",           "gamesUser",
    "loadNotificationSettings", "placesSignedIn",
    "translationSignedIn",      "ratingSignedIn",
    "ageSignalsRefresh",        "appleAdsSignedIn",
    "loadDirectMessages",       "refreshIncomingJoinRequests",
    "sessionRemindersStart",    "prefetchBalance",
    "afterSignInRewards",       "loadModelSettings",
    "prefetchMessages",
};

// The resets of a sign-out: the connection first, the wipe of cached user data last.
const QStringList kSignOut = {
    "disconnect",
    "resetChats",
    "resetCharacters",
    "localeSignedOut",
    "themeUseAccount",
    "chatThemesUseAccount",
    "speakerUseAccount",
    "clearDesktopNotifications",
    "stopSessionReminders",
    "themeShopSignedOut",
    "cosmeticsShopSignedOut",
    "resetAppearance",
    "resetChatFolders",
    "resetCharacterFolders",
    "shortcutsSignedOut",
    "resetAiFeatures",
    "returnsSignedOut",
    "resetPreferencesRead",
    "resetDirectMessages",
    "resetUnread",
    "resetMutes",
    "resetSounds",
    "resetGames",
    "resetNotificationSettings",
    "resetPlaces",
    "resetTranslation",
    "resetOutbox",
    "ratingSignedOut",
    "resetFamilyLinks",
    "resetIncomingJoinRequests",
    "forgetRecentReactions",
    "popToFirstRoute",
    "chatPaneSignedOut",
    "resetCurrentChat",
    "resetFriends",
    "resetContentFilter",
    "termsSignedOut",
    "clearEmojiUserData",
    "resetEmojis",
    "resetCredits",
    "resetRewards",
    "resetModelSettings",
    "gifUseAccount",
    "resetDiceThemePurchase",
    "resetJoinRequests",
    "resetAiDrafts",
    "clearChatMemoryCaches",
    "clearRoles",
    "clearChatSearches",
};

// No account follows these names in the journal, since a wipe step is run with the step alone.
const QStringList kWipe = {
    "wipeMessageCache", "wipeParticipants",   "wipeSummaries",      "wipeAnswers",      "wipeChatCharacters",
    "wipeMedia",        "wipeProtectedMedia", "wipeProtectedFiles", "resetImageWarmup",
};

// markSignedIn and landPendingLink come before the account work; connect is left to the tests,
// because it depends on the socket.
QStringList signInOf(const QString& account) {
    return withAccount(QStringList{"markSignedIn", "landPendingLink"} + kAccountWork, account);
}

class AccountFanOutTest : public ::testing::Test {
protected:
    std::unique_ptr<AccountFanOut> fanOut() { return std::make_unique<AccountFanOut>(services_, prefs_); }

    // Declared before prefs_, whose file lies in this directory: members are built in this order
    // and destroyed in reverse, so the directory outlives the preferences.
    QTemporaryDir dir_;
    prefs::Preferences prefs_{dir_.filePath(QStringLiteral("prefs.json"))};
    RecordingRootServices services_;
};

TEST_F(AccountFanOutTest, ASignInStartsTheAccountWorkInOrderThenAsksForTheSocket) {
    auto fan = fanOut();
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));

    const QStringList expected = QStringList{"appLockSessionKnown", "codePushAccountChanged(u1)"} +
                                 signInOf(QStringLiteral("u1")) + QStringList{"connect(u1)"};
    EXPECT_EQ(services_.take(), expected);
    EXPECT_TRUE(fan->accountWorkStarted());
    EXPECT_EQ(fan->boundAccount(), QStringLiteral("u1"));
    // The outbox is loaded before the socket is asked for.
    EXPECT_LT(expected.indexOf("loadOutbox(u1)"), expected.indexOf("connect(u1)"));
}

TEST_F(AccountFanOutTest, ASignOutResetsEverythingThenWipesTheCachedDataLast) {
    auto fan = fanOut();
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    services_.take();

    fan->onAuthState(stateOf(AuthStatus::unauthenticated));
    // codePushAccountChanged carries no account here, because the signed-out key is passed on as
    // no value.
    const QStringList expected =
        QStringList{"appLockSessionUnknown", "codePushAccountChanged"} + kSignOut + kWipe;
    EXPECT_EQ(services_.take(), expected);
    EXPECT_FALSE(fan->accountWorkStarted());
    // The recorded wipe steps finish without waiting, so the flag is already gone when onAuthState
    // returns.
    EXPECT_FALSE(prefs_.contains(AccountFanOut::kWipePendingKey));
}

// A repeat of u1 brings no codePushAccountChanged, as the key is unchanged, and no account work;
// the socket alone decides whether connect follows.
TEST_F(AccountFanOutTest, LaterSignedInStatesStartTheWorkOnceAndOnlyReconnect) {
    auto fan = fanOut();
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    services_.take();

    services_.connected = true;
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    EXPECT_EQ(services_.take(),
              (QStringList{"appLockSessionKnown", "markSignedIn(u1)", "landPendingLink(u1)"}));

    services_.connected = false;
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    EXPECT_EQ(services_.take(),
              (QStringList{"appLockSessionKnown", "markSignedIn(u1)", "landPendingLink(u1)", "connect(u1)"}));
}

// The second state counts as a first sign-in, not as a switch: nothing was bound, so no reset
// appears before u1's work.
TEST_F(AccountFanOutTest, ASignedInStateWithoutAnAccountStartsNothingUntilOneNamesIt) {
    auto fan = fanOut();
    fan->onAuthState(stateOf(AuthStatus::authenticated));
    EXPECT_EQ(services_.take(), (QStringList{"appLockSessionKnown", "codePushAccountChanged"}));
    EXPECT_FALSE(fan->accountWorkStarted());

    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    const QStringList expected = QStringList{"appLockSessionKnown", "codePushAccountChanged(u1)"} +
                                 signInOf(QStringLiteral("u1")) + QStringList{"connect(u1)"};
    EXPECT_EQ(services_.take(), expected);
}

TEST_F(AccountFanOutTest, AnAccountSwitchResetsTheFirstAccountBeforeStartingTheSecond) {
    auto fan = fanOut();
    // With the socket reported as up, the first sign-in asks for no connection, so the connect(u2)
    // expected below can only come from the switch.
    services_.connected = true;
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    services_.take();

    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u2")));
    // The socket of the first account is reconnected for the second even though it reads connected.
    const QStringList expected = QStringList{"appLockSessionKnown", "codePushAccountChanged(u2)"} + kSignOut +
                                 kWipe + signInOf(QStringLiteral("u2")) + QStringList{"connect(u2)"};
    EXPECT_EQ(services_.take(), expected);
    EXPECT_EQ(fan->boundAccount(), QStringLiteral("u2"));
}

// The account id is given with every state, so the silence shows that the status decides and not
// the lack of a user.
TEST_F(AccountFanOutTest, OtherStatesTellOnlyTheAppLockAndLeaveTheAccountAlone) {
    struct Case {
        AuthStatus status;
        QStringList journal;
    };
    const Case cases[] = {
        {AuthStatus::initial, {}},
        {AuthStatus::loading, {}},
        {AuthStatus::socialLoading, {}},
        {AuthStatus::unverified, {"appLockSessionUnknown"}},
        {AuthStatus::error, {"appLockSessionUnknown"}},
    };
    auto fan = fanOut();
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    for (const Case& c : cases) {
        // Drops the steps of the sign-in in the first round and leaves nothing over from one case
        // to the next.
        services_.take();
        fan->onAuthState(stateOf(c.status, QStringLiteral("u1")));
        EXPECT_EQ(services_.take(), c.journal) << toString(c.status).toStdString();
        EXPECT_TRUE(fan->accountWorkStarted());
    }
}

TEST_F(AccountFanOutTest, AFailingWipeStepStillRunsTheOthersAndIsRetriedAtTheNextStart) {
    // Two failing steps with others between and after them show that the loop goes on past each
    // failure.
    services_.failing = {RootStep::wipeMessageCache, RootStep::wipeSummaries};
    {
        // The inner scope ends this fan-out, so the next one knows of the open wipe through the
        // stored flag alone.
        auto fan = fanOut();
        fan->onAuthState(stateOf(AuthStatus::unauthenticated));
        const QStringList journal = services_.take();
        // Only the tail is compared: the resets before it have their own test.
        EXPECT_EQ(journal.mid(journal.size() - kWipe.size()), kWipe);
        EXPECT_EQ(prefs_.getBool(AccountFanOut::kWipePendingKey), true);
    }

    // The next start: the wipe runs again before anything else, and succeeds this time.
    services_.failing.clear();
    auto fan = fanOut();
    fan->start();
    EXPECT_EQ(services_.take(), kWipe);
    EXPECT_FALSE(prefs_.contains(AccountFanOut::kWipePendingKey));

    // A start after a finished wipe wipes nothing.
    auto again = fanOut();
    again->start();
    EXPECT_TRUE(services_.take().isEmpty());
}

TEST_F(AccountFanOutTest, TheNextAccountsPrefetchWaitsForTheWipe) {
    auto gate = std::make_shared<async::Completer<void>>();
    // The held step enters the journal and then waits for the gate, so the wipe stands still after
    // wipeSummaries and before wipeAnswers.
    services_.held[RootStep::wipeSummaries] = gate;
    auto fan = fanOut();
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    fan->onAuthState(stateOf(AuthStatus::unauthenticated));
    services_.take();

    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u2")));
    QStringList journal = services_.take();
    EXPECT_FALSE(journal.contains("prefetchMessages(u2)"));
    EXPECT_TRUE(journal.contains("loadOutbox(u2)"));

    // Completing the gate resumes the wipe and then the waiting prefetch before the call returns,
    // so the journal can be read at once.
    gate->complete();
    journal = services_.take();
    EXPECT_EQ(journal, (QStringList{"wipeAnswers", "wipeChatCharacters", "wipeMedia", "wipeProtectedMedia",
                                    "wipeProtectedFiles", "resetImageWarmup", "prefetchMessages(u2)"}));
}

TEST_F(AccountFanOutTest, ASignOutDuringTheWaitDropsTheWaitingPrefetch) {
    auto gate = std::make_shared<async::Completer<void>>();
    services_.held[RootStep::wipeMessageCache] = gate;
    auto fan = fanOut();
    // The first sign-out starts the held wipe. The sign-in then waits on it at generation 1, and
    // the second sign-out raises the counter to 2, so the resumed prefetch finds its sign-in over.
    fan->onAuthState(stateOf(AuthStatus::unauthenticated));
    fan->onAuthState(stateOf(AuthStatus::authenticated, QStringLiteral("u1")));
    fan->onAuthState(stateOf(AuthStatus::unauthenticated));
    services_.take();

    gate->complete();
    // Wipe steps may appear here too, from the released wipe and the one queued behind it, so the
    // test looks for the prefetch alone.
    EXPECT_FALSE(services_.take().contains("prefetchMessages(u1)"));
}

}  // namespace
}  // namespace zt

/*
 * Turns changes of the sign-in state into ordered runs of steps on the root services. A signed-in
 * state with an account id starts that account's work, a signed-out one runs the resets and then a
 * wipe of cached data, and a change of account does both in turn. The steps are synchronous, while
 * the wipe and the message prefetch are coroutines tied together by the shared wipe result and a
 * generation counter. A preferences flag is set before a wipe and removed after a complete one,
 * which is how start() knows to repeat it.
 */
#include "account_fan_out.h"

#include <QLoggingCategory>
#include <array>

#include "core/errors/app_exception.h"
#include "libs/async/detach.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_LOGGING_CATEGORY(lcRoot, "zt.root")

namespace {

// The account work of a sign-in, in order. The prefetch and the connection request follow it.
constexpr std::array kAccountWork{
    RootStep::themeUseAccount,          RootStep::chatThemesUseAccount,
    RootStep::speakerUseAccount,        RootStep::loadChats,
    RootStep::loadCharacters,           RootStep::loadUserEmojis,
    RootStep::loadEmojiPreferences,     RootStep::gifUseAccount,
    RootStep::refreshEmojiCache,        RootStep::reconcileThemeShop,
    RootStep::refreshCosmeticsShop,     RootStep::localeSignedIn,
    RootStep::loadAppearance,           RootStep::loadChatFolders,
    RootStep::loadCharacterFolders,     RootStep::loadAiFeatures,
    RootStep::contentFilterUseAccount,  RootStep::loadOutbox,
    RootStep::unreadSignedIn,           RootStep::muteSignedIn,
    RootStep::soundsSignedIn,           RootStep::gamesUser,
    RootStep::loadNotificationSettings, RootStep::placesSignedIn,
    RootStep::translationSignedIn,      RootStep::ratingSignedIn,
    RootStep::ageSignalsRefresh,        RootStep::appleAdsSignedIn,
    RootStep::loadDirectMessages,       RootStep::refreshIncomingJoinRequests,
    RootStep::sessionRemindersStart,    RootStep::prefetchBalance,
    RootStep::afterSignInRewards,       RootStep::loadModelSettings,
};

// The resets of a sign-out, in order: the connection closes first; the account-bound memories of
// themes, speakers and the chat list go before the services that follow them.
constexpr std::array kSignOutResets{
    RootStep::disconnect,
    RootStep::resetChats,
    RootStep::resetCharacters,
    RootStep::localeSignedOut,
    RootStep::themeUseAccount,
    RootStep::chatThemesUseAccount,
    RootStep::speakerUseAccount,
    RootStep::clearDesktopNotifications,
    RootStep::stopSessionReminders,
    RootStep::themeShopSignedOut,
    RootStep::cosmeticsShopSignedOut,
    RootStep::resetAppearance,
    RootStep::resetChatFolders,
    RootStep::resetCharacterFolders,
    RootStep::shortcutsSignedOut,
    RootStep::resetAiFeatures,
    RootStep::returnsSignedOut,
    RootStep::resetPreferencesRead,
    RootStep::resetDirectMessages,
    RootStep::resetUnread,
    RootStep::resetMutes,
    RootStep::resetSounds,
    RootStep::resetGames,
    RootStep::resetNotificationSettings,
    RootStep::resetPlaces,
    RootStep::resetTranslation,
    RootStep::resetOutbox,
    RootStep::ratingSignedOut,
    RootStep::resetFamilyLinks,
    RootStep::resetIncomingJoinRequests,
    RootStep::forgetRecentReactions,
    RootStep::popToFirstRoute,
    RootStep::chatPaneSignedOut,
    RootStep::resetCurrentChat,
    RootStep::resetFriends,
    RootStep::resetContentFilter,
    RootStep::termsSignedOut,
    RootStep::clearEmojiUserData,
    RootStep::resetEmojis,
    RootStep::resetCredits,
    RootStep::resetRewards,
    RootStep::resetModelSettings,
    RootStep::gifUseAccount,
    RootStep::resetDiceThemePurchase,
    RootStep::resetJoinRequests,
    RootStep::resetAiDrafts,
    RootStep::clearChatMemoryCaches,
    RootStep::clearRoles,
    RootStep::clearChatSearches,
};

// The wipe of the cached user data, last of a sign-out.
constexpr std::array kWipe{
    RootStep::wipeMessageCache,   RootStep::wipeParticipants,   RootStep::wipeSummaries,
    RootStep::wipeAnswers,        RootStep::wipeChatCharacters, RootStep::wipeMedia,
    RootStep::wipeProtectedMedia, RootStep::wipeProtectedFiles, RootStep::resetImageWarmup,
};

// An empty id counts as no account, the same as a state without a user, so callers have one test
// to make.
std::optional<QString> accountOf(const AuthState& state) {
    if (!state.user || state.user->id.isEmpty()) {
        return std::nullopt;
    }
    return state.user->id;
}

}  // namespace

AccountFanOut::AccountFanOut(RootServices& services, prefs::Preferences& preferences, QObject* parent)
    : QObject(parent), services_(services), preferences_(preferences) {}

AccountFanOut::~AccountFanOut() = default;

void AccountFanOut::start() {
    if (preferences_.getBool(kWipePendingKey).value_or(false)) {
        qCInfo(lcRoot) << "The last wipe of cached user data did not finish; wiping again";
        startWipe();
    }
}

// The app lock and the code-push controller hear of a state before the account work or resets it
// causes; in a switch from u1 to u2 the controller is told u2 before u1's services are reset.
void AccountFanOut::onAuthState(const AuthState& state) {
    tellAppLock(state.status);
    tellCodePush(state);
    if (state.status == AuthStatus::authenticated) {
        signedIn(accountOf(state));
    } else if (state.status == AuthStatus::unauthenticated) {
        resetAccount();
    }
}

// Passing states (initial, loading, socialLoading) leave the lock with what it last heard.
// Unverified and error count as an unknown session, although they do not reset the account.
void AccountFanOut::tellAppLock(AuthStatus status) {
    switch (status) {
        case AuthStatus::authenticated:
            services_.run(RootStep::appLockSessionKnown);
            break;
        case AuthStatus::unauthenticated:
        case AuthStatus::unverified:
        case AuthStatus::error:
            services_.run(RootStep::appLockSessionUnknown);
            break;
        case AuthStatus::initial:
        case AuthStatus::loading:
        case AuthStatus::socialLoading:
            break;
    }
}

void AccountFanOut::tellCodePush(const AuthState& state) {
    QString key;
    if (state.status == AuthStatus::authenticated) {
        key = accountOf(state).value_or(QString());
    } else if (state.status != AuthStatus::unauthenticated) {
        return;
    }
    // The key starts unset, which differs from the empty key of a signed-out state, so a first
    // signed-out state is still told. Repeats stop here: u1, u1, signed out gives two calls, one
    // with u1 and one with no account.
    if (codePushKey_ == key) {
        return;
    }
    codePushKey_ = key;
    services_.run(RootStep::codePushAccountChanged,
                  StepInput{key.isEmpty() ? std::nullopt : std::optional(key)});
}

void AccountFanOut::signedIn(const std::optional<QString>& account) {
    if (!account) {
        qCWarning(lcRoot) << "A signed-in state without an account id starts no account work";
        return;
    }
    // Taken before resetAccount(), which clears both fields it reads, because the result is needed
    // again for the connection below.
    const bool switched = workStarted_ && boundAccount_ != account;
    if (switched) {
        // Another account signed in without a sign-out in between: nothing of the first may stay.
        qCInfo(lcRoot) << "The signed-in account changed; resetting the previous account first";
        resetAccount();
    }
    services_.run(RootStep::markSignedIn, StepInput{account});
    services_.run(RootStep::landPendingLink, StepInput{account});
    if (!workStarted_) {
        startAccountWork(*account);
    }
    // A switch asks for a connection whatever the socket reports, since it may still read
    // connected right after the disconnect step.
    if (switched || !services_.socketConnected()) {
        services_.run(RootStep::connect, StepInput{account});
    }
}

void AccountFanOut::startAccountWork(const QString& account) {
    const StepInput input{account};
    for (RootStep step : kAccountWork) {
        services_.run(step, input);
    }
    // Without a wipe in progress the prefetch runs before this call returns, hence before the
    // connect step. Otherwise it waits, holding the generation of this sign-in.
    async::detach(prefetchAfterWipe(account, generation_), QStringLiteral("Prefetch"));
    workStarted_ = true;
    boundAccount_ = account;
}

void AccountFanOut::resetAccount() {
    // Steps such as themeUseAccount and gifUseAccount also stand in the sign-in list; the input
    // without an account is what makes them a reset here.
    const StepInput signedOut;
    for (RootStep step : kSignOutResets) {
        services_.run(step, signedOut);
    }
    startWipe();
    ++generation_;
    workStarted_ = false;
    boundAccount_.reset();
}

void AccountFanOut::startWipe() {
    // Remembered before it starts: a wipe the application does not live to finish runs again.
    preferences_.setBool(kWipePendingKey, true);
    // The new wipe is handed the handle of the one before, so wipes form a chain and wipe_ stands
    // for its latest link.
    wipe_ = async::shared(runWipe(wipe_));
}

QCoro::Task<void> AccountFanOut::runWipe(async::SharedResult<void> previous) {
    // The object can be destroyed while a step is awaited, so members are touched only after alive
    // has been tested again.
    QPointer<AccountFanOut> alive(this);
    if (previous.isValid()) {
        // One wipe at a time; the previous one never fails.
        co_await previous;
        if (!alive) {
            co_return;
        }
    }
    bool complete = true;
    for (RootStep step : kWipe) {
        try {
            co_await services_.runAwaited(step);
        } catch (...) {
            complete = false;
            qCWarning(lcRoot).noquote() << QStringLiteral("⚠️ Error clearing user data caches: ") +
                                               failureText(std::current_exception());
        }
        if (!alive) {
            co_return;
        }
    }
    // One failed step is enough to keep the flag, and then start() repeats the whole wipe, the
    // steps that succeeded included.
    if (complete) {
        preferences_.remove(kWipePendingKey);
    }
}

QCoro::Task<void> AccountFanOut::prefetchAfterWipe(QString account, quint64 generation) {
    QPointer<AccountFanOut> alive(this);
    // A copy, because a later sign-out replaces wipe_ while this coroutine still waits on the
    // older result.
    async::SharedResult<void> wipe = wipe_;
    if (wipe.isValid() && !wipe.isReady()) {
        co_await wipe;
        // alive is tested first since generation_ is a member. A sign-in at generation 1 followed
        // by a sign-out finds 2 here and drops its prefetch.
        if (!alive || generation != generation_) {
            co_return;  // signed out (or switched) while the wipe ran
        }
    }
    services_.run(RootStep::prefetchMessages, StepInput{account});
}

}  // namespace zt

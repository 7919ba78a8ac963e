#pragma once
// What the root asks of the rest of the application when the account changes and when the
// application goes away and comes back: one named step per call, run by `RootServices`.
//
// The root decides the order and the conditions (account_fan_out.h, root_lifecycle.h); the
// services decide what each step does. Every step looks its service up at the moment it runs and
// skips a service that is not registered, so the order here is the only thing the root fixes.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/connection/app_returns.h"

namespace zt {

enum class RootStep {
    // ---- every sign-in state ----
    appLockSessionKnown,    // AppLock.sessionKnown(true)
    appLockSessionUnknown,  // AppLock.sessionKnown(false)
    codePushAccountChanged,

    // ---- every authenticated state ----
    markSignedIn,
    landPendingLink,

    // ---- the account work of a sign-in, in order ----
    themeUseAccount,  // ThemeCubit.useAccount(userId); none on sign-out
    chatThemesUseAccount,
    speakerUseAccount,
    loadChats,
    loadCharacters,
    loadUserEmojis,
    loadEmojiPreferences,
    gifUseAccount,
    refreshEmojiCache,
    reconcileThemeShop,
    refreshCosmeticsShop,
    localeSignedIn,
    loadAppearance,
    loadChatFolders,
    loadCharacterFolders,
    loadAiFeatures,
    contentFilterUseAccount,
    loadOutbox,
    unreadSignedIn,
    muteSignedIn,
    soundsSignedIn,
    gamesUser,
    loadNotificationSettings,
    placesSignedIn,
    translationSignedIn,
    ratingSignedIn,
    ageSignalsRefresh,
    appleAdsSignedIn,
    loadDirectMessages,
    refreshIncomingJoinRequests,
    sessionRemindersStart,
    prefetchBalance,
    afterSignInRewards,
    loadModelSettings,
    prefetchMessages,
    connect,  // ConnectionConnectRequested

    // ---- the resets of a sign-out, in order ----
    disconnect,  // ConnectionDisconnectRequested
    resetChats,
    resetCharacters,
    localeSignedOut,
    clearDesktopNotifications,
    stopSessionReminders,
    themeShopSignedOut,
    cosmeticsShopSignedOut,
    resetAppearance,
    resetChatFolders,
    resetCharacterFolders,
    shortcutsSignedOut,
    resetAiFeatures,
    returnsSignedOut,
    resetPreferencesRead,
    resetDirectMessages,
    resetUnread,
    resetMutes,
    resetSounds,
    resetGames,
    resetNotificationSettings,
    resetPlaces,
    resetTranslation,
    resetOutbox,
    ratingSignedOut,
    resetFamilyLinks,
    resetIncomingJoinRequests,
    forgetRecentReactions,
    popToFirstRoute,
    chatPaneSignedOut,
    resetCurrentChat,
    resetFriends,
    resetContentFilter,
    termsSignedOut,
    clearEmojiUserData,
    resetEmojis,
    resetCredits,
    resetRewards,
    resetModelSettings,
    resetDiceThemePurchase,
    resetJoinRequests,
    resetAiDrafts,
    clearChatMemoryCaches,
    clearRoles,
    clearChatSearches,

    // ---- the wipe of the signed-out account's cached data (awaited, each may fail) ----
    wipeMessageCache,
    wipeParticipants,
    wipeSummaries,
    wipeAnswers,
    wipeChatCharacters,
    wipeMedia,
    wipeProtectedMedia,
    wipeProtectedFiles,
    resetImageWarmup,

    // ---- lifecycle ----
    appLockLifecycle,
    keyboardLifecycle,
    returnsLifecycle,  // AppReturns.lifecycleChanged(state, now, socketUp)
    ratingLifecycle,
    checkUpdateGate,
    refreshContent,
    checkGoogleServices,
    petalAdsResumed,
    checkAiRegion,
    codePushResumed,
    codePushPromptMaybeShow,
    installFunnelResumed,
    retryKeychainMove,
    notifyFriendEvent,
    refreshFamilyRequests,
    syncAiFeatures,
    syncNotificationSettings,
    termsResumed,
    reloadChatStore,
    pushResumed,
    expectChatList,

    // ---- the refetch of what is shown ----
    checkIdToken,  // awaited: AuthService.getIdToken
    refreshChats,
    refreshDirectMessages,
    refreshBalance,
    syncContentFilter,
    countReturn,  // AppReturns.returns + 1
};

// The step's name ("loadOutbox"), for logs and journals.
QString stepName(RootStep step);

struct StepInput {
    std::optional<QString> userId;  // the account (none: signed out)
    AppLifecycleState lifecycle = AppLifecycleState::resumed;
};

class RootServices {
public:
    virtual ~RootServices();

    // Runs one step. Asynchronous work it starts is not awaited; the few starts whose failure
    // matters log it ("⚠️ Failed to prefetch messages: ", …).
    virtual void run(RootStep step, const StepInput& input = {}) = 0;
    // Runs one step to its end; its failure reaches the caller (the wipe steps, the token check).
    virtual QCoro::Task<void> runAwaited(RootStep step, StepInput input = {}) = 0;

    // Whether the root's connection state is `connected`.
    virtual bool socketConnected() const = 0;
    // Whether the current sign-in state is `authenticated`.
    virtual bool authenticated() const = 0;
};

}  // namespace zt

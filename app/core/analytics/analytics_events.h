#pragma once
// The table of product events: for each operation of Analytics its event name, the keys of its
// parameters in the order the map is built, and the install-funnel step it advances. The typed
// operations fill the values; this is the one place where names and key orders are written.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/analytics/install_funnel.h"

namespace zt {

enum class AnalyticsEvent {
    accountDeleted,
    aiDraft,
    aiFeaturesChosen,
    channelCreated,
    channelJoinRequested,
    channelJoined,
    channelMemberAdded,
    channelMemberRemoved,
    characterCreated,
    characterDuplicated,
    characterFolderCharactersAdded,
    characterFolderCreated,
    characterFolderDeleted,
    characterModelPicked,
    chatArchived,
    chatCreated,
    chatDuplicated,
    chatFolderChatsAdded,
    chatFolderCreated,
    chatFolderDeleted,
    chatHoldOption,
    chatJoinedViaLink,
    chatMuted,
    chatPinned,
    chatUnarchived,
    chatUnmuted,
    chatUnpinned,
    coinFlipped,
    createFormCopied,
    creditsEarned,
    creditsSpent,
    diceRolled,
    directMessageStarted,
    familyLinkAccepted,
    familyLinkRequested,
    friendRequestAccepted,
    friendRequestSent,
    gameFinished,
    gameStarted,
    inviteAccepted,
    inviteClaimed,
    inviteShared,
    invitesSent,
    joinRequestApproved,
    login,
    loginFailed,
    mentionSent,
    messagesTranslated,
    notificationPermission,
    notificationSettingChanged,
    notificationsPrompt,
    ownModelKeySaved,
    passwordResetRequested,
    paywallShown,
    purchaseCancelled,
    purchaseFailed,
    purchaseStarted,
    questionAsked,
    ratingRequested,
    sessionRsvped,
    sessionScheduled,
    shopItemBought,
    shopItemViewed,
    shopOpened,
    shopPackBought,
    shopPackViewed,
    shortcutMessageSent,
    shortcutOpened,
    signUp,
    signUpFailed,
    signUpSubmitted,
    signedOut,
    socialPostSent,
    socialSignInCancelled,
    socialSignInStarted,
    termsAccepted,
    threadJoined,
    threadMemberAdded,
    tourFinished,
    tourSkipped,
    translationAutoChanged,
    usernameStepKept,
    usernameStepSaved,
    verificationFailed,
    verificationResent,
    verifiedByLink,
    worldChatPreviewed,
    worldJoinRequested,
};

struct AnalyticsEventRow {
    const char* operation;            // the Analytics member's name
    const char* name;                 // the event's name
    std::array<const char*, 3> keys;  // in build order; unused slots are null
    std::optional<InstallStep> step;  // advanced after the event was handed over
};

inline constexpr int kAnalyticsEventCount = 88;

// Every event, in the order of AnalyticsEvent.
const std::array<AnalyticsEventRow, kAnalyticsEventCount>& analyticsEvents();
inline const AnalyticsEventRow& rowOf(AnalyticsEvent event) {
    return analyticsEvents()[static_cast<size_t>(event)];
}
QStringList keysOf(const AnalyticsEventRow& row);

}  // namespace zt

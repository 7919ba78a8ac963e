/*
 * Turns application state changes into ordered runs of RootServices steps, and refetches the shown
 * data once the token check allows it. The two free functions at the end are pure tests on the
 * values passed in. The order of the steps is part of the behaviour, so a new step needs a
 * deliberate place in its list.
 */
#include "root_lifecycle.h"

#include <QLoggingCategory>
#include <QPointer>

#include "core/errors/auth_exceptions.h"
#include "features/chat/presentation/bloc/chats_bloc.h"

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcRoot)

void RootLifecycle::lifecycleChanged(AppLifecycleState state, const std::optional<QString>& account) {
    const StepInput input{account, state};
    // These four run for every state and before the switch, so on a resume the app lock step comes
    // ahead of any refresh or connection.
    services_.run(RootStep::appLockLifecycle, input);
    services_.run(RootStep::keyboardLifecycle, input);
    services_.run(RootStep::returnsLifecycle, input);
    services_.run(RootStep::ratingLifecycle, input);
    switch (state) {
        case AppLifecycleState::resumed:
            for (RootStep step :
                 {RootStep::checkUpdateGate, RootStep::refreshContent, RootStep::checkGoogleServices,
                  RootStep::petalAdsResumed, RootStep::checkAiRegion, RootStep::codePushResumed,
                  RootStep::codePushPromptMaybeShow, RootStep::installFunnelResumed,
                  RootStep::ageSignalsRefresh, RootStep::retryKeychainMove}) {
                services_.run(step, input);
            }
            // Asked after the steps above, so a sign-out during them is noticed, but not asked
            // again between the steps below.
            if (services_.authenticated()) {
                for (RootStep step :
                     {RootStep::connect, RootStep::notifyFriendEvent, RootStep::refreshFamilyRequests,
                      RootStep::refreshIncomingJoinRequests, RootStep::syncAiFeatures,
                      RootStep::syncNotificationSettings, RootStep::termsResumed, RootStep::reloadChatStore,
                      RootStep::pushResumed}) {
                    services_.run(step, input);
                }
            }
            break;
        case AppLifecycleState::paused:
            services_.run(RootStep::disconnect, input);
            services_.run(RootStep::expectChatList, input);
            break;
        case AppLifecycleState::detached:
        case AppLifecycleState::inactive:
        case AppLifecycleState::hidden:
            break;
    }
}

QCoro::Task<void> RootLifecycle::refreshShownData(QString reason) {
    if (!services_.authenticated()) {
        co_return;
    }
    qCDebug(lcRoot).noquote() << QStringLiteral("🔄 Fetching what is shown again: ") + reason;
    services_.run(RootStep::expectChatList);
    // The object may be destroyed while the token check is suspended; the QPointer then reads
    // null.
    QPointer<RootLifecycle> alive(this);
    try {
        co_await services_.runAwaited(RootStep::checkIdToken);
    } catch (const TransientAuthException&) {
        // Rethrowing skips the refetch, though expectChatList has already run.
        throw;
    } catch (...) {
        // Any other token trouble is the sign-in state's to handle; the refetch goes on.
    }
    // alive is tested first because services_ is a member and can't be read once the object is
    // gone.
    if (!alive || !services_.authenticated()) {
        co_return;
    }
    // countReturn is last, so a return that ended early above is not counted.
    for (RootStep step : {RootStep::refreshChats, RootStep::refreshDirectMessages, RootStep::refreshBalance,
                          RootStep::syncContentFilter, RootStep::countReturn}) {
        services_.run(step);
    }
}

// An empty promptsReady counts as not ready: signed in on a quiet screen with the other facts at
// their defaults gives false, and setting promptsReady to true gives true.
bool calmMoment(const CalmFacts& facts) {
    return facts.authenticated && !facts.locked && facts.promptsReady.value_or(false) &&
           !facts.updateRequired && !facts.paneShowsChat && facts.quietScreen;
}

// Three chats held while the status is not success still give true; no chats give true only with
// success.
bool knowsGroupsFrom(const ChatsState& state) {
    return !state.chats.isEmpty() || state.status == ChatsStatus::success;
}

}  // namespace zt

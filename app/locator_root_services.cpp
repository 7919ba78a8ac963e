/*
 * Carries out the root's sign-in, sign-out and lifecycle steps on services from the registry and
 * on objects reached through the holders. run() sends a step to one of three switches by its place
 * in RootStep and logs what it throws; runAwaited() serves steps whose end the caller waits for.
 * The caller decides the order of the steps. The second half passes realtime events on to the same
 * services and answers questions about the current state. Coroutines that touch members after a
 * wait first check that this object still exists.
 */
#include "locator_root_services.h"

#include <QLoggingCategory>

#include "core/ai_features/ai_services.h"
#include "core/app_lock/app_lock.h"
#include "core/app_update/update_gate.h"
#include "core/connection/app_returns.h"
#include "core/connection/connection_bloc.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/cosmetic_services.h"
#include "core/desktop/desktop_notifier.h"
#include "core/desktop/session_reminders.h"
#include "core/errors/app_exception.h"
#include "core/locale/locale_cubit.h"
#include "core/navigation/navigator.h"
#include "core/notifications/notification_services.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/deep_link_service.h"
#include "core/services/message_prefetch_service.h"
#include "core/services/outbox_service.h"
#include "core/services/preferences_read.h"
#include "core/storage/local_stores.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/utils/top_snackbar.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/data/services/chat_services.h"
#include "features/chat/domain/recent_reactions.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/cubit/chat_search_cubit.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"
#include "features/emojis/emoji_services.h"
#include "features/games/data/games_services.h"
#include "features/onboarding/onboarding_services.h"
#include "features/profile/profile_services.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcRoot)

namespace {

// Runs a start without waiting for it; a failure is logged with `line` before it.
template <typename T>
QCoro::Task<void> logFailure(QCoro::Task<T> task, QString line) {
    // The task and the line are by-value parameters, so they live in the coroutine frame and
    // outlast the caller that detached it.
    try {
        co_await task;
    } catch (...) {
        // Must stay inside the handler, since current_exception() is null outside it. noquote()
        // keeps Qt from putting quotes and escapes round the text.
        qCWarning(lcRoot).noquote() << line + failureText(std::current_exception());
    }
}

// For starts whose failure needs its own wording. logFailure catches the task's exception first,
// so the line, and not the shared "Root" tag, tells which start went wrong.
template <typename T>
void startLogged(QCoro::Task<T>&& task, const QString& line) {
    async::detach(logFailure(std::move(task), line), QStringLiteral("Root"));
}

// Unlike startLogged, adds no handling of its own: the task goes to async::detach as it is, with a
// tag that names the service.
template <typename T>
void start(QCoro::Task<T>&& task, const QString& tag) {
    async::detach(std::move(task), tag);
}

}  // namespace

// The holders are moved in and kept. Several of them, such as navigator and returns, are functions
// asked again at each use, so a step sees the object that exists when it runs and not the one from
// start-up.
LocatorRootServices::LocatorRootServices(locator::Locator& registry, RootHolders holders, QObject* parent)
    : QObject(parent), registry_(registry), holders_(std::move(holders)) {}

LocatorRootServices::~LocatorRootServices() {
    // Cuts the connection before the members are destroyed; QObject's own destructor would do so
    // only afterwards. If loadDirectMessages never made it, the handle is invalid and disconnect()
    // just returns false.
    QObject::disconnect(blockChanges_);
}

// A missing connection bloc counts as not connected.
bool LocatorRootServices::socketConnected() const {
    return holders_.connection && holders_.connection->state().status == ConnectionStatus::connected;
}

// A missing auth bloc counts as signed out, which makes the steps that ask here do nothing.
bool LocatorRootServices::authenticated() const {
    return holders_.auth && holders_.auth->state().status == AuthStatus::authenticated;
}

// Returning does not mean the step's work is done: many steps add an event to a bloc or detach a
// task. The catch sees what a step throws directly, while a detached task fails outside it.
void LocatorRootServices::run(RootStep step, const StepInput& input) {
    // One step that fails (a service that cannot be built, say) must not keep the steps after it
    // from running: a sign-out that stopped half-way would leave the account's data behind.
    try {
        // The routing rests on the order of the enumerators: disconnect to clearChatSearches are
        // sign-out steps, appLockLifecycle and all after it are lifecycle steps, the rest are
        // account steps. An enumerator put in the wrong range reaches a switch with no case for
        // it, and its work is replaced by a warning.
        if (step >= RootStep::disconnect && step <= RootStep::clearChatSearches) {
            runSignOutStep(step);
        } else if (step >= RootStep::appLockLifecycle) {
            runLifecycleStep(step, input);
        } else {
            runAccountStep(step, input);
        }
    } catch (...) {
        qCWarning(lcRoot).noquote() << QStringLiteral("Root step %1 failed: %2")
                                           .arg(stepName(step), failureText(std::current_exception()));
    }
}

void LocatorRootServices::runAccountStep(RootStep step, const StepInput& input) {
    auto& r = registry_;
    const std::optional<QString>& account = input.userId;
    // account keeps "no user" apart from a user, while id turns it into an empty string. A service
    // that has to see the difference must be given account.
    const QString id = account.value_or(QString());
    switch (step) {
        case RootStep::appLockSessionKnown:
        case RootStep::appLockSessionUnknown:
            // Services tested with isRegistered are optional, and their step does nothing without
            // them. Those fetched outright must be registered before their step runs.
            if (r.isRegistered<AppLock>()) {
                r.get<AppLock>().sessionKnown(step == RootStep::appLockSessionKnown);
            }
            return;
        case RootStep::codePushAccountChanged:
            // Either the holder function may be empty or its result null; both mean there is
            // nothing to tell. The returns, navigator and prompt holders are read the same way.
            if (CodePushController* codePush = holders_.codePush ? holders_.codePush() : nullptr) {
                codePush->accountChanged();
            }
            return;
        case RootStep::markSignedIn:
            r.get<AuthService>().markSignedIn();
            return;
        case RootStep::landPendingLink:
            if (r.isRegistered<DeepLinkService>()) {
                // The callback takes copies of landLink and the id and does not capture this, so
                // it stays usable if it is called after this object is gone. The link lands for
                // the account of this step, even if another has signed in since.
                auto land = holders_.landLink;
                r.get<DeepLinkService>().landPending([land, id](const QUrl& uri) {
                    if (land) {
                        land(uri, id);
                    }
                });
            }
            return;
        case RootStep::themeUseAccount:
            r.get<ThemeCubit>().useAccount(account);
            return;
        case RootStep::chatThemesUseAccount:
            r.get<ChatThemes>().useAccount(account);
            return;
        case RootStep::speakerUseAccount:
            // useAccount is called on the implementation class, so the cast is needed to reach it
            // through the registered interface. Another implementation of the repository is left
            // alone.
            if (auto* speakers =
                    dynamic_cast<CharacterSelectionRepositoryImpl*>(&r.get<CharacterSelectionRepository>())) {
                speakers->useAccount(account);
            }
            return;
        case RootStep::loadChats:
            // The chats the bloc then holds in its state are the ones ownedChatIds searches.
            holders_.chats->add(ChatLoadRequested{});
            return;
        case RootStep::loadCharacters:
            holders_.characters->add(CharacterLoadRequested{});
            return;
        case RootStep::loadUserEmojis:
            r.get<EmojiBloc>().add(LoadUserEmojis{});
            return;
        case RootStep::loadEmojiPreferences:
            r.get<EmojiBloc>().add(LoadEmojiPreferences{});
            return;
        case RootStep::gifUseAccount:
            r.get<GifService>().useAccount(account);
            return;
        case RootStep::refreshEmojiCache:
            // Detached, so the following steps do not wait for the refresh, and a failure costs a
            // log line. The balance, model settings and message prefetch starts below work the
            // same way.
            startLogged(r.get<EmojiService>().refreshCache(),
                        QStringLiteral("⚠️ Failed to refresh emoji cache: "));
            return;
        case RootStep::reconcileThemeShop:
            start(r.get<ThemeShopService>().reconcile(), QStringLiteral("ThemeShop"));
            return;
        case RootStep::refreshCosmeticsShop:
            start(r.get<CosmeticsShopService>().refresh(), QStringLiteral("CosmeticsShop"));
            return;
        case RootStep::localeSignedIn:
            // The id is handed to a task that may still be running when the next step starts, so
            // no later step may count on the locale being settled.
            start(holders_.locale->signedIn(id), QStringLiteral("Locale"));
            return;
        case RootStep::loadAppearance:
            start(r.get<AppearanceService>().loadMine(id), QStringLiteral("Appearance"));
            return;
        case RootStep::loadChatFolders:
            start(r.get<ChatFoldersService>().load(id), QStringLiteral("ChatFolders"));
            return;
        case RootStep::loadCharacterFolders:
            start(r.get<CharacterFoldersService>().load(id), QStringLiteral("CharacterFolders"));
            return;
        case RootStep::loadAiFeatures:
            start(r.get<AiFeaturesService>().load(id), QStringLiteral("AiFeatures"));
            return;
        case RootStep::contentFilterUseAccount:
            start(r.get<ContentFilterService>().useAccount(id), QStringLiteral("ContentFilter"));
            return;
        case RootStep::loadOutbox:
            r.get<OutboxService>().load(id);
            return;
        case RootStep::unreadSignedIn:
            r.get<ChatUnreadService>().signedIn(id);
            return;
        case RootStep::muteSignedIn:
            r.get<ChatMuteService>().signedIn(id);
            return;
        case RootStep::soundsSignedIn:
            if (r.isRegistered<ChatSounds>()) {
                r.get<ChatSounds>().signedIn(id);
            }
            return;
        case RootStep::gamesUser:
            // Passes the optional itself, so a missing user arrives as nullopt and not as an empty
            // id.
            r.get<GamesService>().setCurrentUserId(account);
            return;
        case RootStep::loadNotificationSettings:
            start(r.get<NotificationSettingsService>().load(id), QStringLiteral("NotificationSettings"));
            return;
        case RootStep::placesSignedIn:
            r.get<ChatPlacesService>().signedIn(id);
            return;
        case RootStep::translationSignedIn:
            r.get<TranslationService>().signedIn(id);
            return;
        case RootStep::ratingSignedIn:
            if (r.isRegistered<RatingPrompt>()) {
                async::detach(r.get<RatingPrompt>().signedIn(id), QStringLiteral("RatingPrompt"));
            }
            return;
        case RootStep::ageSignalsRefresh:
            if (r.isRegistered<AgeSignalsService>()) {
                async::detach(r.get<AgeSignalsService>().refresh(), QStringLiteral("AgeSignals"));
            }
            return;
        case RootStep::appleAdsSignedIn:
            if (r.isRegistered<AppleAdsAttribution>()) {
                async::detach(r.get<AppleAdsAttribution>().signedIn(), QStringLiteral("AppleAdsAttribution"));
            }
            return;
        case RootStep::loadDirectMessages:
            // Goes through the member coroutine below, which puts the blocked users in place
            // before the messages load.
            start(loadDirectMessages(id), QStringLiteral("DirectMessages"));
            return;
        case RootStep::refreshIncomingJoinRequests:
            refreshIncomingJoinRequests();
            return;
        case RootStep::sessionRemindersStart:
            // Registered once the desktop integration started.
            if (r.isRegistered<SessionReminders>()) {
                start(r.get<SessionReminders>().start(), QStringLiteral("SessionReminders"));
            }
            return;
        case RootStep::prefetchBalance:
            // The returned balance is dropped here; the call is made for its effect on the
            // service.
            startLogged(r.get<CreditsService>().getBalance(),
                        QStringLiteral("⚠️ Failed to prefetch credit balance: "));
            return;
        case RootStep::afterSignInRewards:
            start(afterSignInRewards(id), QStringLiteral("Rewards"));
            return;
        case RootStep::loadModelSettings:
            startLogged(r.get<ModelSettingsService>().load(),
                        QStringLiteral("⚠️ Failed to load model settings: "));
            return;
        case RootStep::prefetchMessages:
            startLogged(r.get<MessagePrefetchService>().prefetchAllChats(),
                        QStringLiteral("⚠️ Failed to prefetch messages: "));
            return;
        case RootStep::connect:
            holders_.connection->add(ConnectionConnectRequested{});
            return;
        default:
            // Steps that have a case in runAwaited alone, such as wipeMessageCache, also end in a
            // default like this when they are given to run().
            qCWarning(lcRoot).noquote() << QStringLiteral("No account step ") + stepName(step);
            return;
    }
}

// Takes no input, because the services are told to drop whatever account they hold. When a service
// gains a step in runAccountStep that leaves account data in it, it needs a counterpart here, or
// the next user would start with that data.
void LocatorRootServices::runSignOutStep(RootStep step) {
    auto& r = registry_;
    switch (step) {
        case RootStep::disconnect:
            holders_.connection->add(ConnectionDisconnectRequested{});
            return;
        case RootStep::resetChats:
            holders_.chats->add(ChatResetRequested{});
            return;
        case RootStep::resetCharacters:
            holders_.characters->add(CharacterResetRequested{});
            return;
        case RootStep::localeSignedOut:
            // A plain call, while signedIn() is a task: the locale's sign-out has returned before
            // the next step begins.
            holders_.locale->signedOut();
            return;
        case RootStep::clearDesktopNotifications:
            if (r.isRegistered<DesktopNotifier>()) {
                // Detached, so the remaining sign-out steps do not wait until the notifications
                // are gone.
                start(r.get<DesktopNotifier>().clearAll(), QStringLiteral("DesktopNotifier"));
            }
            return;
        case RootStep::stopSessionReminders:
            if (r.isRegistered<SessionReminders>()) {
                // Counterpart of sessionRemindersStart, with the same test, since without the
                // desktop integration there is nothing to stop.
                r.get<SessionReminders>().stop();
            }
            return;
        case RootStep::themeShopSignedOut:
            r.get<ThemeShopService>().signedOut();
            return;
        case RootStep::cosmeticsShopSignedOut:
            r.get<CosmeticsShopService>().signedOut();
            return;
        case RootStep::resetAppearance:
            r.get<AppearanceService>().reset();
            return;
        case RootStep::resetChatFolders:
            r.get<ChatFoldersService>().reset();
            return;
        case RootStep::resetCharacterFolders:
            r.get<CharacterFoldersService>().reset();
            return;
        case RootStep::shortcutsSignedOut:
            if (holders_.shortcuts) {
                holders_.shortcuts->signedOut();
            }
            return;
        case RootStep::resetAiFeatures:
            r.get<AiFeaturesService>().reset();
            return;
        case RootStep::returnsSignedOut:
            if (AppReturns* returns = holders_.returns ? holders_.returns() : nullptr) {
                returns->signedOut();
            }
            return;
        case RootStep::resetPreferencesRead:
            // Static state that is not in the registry, so no service's reset covers it. The
            // recent reactions, chat pane, current chat and chat search steps below also clear
            // state kept outside the registry.
            PreferencesRead::reset();
            return;
        case RootStep::resetDirectMessages:
            r.get<DirectMessagesService>().reset();
            return;
        case RootStep::resetUnread:
            r.get<ChatUnreadService>().reset();
            return;
        case RootStep::resetMutes:
            r.get<ChatMuteService>().reset();
            return;
        case RootStep::resetSounds:
            if (r.isRegistered<ChatSounds>()) {
                r.get<ChatSounds>().reset();
            }
            return;
        case RootStep::resetGames:
            r.get<GamesService>().reset();
            return;
        case RootStep::resetNotificationSettings:
            r.get<NotificationSettingsService>().reset();
            return;
        case RootStep::resetPlaces:
            r.get<ChatPlacesService>().reset();
            return;
        case RootStep::resetTranslation:
            r.get<TranslationService>().reset();
            return;
        case RootStep::resetOutbox:
            r.get<OutboxService>().reset();
            return;
        case RootStep::ratingSignedOut:
            if (r.isRegistered<RatingPrompt>()) {
                r.get<RatingPrompt>().signedOut();
            }
            return;
        case RootStep::resetFamilyLinks:
            r.get<FamilyLinksService>().reset();
            return;
        case RootStep::resetIncomingJoinRequests:
            r.get<IncomingJoinRequestsService>().reset();
            return;
        case RootStep::forgetRecentReactions:
            RecentReactions::shared().forgetAccount();
            return;
        case RootStep::popToFirstRoute:
            if (Navigator* navigator = holders_.navigator ? holders_.navigator() : nullptr) {
                // The predicate accepts no route, so it never stops the popping early; the
                // navigator's own limit does.
                navigator->popUntil([](const Route*) { return false; });
            }
            return;
        case RootStep::chatPaneSignedOut:
            ChatPaneController::instance().signedOut();
            return;
        case RootStep::resetCurrentChat:
            CurrentChatService::instance().reset();
            return;
        case RootStep::resetFriends:
            r.get<FriendsService>().reset();
            return;
        case RootStep::resetContentFilter:
            // This reset is a task, unlike most of the others here, and may still be running when
            // later steps begin.
            start(r.get<ContentFilterService>().reset(), QStringLiteral("ContentFilter"));
            return;
        case RootStep::termsSignedOut:
            if (r.isRegistered<TermsGate>()) {
                r.get<TermsGate>().signedOut();
            }
            return;
        case RootStep::clearEmojiUserData:
            r.get<EmojiService>().clearUserData();
            return;
        case RootStep::resetEmojis:
            // Emoji state is held in two places: clearEmojiUserData clears the service, and this
            // event resets the bloc.
            r.get<EmojiBloc>().add(ResetEmojis{});
            return;
        case RootStep::resetCredits:
            r.get<CreditsService>().reset();
            return;
        case RootStep::resetRewards:
            r.get<RewardsService>().reset();
            return;
        case RootStep::resetModelSettings:
            r.get<ModelSettingsService>().reset();
            return;
        case RootStep::resetDiceThemePurchase:
            r.get<DiceThemePurchaseController>().reset();
            return;
        case RootStep::resetJoinRequests:
            r.get<JoinRequestsCubit>().reset();
            return;
        case RootStep::resetAiDrafts:
            r.get<AiDraftService>().reset();
            return;
        case RootStep::clearChatMemoryCaches:
            // Covers what ChatService holds in memory. The message cache data source is a separate
            // store, emptied by the awaited wipeMessageCache step.
            r.get<ChatService>().clearMemoryCaches();
            return;
        case RootStep::clearRoles:
            r.get<ChatRolesStore>().clear();
            return;
        case RootStep::clearChatSearches:
            ChatSearchStateCache::clearAll();
            return;
        default:
            qCWarning(lcRoot).noquote() << QStringLiteral("No sign-out step ") + stepName(step);
            return;
    }
}

void LocatorRootServices::runLifecycleStep(RootStep step, const StepInput& input) {
    auto& r = registry_;
    // Passed on by termsResumed and pushResumed, where an empty id stands for no user.
    const QString id = input.userId.value_or(QString());
    switch (step) {
        case RootStep::appLockLifecycle:
            if (r.isRegistered<AppLock>()) {
                r.get<AppLock>().lifecycleChanged(input.lifecycle);
            }
            return;
        case RootStep::keyboardLifecycle:
            KeyboardReconciler::onLifecycleChanged(input.lifecycle);
            return;
        case RootStep::returnsLifecycle:
            if (AppReturns* returns = holders_.returns ? holders_.returns() : nullptr) {
                // The time and the socket state are read at this moment and handed over, so
                // AppReturns judges the change by what was true when it was reported.
                returns->lifecycleChanged(input.lifecycle, QDateTime::currentDateTime(), socketConnected());
            }
            return;
        case RootStep::ratingLifecycle:
            if (r.isRegistered<RatingPrompt>()) {
                r.get<RatingPrompt>().lifecycleChanged(input.lifecycle);
            }
            return;
        case RootStep::checkUpdateGate:
            if (r.isRegistered<UpdateGate>()) {
                // The check runs detached, so a slow answer does not hold up the other steps of a
                // return.
                start(r.get<UpdateGate>().check(), QStringLiteral("UpdateGate"));
            }
            return;
        case RootStep::refreshContent:
            ContentAssets::refresh();
            return;
        case RootStep::checkGoogleServices:
            start(GoogleServices::current().check(), QStringLiteral("GoogleServices"));
            return;
        case RootStep::petalAdsResumed:
            if (r.isRegistered<PetalAds>()) {
                r.get<PetalAds>().resumed();
            }
            return;
        case RootStep::checkAiRegion:
            start(AiRegion::current().check(), QStringLiteral("AiRegion"));
            return;
        case RootStep::codePushResumed:
            if (CodePushController* codePush = holders_.codePush ? holders_.codePush() : nullptr) {
                codePush->resumed();
            }
            return;
        case RootStep::codePushPromptMaybeShow:
            // The prompt has a holder of its own, apart from the controller's, so one can be
            // present without the other.
            if (CodePushPrompt* prompt = holders_.codePushPrompt ? holders_.codePushPrompt() : nullptr) {
                prompt->maybeShow();
            }
            return;
        case RootStep::installFunnelResumed:
            InstallFunnel::resumed();
            return;
        case RootStep::retryKeychainMove:
            start(r.get<AuthService>().retryKeychainMove(), QStringLiteral("KeychainMove"));
            return;
        case RootStep::notifyFriendEvent:
            r.get<PushNotificationService>().notifyFriendEvent();
            return;
        case RootStep::refreshFamilyRequests:
            // Asks for a signed-in user itself, so the step may be run on any return, signed in or
            // not.
            if (authenticated() && r.isRegistered<FamilyLinksService>()) {
                // A failed refresh waits for the next return.
                start(r.get<FamilyLinksService>().refreshIncoming(), QStringLiteral("FamilyLinks"));
            }
            return;
        case RootStep::syncAiFeatures:
            start(r.get<AiFeaturesService>().sync(), QStringLiteral("AiFeatures"));
            return;
        case RootStep::syncNotificationSettings:
            start(r.get<NotificationSettingsService>().sync(), QStringLiteral("NotificationSettings"));
            return;
        case RootStep::termsResumed:
            if (r.isRegistered<TermsGate>()) {
                r.get<TermsGate>().resumed(id);
            }
            return;
        case RootStep::reloadChatStore:
            // Not the same event as in refreshChats below, though both go to the chats bloc; one
            // cannot stand in for the other.
            holders_.chats->add(ChatStoreReloadRequested{});
            return;
        case RootStep::pushResumed:
            start(r.get<PushNotificationService>().resumed(id), QStringLiteral("PushResumed"));
            return;
        case RootStep::expectChatList:
            r.get<ChatUnreadService>().expectList();
            return;
        case RootStep::refreshChats:
            holders_.chats->add(ChatRefreshRequested{});
            return;
        case RootStep::refreshDirectMessages:
            r.get<DirectMessagesService>().refresh();
            return;
        case RootStep::refreshBalance:
            // The same call as in prefetchBalance, but a failure is left to detach under its tag
            // instead of getting a line of its own.
            start(r.get<CreditsService>().getBalance(), QStringLiteral("Balance"));
            return;
        case RootStep::syncContentFilter:
            start(r.get<ContentFilterService>().sync(), QStringLiteral("ContentFilter"));
            return;
        case RootStep::countReturn:
            // The static returns() object is counted up here; it is not the AppReturns instance
            // that the holder function gives.
            AppReturns::returns().increment();
            return;
        default:
            qCWarning(lcRoot).noquote() << QStringLiteral("No lifecycle step ") + stepName(step);
            return;
    }
}

// The returned task ends when the step's own work has ended, so a caller can be sure a cache is
// empty before it goes on. Exceptions from the cases below reach whoever awaits the task, as
// nothing here catches them. The input is not used, so steps that need the user id or the
// lifecycle state belong in run().
QCoro::Task<void> LocatorRootServices::runAwaited(RootStep step, StepInput) {
    auto& r = registry_;
    switch (step) {
        case RootStep::wipeMessageCache:
            co_await r.get<MessageCacheDataSource>().clearAllCaches();
            co_return;
        case RootStep::wipeParticipants:
            co_await r.get<ChatParticipantCacheDataSource>().clearAll();
            co_return;
        case RootStep::wipeSummaries:
            co_await r.get<LocalStores>().summaryStore->clearAll();
            co_return;
        case RootStep::wipeAnswers:
            co_await r.get<LocalStores>().qaStore->clearAll();
            co_return;
        case RootStep::wipeChatCharacters:
            co_await r.get<LocalStores>().characterStore->clearAll();
            co_return;
        case RootStep::wipeMedia:
            // Cleared by a plain call, like the protected media and the image warm-up below, so
            // these steps end without suspending.
            r.get<MediaService>().clearCache();
            co_return;
        case RootStep::wipeProtectedMedia:
            ProtectedMedia::clear();
            co_return;
        case RootStep::wipeProtectedFiles:
            // Separate from ProtectedMedia::clear() in the step before: the cache manager's files
            // need their own, awaited clearing.
            co_await ProtectedCacheManager::instance().emptyCache();
            co_return;
        case RootStep::resetImageWarmup:
            r.get<ImageWarmupService>().reset();
            co_return;
        case RootStep::checkIdToken: {
            // What counts is whether the call succeeds. The token is dropped, and an exception
            // from getIdToken tells the awaiting caller that none could be had.
            const QString token = co_await r.get<AuthService>().getIdToken();
            Q_UNUSED(token);
            co_return;
        }
        default:
            // Lets a caller send any step through here. run() logs a failure and does not throw,
            // and tasks it detaches are not waited for.
            run(step);
            co_return;
    }
}

void LocatorRootServices::refreshIncomingJoinRequests() {
    // Without a signed-in user there are no owned chats to ask about, so neither the provider nor
    // the refresh is set going.
    if (!authenticated()) {
        return;
    }
    auto& requests = registry_.get<IncomingJoinRequestsService>();
    QPointer<LocatorRootServices> self(this);
    // The service keeps this function and may call it after this object is gone; the QPointer then
    // makes it answer with an empty list. User and chats are read at each call, so chats that
    // arrive later are included. It must be set before refresh(), which may ask it at once.
    requests.setOwnedChatsProvider([self]() -> QStringList {
        if (!self || !self->holders_.auth) {
            return {};
        }
        return self->ownedChatIds(
            getCurrentUserId(self->holders_.auth->state().user, self->registry_.get<prefs::Preferences>()));
    });
    start(requests.refresh(), QStringLiteral("JoinRequests"));
}

// Searches the chats the bloc holds at the moment, so the answer can grow as the list loads. No
// user or no chats bloc gives an empty list.
QStringList LocatorRootServices::ownedChatIds(const std::optional<QString>& userId) const {
    QStringList owned;
    if (!userId || !holders_.chats) {
        return owned;
    }
    for (const Chat& chat : holders_.chats->state().chats) {
        if (chat.createdBy == *userId) {
            owned.append(chat.id);
        }
    }
    return owned;
}

QCoro::Task<void> LocatorRootServices::applyBlocked() {
    // The coroutine may resume after this object was deleted. The QPointer is null by then, and
    // registry_ must not be touched. The other coroutines here that use members after a wait
    // follow the same pattern.
    QPointer<LocatorRootServices> alive(this);
    const QSet<QString> blocked = co_await registry_.get<FriendsService>().getBlockedUserIds();
    if (!alive) {
        co_return;
    }
    registry_.get<DirectMessagesService>().setBlocked(blocked);
}

// Refreshes the direct messages after the new blocked set is in place; the other way round, the
// refresh would still work with the old set. If reading the set fails, the exception skips the
// refresh.
QCoro::Task<void> LocatorRootServices::blockChanged() {
    QPointer<LocatorRootServices> alive(this);
    co_await applyBlocked();
    // applyBlocked also returns normally when this object died during its wait, so the test has to
    // be made again here.
    if (alive) {
        registry_.get<DirectMessagesService>().refresh();
    }
}

QCoro::Task<void> LocatorRootServices::loadDirectMessages(QString userId) {
    QPointer<LocatorRootServices> alive(this);
    // Runs at each sign-in but connects once: the handle tests true after the first time. A second
    // connection would reload the blocked users twice for one change. It stays in place across
    // sign-outs, until the destructor.
    if (!blockChanges_) {
        blockChanges_ =
            QObject::connect(&registry_.get<FriendsService>(), &FriendsService::blockChanged, this,
                             [this] { async::detach(blockChanged(), QStringLiteral("Blocked users")); });
    }
    // Comes before load(), so that the messages are loaded with the blocked users already known.
    // If it throws, load() is not reached.
    co_await applyBlocked();
    if (!alive) {
        co_return;
    }
    co_await registry_.get<DirectMessagesService>().load(userId);
}

// Reads the install referrer, then pairs the device, then claims a kept invite, one after the
// other. The user id is taken by value because it is needed after the first wait.
QCoro::Task<void> LocatorRootServices::afterSignInRewards(QString userId) {
    QPointer<LocatorRootServices> alive(this);
    try {
        RewardsService& rewards = registry_.get<RewardsService>();
        co_await rewards.readInstallReferrer();
        if (!alive) {
            co_return;
        }
        co_await rewards.pairDevice(userId);
    } catch (...) {
        // A failure in the referrer or the pairing ends here with a log line, so the invite below
        // still gets its turn.
        qCWarning(lcRoot).noquote() << QStringLiteral("Rewards after sign-in: ") +
                                           failureText(std::current_exception());
    }
    // alive is tested first, since holders_ is a member and may be gone. The claim stands outside
    // the try, so its exception goes to the detached task's handling under the "Rewards" tag.
    if (alive && holders_.claimKeptInvite) {
        co_await holders_.claimKeptInvite();
    }
}

// ---- RealtimeTargets ----

bool LocatorRootServices::isViewingChat(const QString& chatId) const {
    return CurrentChatService::instance().isViewingChat(chatId);
}

// Looks for a name without waiting: first among the loaded characters, then in the cache. nullopt
// means that no name is known here, not that the character does not exist.
std::optional<QString> LocatorRootServices::knownCharacterName(
    const std::optional<QString>& characterId) const {
    if (!characterId) {
        return std::nullopt;
    }
    if (holders_.characters) {
        for (const Character& character : holders_.characters->state().characters) {
            // A loaded character wins over its cache entry, which may hold an older name.
            if (character.id == *characterId) {
                return character.name;
            }
        }
    }
    if (!registry_.isRegistered<CharacterCacheDataSource>()) {
        return std::nullopt;
    }
    try {
        const std::optional<QJsonObject> cached =
            registry_.get<CharacterCacheDataSource>().getCachedCharacter(*characterId);
        if (cached) {
            const QJsonValue name = cached->value(QStringLiteral("name"));
            // Refuses a missing, non-string or blank name, so that no notice shows an empty one.
            // Trimming is for the test alone: " Ann " is returned with its spaces.
            if (name.isString() && !name.toString().trimmed().isEmpty()) {
                return name.toString();
            }
        }
    } catch (const std::exception&) {
        // An unreadable cache entry names nobody.
    }
    return std::nullopt;
}

QCoro::Task<void> LocatorRootServices::cacheMessage(MessageModel message) {
    // The cache's write call takes a list, so the single message is wrapped in one.
    QList<MessageModel> one{std::move(message)};
    co_await registry_.get<MessageCacheDataSource>().cacheMessages(std::move(one));
}

void LocatorRootServices::directNewMessage(const DirectNewMessage& message) {
    registry_.get<DirectMessagesService>().onNewMessage(message);
}

void LocatorRootServices::countMessage(const QString& chatId, const QDateTime& time,
                                       const QString& messageId) {
    holders_.chats->add(ChatMessageCountIncremented{chatId, time, messageId});
}

void LocatorRootServices::unreadNewMessage(const QString& chatId, const QDateTime& time,
                                           const QString& senderId, bool viewing) {
    // Both services hear of the message, but viewing goes to the unread count alone; the places
    // service is not told whether the chat is open.
    registry_.get<ChatUnreadService>().onNewMessage(chatId, time, senderId, viewing);
    registry_.get<ChatPlacesService>().onNewMessage(chatId, senderId);
}

// The event is taken by value, because a caller's object could be gone before the coroutine
// resumes.
QCoro::Task<void> LocatorRootServices::applyCredits(CreditsChangedResponse event) {
    co_await registry_.get<RewardsService>().onCreditsChanged(std::move(event));
}

std::optional<RewardsState> LocatorRootServices::rewardsState() const {
    return registry_.get<RewardsService>().state();
}

// Null tells the caller that there is no visible window to show a notice in. Otherwise the texts
// are those of the language in force at the navigator, which must have a LocalizationScope above
// it, or of() throws std::logic_error.
const AppLocalizations* LocatorRootServices::noticeTexts() const {
    Navigator* navigator = holders_.navigator ? holders_.navigator() : nullptr;
    if (!navigator || !navigator->isVisible()) {
        return nullptr;
    }
    return &AppLocalizations::of(navigator);
}

// Shows the text as given, so it must already be in the user's language. Kinds other than success
// appear as information, and without a navigator the notice is dropped.
void LocatorRootServices::showNotice(const RootNotice& notice) {
    Navigator* navigator = holders_.navigator ? holders_.navigator() : nullptr;
    if (!navigator) {
        return;
    }
    if (notice.kind == RootNotice::Kind::success) {
        showTopSuccessSnackBar(navigator, notice.text);
    } else {
        showTopInfoSnackBar(navigator, notice.text);
    }
}

void LocatorRootServices::refreshDirectMessages() {
    registry_.get<DirectMessagesService>().refresh();
}

QCoro::Task<void> LocatorRootServices::updateCachedAttachments(MessageAttachmentsResponse event) {
    // The event is a by-value parameter kept in the coroutine frame, so its fields stay valid
    // until the cache has finished. The safety and reaction updates below rely on the same.
    co_await registry_.get<MessageCacheDataSource>().updateCachedAttachments(event.chatId, event.messageId,
                                                                             event.attachments);
}

QCoro::Task<void> LocatorRootServices::updateCachedSafetyWarning(MessageSafetyResponse event) {
    co_await registry_.get<MessageCacheDataSource>().updateCachedSafetyWarning(event.chatId, event.messageId,
                                                                               event.warning);
}

QCoro::Task<void> LocatorRootServices::updateCachedReactions(MessageReactionsResponse event) {
    co_await registry_.get<MessageCacheDataSource>().updateCachedReactions(event.chatId, event.messageId,
                                                                           event.reactions);
}

void LocatorRootServices::markCannotMessage(const QString& chatId) {
    registry_.get<DirectMessagesService>().markCannotMessage(chatId);
}

}  // namespace zt

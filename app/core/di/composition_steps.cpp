// Phases G to L of the composition root. Lazy factories look their dependencies up when they run,
// so a factory may name a service that is registered further down.

#include "core/di/composition_steps.h"

#include <QLoggingCategory>

#include "core/ai_features/ai_services.h"
#include "core/app_lock/app_lock.h"
#include "core/app_update/update_gate.h"
#include "core/connection/connection_repository.h"
#include "core/cosmetics/cosmetic_services.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/desktop/desktop_window.h"
#include "core/notifications/notification_services.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/services/auth/auth_service.h"
#include "core/services/cache/cache_maintenance_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/deep_link_service.h"
#include "core/services/http_roles_api.h"
#include "core/services/http_service.h"
#include "core/services/install_id.h"
#include "core/services/message_prefetch_service.h"
#include "core/services/outbox_service.h"
#include "core/services/outbox_transport.h"
#include "core/services/reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/storage/local_stores.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_cubit.h"
#include "features/auth/data/auth_repository.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/services/character_services.h"
#include "features/chat/data/pending_actions_service.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/data/services/chat_services.h"
#include "features/chat/domain/remembered_switches.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/dice/presentation/controllers/dice_theme_purchase_controller.h"
#include "features/emojis/emoji_services.h"
#include "features/friends/friends_services.h"
#include "features/games/data/games_services.h"
#include "features/notifications/data/push_notification_repository.h"
#include "features/onboarding/onboarding_services.h"
#include "features/onboarding/presentation/username_step_service.h"
#include "features/profile/profile_services.h"
#include "features/shop/commerce_services.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "features/world/world_services.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// The credit balance refresher several services are given: a fire-and-forget refresh.
std::function<void()> balanceRefresher(locator::Locator& registry) {
    // The returned function holds a reference to the registry and looks CreditsService up on each
    // call, not when it is made. That lets registerNetworkServices hand it out although
    // CreditsService is only registered later, in registerCreditsAndCosmetics. The registry must
    // outlive the function. The caller gets nothing back: the refresh runs detached, so its result
    // is not passed on.
    return [&registry] {
        async::detach(registry.get<CreditsService>().getBalance(), QStringLiteral("Balance"));
    };
}

// What the profile interface knows of a user, for the services that look names and ages up.
QCoro::Task<std::optional<QString>> usernameOf(locator::Locator* registry, QString userId) {
    // The registry comes in as a pointer and the id by value because a coroutine keeps its own
    // copies of such parameters. The id therefore stays valid across this wait even if the
    // caller's string is gone. A const reference would not give that.
    const std::optional<PublicProfile> profile = co_await registry->get<AppearanceService>().profile(userId);
    // A missing profile and a profile with an empty username give the same answer, nullopt, so
    // callers have one case for "no name". A username of "mia" comes back as "mia", while "" comes
    // back as nullopt.
    co_return profile && !profile->username.isEmpty() ? std::optional(profile->username) : std::nullopt;
}

// Works like usernameOf, with the same by-value parameters for the same reason. A user without a
// profile gives nullopt, so a caller cannot tell that apart from a join date that is not known.
QCoro::Task<std::optional<QDateTime>> memberSinceOf(locator::Locator* registry, QString userId) {
    const std::optional<PublicProfile> profile = co_await registry->get<AppearanceService>().profile(userId);
    co_return profile ? profile->memberSince : std::nullopt;
}

// Reading the address resolves ProfileService, which builds it, and HttpService with it, if they
// do not exist yet. Code that calls this outside a lazy factory therefore needs both registered
// already, along with the AuthService they take.
QString profileBase(locator::Locator& registry) {
    return registry.get<ProfileService>().baseUrl();
}

// Tells whether the cache holds anything for a chat by asking for a page and testing it for
// emptiness. The data source is used after the call has returned its task, so the pointer must
// stay valid until the task is done.
QCoro::Task<bool> hasCachedMessages(MessageCacheDataSource* messages, QString chatId) {
    const CachedPage page = co_await messages->getCachedPage(chatId, 1);
    co_return !page.messages.isEmpty();
}

// The hosts of the links this application opens: the web application's host (WEB_APP_URL); no
// attribution links in this build.
DeepLinkService::Hosts linkHosts() {
    DeepLinkService::Hosts hosts;
    // Only the host part of the setting is kept; scheme, port and path are dropped. If WEB_APP_URL
    // is not set, the default gives an empty URL and so an empty host.
    hosts.web = QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString())).host();
    return hosts;
}

// Chooses the source behind ConnectivityService. A factory set on the platform wins, and then
// WEBSOCKET_URL is not read at all. The caller owns the source that comes back.
std::unique_ptr<ReachabilitySource> reachabilityOf(CompositionContext& context) {
    if (context.platform.reachability) {
        return context.platform.reachability();
    }
    // The system's network information where this machine has it, else a probe of the service's host,
    // picked once the first frame is up.
    const QUrl target(dotenv::env().get(QStringLiteral("WEBSOCKET_URL"), QString()));
    // The clock is passed on from the context, so it has to live as long as the source does. The
    // target is worked out here, once; a later change of the setting does not reach this source.
    return std::make_unique<FirstFrameReachabilitySource>(target, context.clock);
}

}  // namespace

// Registers the network-facing services without building one: the factories run at first lookup,
// which is why they may name services from later phases. They capture the registry by reference
// and the preferences and clock as pointers, not the context, so those three objects must outlive
// the factories and what the factories build.
void registerNetworkServices(CompositionContext& context) {
    auto& registry = context.registry;
    prefs::Preferences* preferences = &context.preferences;
    async::Clock* clock = &context.clock;

    // UpdateGate is looked up inside the callback, so building the HTTP service does not need the
    // gate and does not build it. WebSocketService is given the same callback, so both transports
    // report to one gate.
    registry.registerLazySingleton<HttpService>([&registry, clock] {
        return std::make_unique<HttpService>(
            registry.get<AuthService>(), [&registry] { registry.get<UpdateGate>().requireUpdate(); }, clock);
    });
    registry.registerLazySingleton<LinkPreviewService>([&registry, clock] {
        return std::make_unique<LinkPreviewService>(registry.get<HttpService>(), chatApiUrl(), clock);
    });
    registry.registerLazySingleton<ChatService>([&registry, preferences, clock] {
        auto chats = std::make_unique<ChatService>(
            registry.get<HttpService>(), registry.get<ChatParticipantCacheDataSource>(), *preferences, clock);
        // The roles store is looked up when a row arrives, not while ChatService is being built.
        // Its factory needs WebSocketService, so an early lookup here would make the first use of
        // ChatService build the socket service too, and would fail in phases where that is not
        // registered yet.
        chats->setChatRowHook(
            [&registry](const QJsonObject& row) { registry.get<ChatRolesStore>().ingestChatRow(row); });
        return chats;
    });
    registry.registerLazySingleton<ChatRolesStore>([&registry] {
        return std::make_unique<ChatRolesStore>(
            std::make_shared<HttpRolesApi>(registry.get<HttpService>(), dotenv::env()),
            &registry.get<WebSocketService>());
    });
    registry.registerLazySingleton<ChatActivityService>(
        [&registry] { return ChatActivityService::of(registry.get<ChatService>()); });
    // The chat screen's new marks follow the roles module's rules for its rows.
    NewInChat::rolesShown = [](const Chat& chat, const QString& user) { return rolesRowShown(chat, user); };
    // Like the rule above it, this is set on the class itself and not in the registry. It takes
    // effect as soon as this line runs, unlike the lazy registrations around it, and applies
    // wherever NewInChat is used in the process.
    NewInChat::channelBackgroundsShown = [](const Chat& chat, const QString& user) {
        return channelBackgroundsRowShown(chat, user);
    };
    registry.registerLazySingleton<CharacterService>([&registry] {
        return std::make_unique<CharacterService>(balanceRefresher(registry), registry.get<HttpService>());
    });
    registry.registerLazySingleton<DiceService>(
        [&registry] { return std::make_unique<DiceService>(registry.get<HttpService>(), dotenv::env()); });
    // CreditsService comes from registerCreditsAndCosmetics, so this controller may be registered
    // here but must not be looked up before that phase has run.
    registry.registerLazySingleton<DiceThemePurchaseController>([&registry, clock] {
        return std::make_unique<DiceThemePurchaseController>(registry.get<CreditsService>(),
                                                             registry.get<DiceService>(), clock);
    });
    registry.registerLazySingleton<WorldService>(
        [&registry] { return std::make_unique<WorldService>(registry.get<HttpService>()); });
    registry.registerLazySingleton<JoinRequestsCubit>(
        [&registry] { return std::make_unique<JoinRequestsCubit>(registry.get<WorldService>()); });
    registry.registerLazySingleton<MediaService>([&registry, preferences, clock] {
        return std::make_unique<MediaService>(registry.get<HttpService>(), *preferences, clock);
    });
    // The balance refresher is passed as a function, so building ProfileService does not pull
    // CreditsService in. This matters because registerContentFilter and registerProfileServices
    // build ProfileService early through profileBase.
    registry.registerLazySingleton<ProfileService>([&registry, clock] {
        return std::make_unique<ProfileService>(
            balanceRefresher(registry), registry.get<HttpService>(),
            std::make_shared<AuthProfileCache>(registry.get<AuthService>()), clock);
    });
    registry.registerLazySingleton<AppleAdsAttribution>([&registry, preferences, clock] {
        // Attribution is off in this build.
        return std::make_unique<AppleAdsAttribution>(
            *preferences,
            [&registry](QString token) { return registry.get<ProfileService>().sendAppleAdsToken(token); },
            std::make_unique<PlatformAppleAdsTokenSource>(DesktopWindow::messenger()), false, *clock);
    });
    registry.registerLazySingleton<FriendsService>([&registry] {
        // The lambda below is a plain function that passes this pointer and the id to usernameOf,
        // whose coroutine frame copies both. A running lookup thus does not depend on the lambda
        // staying alive. Turning the lambda itself into a coroutine would tie the task to its
        // captures.
        locator::Locator* locator = &registry;
        return std::make_unique<FriendsService>(
            [locator](QString userId) { return usernameOf(locator, userId); }, registry.get<HttpService>());
    });
    registry.registerLazySingleton<FamilyLinksService>([&registry, clock] {
        return std::make_unique<FamilyLinksService>(
            std::make_unique<HttpFamilyLinksApi>(registry.get<HttpService>()), clock);
    });
    // The address is read when the service is first built, not at registration, so the environment
    // has to be loaded by then. If MODERATION_API_URL is absent, the service receives an empty
    // address.
    registry.registerLazySingleton<ModerationService>([&registry] {
        return std::make_unique<ModerationService>(
            registry.get<HttpService>(), dotenv::env().get(QStringLiteral("MODERATION_API_URL"), QString()));
    });
    registry.registerLazySingleton<BugReportService>(
        [&registry] { return std::make_unique<BugReportService>(registry.get<HttpService>()); });
    // One warm-up for every screen, so a person warmed by the friends list and the chat at once is
    // fetched once.
    registry.registerLazySingleton<ProfileWarmup>([&registry] {
        // The test runs once, when the warm-up is first looked up. AppearanceService is registered
        // in registerCreditsAndCosmetics, so a lookup after that phase gets the real service. A
        // lookup before it would build the shared warm-up with a null pointer, and later lookups
        // would return that same object.
        return std::make_unique<ProfileWarmup>(
            registry.isRegistered<AppearanceService>() ? &registry.get<AppearanceService>() : nullptr);
    });
}

// Builds the content filter and the age signals that depend on it, and registers each one only
// once it has been initialised. It is a coroutine that takes the context by reference, so the
// context must stay alive until the returned task has finished.
QCoro::Task<void> registerContentFilter(CompositionContext& context) {
    auto& registry = context.registry;
    // This happens at once, not lazily: it resolves HttpService and, through profileBase,
    // ProfileService. registerNetworkServices therefore has to run first.
    auto filter = std::make_shared<ContentFilterService>(
        std::make_unique<HttpContentFilterApi>(registry.get<HttpService>(), profileBase(registry)),
        context.preferences, context.clock);
    // Waiting before the registration means that a service looking the filter up, such as
    // GifService or ModelSettingsService, gets one whose init has completed. Until then the
    // registry has no filter from this function, so those services must not be looked up while
    // this wait is running.
    co_await filter->init();
    registry.registerSingleton<ContentFilterService>(filter);

    // The age signals' prompt gate never lets a prompt through on its own.
    auto ageSignals =
        std::make_shared<AgeSignalsService>(context.preferences, *filter, AgeSignalsPlatform::forThisDevice(),
                                            context.clock, [] { return false; });
    // Comes after the filter's init because the age signals are given the filter itself, and
    // before the registration so that a lookup cannot reach them uninitialised.
    ageSignals->init();
    registry.registerSingleton<AgeSignalsService>(ageSignals);
}

// Supplies services that registerNetworkServices already refers to: CreditsService for the balance
// refresher, and AppearanceService for the username lookups of friends and for the profile
// warm-up. Only the paywall entry and the device identity are created right here; the rest wait
// for their first lookup.
void registerCreditsAndCosmetics(CompositionContext& context) {
    auto& registry = context.registry;
    prefs::Preferences* preferences = &context.preferences;

    registry.registerLazySingleton<CreditsService>([&registry, preferences] {
        return std::make_unique<CreditsService>(registry.get<HttpService>(), *preferences);
    });
    // Core code (the slot sheet) reaches the one paywall through this entry.
    registry.registerSingleton<PaywallEntry>(std::make_shared<PaywallEntry>(PaywallEntry{
        [](QWidget* context, qint64 cost) { return showInsufficientCreditsDialog(context, cost); }}));
    // No device proof and no install referrer on the desktop.
    registry.registerSingleton<PlatformDeviceIdentity>(std::make_shared<PlatformDeviceIdentity>());
    registry.registerLazySingleton<RewardsService>([&registry, preferences] {
        return std::make_unique<RewardsService>(registry.get<CreditsService>(), registry.get<HttpService>(),
                                                registry.get<PlatformDeviceIdentity>(), *preferences);
    });
    // ContentFilterService is not lazy: it exists only after registerContentFilter has finished.
    // The first lookup of the model settings has to come after that.
    registry.registerLazySingleton<ModelSettingsService>([&registry, preferences] {
        return std::make_unique<ModelSettingsService>(registry.get<ContentFilterService>(),
                                                      registry.get<HttpService>(), *preferences);
    });
    // Takes the addresses of two other services instead of reading settings of its own, so the
    // first lookup also builds CharacterService and ChatService. Drafts then go to the same
    // addresses as those services use.
    registry.registerLazySingleton<AiDraftService>([&registry] {
        return std::make_unique<AiDraftService>(registry.get<CharacterService>().baseUrl(),
                                                registry.get<ChatService>().baseUrl(),
                                                registry.get<CreditsService>(), registry.get<HttpService>());
    });
    registry.registerLazySingleton<ThemeShopService>([&registry, preferences] {
        return std::make_unique<ThemeShopService>(registry.get<ThemeCatalog>(),
                                                  registry.get<CreditsService>(), registry.get<HttpService>(),
                                                  *preferences, registry.get<ThemeCubit>());
    });
    // The themes see the shop through three things: the object, its ownedThemesChanged signal and
    // an ownership test. The test refers to the shop held by the registry, not to a local object,
    // so it stays valid after this factory returns. The shop must not be destroyed before the
    // themes.
    registry.registerLazySingleton<ChatThemes>([&registry, preferences] {
        ThemeShopService& shop = registry.get<ThemeShopService>();
        return std::make_unique<ChatThemes>(
            registry.get<ThemeCatalog>(), &shop, &ThemeShopService::ownedThemesChanged,
            [&shop](const QString& themeId) { return shop.isOwned(themeId); }, *preferences);
    });
    registry.registerLazySingleton<CosmeticsShopService>([&registry, preferences] {
        return std::make_unique<CosmeticsShopService>(registry.get<CosmeticsCatalog>(),
                                                      registry.get<CreditsService>(),
                                                      registry.get<HttpService>(), *preferences);
    });
    // profileBase resolves ProfileService, so that service is built first when appearance is
    // looked up. There is no loop: ProfileService gets its refresher as a function and does not
    // look appearance up.
    registry.registerLazySingleton<AppearanceService>([&registry, preferences] {
        return std::make_unique<AppearanceService>(balanceRefresher(registry), profileBase(registry),
                                                   registry.get<HttpService>(), *preferences);
    });
}

// Unlike the two phases that register lazily, this one builds most of its services on the spot and
// wires some of them together. It needs HttpService and ProfileService to be resolvable at the
// first lines. Only the tour and the username step are left for their first lookup.
void registerProfileServices(CompositionContext& context) {
    auto& registry = context.registry;
    prefs::Preferences& preferences = context.preferences;
    // The API objects below are all given this one HttpService, owned by the registry, so it must
    // not be replaced or torn down before them.
    HttpService& http = registry.get<HttpService>();
    const QString profile = profileBase(registry);

    registry.registerSingleton<ChatChannelsOpen>(std::make_shared<ChatChannelsOpen>(&preferences));
    // Chat folders and character folders share one API class. What tells them apart is the pair of
    // strings: "/profile/chat-folders" with "chat_ids" here, "/profile/character-folders" with
    // "character_ids" in the next registration. Path and key must be changed together.
    registry.registerSingleton<ChatFoldersService>(std::make_shared<ChatFoldersService>(
        std::make_unique<HttpChatFoldersApi>(http, profile, QStringLiteral("/profile/chat-folders"),
                                             QStringLiteral("chat_ids")),
        preferences));
    registry.registerSingleton<CharacterFoldersService>(std::make_shared<CharacterFoldersService>(
        std::make_unique<HttpChatFoldersApi>(http, profile, QStringLiteral("/profile/character-folders"),
                                             QStringLiteral("character_ids")),
        preferences));
    // The lazy factories need a pointer because `preferences` is a reference here. Capturing it by
    // copy would try to copy the whole store, and capturing by reference would lean on a local
    // name where the pointer makes the lifetime plain.
    prefs::Preferences* prefsPtr = &preferences;
    registry.registerLazySingleton<TourService>([&registry, prefsPtr] {
        return std::make_unique<TourService>(
            std::make_unique<HttpTourApi>(registry.get<HttpService>(), profileBase(registry)), *prefsPtr);
    });
    registry.registerSingleton<TermsGate>(
        std::make_shared<TermsGate>(std::make_unique<HttpTermsApi>(http, profile), &context.clock));
    registry.registerSingleton<RatingPrompt>(
        std::make_shared<RatingPrompt>(preferences, std::make_unique<HttpRatingAskedApi>(http, profile)));
    async::Clock* clock = &context.clock;
    // The join date is fetched through memberSinceOf only when the service asks for it, so
    // AppearanceService is not needed to build the username step.
    registry.registerLazySingleton<UsernameStepService>([&registry, prefsPtr, clock] {
        locator::Locator* locator = &registry;
        return std::make_unique<UsernameStepService>(
            *prefsPtr, [locator](QString userId) { return memberSinceOf(locator, userId); }, *clock);
    });
    // Created before AiFeaturesService because that service is handed this region's
    // regionBlocked().
    auto region = std::make_shared<AiRegion>(preferences);
    registry.registerSingleton<AiRegion>(region);
    // setCurrent gets a raw pointer, so the shared pointer registered just above is what keeps the
    // region alive. The outbox factory reads AiRegion::current(), so this must have run before the
    // outbox makes its first check.
    AiRegion::setCurrent(region.get());
    registry.registerSingleton<AiFeaturesService>(
        std::make_shared<AiFeaturesService>(std::make_unique<HttpAiPreferencesApi>(http, profile),
                                            preferences, region->regionBlocked(), &context.clock));
    registry.registerSingleton<NotificationSettingsService>(std::make_shared<NotificationSettingsService>(
        std::make_unique<HttpNotificationSettingsApi>(http, profile), preferences));
    // Kept in a local as well as in the registry because it still has to be connected to the mutes
    // and places, which are created further down.
    auto direct = std::make_shared<DirectMessagesService>(
        std::make_unique<HttpDirectMessagesApi>(http, chatApiUrl()), preferences, &context.clock);
    registry.registerSingleton<DirectMessagesService>(direct);
    registry.registerSingleton<ChatUnreadService>(
        std::make_shared<ChatUnreadService>(preferences, &context.clock));
    auto mutes = std::make_shared<ChatMuteService>(std::make_unique<HttpChatMuteApi>(http, chatApiUrl()),
                                                   preferences, &context.clock);
    registry.registerSingleton<ChatMuteService>(mutes);
    auto places = std::make_shared<ChatPlacesService>(std::make_unique<HttpChatPlacesApi>(http, chatApiUrl()),
                                                      preferences, &context.clock);
    registry.registerSingleton<ChatPlacesService>(places);

    // Direct messages know the mutes and places of their chats.
    ChatMuteService* mutesPtr = mutes.get();
    ChatPlacesService* placesPtr = places.get();
    // The mute state is asked for at the moment it is needed and not stored a second time, so
    // ChatMuteService stays the one place that knows it.
    direct->setMuteTest([mutesPtr](const QString& chatId) { return mutesPtr->isMuted(chatId); });
    // One server answer feeds both services, mutes first and then places, so they work from the
    // same list of chats and need no request of their own for it.
    direct->setServerChatsHandler([mutesPtr, placesPtr](const QList<Chat>& chats) {
        mutesPtr->applyServer(chats);
        placesPtr->applyServer(chats, true);
    });
    // Only the places are told to forget a chat; the mute state is left as it is by this hook.
    direct->setForgetHook([placesPtr](const QString& chatId) { placesPtr->forget(chatId); });
    // The mute test above is only read when direct messages ask, so they would not notice a chat
    // being muted or unmuted elsewhere. This signal makes them count again. With direct messages
    // as the receiver, Qt drops the connection when either object is destroyed.
    QObject::connect(mutes.get(), &ChatMuteService::mutesChanged, direct.get(),
                     &DirectMessagesService::recount);
}

// The last phase: it registers the realtime, cache and repository services, then starts the
// warm-up. It has a single wait, for the emoji caches. What is registered below that wait, such as
// connectivity, the socket and the message caches, is not available while it lasts. The context
// must outlive the returned task.
QCoro::Task<void> registerRealtimeAndRest(CompositionContext& context) {
    auto& registry = context.registry;
    prefs::Preferences* preferences = &context.preferences;
    async::Clock* clock = &context.clock;

    registry.registerLazySingleton<TranslationService>([&registry, preferences, clock] {
        return std::make_unique<TranslationService>(
            std::make_unique<HttpTranslationApi>(registry.get<HttpService>(), chatApiUrl()), *preferences,
            clock);
    });
    // The prefetcher does not see the cache classes; it gets four functions that forward to them.
    // Both data sources are registered near the end of this function, which works because this
    // factory runs only on lookup. They are held by raw pointer and must outlive the prefetcher.
    registry.registerLazySingleton<MessagePrefetchService>([&registry] {
        PrefetchCaches caches;
        MessageCacheDataSource* messages = &registry.get<MessageCacheDataSource>();
        ChatCacheDataSource* chats = &registry.get<ChatCacheDataSource>();
        // Reduces the chats from memoryChats() to their ids, in the same order. The list is built
        // anew on each call, so chats added later are included; with no chats it is empty.
        caches.cachedChatIds = [chats] {
            QList<QString> ids;
            for (const Chat& chat : chats->memoryChats()) {
                ids.append(chat.id);
            }
            return ids;
        };
        caches.hasCachedMessages = [messages](QString chatId) { return hasCachedMessages(messages, chatId); };
        caches.cacheMessages = [messages](QList<MessageModel> page) { return messages->cacheMessages(page); };
        caches.setSyncedUpTo = [messages](QString chatId, QDateTime time) {
            return messages->setSyncedUpTo(chatId, time);
        };
        return std::make_unique<MessagePrefetchService>(registry.get<ChatService>(), caches,
                                                        registry.get<ConnectivityService>());
    });
    registry.registerLazySingleton<IapService>([&registry] {
        return std::make_unique<IapService>(registry.get<ConnectivityService>(),
                                            registry.get<CreditsService>());
    });
    // The unit id and the platform are read from PetalAds when this factory runs, so PetalAds must
    // be registered and have its values before the first lookup.
    registry.registerLazySingleton<AdRewardService>([&registry] {
        PetalAds& petal = registry.get<PetalAds>();
        return std::make_unique<AdRewardService>(registry.get<AuthService>(), registry.get<AdsAvailability>(),
                                                 registry.get<CreditsService>(), petal.unitId(),
                                                 petal.platform());
    });
    // DeepLinkService is looked up when a link value arrives, so ad measurement can be built
    // without it. It is registered further down in this function.
    registry.registerLazySingleton<AdMeasurement>([&registry] {
        return std::make_unique<AdMeasurement>(
            [&registry](const QString& value) { registry.get<DeepLinkService>().openOneLink(value); });
    });
    registry.registerLazySingleton<GifService>([&registry, preferences] {
        return std::make_unique<GifService>(registry.get<ContentFilterService>(), *preferences);
    });
    registry.registerLazySingleton<EmojiService>([&registry, preferences] {
        return std::make_unique<EmojiService>(registry.get<HttpService>(), *preferences, stickerApiUrl());
    });
    // Builds EmojiService right away and holds the rest of this phase until its caches are ready.
    // The emoji bloc and the image warm-up at the end of the function both take this service and
    // so get it with its caches initialised.
    co_await registry.get<EmojiService>().initializeCaches();
    registry.registerLazySingleton<AiService>([&registry, clock] {
        return std::make_unique<AiService>(registry.get<HttpService>(), chatApiUrl(), clock);
    });

    // The system's first reading comes after the first frame: the start does not wait for it, and the
    // service reads online until then.
    auto connectivity = std::make_shared<ConnectivityService>(reachabilityOf(context));
    // The task is started but not awaited. The registration on the next line shares ownership of
    // the service, so it stays alive after this function ends, while the first reading may still
    // be under way.
    async::detach(connectivity->initialize(), QStringLiteral("Connectivity"));
    registry.registerSingleton<ConnectivityService>(connectivity);

    registry.registerLazySingleton<WebSocketService>([&registry, preferences, clock] {
        // Only the clock is set; the other options keep their defaults. The install id is passed
        // as a function below, so it is read from the preferences when the socket asks for it.
        WebSocketService::Options options;
        options.clock = clock;
        return std::make_unique<WebSocketService>(
            registry.get<AuthService>(), registry.get<ConnectivityService>(),
            [preferences]() { return installId(*preferences); },
            [&registry] { registry.get<UpdateGate>().requireUpdate(); }, options);
    });
    registry.registerLazySingleton<IncomingJoinRequestsService>([&registry] {
        auto service = std::make_unique<IncomingJoinRequestsService>(
            std::make_unique<ChatServiceJoinRequestsApi>(registry.get<ChatService>()));
        // Listening starts before the service is handed out, so its first user already has it
        // attached to the socket. Since the factory is lazy, nothing is heard before that first
        // lookup, which also builds the socket service.
        service->listen(registry.get<WebSocketService>());
        return service;
    });
    registry.registerLazySingleton<AiQaService>(
        [&registry] { return std::make_unique<AiQaService>(registry.get<WebSocketService>()); });
    registry.registerLazySingleton<ChatSummaryService>([&registry] {
        return std::make_unique<ChatSummaryService>(registry.get<SummaryStore>(), registry.get<AiService>(),
                                                    registry.get<WebSocketService>());
    });
    registry.registerLazySingleton<PushNotificationService>(
        [&registry] { return std::make_unique<PushNotificationService>(registry.get<HttpService>()); });
    // AppLock is needed immediately, so it must already be registered. The push service is looked
    // up only when the callback runs, and the locale refresh is detached so that the callback
    // returns without waiting for it.
    auto privacy = std::make_shared<AppLockPrivacy>(registry.get<AppLock>(), [&registry] {
        async::detach(registry.get<PushNotificationService>().refreshLocale(), QStringLiteral("PushLocale"));
    });
    privacy->start();
    registry.registerSingleton<AppLockPrivacy>(privacy);
    // The desktop reads no permission through the notifications channel.
    registry.registerLazySingleton<NotificationPermissions>(
        [preferences] { return std::make_unique<NotificationPermissions>(*preferences, false); });
    registry.registerLazySingleton<NotificationPrompts>([&registry, preferences, clock] {
        return std::make_unique<NotificationPrompts>(*preferences, registry.get<NotificationPermissions>(),
                                                     *clock);
    });
    // Needs the character, chat, message and participant caches, some of which are registered
    // below this line. That is why the warm-up is started at the very end. The screen width is
    // taken once, when the service is built.
    registry.registerLazySingleton<ImageWarmupService>([&registry] {
        return std::make_unique<ImageWarmupService>(
            registry.get<CharacterCacheDataSource>(), registry.get<ChatCacheDataSource>(),
            registry.get<EmojiService>(), registry.get<MediaService>(),
            registry.get<MessageCacheDataSource>(), logicalScreenWidth(),
            registry.get<ChatParticipantCacheDataSource>());
    });
    registry.registerSingleton<DeepLinkService>(
        std::make_shared<DeepLinkService>(linkHosts(), context.clock));

    // LocalStores must be registered and filled before this phase gets here. The casts below share
    // ownership of the same objects, so a store reached through LocalStores and one reached by its
    // own type are one instance. static_pointer_cast makes no check at run time: the stored object
    // really has to be of the type named.
    LocalStores& stores = registry.get<LocalStores>();
    registry.registerSingleton<MessageCacheDataSource>(
        std::static_pointer_cast<MessageCacheDataSource>(stores.messageCache));
    registry.registerSingleton<ChatParticipantCacheDataSource>(
        std::static_pointer_cast<ChatParticipantCacheDataSource>(stores.participantCache));
    registry.registerSingleton<ChatLocalCleanupService>(
        std::static_pointer_cast<ChatLocalCleanupService>(stores.cleanup));
    registry.registerLazySingleton<CacheMaintenanceService>(
        [] { return std::make_unique<CacheMaintenanceService>(); });
    registry.registerLazySingleton<CharacterCacheDataSource>(
        [preferences, clock] { return std::make_unique<CharacterCacheDataSource>(*preferences, *clock); });
    registry.registerSingleton<ChatCacheDataSource>(
        std::static_pointer_cast<ChatCacheDataSource>(stores.chatCache));
    registry.registerLazySingleton<PendingActionsService>(
        [preferences] { return std::make_unique<PendingActionsService>(*preferences); });
    registry.registerLazySingleton<OutboxService>([&registry, preferences, clock] {
        WebSocketService& socket = registry.get<WebSocketService>();
        // Reads the region at each call, not once, so a change is seen by messages sent later. The
        // same reader goes to the socket transport and to the backup route, which keeps both under
        // one rule.
        AiBlockedReader aiBlocked = [] { return AiRegion::current().regionBlocked().value(); };
        // An empty address means the socket is the only route.
        std::unique_ptr<OutboxBackupRoute> backup;
        // HttpService is resolved only when there is an address. Otherwise `backup` stays null and
        // the outbox is built with that null pointer.
        if (const QString address = messagesApiUrl(); !address.isEmpty()) {
            backup = std::make_unique<HttpOutboxBackupRoute>(
                HttpOutboxBackupRoute::posterFor(registry.get<HttpService>()), address, socket, aiBlocked);
        }
        // Ownership of the backup moves into the outbox here, so `backup` must not be used after
        // this call. The pending actions are passed as a plain pointer and stay owned by the
        // registry.
        return std::make_unique<OutboxService>(
            std::move(backup), &registry.get<PendingActionsService>(), *preferences,
            std::make_unique<WebSocketOutboxTransport>(socket, aiBlocked), *clock);
    });
    registry.registerLazySingleton<ChatSounds>([&registry, preferences] {
        ChatMuteService* mutes = &registry.get<ChatMuteService>();
        auto sounds = std::make_unique<ChatSounds>(
            [mutes](const QString& chatId) { return mutes->isMuted(chatId); },
            [](const QString& chatId) { return CurrentChatService::instance().isViewingChat(chatId); },
            std::make_unique<AudioPlayersChatSoundPlayer>(), *preferences);
        // The sounds react to both sending and receiving, so the first lookup builds the outbox
        // and the socket service if needed. Nothing is played for events that came before that
        // lookup.
        sounds->listen(registry.get<OutboxService>(), registry.get<WebSocketService>());
        return sounds;
    });
    registry.registerLazySingleton<GamesService>(
        [&registry] { return std::make_unique<GamesService>(registry.get<WebSocketService>()); });
    registerServerOffers(registry);
    registry.registerLazySingleton<CharacterSelectionStorageService>(
        [preferences] { return std::make_unique<CharacterSelectionStorageService>(*preferences); });
    registry.registerLazySingleton<CharacterSelectionRepository>([&registry] {
        return std::make_unique<CharacterSelectionRepositoryImpl>(
            registry.get<CharacterSelectionStorageService>());
    });
    registry.registerLazySingleton<ConnectionRepository>(
        [&registry] { return std::make_unique<ConnectionRepositoryImpl>(registry.get<WebSocketService>()); });
    registry.registerLazySingleton<AuthRepository>(
        [&registry] { return std::make_unique<AuthRepository>(registry.get<AuthService>()); });
    registry.registerLazySingleton<ChatRepository>(
        [&registry] { return std::make_unique<ChatRepository>(registry.get<ChatService>()); });
    registry.registerLazySingleton<CharacterRepository>([&registry] {
        return std::make_unique<CharacterRepository>(registry.get<CharacterService>(),
                                                     registry.get<CharacterCacheDataSource>(),
                                                     std::make_unique<CharacterChanges>());
    });
    registry.registerLazySingleton<MessagesRepository>([&registry] {
        return std::make_unique<MessagesRepositoryImpl>(registry.get<ChatService>(),
                                                        registry.get<WebSocketService>(),
                                                        registry.get<MessageCacheDataSource>());
    });
    // Dereferences the character store held by LocalStores, so that pointer must be set before the
    // first lookup.
    registry.registerLazySingleton<ChatCharactersRepository>([&registry] {
        return std::make_unique<ChatCharactersRepositoryImpl>(registry.get<ChatService>(),
                                                              *registry.get<LocalStores>().characterStore);
    });
    registry.registerLazySingleton<PushNotificationRepository>([&registry] {
        return std::make_unique<PushNotificationRepositoryImpl>(&registry.get<PushNotificationService>());
    });
    registry.registerLazySingleton<GifRepository>(
        [&registry] { return std::make_unique<GifRepositoryImpl>(registry.get<GifService>()); });
    // The token is fetched through a function whenever the repository needs one, because an id
    // token kept from build time would expire. The HTTP client is the one inside HttpService, not
    // a second one, so HttpService must outlive the repository.
    registry.registerLazySingleton<EmojiRepository>([&registry] {
        AuthService& auth = registry.get<AuthService>();
        return std::make_unique<EmojiRepositoryImpl>(
            stickerApiUrl(), [&auth] { return auth.getIdToken(); }, registry.get<HttpService>().client(),
            registry.get<EmojiService>());
    });
    registry.registerLazySingleton<EmojiBloc>([&registry] {
        auto emojis =
            std::make_unique<EmojiBloc>(registry.get<EmojiRepository>(), registry.get<EmojiService>());
        // The load event is added while the bloc is being built, so looking the bloc up is enough
        // to start loading. The warm start below relies on this: it looks the bloc up and ignores
        // the result.
        emojis->add(LoadEmojiPreferences{});
        return emojis;
    });

    // Phase L: the warm start.
    registry.get<EmojiBloc>();
    // Detached, so the start does not wait for images. The lookup itself is immediate and builds
    // the caches, emoji and media services it depends on, so this line has to stay below their
    // registrations.
    async::detach(registry.get<ImageWarmupService>().warmStartup(), QStringLiteral("ImageWarmup"));
    async::detach(registry.get<CacheMaintenanceService>().sweep(), QStringLiteral("CacheMaintenance"));
    // Created directly and not lazily, since nobody may ever look it up and it must listen from
    // the start. Building it resolves the socket, chat and appearance services. The registration
    // after start() keeps it alive once this function returns.
    auto profileUpdates = std::make_shared<ProfileUpdateListener>(
        registry.get<WebSocketService>(), registry.get<ChatService>(), registry.get<AppearanceService>());
    profileUpdates->start();
    registry.registerSingleton<ProfileUpdateListener>(profileUpdates);
}

namespace {

// Each offer takes its switch from the service's feature answer.
QCoro::Task<bool> richPushOf(locator::Locator* registry) {
    // Waits for the whole feature answer and keeps one field. The registry is passed as a pointer,
    // which the coroutine copies, so the task does not depend on the lambda that started it.
    const ChatFeatures features = co_await registry->get<ChatService>().getFeatures();
    co_return features.richPush;
}

// Asks for the features separately from richPushOf, so neither offer depends on the other having
// been looked up.
QCoro::Task<bool> gamesOf(locator::Locator* registry) {
    const ChatFeatures features = co_await registry->get<ChatService>().getFeatures();
    co_return features.games;
}

}  // namespace

// Registers one switch object per offered feature. Each is given a remembered value to start with
// and a function that asks the service: if the preferences remember games as on, GamesOffered
// starts from true without waiting for an answer.
void registerServerOffers(locator::Locator& registry) {
    registry.registerLazySingleton<RichPushOffered>([&registry] {
        // The preferences are taken from the registry here, not from the context as in the phases
        // above, so prefs::Preferences must itself be registered before the first lookup of an
        // offer.
        const bool start = RememberedSwitches::richPush(registry.get<prefs::Preferences>());
        return std::make_unique<RichPushOffered>(start, [&registry] { return richPushOf(&registry); });
    });
    registry.registerLazySingleton<GamesOffered>([&registry] {
        // Read when the offer is first looked up, so a value remembered between registration and
        // that lookup is still picked up.
        const bool start = RememberedSwitches::games(registry.get<prefs::Preferences>());
        return std::make_unique<GamesOffered>(start, [&registry] { return gamesOf(&registry); });
    });
}

}  // namespace zt

#include "core/di/service_locator.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QUrl>

#include "core/ai_features/ai_services.h"
#include "core/app_lock/app_lock.h"
#include "core/app_update/app_version.h"
#include "core/app_update/update_gate.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/cosmetic_pace.h"
#include "core/cosmetics/cosmetic_services.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/di/composition_steps.h"
#include "core/images/app_image_cache.h"
#include "core/locale/locale_cubit.h"
#include "core/performance/low_end_mode.h"
#include "core/platform/google_services.h"
#include "core/platform/hms.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/social_auth_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/storage/account_prefs.h"
#include "core/storage/local_stores.h"
#include "core/storage/preferences_store.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_cubit.h"
#include "features/chat/domain/recent_reactions.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/presentation/widgets/picker/picker_layout.h"
#include "features/profile/profile_services.h"
#include "features/shop/commerce_services.h"
#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/keychain_secure_storage.h"
#include "main.h"

#ifndef ZT_APP_CONFIG_URL
#define ZT_APP_CONFIG_URL ""
#endif
#ifndef ZT_CONTENT_BASE_URL
#define ZT_CONTENT_BASE_URL ""
#endif

namespace zt {

// The start-up's category (main.cpp).
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace {

QCoro::Task<std::optional<QString>> noUserId() {
    co_return std::nullopt;
}

PlatformServices& pendingPlatform() {
    static PlatformServices platform;
    return platform;
}

QString setting(const char* key) {
    return dotenv::env().get(QString::fromLatin1(key), QString());
}

// The service's name in the system keyring.
constexpr char kKeyringService[] = "zantux";

// The cosmetics catalogue and the picture cosmetics' index, after the published content is open.
QCoro::Task<std::shared_ptr<CosmeticsCatalog>> cosmeticsAfterContent() {
    std::shared_ptr<CosmeticsCatalog> catalog = co_await loadCosmeticsCatalog();
    co_return catalog;
}

// Phase A: core settings.
void registerCoreSettings(CompositionContext& context, std::shared_ptr<prefs::Preferences> preferences) {
    auto& registry = context.registry;
    registry.registerSingleton<prefs::Preferences>(std::move(preferences));
    // The screens' recent reactions are kept per account in the same store.
    RecentReactions::shared().useStore(&context.preferences);
    // After them the hold menu offers what was picked last in the emoji picker's grid.
    RecentReactions::shared().usePickedReader(
        [store = &context.preferences] { return EmojiRecents(store).texts(); });
    registry.registerSingleton<CosmeticMotion>(std::make_shared<CosmeticMotion>(context.preferences));
    registry.registerSingleton<CosmeticEffects>(std::make_shared<CosmeticEffects>(context.preferences));
    // The desktop has no local authentication: the lock is unsupported and stays off.
    registry.registerSingleton<AppLock>(std::make_shared<AppLock>(
        std::make_shared<LocalAuthAuthenticator>(), &context.preferences, false, false, &context.clock));
}

// Phase C: the frame-time judges, which keep their verdict for one build.
void registerFrameJudges(CompositionContext& context) {
    auto& registry = context.registry;
    const QString build = AppVersion::current().versionHeader();
    auto pace = std::make_shared<CosmeticPace>(build, &context.preferences);
    pace->watch();
    registry.registerSingleton<CosmeticPace>(pace);
    auto lowEnd = std::make_shared<LowEndMode>(&pace->capped(), build, &context.preferences);
    lowEnd->watch();
    registry.registerSingleton<LowEndMode>(lowEnd);
}

// Phase D: remote configuration and advertising.
void registerRemoteConfiguration(CompositionContext& context) {
    auto& registry = context.registry;
    auto gate = std::make_shared<UpdateGate>(QUrl(appConfigUrl()), context.preferences,
                                             [] { return AppVersion::current(); });
    registry.registerSingleton<UpdateGate>(gate);

    auto google = std::make_shared<GoogleServices>(gate->address(), &context.preferences);
    registry.registerSingleton<GoogleServices>(google);
    GoogleServices::setCurrent(google.get());

    locator::Locator* locator = &registry;
    auto platform = std::make_unique<PetalAdsPlatform>(
        Hms::instance(),
        [locator]() -> QCoro::Task<std::optional<QString>> {
            if (!locator->isRegistered<AuthService>()) {
                return noUserId();
            }
            return AdRewardService::currentUserIdOf(locator->get<AuthService>());
        },
        [locator] {
            if (!locator->isRegistered<ContentFilterService>()) {
                return false;
            }
            const std::optional<int> age = locator->get<ContentFilterService>().age();
            return age.has_value() && *age < 18;
        });
    auto petal = std::make_shared<PetalAds>(petalRewardedAdUnitId(), std::move(platform));
    registry.registerSingleton<PetalAds>(petal);

    auto ads = std::make_shared<AdsAvailability>(*google, petal->available());
    registry.registerSingleton<AdsAvailability>(ads);
    AdsAvailability::setPublished(ads.get());
}

std::shared_ptr<secure_storage::SecureStorage> secretsOf(const PlatformServices& platform) {
    if (platform.secrets) {
        return platform.secrets;
    }
    return std::make_shared<secure_storage::KeychainSecureStorage>(QString::fromLatin1(kKeyringService));
}

// Phase F, first half: the process-wide account service over the sign-in client and secure storage.
std::shared_ptr<AuthService> registerAuthService(CompositionContext& context) {
    auto& registry = context.registry;
    std::shared_ptr<secure_storage::SecureStorage> secrets = secretsOf(context.platform);
    registry.registerSingleton<secure_storage::SecureStorage>(secrets);
    auto client = std::make_shared<cognito::UserPoolClient>(
        *secrets, std::make_unique<cognito::NetworkUserPoolTransport>(), context.clock);
    registry.registerSingleton<cognito::UserPoolClient>(client);
    auto http = std::make_shared<NetworkAuthHttp>();
    registry.registerSingleton<AuthHttp>(http);

    AuthService::Dependencies deps;
    deps.client = client.get();
    deps.secrets = secrets.get();
    deps.http = http.get();
    deps.clock = &context.clock;
    deps.prefs = &context.preferences;
    deps.isFreshInstall =
        context.platform.isFreshInstall ? context.platform.isFreshInstall : [] { return freshInstall(); };
    prefs::Preferences* preferences = &context.preferences;
    deps.interfaceLanguage = [preferences] { return LocaleCubit::effectiveLanguageFrom(*preferences); };
    if (auto* keyring = dynamic_cast<secure_storage::KeychainSecureStorage*>(secrets.get())) {
        deps.sessionRemembered = [keyring] {
            return keyring->status() != secure_storage::KeychainSecureStorage::Status::processOnly;
        };
    }
    auto auth = std::make_shared<AuthService>(std::move(deps));
    registry.registerSingleton<AuthService>(auth);

    // Social sign-in over the same plain client and sign-in client.
    SocialAuthService::Dependencies social;
    social.http = http.get();
    social.client = client.get();
    social.clock = &context.clock;
    registry.registerSingleton<SocialAuthService>(std::make_shared<SocialAuthService>(std::move(social)));
    return auth;
}

// Phase F, second half: the local cache bundle and the two stores the root reads by type.
void registerLocalStores(CompositionContext& context, const LocalStores& opened) {
    auto& registry = context.registry;
    auto stores = std::make_shared<LocalStores>(opened);
    registry.registerSingleton<LocalStores>(stores);
    registry.registerSingleton<SummaryStore>(std::static_pointer_cast<SummaryStore>(stores->summaryStore));
    registry.registerSingleton<QaStore>(std::static_pointer_cast<QaStore>(stores->qaStore));
}

}  // namespace

void setPlatformServices(PlatformServices services) {
    pendingPlatform() = std::move(services);
}

QString appConfigUrl() {
    const QString configured = setting("APP_CONFIG_URL").trimmed();
    return configured.isEmpty() ? QStringLiteral(ZT_APP_CONFIG_URL) : configured;
}

QString contentBaseUrl() {
    const QString configured = setting("CONTENT_BASE_URL").trimmed();
    return configured.isEmpty() ? QStringLiteral(ZT_CONTENT_BASE_URL) : configured;
}

QString codePushDirectory() {
    return pendingPlatform().codePushDirectory;
}

QString messagesApiUrl() {
    return setting("MESSAGES_API_URL").trimmed();
}

QString stickerApiUrl() {
    const QString sticker = setting("STICKER_API_URL");
    return sticker.isEmpty() ? setting("MEDIA_API_URL") : sticker;
}

QString chatApiUrl() {
    return setting("CHAT_API_URL");
}

double logicalScreenWidth() {
    // Qt's geometry is already in logical pixels (the physical width over the device pixel ratio).
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return 400;
    }
    return screen->geometry().width();
}

QCoro::Task<void> setupServiceLocator() {
    co_await setupServiceLocator(locator::locator(), pendingPlatform());
}

QCoro::Task<void> setupServiceLocator(locator::Locator& registry, PlatformServices platform) {
    std::shared_ptr<prefs::Preferences> preferences =
        platform.preferences ? platform.preferences : preferencesStore();
    async::Clock& clock = platform.clock ? *platform.clock : async::defaultClock();
    CompositionContext context{registry, *preferences, clock, platform};

    // Phase A: core settings.
    registerCoreSettings(context, preferences);
    // The local cache's file is opened on a worker thread from here, beside phases B to E, which
    // neither read nor write it: begun at phase F, it was the last thing the first screen waited for.
    StoreOptions storeOptions;
    storeOptions.directory = platform.databaseDirectory;
    storeOptions.clock = &clock;
    async::SharedResult<LocalStores> storesOpening = async::shared(openStores(*preferences, storeOptions));

    // Phase B: the build's version first, then the published content (its kept manifest and fonts);
    // the two catalogues read through it load side by side while the next phases run.
    AppVersion::load();
    ContentOpening opening;
    opening.contentBase = contentBaseUrl();
    opening.directory = platform.contentDirectory;
    opening.clock = &clock;
    co_await ContentAssets::open(opening);
    async::SharedResult<ThemeCatalog> themes = async::shared(ThemeCatalog::load());
    async::SharedResult<std::shared_ptr<CosmeticsCatalog>> cosmetics = async::shared(cosmeticsAfterContent());

    // Phase C, D.
    registerFrameJudges(context);
    registerRemoteConfiguration(context);

    // Phase E: discovery, themes and images.
    auto discovery = std::make_shared<FeatureDiscoveryService>(*preferences);
    co_await discovery->initialize();
    registry.registerSingleton<FeatureDiscoveryService>(discovery);
    NewInChat::wire(*discovery);
    registry.registerLazySingleton<AppIconService>([&registry, preferences] {
        return std::make_unique<AppIconService>(*preferences, registry.get<UpdateGate>());
    });
    ThemeCatalog catalog = co_await themes;
    registry.registerSingleton<ThemeCatalog>(std::make_shared<ThemeCatalog>(catalog));
    registry.registerSingleton<ThemeCubit>(
        std::make_shared<ThemeCubit>(catalog, *preferences, AccountPrefs::signedIn(*preferences), clock));
    std::shared_ptr<CosmeticsCatalog> cosmeticsCatalog = co_await cosmetics;
    registry.registerSingleton<CosmeticsCatalog>(cosmeticsCatalog);
    AppImageCache::configure();
    ProtectedMedia::load(*preferences);

    // Phase F: the account initialisation runs beside the opening of the local cache (begun after
    // phase A); both are finished before anything below.
    std::shared_ptr<AuthService> auth = registerAuthService(context);
    async::SharedResult<void> accountReady = async::shared(auth->initialize());
    LocalStores stores = co_await storesOpening;
    registerLocalStores(context, stores);
    co_await accountReady;

    // Phases G to L.
    registerNetworkServices(context);
    co_await registerContentFilter(context);
    registerCreditsAndCosmetics(context);
    registerProfileServices(context);
    co_await registerRealtimeAndRest(context);
    qCInfo(lcStartup).noquote() << QStringLiteral("%1 services registered").arg(registry.size());
}

}  // namespace zt

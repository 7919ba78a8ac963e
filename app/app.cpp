/*
 * Builds the application's root window and ties the services together. The constructor makes the
 * state holders, then the widget stack with its navigator, then the routing of links and notices,
 * and last starts the desktop integration in the background. Later stages use what earlier ones
 * made, so the order is fixed. Events reach the root through connections kept in subscriptions_
 * and become account steps, routed pages or a change of the home page between sign-in and main
 * screen. The destructor cuts those connections and deletes the screens before it closes the state
 * holders they read.
 */
#include "app.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include "account_fan_out.h"
#include "core/analytics/analytics.h"
#include "core/app_lock/app_lock.h"
#include "core/app_lock/app_lock_gate.h"
#include "core/app_update/app_version.h"
#include "core/app_update/update_gate.h"
#include "core/app_update/update_gate_overlay.h"
#include "core/code_push/patchline_code_push_updater.h"
#include "core/connection/app_returns.h"
#include "core/connection/connection_bloc.h"
#include "core/content/content_assets.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/desktop/desktop_integration.h"
#include "core/desktop/desktop_window.h"
#include "core/desktop/session_reminders.h"
#include "core/di/service_locator.h"
#include "core/layout/text_scale.h"
#include "core/lifecycle/desktop_lifecycle.h"
#include "core/locale/locale_cubit.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/notifications/notification_services.h"
#include "core/services/ads/ad_failure_message.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/social_auth_service.h"
#include "core/services/cache/chat_local_cleanup_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/services/chat_settings_sync.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/deep_link_service.h"
#include "core/services/event_link_router.h"
#include "core/services/http_service.h"
#include "core/services/iap_service.h"
#include "core/services/shortcuts/system_shortcuts.h"
#include "core/services/websocket_service.h"
#include "core/storage/local_stores.h"
#include "core/theme/system_brightness.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/theme_scope.h"
#include "core/utils/calm_moment.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/utils/top_snackbar.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/domain/current_user.h"
#include "features/auth/presentation/auth_screens.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/chat/data/datasources/chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_chat_character_store.h"
#include "features/chat/data/services/chat_repositories.h"
#include "features/chat/data/services/chat_services.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/emojis/emoji_services.h"
#include "features/friends/data/direct_messages_service.h"
#include "features/friends/data/family_links.h"
#include "features/friends/friends_services.h"
#include "features/home/main_navigation_screen.h"
#include "features/notifications/data/push_notification_repository.h"
#include "features/onboarding/onboarding_services.h"
#include "features/profile/presentation/account_dialogs.h"
#include "features/profile/presentation/edit_profile_sheet.h"
#include "features/profile/presentation/terms_sheet.h"
#include "features/profile/profile_services.h"
#include "features/rewards/rewards_service.h"
#include "features/world/presentation/world_chat_actions.h"
#include "features/world/world_services.h"
#include "global_realtime_listener.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"
#include "libs/async/timeout.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "locator_root_services.h"
#include "root_character_screens.h"
#include "root_chat_screens.h"
#include "root_friends_screens.h"
#include "root_lifecycle.h"
#include "root_link_ports.h"
#include "root_main_screen_services.h"
#include "root_notifications.h"
#include "root_rewards_ports.h"
#include "root_routing.h"
#include "root_shop_ports.h"

namespace zt {

// The category name equals the one in account_fan_out.cpp, so one filter rule covers both. The
// function name must differ, as both are defined in namespace zt of the same program.
Q_LOGGING_CATEGORY(lcRootApp, "zt.root")

namespace {

// The Petal consent question over the root navigator; none while no screen is there.
QCoro::Task<std::optional<PetalConsentChoice>> askPetalConsent(QPointer<Navigator> navigator,
                                                               PetalConsentRequest request) {
    // The question may arrive before the navigator is built or after it is gone; the empty result
    // then stands for no choice made.
    if (!navigator) {
        co_return std::nullopt;
    }
    const std::optional<PetalConsentChoice> choice = co_await showPetalConsentDialog(navigator, request);
    co_return choice;
}

// The deep-link service's reading of a link, as the routing takes it.
ParsedLink parseLink(const DeepLinkService& links, const QUrl& uri) {
    ParsedLink parsed;
    // The first reader that accepts the link decides its kind, so the order of these tests is part
    // of the rule. A link none of them accepts keeps the kind a new ParsedLink starts with.
    if (links.isShareIn(uri)) {
        parsed.kind = ParsedLink::Kind::shareIn;
    } else if (const std::optional<QString> code = links.parseInviteCode(uri)) {
        parsed.kind = ParsedLink::Kind::invite;
        parsed.value = *code;
    } else if (const std::optional<ShortcutLink> shortcut = links.parseShortcut(uri)) {
        parsed.kind = ParsedLink::Kind::shortcut;
        // The cast goes by number, so both kind enums must list the same kinds in the same order;
        // a kind added to one needs its twin in the other.
        parsed.shortcut.kind = static_cast<ShortcutTarget::Kind>(shortcut->kind);
        parsed.shortcut.id = shortcut->id;
        parsed.shortcut.target = shortcut->target();
        parsed.shortcut.via = shortcut->via;
    } else if (const std::optional<QString> chatId = links.parseChatId(uri)) {
        parsed.kind = ParsedLink::Kind::chat;
        parsed.value = *chatId;
    }
    return parsed;
}

// The interface's text size at a text scale of 1 on the desktop.
constexpr double kBasePointSize = 9.0;

}  // namespace

// Signed in, signed out and error decide alone, so an error shows the sign-in page even with chats
// in the cache. For the other statuses the chats decide: loading with cached chats gives the main
// screen, loading without gives sign-in.
RootHome homeFor(AuthStatus status, bool hasChats) {
    switch (status) {
        case AuthStatus::unauthenticated:
        case AuthStatus::error:
            return RootHome::signIn;
        case AuthStatus::authenticated:
            return RootHome::main;
        default:
            // A returning user with cached chats sees them while the session check runs.
            return hasChats ? RootHome::main : RootHome::signIn;
    }
}

// The repositories stay the locator's: these are borrowed pointers, so the locator's objects must
// outlive the window.
MyApp::Repositories MyApp::repositoriesFrom(locator::Locator& registry) {
    Repositories repositories;
    repositories.auth = &registry.get<AuthRepository>();
    repositories.chats = &registry.get<ChatRepository>();
    repositories.characters = &registry.get<CharacterRepository>();
    repositories.messages = &registry.get<MessagesRepository>();
    repositories.connection = &registry.get<ConnectionRepository>();
    return repositories;
}

MyApp::MyApp(QWidget* parent) : MyApp(locator::locator(), repositoriesFrom(locator::locator()), parent) {}

// The calls in the body cannot change places. buildApp() listens to the state holders of
// initState(), initRouting() needs the localization and navigator of buildApp(), and the last two
// use the routing.
MyApp::MyApp(locator::Locator& registry, Repositories repositories, QWidget* parent)
    : QWidget(parent), registry_(registry), repositories_(repositories) {
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Zantux"));
    // Read before the first theme covers the platform's palette; "auto" follows it from then on.
    brightness_ = new SystemBrightness(this);
    // applyTheme() reads the brightness from this object, so it has to exist before buildApp()
    // applies the first theme.
    connect(brightness_, &SystemBrightness::changed, this, [this] { applyTheme(); });
    initState();
    buildApp();
    initRouting();
    initNotificationNavigation();
    async::detach(initDesktop(), QStringLiteral("Desktop"));
}

// Only the upper end is limited; a scale below the maximum passes unchanged.
double MyApp::clampedTextScale(double scale) {
    return std::min(scale, kMaxTextScale);
}

// ---- Initialisation ----

void MyApp::initState() {
    // The root's parts are made here in order of need: the state holders, the step services that
    // point at them, the lifecycle and realtime listeners over those, and the account listener at
    // the end.
    prefs::Preferences& preferences = registry_.get<prefs::Preferences>();

    // Lifecycle: the window's state, mapped as the desktop knows it (never paused by the tray).
    desktopLifecycle_ = new DesktopLifecycle(window(), this);
    // Focus and keyboard come back as they were when the window returns; every later state change
    // reaches the reconciler through the lifecycle steps.
    KeyboardReconciler::attach();
    // The chat sounds play only while the window is in front.
    appLifecycleNow() = desktopLifecycle_->current();

    // After the first frame: the update gate's first check, the published content's first refresh,
    // the code-push check and its prompt.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop, so the constructor has finished and the state holders exist by
        // the time the code-push controller asks for the account groups. With this as context the
        // call is dropped when the window is destroyed first.
        if (registry_.isRegistered<UpdateGate>()) {
            async::detach(registry_.get<UpdateGate>().check(), QStringLiteral("UpdateGate"));
        }
        ContentAssets::refresh();
        codePush()->started();
        codePushPrompt()->start();
    });

    if (registry_.isRegistered<RatingPrompt>()) {
        RatingPrompt& rating = registry_.get<RatingPrompt>();
        rating.setCalmMomentHook([this] { return calmMoment(); });
        // A window not shown yet has no state of its own: it counts as resumed.
        rating.lifecycleChanged(window()->isVisible() ? desktopLifecycle_->current()
                                                      : AppLifecycleState::resumed);
        // The two services ask each other: the age service's moment hook reads the rating prompt,
        // and the rating prompt's age hook reads the age service. Plain pointers are held both
        // ways, so neither may go while the other can still call its hook.
        if (registry_.isRegistered<AgeSignalsService>()) {
            AgeSignalsService& ages = registry_.get<AgeSignalsService>();
            RatingPrompt* ratingPtr = &rating;
            ages.setMomentHook([this, ratingPtr] {
                // 10 × 60 × 1000 gives 600,000 ms. Ten minutes in the app are not enough alone:
                // the prompt must also be settled in front and the moment calm.
                constexpr qint64 tenMinutesMs = 10 * 60 * 1000;
                return ratingPtr->timeInAppMs() >= tenMinutesMs && ratingPtr->settledInFront() &&
                       calmMoment();
            });
            AgeSignalsService* agesPtr = &ages;
            rating.setAgeHook([agesPtr] { return agesPtr->moment(); });
        }
    }

    LocaleCubit::Hooks localeHooks;
    // The hooks hold the locator and look a service up at each call, not the service itself, so
    // one registered later is still found.
    locator::Locator* registry = &registry_;
    localeHooks.updateProfileLocale = [registry](const QString& language) {
        return registry->get<ProfileService>().updateLocale(language);
    };
    localeHooks.setGifLocale = [registry](const QString& locale) {
        registry->get<GifService>().setLocale(locale);
    };
    localeHooks.refreshPushLocale = [registry] {
        async::detach(registry->get<PushNotificationService>().refreshLocale(), QStringLiteral("PushLocale"));
    };
    localeHooks.deviceLanguages = [] { return deviceUiLanguages(); };
    // A language chosen in the app re-texts the tray at once.
    localeHooks.refreshDesktopLanguage = [registry] {
        // Tested at call time because initDesktop() registers the integration only after an
        // awaited start; a language change before that has no tray to re-text.
        if (registry->isRegistered<DesktopIntegration>()) {
            std::shared_ptr<DesktopIntegration> desktop =
                registry->get<DesktopIntegration>().shared_from_this();
            // The integration goes in as a parameter, which the coroutine copies into its own
            // frame. A capture would die with this temporary lambda at the end of the statement
            // while the coroutine may still be waiting.
            async::detach(
                [](std::shared_ptr<DesktopIntegration> integration) -> QCoro::Task<void> {
                    const bool shown = co_await integration->refreshLanguage();
                    Q_UNUSED(shown);
                }(desktop),
                QStringLiteral("DesktopLanguage"));
        }
    };
    localeCubit_ = std::make_unique<LocaleCubit>(preferences, std::move(localeHooks));

    AuthBloc::Dependencies auth;
    auth.repository = repositories_.auth;
    if (registry_.isRegistered<TermsGate>()) {
        TermsGate* terms = &registry_.get<TermsGate>();
        auth.signedIn = [terms](const QString& userId) { terms->signedIn(userId); };
    }
    auth.push = &registry_.get<PushNotificationRepository>();
    auth.preferences = &preferences;
    auth.social = registry_.isRegistered<SocialAuthService>() ? &registry_.get<SocialAuthService>() : nullptr;
    authBloc_ = std::make_unique<AuthBloc>(std::move(auth));
    // Until the first check has said whether a session exists, no token is handed out: a returning
    // user's cached chats may show meanwhile, but nothing asks the service for an account whose
    // session may be gone (a keyring out of reach, say).
    AuthService& session = registry_.get<AuthService>();
    session.holdTokensUntilSessionKnown();
    // Listens before the check below is requested, so the outcome of that check cannot pass
    // unseen.
    subscriptions_.append(authBloc_->listen(this, [&session](const AuthState& state) {
        // Once the tokens are released, later states change nothing here. While they are held,
        // initial and loading keep waiting, unauthenticated ends the wait as signed out, and every
        // other status, error included, marks the session as known.
        if (!session.tokensHeld() || state.status == AuthStatus::initial ||
            state.status == AuthStatus::loading) {
            return;
        }
        if (state.status == AuthStatus::unauthenticated) {
            session.markNotSignedIn();  // what waited ends as signed out, without asking
        } else {
            session.sessionKnown();
        }
    }));
    authBloc_->add(AuthCheckRequested{});

    chatsBloc_ = std::make_unique<ChatsBloc>(
        registry_.get<ChatCacheDataSource>(), registry_.get<ChatLocalCleanupService>(),
        registry_.get<ChatMuteService>(), registry_.get<ChatPlacesService>(), *repositories_.chats,
        registry_.get<ChatUnreadService>(), registry_.get<ChatService>());
    characterBloc_ =
        std::make_unique<CharacterBloc>(registry_.get<CharacterCacheDataSource>(), *repositories_.characters);
    connectionBloc_ = std::make_unique<ConnectionBloc>(*repositories_.connection);
    // These installs take references to the state holders, so they must follow their construction,
    // and they come before buildApp() so that the first screens find them.
    installChatScreens(registry_, *authBloc_, *chatsBloc_, *characterBloc_, desktopLifecycle_);
    installCharacterScreens(characterBloc_.get());
    installCharacterProfileServices(registry_, *authBloc_);
    installPeopleServices(registry_, *authBloc_, *characterBloc_);
    EditProfileServices::installed() =
        std::make_shared<EditProfileServices>(EditProfileServices::forApp(registry_, *authBloc_));
    CustomizeServices::installed() = std::make_shared<CustomizeServices>(
        CustomizeServices::forApp(registry_, *authBloc_, *characterBloc_));
    wireUnreadSources(registry_);

    // The socket's connected state (repeats dropped) and the network's return feed the return refresh.
    subscriptions_.append(connectionBloc_->listen(this, [this](const ConnectionState& state) {
        const bool connected = state.status == ConnectionStatus::connected;
        // Moving between two statuses that both mean not connected gives the same value again, and
        // the return refresh must not take it for a change.
        if (lastConnected_ == connected) {
            return;
        }
        lastConnected_ = connected;
        returns()->socketChanged(connected);
    }));
    subscriptions_.append(QObject::connect(&registry_.get<ConnectivityService>(),
                                           &ConnectivityService::onlineStream, this, [this](bool online) {
                                               // Going offline needs no work: only the return of
                                               // the network asks for a refresh.
                                               if (online) {
                                                   returns()->networkBack();
                                               }
                                           }));

    // Has to come before the holders below, which copy the pointer out of shortcuts_; made later,
    // they would hold null.
    initSystemShortcuts();

    RootHolders holders;
    holders.auth = authBloc_.get();
    holders.chats = chatsBloc_.get();
    holders.characters = characterBloc_.get();
    holders.connection = connectionBloc_.get();
    holders.locale = localeCubit_.get();
    // Functions rather than pointers: the return refresh and the code-push pair are made at first
    // use, and the navigator only in buildApp(), after this.
    holders.returns = [this] { return returns(); };
    holders.codePush = [this] { return codePush(); };
    holders.codePushPrompt = [this] { return codePushPrompt(); };
    holders.shortcuts = shortcuts_.get();
    holders.navigator = [this]() -> Navigator* { return navigator_; };
    holders.landLink = [this](const QUrl& uri, const QString& userId) {
        // routing_ is made in initRouting(), after these hooks, so a call before then does
        // nothing.
        if (routing_) {
            async::detach(routing_->handleLandedLink(uri, userId), QStringLiteral("LandedLink"));
        }
    };
    holders.claimKeptInvite = [this]() -> QCoro::Task<void> {
        if (routing_) {
            co_await routing_->claimKeptInvite();
        }
    };
    services_ = std::make_unique<LocatorRootServices>(registry_, std::move(holders));
    lifecycle_ = std::make_unique<RootLifecycle>(*services_);
    QObject::connect(desktopLifecycle_, &DesktopLifecycle::changed, this, [this](AppLifecycleState state) {
        // The shared value changes first, so whatever the steps start already reads the new state.
        appLifecycleNow() = state;
        lifecycle_->lifecycleChanged(
            state, getCurrentUserId(authBloc_->state().user, registry_.get<prefs::Preferences>()));
    });

    // An ended session becomes a sign-out; the signed-out state then resets the account.
    subscriptions_.append(QObject::connect(&registry_.get<AuthService>(), &AuthService::onSessionExpired,
                                           this, [this] { authBloc_->add(AuthSignOutRequested{}); }));

    initGlobalRealtimeListener();
    initUnreadGroups();

    // The desktop closes a chat's notice when the chat opens, not when it stops being unread.
    iconBadge_ = std::make_unique<AppIconBadge>(chatsTabCountListenable(), nullptr, chatsTabCountCurrent(),
                                                IconBadgeTarget::forPlatform());
    // The badge is the context object as well as the captured pointer, so the connection ends when
    // the badge is destroyed.
    QObject::connect(
        desktopLifecycle_, &DesktopLifecycle::changed, iconBadge_.get(),
        [badge = iconBadge_.get()](AppLifecycleState state) { badge->didChangeAppLifecycleState(state); });
    iconBadge_->start();

    // The sign-in listener comes last, after every other root listener.
    fanOut_ = std::make_unique<AccountFanOut>(*services_, preferences);
    // Runs before the listener is connected, so a wipe left open by the last run is under way
    // before a sign-in can ask for its message prefetch, which then waits for it.
    fanOut_->start();
    subscriptions_.append(
        authBloc_->listen(this, [this](const AuthState& state) { fanOut_->onAuthState(state); }));
}

void MyApp::initGlobalRealtimeListener() {
    ChatRepository* chats = repositories_.chats;
    ChatsBloc* chatsBloc = chatsBloc_.get();
    // Both users of this test get the same answer: a chat counts when the chats state holder has
    // it now, since the state is read at every call.
    auto interested = [chatsBloc](const QString& chatId) { return chatsBloc->state().hasChat(chatId); };
    WebSocketService& socket = registry_.get<WebSocketService>();
    settingsSync_ = std::make_unique<ChatSettingsSync>(
        socket, [chats](QString chatId) { return chats->getChat(chatId); }, interested,
        [chatsBloc](const Chat& chat) { chatsBloc->add(ChatUpdated{chat}); }, &async::defaultClock());
    settingsSync_->start();
    registry_.get<DirectMessagesService>().setGroupChatTest(interested);

    realtime_ = std::make_unique<GlobalRealtimeListener>(*services_);
    // Connected with the listener as receiver, so it is also cut when realtime_ goes; it is in
    // subscriptions_ so that the destructor can cut it earlier.
    subscriptions_.append(QObject::connect(&socket, &WebSocketService::responses, realtime_.get(),
                                           &GlobalRealtimeListener::handle));
}

void MyApp::initUnreadGroups() {
    auto tell = [this](const ChatsState& state) {
        // A state that knowsGroupsFrom() turns down is not passed on, so the unread service keeps
        // the groups it last heard.
        if (knowsGroupsFrom(state)) {
            registry_.get<ChatUnreadService>().knowGroups(state.chats);
        }
    };
    tell(chatsBloc_->state());
    subscriptions_.append(chatsBloc_->listen(this, tell));
}

void MyApp::initRouting() {
    // The ports the routing calls. Those of a service the locator lacks (rewards, credits) stay empty,
    // and so does the share-in check: there is no share-in on the desktop.
    RoutingPorts ports;
    AuthBloc* auth = authBloc_.get();
    prefs::Preferences* preferences = &registry_.get<prefs::Preferences>();
    // The routing keeps the ports and may call them after a wait, so those that touch the window
    // test this pointer, and then navigator_, before use.
    QPointer<MyApp> alive(this);
    // Returns at once for a signed-in user. waitForAuthCheck below has no such shortcut and goes
    // to the sign-in state holder in every case.
    ports.signedInOrChecked = [auth]() -> QCoro::Task<void> {
        if (auth->state().status != AuthStatus::authenticated) {
            co_await auth->waitForAuthCheck();
        }
    };
    ports.waitForAuthCheck = [auth] { return auth->waitForAuthCheck(); };
    ports.auth = [auth] {
        switch (auth->state().status) {
            case AuthStatus::authenticated:
                return RouteAuth::signedIn;
            case AuthStatus::unauthenticated:
            case AuthStatus::error:
                return RouteAuth::signedOut;
            // Unverified falls in here together with initial, loading and socialLoading, so the
            // routing treats it as undecided and not as signed out.
            default:
                return RouteAuth::checking;
        }
    };
    // Stricter than reading the cached id: without an authenticated status and a user there is no
    // id, whatever the preferences still hold. lastAccountId is the port that reads the cached
    // one.
    ports.currentUserId = [auth, preferences]() -> std::optional<QString> {
        if (auth->state().status != AuthStatus::authenticated || !auth->state().user) {
            return std::nullopt;
        }
        return getCurrentUserId(auth->state().user, *preferences);
    };
    ports.lastAccountId = [preferences] {
        return AuthBloc::getCachedUserId(*preferences).value_or(QString());
    };
    LocalizationScope* localization = localization_;
    ports.texts = [localization]() -> const AppLocalizations& { return localization->localizations(); };
    ports.mainScreen = [alive]() -> QCoro::Task<bool> {
        // The wait can outlast the window, so the answer is yes only if the screen was found and
        // the window and its navigator are still there.
        MainNavigationScreen* screen = co_await MyApp::mainScreen();
        co_return screen != nullptr&& alive && alive->navigator_ != nullptr;
    };
    ports.hasNavigator = [alive] { return alive && alive->navigator_ != nullptr; };
    ports.popToFirstRoute = [alive] {
        if (alive && alive->navigator_) {
            // Must match the name buildApp() gives the first route; with another name the search
            // would not stop at the home page.
            alive->navigator_->popUntil(
                [](const Route* route) { return route->settings().name == QStringLiteral("home"); });
        }
    };
    ports.showChatSection = [](int section) { ChatSections::show(section); };
    ports.switchToTab = [](int tab, std::optional<int> friendsSubTab) {
        if (MainNavigationScreen* screen = MainNavigationScreen::globalKey()) {
            screen->switchToTab(tab, friendsSubTab.value_or(0));
        }
    };
    // Links into the World and tapped session reminders: a member's chat opens in the chats tab,
    // anyone else sees the chat's detail sheet.
    locator::Locator* worldRegistry = &registry_;
    ports.isWorldChat = [worldRegistry](QString chatId) -> QCoro::Task<bool> {
        if (!worldRegistry->isRegistered<WorldService>()) {
            co_return false;
        }
        try {
            // The card itself is thrown away; loading it without an exception is the answer. A
            // mature error counts as yes too, and other failures as no.
            QCoro::Task<DiscoverChat> card = worldRegistry->get<WorldService>().getWorldCard(chatId);
            co_await std::move(card);
        } catch (const WorldException& e) {
            co_return e.kind() == WorldErrorKind::mature;
        } catch (...) {
            co_return false;
        }
        co_return true;
    };
    ports.openWorldChat = [alive](QString chatId, QString userId) -> QCoro::Task<void> {
        if (!alive || !alive->navigator_) {
            co_return;
        }
        auto selectChats = [] {
            if (MainNavigationScreen* screen = MainNavigationScreen::globalKey()) {
                screen->switchToTab(static_cast<int>(AppTab::chats), 0);
            }
        };
        co_await zt::openWorldChat(alive->navigator_, std::move(chatId), selectChats, std::move(userId));
    };
    // desktopRoutes_ is set once the desktop integration has started and emptied again in the
    // destructor, so outside that span no id leads anywhere.
    ports.routeFor = [alive](std::int64_t id) -> std::optional<NotificationNavigation> {
        if (!alive || !alive->desktopRoutes_) {
            return std::nullopt;
        }
        return alive->desktopRoutes_(id);
    };
    installShopPorts({&registry_, auth,
                      [alive]() -> Navigator* { return alive ? alive->navigator_ : nullptr; },
                      ports.mainScreen});
    if (registry_.isRegistered<DeepLinkService>()) {
        DeepLinkService* links = &registry_.get<DeepLinkService>();
        ports.parse = [links](const QUrl& uri) { return parseLink(*links, uri); };
        ports.holdUntilSignedIn = [links](QUrl uri) { links->holdUntilSignedIn(uri); };
        if (registry_.isRegistered<EventLinkRouter>()) {
            EventLinkRouter* events = &registry_.get<EventLinkRouter>();
            ports.handleEventLink = [events](QUrl uri) { return events->handle(uri); };
        } else {
            // Answers "not handled", so the routing has a port to call even where no event router
            // is registered.
            ports.handleEventLink = [](QUrl) -> QCoro::Task<bool> { co_return false; };
        }
        // Links wait for the app lock to open.
        subscriptions_.append(QObject::connect(links, &DeepLinkService::link, this, [this](const QUrl& uri) {
            // The lock may open much later, or the window be gone by then, so the link is copied
            // and the window tested again inside the action.
            afterUnlock([alive = QPointer<MyApp>(this), uri] {
                if (alive) {
                    async::detach(alive->routing_->handleDeepLink(uri), QStringLiteral("DeepLink"));
                }
            });
        }));
    }
    if (registry_.isRegistered<CreditsService>()) {
        CreditsService* credits = &registry_.get<CreditsService>();
        ports.refreshCredits = [credits] { async::detach(credits->getBalance(), QStringLiteral("Balance")); };
    }
    if (registry_.isRegistered<IapService>()) {
        registry_.get<IapService>().onCreditedLater = [alive] {
            if (alive) {
                alive->onPurchaseCreditedLater();
            }
        };
    }
    if (registry_.isRegistered<RewardsService>()) {
        RewardsPortsContext rewards;
        rewards.rewards = &registry_.get<RewardsService>();
        rewards.credits =
            registry_.isRegistered<CreditsService>() ? &registry_.get<CreditsService>() : nullptr;
        rewards.localization = localization_;
        rewards.navigator = [alive]() -> Navigator* { return alive ? alive->navigator_ : nullptr; };
        rewards.signedIn = [auth] { return auth->state().status == AuthStatus::authenticated; };
        rewards.authServices = [alive] { return alive ? alive->authScreenServices() : AuthScreenServices{}; };
        fillRewardsPorts(ports, std::move(rewards));
    }
    if (registry_.isRegistered<PetalAds>()) {
        registry_.get<PetalAds>().platform().setConsentPresenter([alive](PetalConsentRequest request) {
            return askPetalConsent(alive ? alive->navigator_ : nullptr, std::move(request));
        });
    }
    ports.chatJoinedViaLink = [] { Analytics::chatJoinedViaLink(); };
    ports.shortcutOpened = [](const QString& target, const QString& via) {
        Analytics::shortcutOpened(target, via);
    };
    fillNotificationPorts(ports, notificationContext());
    LocatorRootServices* services = services_.get();
    ports.refreshIncomingJoinRequests = [services] { services->run(RootStep::refreshIncomingJoinRequests); };
    LinkPortsContext links;
    links.chats = repositories_.chats;
    locator::Locator* people = &registry_;
    links.family = [people]() -> FamilyLinksService* {
        return people->isRegistered<FamilyLinksService>() ? &people->get<FamilyLinksService>() : nullptr;
    };
    links.navigator = [alive]() -> Navigator* { return alive ? alive->navigator_ : nullptr; };
    // Copied from the port filled above, so the two must stay in this order; before that
    // assignment it would be an empty function.
    links.currentUserId = ports.currentUserId;
    links.refreshFamilyRequests = [services] { services->run(RootStep::refreshFamilyRequests); };
    fillLinkPorts(ports, std::move(links));
    ChatsBloc* chats = chatsBloc_.get();
    ports.openChat = [alive, chats](const QString& chatId, bool instant) {
        if (alive && alive->navigator_) {
            openChatById(alive->navigator_, *chats, chatId, instant);
        }
    };
    // The ports are moved away here, so whatever the routing is to have must be filled in before
    // this point.
    routing_ = std::make_unique<RootRouting>(std::move(ports));
    if (registry_.isRegistered<DeepLinkService>()) {
        // The platform's links, once the routing that handles them exists: those the program was
        // started with and those a later start handed over.
        DeepLinkService* links = &registry_.get<DeepLinkService>();
        desktopLinks_ = new AppLinkSource(this);
        links->initialize(desktopLinks_);
        // The receiver belongs to the process and not to this window, so it holds a guarded
        // pointer; the destructor replaces it with an empty one.
        DesktopWindow::receiveLinks([source = QPointer<AppLinkSource>(desktopLinks_)](const QUrl& uri) {
            if (source) {
                Q_EMIT source->linkArrived(uri);
            }
        });
    }
}

void MyApp::initNotificationNavigation() {
    // Push streams: on the desktop only the friend one ever fires (its listener is the friends state).
    PushNotificationService& push = registry_.get<PushNotificationService>();
    subscriptions_.append(QObject::connect(
        &push, &PushNotificationService::navigation, this, [this](const NotificationNavigation& navigation) {
            // A tapped notice opens a page, so it waits for the lock like a link does. The in-app
            // notice below is handled at once.
            afterUnlock([alive = QPointer<MyApp>(this), navigation] {
                if (alive) {
                    async::detach(alive->routing_->handleNotificationNavigation(navigation),
                                  QStringLiteral("PushTap"));
                }
            });
        }));
    subscriptions_.append(QObject::connect(&push, &PushNotificationService::inAppNotification, this,
                                           [this](const InAppNotification& notification) {
                                               async::detach(routing_->handleInAppNotification(notification),
                                                             QStringLiteral("InAppNotice"));
                                           }));
    subscriptions_.append(QObject::connect(&push, &PushNotificationService::familyEvent, this,
                                           [this] { services_->run(RootStep::refreshFamilyRequests); }));
    // Comes after the connections above: signals are not stored, so a navigation emitted without a
    // listener would be lost.
    push.processPendingInitialMessage();
}

void MyApp::onPurchaseCreditedLater() {
    // The snackbar needs a navigator to stand on; a purchase credited without one gets no message
    // here.
    if (navigator_) {
        showTopSuccessSnackBar(navigator_, localization_->localizations().creditsAdded());
    }
}

QCoro::Task<std::shared_ptr<DesktopIntegration>> MyApp::startDesktop(
    RootRouting& routing, std::shared_ptr<prefs::Preferences> preferences) {
    // Only the lack of a desktop channel is turned into a null result. Other exceptions pass
    // through initDesktop() to the detached task that runs it.
    try {
        std::shared_ptr<DesktopIntegration> integration =
            co_await routing.startDesktop(std::move(preferences));
        co_return integration;
    } catch (const DesktopChannelMissing& missing) {
        qCInfo(lcRootApp).noquote() << "No desktop integration:" << missing.what();
    }
    std::shared_ptr<DesktopIntegration> none;
    co_return none;
}

QCoro::Task<void> MyApp::initDesktop() {
    QPointer<MyApp> alive(this);
    // The preferences live in the locator for as long as the application: held without ownership.
    std::shared_ptr<prefs::Preferences> preferences(std::shared_ptr<void>(),
                                                    &registry_.get<prefs::Preferences>());
    std::shared_ptr<DesktopIntegration> integration = co_await startDesktop(*routing_, preferences);
    // The window may have gone during the wait. Null means there is no integration: no notifier
    // and no reminders are made, and routeFor keeps answering with no route.
    if (!alive || !integration) {
        co_return;
    }
    desktop_ = integration;
    // One notifier for the process: a later root takes the place of an earlier one.
    registry_.unregister<DesktopIntegration>();
    registry_.unregister<DesktopNotifier>();
    registry_.unregister<SessionReminders>();
    registry_.registerSingleton<DesktopIntegration>(integration);
    notifier_ = std::make_shared<DesktopNotifier>(integration, desktopNotifierInputs(notificationContext()));
    registry_.registerSingleton<DesktopNotifier>(notifier_);
    DesktopNotifier* notifier = notifier_.get();
    // A plain pointer is enough while notifier_ holds the object.
    setDesktopRoutes([notifier](std::int64_t id) { return notifier->routeFor(id); });
    reminders_ = makeSessionReminders(registry_);
    registry_.registerSingleton<SessionReminders>(reminders_);
    // The sign-in may have come while the integration was starting, and its sessionRemindersStart
    // step then ran before these reminders were registered.
    if (authBloc_->state().status == AuthStatus::authenticated) {
        async::detach(reminders_->start(), QStringLiteral("SessionReminders"));
    }
    subscriptions_.append(QObject::connect(&registry_.get<WebSocketService>(), &WebSocketService::responses,
                                           this, [notifier](const WebSocketResponsePtr& event) {
                                               async::detach(notifier->onEvent(event),
                                                             QStringLiteral("DesktopNotifier"));
                                           }));
}

// Used for both the routing's notice ports and the desktop notifier, so the two judge by the same
// state. The state holders and localization_ must exist first, since their pointers are copied
// here.
RootNotificationContext MyApp::notificationContext() {
    RootNotificationContext context;
    context.registry = &registry_;
    context.auth = authBloc_.get();
    context.chats = chatsBloc_.get();
    context.chatRepository = repositories_.chats;
    context.localization = localization_;
    DesktopLifecycle* lifecycle = desktopLifecycle_;
    context.appInFront = [lifecycle] { return lifecycle->current() == AppLifecycleState::resumed; };
    QPointer<MyApp> alive(this);
    context.navigator = [alive]() -> Navigator* { return alive ? alive->navigator_ : nullptr; };
    return context;
}

// Made at the first call, which copies the pointer out of lifecycle_. The first call must
// therefore come after initState() has made lifecycle_, because the copy is not renewed.
AppReturns* MyApp::returns() {
    if (!returns_) {
        RootLifecycle* lifecycle = lifecycle_.get();
        returns_ = std::make_unique<AppReturns>(
            [lifecycle](QString reason) { return lifecycle->refreshShownData(reason); },
            async::defaultClock());
    }
    return returns_.get();
}

// Collects what the share-in screens need as functions over the state holders, so that each call
// reads the state of that moment. Without the direct-message or places service the matching source
// answers with an empty list or set.
ShareInRootContext MyApp::shareInContext() {
    ShareInRootContext context;
    QPointer<MyApp> alive(this);
    context.navigator = [alive]() -> Navigator* { return alive ? alive->navigator_ : nullptr; };
    context.mainScreen = []() -> QCoro::Task<QWidget*> {
        MainNavigationScreen* screen = co_await MyApp::mainScreen();
        co_return screen;
    };
    ChatsBloc* chats = chatsBloc_.get();
    AuthBloc* auth = authBloc_.get();
    locator::Locator* registry = &registry_;
    context.sources.userId = [auth] { return auth->state().user ? auth->state().user->id : QString(); };
    context.sources.chats = [chats] { return chats->state().chats; };
    context.sources.loading = [chats] {
        // Loading means nothing to show yet: with chats already in the list a reload does not
        // count.
        const ChatsState& state = chats->state();
        return state.chats.isEmpty() &&
               (state.status == ChatsStatus::initial || state.status == ChatsStatus::loading);
    };
    context.sources.directChats = [registry] {
        return registry->isRegistered<DirectMessagesService>()
                   ? registry->get<DirectMessagesService>().chats()
                   : QList<Chat>();
    };
    context.sources.archived = [registry] {
        return registry->isRegistered<ChatPlacesService>() ? registry->get<ChatPlacesService>().archivedIds()
                                                           : QSet<QString>();
    };
    context.sources.threadTitle = [auth, chats](const Chat& chat,
                                                const AppLocalizations& texts) -> std::optional<QString> {
        const std::optional<QString> user =
            auth->state().user ? std::optional(auth->state().user->id) : std::nullopt;
        return threadTitleFor(chat, user, chats->state().chats, texts);
    };
    // Gives the connections back to the caller instead of adding them to subscriptions_, so the
    // caller can end them when it stops watching.
    context.sources.changes = [this, chats, registry](std::function<void()> onChange) {
        QList<QMetaObject::Connection> connections;
        connections.append(chats->listen(this, [onChange](const ChatsState&) { onChange(); }));
        if (registry->isRegistered<DirectMessagesService>()) {
            connections.append(QObject::connect(&registry->get<DirectMessagesService>(),
                                                &DirectMessagesService::chatsChanged, this, onChange));
        }
        if (registry->isRegistered<ChatPlacesService>()) {
            connections.append(QObject::connect(&registry->get<ChatPlacesService>(),
                                                &ChatPlacesService::archivedIdsChanged, this, onChange));
        }
        return connections;
    };
    context.onScreen = [registry](const QString& chatId) {
        return registry->isRegistered<CurrentChatService>() &&
               registry->get<CurrentChatService>().isViewingChat(chatId);
    };
    context.showSection = [](int section) { ChatSections::show(section); };
    context.showChatsTab = [] { MyApp::showChatsTab(); };
    return context;
}

ShareInCoordinator::Hooks MyApp::shareInHooks() {
    ShareInCoordinator::Hooks hooks;
    AuthBloc* auth = authBloc_.get();
    hooks.isSignedIn = [auth]() -> QCoro::Task<bool> {
        co_return auth->state().status == AuthStatus::authenticated;
    };
    QPointer<MyApp> alive(this);
    hooks.afterUnlock = [alive](std::function<void()> action) {
        if (alive) {
            alive->afterUnlock(std::move(action));
        }
    };
    // Each hook below copies the context, so the hooks stay usable after this function has
    // returned.
    const ShareInRootContext context = shareInContext();
    hooks.choose = [context](ShareInPending* files) { return chooseShareInChat(context, files); };
    hooks.open = [context](const Chat& chat) { openShareInChat(context, chat); };
    hooks.tell = [context](ShareInNotice notice) {
        async::detach(tellShareIn(context, notice), QStringLiteral("ShareIn"));
    };
    return hooks;
}

void MyApp::initSystemShortcuts() {
    SystemShortcutsCoordinator::Inputs inputs;
    AuthBloc* auth = authBloc_.get();
    ChatsBloc* chats = chatsBloc_.get();
    CharacterBloc* characters = characterBloc_.get();
    LocaleCubit* locale = localeCubit_.get();
    locator::Locator* registry = &registry_;
    // An authenticated state with no user or an empty id gives no user, the same rule the account
    // work follows in accountOf().
    inputs.userId = [auth]() -> std::optional<QString> {
        const AuthState& state = auth->state();
        if (state.status != AuthStatus::authenticated || !state.user || state.user->id.isEmpty()) {
            return std::nullopt;
        }
        return state.user->id;
    };
    inputs.groupChats = [chats] {
        // Only a finished load counts. In other statuses the list is given as empty, even if the
        // state holds chats.
        return chats->state().status == ChatsStatus::success ? chats->state().chats.values() : QList<Chat>();
    };
    inputs.directChats = [registry] {
        return registry->isRegistered<DirectMessagesService>()
                   ? registry->get<DirectMessagesService>().chats()
                   : QList<Chat>();
    };
    inputs.characters = [characters] {
        QList<ShortcutCharacter> mine;
        for (const Character& character : characters->state().characters) {
            mine.append(ShortcutCharacter{character.id, character.name, character.description});
        }
        return mine;
    };
    inputs.chatCharacters = [registry](QString chatId) -> QCoro::Task<QList<ChatCharacter>> {
        // The shared pointer lives in the coroutine's frame, so the store stays alive until the
        // load has ended.
        std::shared_ptr<SqliteChatCharacterStore> store = registry->get<LocalStores>().characterStore;
        QCoro::Task<QList<ChatCharacter>> loading = store->load(std::move(chatId));
        const QList<ChatCharacter> loaded = co_await std::move(loading);
        co_return loaded;
    };
    // Looked up at each call, so a language chosen later takes effect without rebuilding the
    // inputs.
    inputs.words = [locale] { return lookupAppLocalizations(locale->effectiveLanguage()); };
    // onChange is called for chats, characters, language and, where registered, direct chats. The
    // connections are returned so that the receiver can end them.
    inputs.changes = [this, chats, characters, locale, registry](std::function<void()> onChange) {
        QList<QMetaObject::Connection> connections;
        connections.append(chats->listen(this, [onChange](const ChatsState&) { onChange(); }));
        connections.append(characters->listen(this, [onChange](const CharacterState&) { onChange(); }));
        connections.append(locale->listen(this, [onChange](const LocaleState&) { onChange(); }));
        if (registry->isRegistered<DirectMessagesService>()) {
            connections.append(QObject::connect(&registry->get<DirectMessagesService>(),
                                                &DirectMessagesService::chatsChanged, this, onChange));
        }
        return connections;
    };
    inputs.post = [registry](QString url, QJsonObject body) {
        return registry->get<HttpService>().post(std::move(url), QJsonValue(std::move(body)));
    };
    inputs.messagesAddress = dotenv::env().get(QStringLiteral("MESSAGES_API_URL"), QString());
    // The desktop has no system shortcuts: the service stays off, snapshots are built for sends only.
    shortcuts_ =
        std::make_unique<SystemShortcutsCoordinator>(std::move(inputs), false, DesktopWindow::messenger());
    if (registry_.isRegistered<DeepLinkService>()) {
        DeepLinkService* links = &registry_.get<DeepLinkService>();
        shortcuts_->service().setOpener([links](const QUrl& url) { links->open(url); });
    }
    shortcuts_->start();
}

// Made at first use and then kept. The groups are passed as a function because they depend on the
// sign-in, which may not be settled yet; accountGroups() waits for it.
CodePushController* MyApp::codePush() {
    if (!codePush_) {
        codePush_ = std::make_unique<CodePushController>(
            [this] { return accountGroups(); }, registry_.get<prefs::Preferences>(),
            AppVersion::current().versionHeader(), codePushUpdaterForThisBuild(codePushDirectory()));
    }
    return codePush_.get();
}

CodePushPrompt* MyApp::codePushPrompt() {
    if (!codePushPrompt_) {
        constexpr qint64 retryMs = 15'000;
        QPointer<MyApp> alive(this);
        locator::Locator* registry = &registry_;
        // The prompt is built on the controller, so codePush() makes that first if need be. The
        // release is copied into the note function once, while the update gate's notes are read at
        // each call.
        const QString release = codePush()->release();
        CodePushPrompt::NoteFor noteFor = [registry, release](qint64 patch,
                                                              QString language) -> std::optional<QString> {
            if (!registry->isRegistered<UpdateGate>()) {
                return std::nullopt;
            }
            return registry->get<UpdateGate>().configuration().codePushNotes.noteFor(language, patch,
                                                                                     release);
        };
        codePushPrompt_ = std::make_unique<CodePushPrompt>(
            *codePush(), [alive]() -> Navigator* { return alive ? alive->navigator_ : nullptr; },
            [this] { return calmMoment(); }, std::move(noteFor), std::make_shared<ProcessRestarter>(),
            retryMs);
    }
    return codePushPrompt_.get();
}

// ---- Build ----

void MyApp::buildApp() {
    // Made first: the locale listener below and later the routing and notification contexts all
    // use this scope.
    localization_ =
        new LocalizationScope(catalogueLanguage(localeCubit_->state().locale, deviceUiLanguages()), this);
    // Everything below, the app lock gate included: whether cosmetics move (with the pace while it
    // is capped) and whether effects show.
    new CosmeticMotionScope(this);
    new CosmeticEffectsScope(this, false);
    subscriptions_.append(localeCubit_->listen(this, [this](const LocaleState&) { applyLocale(); }));
    applyTheme();
    subscriptions_.append(
        registry_.get<ThemeCubit>().listen(this, [this](const ThemeState&) { applyTheme(); }));

    // The stack is built from the inside out, each layer wrapping the widget in content:
    // navigator, terms sheet, update overlay, app lock. The terms sheet or the update overlay is
    // left out when its gate is not registered, and the next layer then wraps what was there.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new Navigator(this);
    // The terms sheet blocks the pages directly; the update gate's banner and screen stand above it.
    QWidget* content = navigator_;
    if (registry_.isRegistered<TermsGate>()) {
        TermsSheetActions actions;
        AuthBloc* auth = authBloc_.get();
        actions.signOut = [auth](QWidget* context) { showSignOutDialog(context, *auth); };
        actions.deleteAccount = [auth](QWidget* context) { showDeleteAccountDialog(context, *auth); };
        const QUrl web(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString()));
        actions.openPage = [web](const QString& page, const QString& language) {
            // The address is a parameter of the coroutine, not a capture, so that it outlives this
            // temporary lambda while the browser is opening.
            async::detach(
                [](QUrl target) -> QCoro::Task<void> {
                    const bool opened = co_await externalBrowserLauncher()(target);
                    Q_UNUSED(opened);
                }(legalPageUrl(web, QLatin1Char('/') + page, language)),
                QStringLiteral("Terms"));
        };
        termsOverlay_ =
            new TermsGateOverlay(registry_.get<TermsGate>(), navigator_, std::move(actions), this);
        content = termsOverlay_;
    }
    // Every page sits under the update overlay: a recommended update's banner above them, a required
    // update's screen over all of them.
    if (registry_.isRegistered<UpdateGate>()) {
        StoreUpdater updater(QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString())),
                             externalBrowserLauncher());
        updateOverlay_ =
            new UpdateGateOverlay(registry_.get<UpdateGate>(), content, std::move(updater), this);
        content = updateOverlay_;
    }
    // Outermost: the app lock covers the update gate and the terms sheet too.
    AppLock* lock = registry_.isRegistered<AppLock>() ? &registry_.get<AppLock>() : nullptr;
    // Made even when no AppLock is registered, with a null lock, so the layout has the same outer
    // widget in both cases.
    lockGate_ = new AppLockGate(lock, content, this);
    layout->addWidget(lockGate_);
    navigator_->addObserver(NavigatorUtils::observer());
    // Back on the main screens: the rating prompt's moment.
    if (registry_.isRegistered<RatingPrompt>()) {
        navigator_->addObserver(registry_.get<RatingPrompt>().observer());
    }
    // Has to exist before rebuildHome(), since buildHome() hands it to the main screen.
    mainScreenServices_ = std::make_unique<RootMainScreenServices>(registry_, *authBloc_);
    ChatsBloc* chats = chatsBloc_.get();
    AuthBloc* authForList = authBloc_.get();
    locator::Locator* registryForList = &registry_;
    mainScreenServices_->setChatsTab([chats, authForList, registryForList] {
        return buildChatsTab(*registryForList, *authForList, *chats);
    });
    mainScreenServices_->setLocale(localeCubit_.get());
    // The first route is an empty page. rebuildHome() fills it and swaps what is in it, so sign-in
    // and sign-out change the home screen without replacing the route.
    navigator_->push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("home"), QVariant()}, [this] {
            homePage_ = new QWidget;
            homePage_->setObjectName(QStringLiteral("home"));
            auto* homeLayout = new QVBoxLayout(homePage_);
            homeLayout->setContentsMargins(0, 0, 0, 0);
            return homePage_;
        }));
    // Fills the page for the state held now; the two listeners repeat it because both the status
    // and the presence of chats can change the choice.
    rebuildHome();
    subscriptions_.append(authBloc_->listen(this, [this](const AuthState&) { rebuildHome(); }));
    subscriptions_.append(chatsBloc_->listen(this, [this](const ChatsState&) { rebuildHome(); }));

    // Kept before applyTextScale() changes the font, so the limit is worked out from the untouched
    // size.
    baseFontPointSize_ = font().pointSizeF();
    applyTextScale();
}

void MyApp::applyLocale() {
    localization_->setLanguage(catalogueLanguage(localeCubit_->state().locale, deviceUiLanguages()));
}

void MyApp::applyTheme() {
    // Called at start, on a change of theme state and on a change of system brightness. Both are
    // read afresh here, so the callers pass nothing.
    const MaterialThemes themes = registry_.get<ThemeCubit>().state().materialThemes();
    ThemeScope::setAppTheme(themes.resolve(brightness_->dark()));
}

void MyApp::applyTextScale() {
    // The user's text scale is the system font's size over the desktop's usual one.
    const double systemPoints = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    // Qt gives -1 for a font sized in pixels, and then no scale can be worked out; the font and
    // the scale stay as they are.
    if (systemPoints <= 0 || baseFontPointSize_ <= 0) {
        return;
    }
    // A 9-point system font gives 1 and an 18-point one gives 2.
    const double scale = systemPoints / kBasePointSize;
    // Every layout below reads the scale it follows from here.
    TextScale::set(this, clampedTextScale(scale));
    // Equal means the scale lies within the limit, so the font needs no correction.
    if (clampedTextScale(scale) == scale) {
        return;
    }
    QFont clamped = font();
    // Takes back only the part above the limit. Were the limit 1.5, a scale of 2 with an 18-point
    // base would give 18 × 1.5 / 2 = 13.5 points, which is 9 × 1.5.
    clamped.setPointSizeF(baseFontPointSize_ * clampedTextScale(scale) / scale);
    setFont(clamped);
}

void MyApp::rebuildHome() {
    if (!homePage_) {
        return;
    }
    const AuthState& state = authBloc_->state();
    const int kind = static_cast<int>(homeFor(state.status, !chatsBloc_->state().chats.isEmpty()));
    // Called for each new sign-in or chats state, so an unchanged choice has to leave the screen
    // alone; rebuilding would throw away what it holds. Going from loading with cached chats to
    // authenticated keeps the main screen.
    if (kind == homeKind_ && homeContent_) {
        return;
    }
    homeKind_ = kind;
    if (homeContent_) {
        // Deleted later, because the change may have started in a handler of this very screen. The
        // deletion waits for the event loop, so the screen is hidden now to keep the old and the
        // new one from showing together.
        homeContent_->deleteLater();
        homeContent_->hide();
    }
    homeContent_ = buildHome(state);
    homePage_->layout()->addWidget(homeContent_);
    homeContent_->show();
}

QWidget* MyApp::buildHome(const AuthState& state) {
    // The same test as in rebuildHome(), on the same state, so the screen built matches the kind
    // just stored.
    if (homeFor(state.status, !chatsBloc_->state().chats.isEmpty()) == RootHome::main) {
        auto* screen = new MainNavigationScreen(*mainScreenServices_, homePage_);
        releasePromptsWhenFirstFrameEnds(*screen, *mainScreenServices_);
        return screen;
    }
    return new SignInScreen(authScreenServices(), homePage_);
}

// Built anew for each caller. The pointers in it are borrowed from this window and the locator,
// and social is null where no such service is registered.
AuthScreenServices MyApp::authScreenServices() const {
    AuthScreenServices services;
    services.bloc = authBloc_.get();
    services.repository = repositories_.auth;
    services.social =
        registry_.isRegistered<SocialAuthService>() ? &registry_.get<SocialAuthService>() : nullptr;
    services.webBase = QUrl(dotenv::env().get(QStringLiteral("WEB_APP_URL"), QString()));
    return services;
}

// ---- Root tests and actions ----

bool MyApp::handleBackAction() const {
    // True while the app lock is closed. Without an AppLock it is false.
    return registry_.isRegistered<AppLock>() && registry_.get<AppLock>().locked();
}

bool MyApp::calmMoment() const {
    CalmFacts facts;
    facts.authenticated = authBloc_->state().status == AuthStatus::authenticated;
    facts.locked = registry_.isRegistered<AppLock>() && registry_.get<AppLock>().locked();
    if (registry_.isRegistered<NotificationPrompts>()) {
        facts.promptsReady = registry_.get<NotificationPrompts>().isReady();
    }
    facts.updateRequired = registry_.get<UpdateGate>().requirement() == UpdateRequirement::required;
    facts.paneShowsChat = ChatPaneController::instance().showsChat();
    facts.quietScreen = quietScreen(navigator_);
    // The qualifier picks the free function; the bare name would find this member, which takes no
    // arguments.
    return zt::calmMoment(facts);
}

QCoro::Task<MainNavigationScreen*> MyApp::mainScreen() {
    // Checks first and sleeps after, so a screen already up costs no wait. After kMainScreenChecks
    // sleeps of kMainScreenCheckMs each it gives up, and the result may be null. No member of a
    // window is used, so the loop can outlive the window that asked.
    for (int check = 0; check < kMainScreenChecks && !MainNavigationScreen::globalKey(); ++check) {
        co_await async::sleep(async::defaultClock(), kMainScreenCheckMs);
    }
    co_return MainNavigationScreen::globalKey();
}

void MyApp::showChatsTab() {
    if (MainNavigationScreen* screen = MainNavigationScreen::globalKey()) {
        screen->switchToTab(static_cast<int>(AppTab::chats));
    }
}

// Without an app lock the action runs before this returns; with one it is handed to the lock and
// may run later, so actions must not rely on the window still being there.
void MyApp::afterUnlock(std::function<void()> action) {
    if (!registry_.isRegistered<AppLock>()) {
        action();
        return;
    }
    registry_.get<AppLock>().whenUnlocked(std::move(action));
}

// Three answers: no value when the sign-in is not settled in time or the window is gone, an empty
// list for a settled state that is not authenticated, and the groups of the id token for a
// signed-in user.
QCoro::Task<std::optional<QStringList>> MyApp::accountGroups() {
    QPointer<MyApp> alive(this);
    AuthStatus status = authBloc_->state().status;
    if (status == AuthStatus::initial || status == AuthStatus::loading) {
        auto settled = std::make_shared<async::Completer<AuthStatus>>();
        const async::SharedResult<AuthStatus> next = settled->result();
        const QMetaObject::Connection watch = authBloc_->listen(this, [settled](const AuthState& state) {
            if (state.status != AuthStatus::initial && state.status != AuthStatus::loading) {
                settled->complete(state.status);
            }
        });
        constexpr qint64 settleLimitMs = 30'000;
        // Waits up to 30 seconds; an empty result means the limit ran out first.
        const std::optional<AuthStatus> seen =
            co_await async::waitAtMost(async::defaultClock(), settleLimitMs, next);
        // Comes before the alive test because it needs only the connection handle, and it must run
        // after a timeout too.
        QObject::disconnect(watch);
        if (!alive || !seen) {
            co_return std::nullopt;
        }
        // The status that settled the wait is used, not the one read before it, which was still
        // initial or loading.
        status = *seen;
    }
    if (status != AuthStatus::authenticated) {
        co_return QStringList{};
    }
    const QString token = co_await registry_.get<AuthService>().getIdToken();
    co_return idTokenGroups(token);
}

// ---- Dispose ----

MyApp::~MyApp() {
    DesktopWindow::receiveLinks({});  // links wait for the next root
    if (registry_.isRegistered<AuthService>()) {
        registry_.get<AuthService>().sessionKnown();  // nothing waits on a root that is gone
    }
    EditProfileServices::installed().reset();  // it holds the auth state about to go
    appLifecycleNow().reset();
    // Deleted by hand, ahead of the window's other children, so no state change can reach the
    // lifecycle steps or the icon badge while they are taken down.
    delete desktopLifecycle_;
    desktopLifecycle_ = nullptr;
    // The prompt works on the controller, so it is disposed of first.
    if (codePushPrompt_) {
        codePushPrompt_->dispose();
    }
    if (codePush_) {
        codePush_->dispose();
    }
    iconBadge_->dispose();
    // The notifier reads this root's state holders: it goes with them.
    if (reminders_) {
        reminders_->stop();
        registry_.unregister<SessionReminders>();
    }
    if (notifier_) {
        registry_.unregister<DesktopNotifier>();
        registry_.unregister<DesktopIntegration>();
    }
    // Cut now and not left to QObject: its destructor runs after the members are gone, and a
    // signal in between would reach listeners that use them.
    for (const QMetaObject::Connection& subscription : std::as_const(subscriptions_)) {
        QObject::disconnect(subscription);
    }
    returns_.reset();
    settingsSync_->dispose();
    shortcuts_->stop();
    // The function holds a plain pointer to the notifier, so it is emptied before the notifier
    // goes.
    desktopRoutes_ = nullptr;
    // The screens go before the state holders they read.
    delete navigator_;
    navigator_ = nullptr;
    // By now the connections in subscriptions_ are cut, so a state emitted while the holders close
    // does not reach those handlers.
    authBloc_->close();
    chatsBloc_->close();
    characterBloc_->close();
    connectionBloc_->close();
    localeCubit_->close();
}

}  // namespace zt

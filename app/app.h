#pragma once
// The root widget of the application. It lives as long as the application and owns the root state
// holders (sign-in, chat list, characters, connection, language), the root navigator every screen
// is pushed on, and the root listeners: the sign-in fan-out (account_fan_out.h), the lifecycle
// reactions (root_lifecycle.h) and the realtime listener (global_realtime_listener.h).
//
// The home page is the navigator's first route: the sign-in page while nobody is signed in (or the
// last sign-in request failed), the main screen while somebody is, and during the start-up check
// the main screen when cached chats exist, else the sign-in page.
//
// Built once the composition root has finished; every service is looked up in the locator when a
// step needs it.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/desktop/desktop_notifier.h"
#include "core/share_in/share_in_coordinator.h"
#include "features/auth/presentation/auth_screens.h"
#include "features/auth/presentation/bloc/auth_state.h"
#include "root_share_in.h"

namespace zt::locator {
class Locator;
}

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AccountFanOut;
class AppIconBadge;
class AppLinkSource;
class AppReturns;
class AuthBloc;
class AuthRepository;
class CharacterBloc;
class CharacterRepository;
class ChatRepository;
class ChatSettingsSync;
class ChatsBloc;
class CodePushController;
class CodePushPrompt;
class DesktopIntegration;
class ConnectionBloc;
class ConnectionRepository;
class DesktopLifecycle;
class GlobalRealtimeListener;
class LocaleCubit;
class LocalizationScope;
class LocatorRootServices;
class MainNavigationScreen;
class MessagesRepository;
class Navigator;
class AppLockGate;
class TermsGateOverlay;
class UpdateGateOverlay;
class RootLifecycle;
class RootMainScreenServices;
class RootRouting;
struct RootNotificationContext;
class SessionReminders;
class SystemBrightness;
class SystemShortcutsCoordinator;

enum class RootHome { signIn, main };

// What the home page shows: the sign-in page while nobody is signed in or the last sign-in
// request failed, the main screen while somebody is, and during the start-up check the main
// screen when chats are cached, else the sign-in page.
RootHome homeFor(AuthStatus status, bool hasChats);

class MyApp : public QWidget {
    Q_OBJECT

public:
    struct Repositories {
        AuthRepository* auth = nullptr;
        ChatRepository* chats = nullptr;
        CharacterRepository* characters = nullptr;
        MessagesRepository* messages = nullptr;
        ConnectionRepository* connection = nullptr;
    };

    // The largest text scale the interface follows.
    static constexpr double kMaxTextScale = 1.3;
    static constexpr int kMainScreenChecks = 60;
    static constexpr int kMainScreenCheckMs = 50;

    // The five repositories, from the process-wide locator (looking them up builds them).
    static Repositories repositoriesFrom(locator::Locator& registry);

    // Over the process-wide locator.
    explicit MyApp(QWidget* parent = nullptr);
    MyApp(locator::Locator& registry, Repositories repositories, QWidget* parent = nullptr);
    ~MyApp() override;

    AuthBloc& authBloc() const { return *authBloc_; }
    ChatsBloc& chatsBloc() const { return *chatsBloc_; }
    CharacterBloc& characterBloc() const { return *characterBloc_; }
    ConnectionBloc& connectionBloc() const { return *connectionBloc_; }
    LocaleCubit& localeCubit() const { return *localeCubit_; }
    AccountFanOut& accountFanOut() const { return *fanOut_; }
    RootLifecycle& lifecycle() const { return *lifecycle_; }
    GlobalRealtimeListener& realtimeListener() const { return *realtime_; }
    Navigator* navigator() const { return navigator_; }
    UpdateGateOverlay* updateOverlay() const { return updateOverlay_; }
    TermsGateOverlay* termsOverlay() const { return termsOverlay_; }
    // What the home page shows now (the sign-in page or the main screen).
    QWidget* home() const { return homeContent_; }
    // Where notification taps, links and shortcuts are routed.
    RootRouting& routing() const { return *routing_; }

    // The desktop notifier's navigation for a clicked notification id, once a notifier exists.
    using DesktopRoutes = std::function<std::optional<NotificationNavigation>(std::int64_t id)>;
    void setDesktopRoutes(DesktopRoutes routes) { desktopRoutes_ = std::move(routes); }

    // The desktop start: the tray with the current catalogue's texts, notification clicks routed
    // through `routing`. None when the host does not serve the window channel (logged, not thrown).
    static QCoro::Task<std::shared_ptr<DesktopIntegration>> startDesktop(
        RootRouting& routing, std::shared_ptr<prefs::Preferences> preferences);

    // The system back action: true (consumed) while the app lock covers the application.
    bool handleBackAction() const;
    // The main screen once it is there: checked up to 60 times 50 ms apart; null when it never
    // appeared (the caller then skips its navigation).
    static QCoro::Task<MainNavigationScreen*> mainScreen();
    // Switches the main screen to the chats tab, when there is one.
    static void showChatsTab();
    // Runs the action now when no app lock is registered or it is open, else once it opens.
    void afterUnlock(std::function<void()> action);
    // The account's groups for the code-push check: once the start-up check has settled (at most
    // 30 s; none when it has not), the groups the identity token claims while signed in, else none.
    // A failing token read reaches the caller.
    QCoro::Task<std::optional<QStringList>> accountGroups();
    // Whether a prompt may appear now (root_lifecycle.h).
    bool calmMoment() const;
    // What a share-in coordinator is given by the root: the chooser, opening the chosen chat and the
    // notices. The desktop has no share target and creates no coordinator.
    ShareInRootContext shareInContext();
    ShareInCoordinator::Hooks shareInHooks();

    // A text scale as the interface applies it: at most kMaxTextScale.
    static double clampedTextScale(double scale);

private:
    void initState();
    void initGlobalRealtimeListener();
    void initUnreadGroups();
    void initRouting();
    // The system shortcuts' coordinator over the root's holders (its service off on the desktop).
    void initSystemShortcuts();
    // Subscribes the push streams: taps after the app lock opened, notices in front, family changes.
    void initNotificationNavigation();
    // A store purchase credited after it had to wait: "Credits added!" while the window is there.
    void onPurchaseCreditedLater();
    QCoro::Task<void> initDesktop();
    RootNotificationContext notificationContext();
    void buildApp();
    void applyLocale();
    void applyTheme();
    void applyTextScale();
    void rebuildHome();
    QWidget* buildHome(const AuthState& state);
    AuthScreenServices authScreenServices() const;
    AppReturns* returns();
    CodePushController* codePush();
    CodePushPrompt* codePushPrompt();

    locator::Locator& registry_;
    Repositories repositories_;

    SystemBrightness* brightness_ = nullptr;
    std::unique_ptr<LocaleCubit> localeCubit_;
    std::unique_ptr<AuthBloc> authBloc_;
    std::unique_ptr<ChatsBloc> chatsBloc_;
    std::unique_ptr<CharacterBloc> characterBloc_;
    std::unique_ptr<ConnectionBloc> connectionBloc_;

    std::unique_ptr<AppReturns> returns_;
    std::unique_ptr<CodePushController> codePush_;
    std::unique_ptr<CodePushPrompt> codePushPrompt_;
    std::unique_ptr<SystemShortcutsCoordinator> shortcuts_;
    std::unique_ptr<AppIconBadge> iconBadge_;
    std::unique_ptr<ChatSettingsSync> settingsSync_;

    std::unique_ptr<LocatorRootServices> services_;
    std::unique_ptr<AccountFanOut> fanOut_;
    std::unique_ptr<RootLifecycle> lifecycle_;
    std::unique_ptr<GlobalRealtimeListener> realtime_;
    std::unique_ptr<RootMainScreenServices> mainScreenServices_;
    std::unique_ptr<RootRouting> routing_;
    std::shared_ptr<DesktopIntegration> desktop_;
    std::shared_ptr<DesktopNotifier> notifier_;
    std::shared_ptr<SessionReminders> reminders_;
    DesktopRoutes desktopRoutes_;
    DesktopLifecycle* desktopLifecycle_ = nullptr;
    // The links the desktop host brings (start arguments, a later start's), for the link service.
    AppLinkSource* desktopLinks_ = nullptr;

    LocalizationScope* localization_ = nullptr;
    Navigator* navigator_ = nullptr;
    UpdateGateOverlay* updateOverlay_ = nullptr;
    TermsGateOverlay* termsOverlay_ = nullptr;
    AppLockGate* lockGate_ = nullptr;
    QWidget* homePage_ = nullptr;
    QPointer<QWidget> homeContent_;
    // Which kind of home is shown: rebuilt only when it changes.
    int homeKind_ = -1;
    std::optional<bool> lastConnected_;
    double baseFontPointSize_ = 0;

    QList<QMetaObject::Connection> subscriptions_;
};

}  // namespace zt

#pragma once
// The profile tab: the signed-in user's own card, the credits card with the balance, the settings
// card leading to every other setting of the account, sign-out, deletion and the community link.
//
//     auto* tab = new ProfileScreen(ProfileScreenServices::fromLocator(auth, &locale));
//
// From 1200 logical pixels of window width the content (at most 1040 wide) stands in two columns:
// the card in a 400-wide column that scrolls alone, then the refreshable column of everything else.
// Narrower it is one refreshable column at most 720 wide. Refreshing (F5) reloads the user, the own
// look and the balance together.
//
// The card's worn cosmetics share one clock scope at 30 steps a second (the pace of every screen's
// cosmetics), paused while the page is hidden or minimised or one of its columns scrolls.
//
// The balance: the service's last known one at once, then the fetched one; the balance observable's
// later values follow, an absent one is ignored. Every continuation after a wait checks that the
// screen still exists before it changes anything or shows a message.

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/services/auth/browser_sign_in.h"
#include "features/auth/domain/user.h"
#include "features/onboarding/tour_action.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zt {

class AppearanceService;
class AppIconService;
class AuthBloc;
class CosmeticClockScope;
class ContentFilterService;
class CosmeticsCatalog;
class CreditsService;
class FeatureDiscoveryService;
class LocaleCubit;
class MyProfileCard;
class ProgressSpinner;
class RefreshableColumn;
class SettingsCard;
class SettingsSwitchTile;
class SettingsTile;
class ThemeCubit;

// The screens the profile tab leads to.
enum class ProfileDestination {
    themeShop,
    appIcon,
    emojis,
    limits,
    language,
    help,
    about,
    purchaseCredits,
    earnCredits,
    customize,
    shop,
};

struct ProfileScreenServices {
    AuthBloc* auth = nullptr;  // the screen follows its user; none: `setUser` by hand
    CreditsService* credits = nullptr;
    AppearanceService* appearances = nullptr;
    CosmeticsShopService* shop = nullptr;  // none: the shop is off
    CosmeticsCatalog* catalog = nullptr;
    ThemeCubit* theme = nullptr;
    LocaleCubit* locale = nullptr;
    FeatureDiscoveryService* discovery = nullptr;
    ContentFilterService* contentFilter = nullptr;
    AppIconService* appIcon = nullptr;

    // Asks the sign-in state holder to read the user again.
    std::function<void()> refreshUser;
    std::function<void(QWidget* context)> signOut;
    std::function<void(QWidget* context)> deleteAccount;
    // The set-password dialog's service calls.
    std::function<QCoro::Task<void>(QString password)> setPassword;
    std::function<QCoro::Task<void>()> markPasswordSet;
    // The date-of-birth picker; empty: showBirthdatePicker.
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, std::optional<QDate> initial)>
        pickBirthdate;
    // The tour from the profile and what its choice leads to; empty: the first-run tour, the main screen.
    std::function<QCoro::Task<std::optional<TourAction>>(QWidget* context)> showTour;
    std::function<void(TourAction action)> runTourAction;
    // Opens a screen and completes when it is closed; empty: the real screens.
    std::function<QCoro::Task<void>(QWidget* context, ProfileDestination where)> open;
    // The user's public profile; empty: showUserProfile.
    std::function<QCoro::Task<void>(QWidget* context, QString name, std::optional<QString> picture,
                                    QString id)>
        showOwnProfile;
    UrlLauncher launcher;        // empty: the external browser
    QString communityInviteUrl;  // COMMUNITY_INVITE_URL

    // The registered services, the given sign-in holder and language holder.
    static ProfileScreenServices fromLocator(AuthBloc& auth, LocaleCubit* locale);
};

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLargeCap = 1040;
    static constexpr double kCompactCap = 720;
    static constexpr double kCardColumn = 400;
    static inline const QString kThemesRowFeature = QStringLiteral("themes.row");
    static constexpr unsigned kCommunityColour = 0xFF5865F2;

    explicit ProfileScreen(ProfileScreenServices services, QWidget* parent = nullptr);
    ~ProfileScreen() override;

    // The shop state used when no shop service is registered: switched off, nothing offered.
    static const CosmeticsShop& noShop();
    // The native name of a language code; the code itself when it is not one of the ten.
    static QString languageName(const QString& code);

    // The signed-in user (none: nobody); rebuilds what depends on it.
    void setUser(std::optional<User> user);
    const std::optional<User>& user() const { return user_; }

    // Pull to refresh: the user, the own look and the balance together.
    QCoro::Task<> refresh();
    QCoro::Task<> loadCreditBalance();
    // The content filter switch moved to `on` by the user.
    QCoro::Task<> changeContentFilter(bool on);
    QCoro::Task<> runAppTour();
    QCoro::Task<> openCommunity();

    bool isLarge() const { return large_; }
    bool loadingBalance() const { return loading_; }
    std::optional<qint64> shownBalance() const { return shownBalance_; }
    QLabel* balanceLabel() const { return balance_; }
    MyProfileCard* profileCard() const { return card_; }
    SettingsCard* settingsCard() const { return settings_; }
    SettingsTile* themeTile() const { return themeTile_; }
    SettingsTile* passwordTile() const { return passwordTile_; }
    SettingsTile* languageTile() const { return languageTile_; }
    SettingsSwitchTile* contentFilterTile() const { return filterTile_; }
    // The card's own scroll view on the large layout; null otherwise.
    QScrollArea* cardScroll() const { return cardScroll_; }
    RefreshableColumn* refreshColumn() const { return refresh_; }
    CosmeticClockScope* clockScope() const { return clockScope_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    // The credits, settings and card made again (a new language or theme), and the title's colour.
    void rebuildPage();
    void paintTitle();
    void followLanguage();
    void ensureBuilt();
    void arrange();
    QWidget* buildCreditsCard();
    void buildRest();
    void rebuildSettings();
    void updateCard();
    void updateCredits();
    void updateTheme();
    void updateLanguage();
    void updateFilter();
    void showBalance(qint64 balance);
    void onBalanceChanged(std::optional<qint64> value);
    void go(ProfileDestination where);
    QCoro::Task<> goThenReloadBalance(ProfileDestination where);
    void showPasswordDialog(bool hasPassword);
    const CosmeticsShop& shopState() const;

    ProfileScreenServices services_;
    std::optional<User> user_;
    std::optional<qint64> shownBalance_;
    bool loading_ = true;
    bool started_ = false;
    bool large_ = false;
    bool arranged_ = false;
    bool built_ = false;
    QString builtLanguage_;

    CosmeticClockScope* clockScope_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* body_ = nullptr;
    MyProfileCard* card_ = nullptr;
    QWidget* rest_ = nullptr;
    QScrollArea* cardScroll_ = nullptr;
    RefreshableColumn* refresh_ = nullptr;
    QLabel* creditsSubtitle_ = nullptr;
    QLabel* balance_ = nullptr;
    ProgressSpinner* balanceSpinner_ = nullptr;
    SettingsCard* settings_ = nullptr;
    SettingsTile* themeTile_ = nullptr;
    SettingsTile* passwordTile_ = nullptr;
    SettingsTile* languageTile_ = nullptr;
    SettingsSwitchTile* filterTile_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt

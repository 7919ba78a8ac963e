#pragma once
// Credits, rewards, the theme shop, store purchases and advertisements as the shell builds, starts
// and resets them. On the desktop store purchases and advertisements are off: their starts complete
// at once. Until the commerce layer fills the rest in there is no balance, no rewards state and no
// owned paid theme.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_catalog.h"
#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AuthService;
class ConnectivityService;
class GoogleServices;
class HttpService;
class Hms;
class ThemeCubit;
struct CreditsChangedResponse;

// The rewarded-ad unit of the Huawei ads back end.
inline const QString petalRewardedAdUnitId = QStringLiteral("zantu_rewarded");

class PetalAdsPlatform {
public:
    using UserIdSupplier = std::function<std::optional<QString>()>;
    using UnderAgeTest = std::function<bool()>;

    PetalAdsPlatform(Hms& hms, UserIdSupplier userId, UnderAgeTest underAge);

private:
    UserIdSupplier userId_;
    UnderAgeTest underAge_;
};

// The Huawei ads back end; never available on the desktop.
class PetalAds {
public:
    using ConsentPrompt = std::function<QCoro::Task<std::optional<bool>>()>;

    PetalAds(QString unitId, std::unique_ptr<PetalAdsPlatform> platform);
    ~PetalAds();

    const QString& unitId() const { return unitId_; }
    PetalAdsPlatform& platform() { return *platform_; }
    BoolNotifier& available() { return available_; }
    // Completes at once and does nothing on the desktop.
    QCoro::Task<void> prepare();
    void setConsentPrompt(ConsentPrompt prompt) { consentPrompt_ = std::move(prompt); }
    const ConsentPrompt& consentPrompt() const { return consentPrompt_; }
    // Does nothing in this build.
    void resumed() {}

private:
    QString unitId_;
    std::unique_ptr<PetalAdsPlatform> platform_;
    BoolNotifier available_;
    ConsentPrompt consentPrompt_;
};

// Which ad back end is offered: re-evaluated whenever either input changes.
class AdsAvailability : public QObject {
    Q_OBJECT
public:
    AdsAvailability(GoogleServices& google, BoolNotifier& huaweiAvailable, QObject* parent = nullptr);
    // A published instance that goes away is no longer read.
    ~AdsAvailability() override;

    // Publishes `instance` as the one `offeredNow` reads (null: none).
    static void setPublished(AdsAvailability* instance);
    static bool offeredNow();

    BoolNotifier& offered() { return offered_; }

private:
    void evaluate();

    GoogleServices& google_;
    BoolNotifier& huaweiAvailable_;
    BoolNotifier offered_;
};

// The credit balance as the service last reported it ("credits_balance" keeps it across starts).
class CreditsService : public QObject {
    Q_OBJECT
public:
    static inline const QString kBalanceKey = QStringLiteral("credits_balance");

    // `baseUrl` defaults to the environment's CREDITS_API_URL.
    CreditsService(HttpService& http, prefs::Preferences& preferences,
                   std::optional<QString> baseUrl = std::nullopt, QObject* parent = nullptr);

    // The given base, else CREDITS_API_URL (empty while no environment file is loaded).
    QString baseUrl() const;
    // The last known balance in memory.
    const std::optional<qint64>& balance() const { return balance_; }
    // Takes a balance the service reported as the known one.
    void applyBalance(qint64 balance);
    // GET "/balance": stores and answers "balance" on 200; else the last known balance (0 when
    // none); 0 at once without a base URL. Never fails.
    QCoro::Task<std::optional<qint64>> getBalance();
    void reset() { balance_.reset(); }
    // None makes the next read ask the server.
    void setBalance(std::optional<qint64> balance) { balance_ = balance; }

Q_SIGNALS:
    void balanceChanged(qint64 balance);

private:
    HttpService& http_;
    prefs::Preferences& preferences_;
    std::optional<QString> baseUrl_;
    std::optional<qint64> balance_;
};

struct InvitedFriend {
    QString name;
    bool operator==(const InvitedFriend&) const = default;
};

struct RewardsState {
    QList<InvitedFriend> invitedFriends;
    int inviteCredits = 150;  // per friend who joins
    int socialCredits = 100;  // per approved post
    bool operator==(const RewardsState&) const = default;
};

class RewardsService {
public:
    RewardsService(CreditsService&, HttpService&, prefs::Preferences&) {}

    // Applies the new balance and refreshes the rewards state.
    QCoro::Task<void> onCreditsChanged(CreditsChangedResponse event);
    const std::optional<RewardsState>& state() const { return state_; }
    // Once per install: keeps an invite code of the store's install referrer.
    QCoro::Task<void> readInstallReferrer();
    // At most once a day proves the device (no proof on the desktop).
    QCoro::Task<void> pairDevice(QString userId);
    void reset() { state_.reset(); }

private:
    std::optional<RewardsState> state_;
};

class ThemeShopService : public QObject {
    Q_OBJECT
public:
    ThemeShopService(ThemeCatalog catalog, CreditsService&, HttpService&, prefs::Preferences&, ThemeCubit&,
                     QObject* parent = nullptr);

    // The owned paid themes.
    const QSet<QString>& ownedThemes() const { return owned_; }
    // No for an id the catalogue lacks, yes for a free theme, else whether it is owned.
    bool isOwned(const QString& themeId) const;
    // Refreshes the owned themes.
    QCoro::Task<void> reconcile();
    void signedOut();

Q_SIGNALS:
    void ownedThemesChanged();

private:
    ThemeCatalog catalog_;
    QSet<QString> owned_;
};

class IapService {
public:
    IapService(ConnectivityService&, CreditsService&) {}
    // Store purchases are off on the desktop: completes at once.
    QCoro::Task<void> initialize();
};

class AdRewardService {
public:
    AdRewardService(AuthService&, AdsAvailability&, CreditsService&, QString, PetalAdsPlatform&) {}

    // The signed-in user's id.
    static std::optional<QString> currentUserIdOf(AuthService& auth);
    // Advertising is off on the desktop: completes at once.
    QCoro::Task<void> initialize();
};

class AdMeasurement {
public:
    using LinkOpener = std::function<void(const QString& value)>;
    explicit AdMeasurement(LinkOpener opener) : opener_(std::move(opener)) {}

private:
    LinkOpener opener_;
};

}  // namespace zt

#pragma once
// Credits, rewards, the theme shop, store purchases and advertisements as the shell builds, starts
// and resets them. On the desktop store purchases and advertisements are off: their starts complete
// at once. The balance and store purchases live in core/services (credits_service.h, iap_service.h),
// the rewards client in features/rewards; until the theme shop fills in there is no owned paid theme.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/credits_service.h"
#include "core/services/iap_service.h"
#include "core/theme/theme_catalog.h"
#include "core/utils/bool_notifier.h"
#include "features/rewards/rewards_service.h"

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

enum class AdRewardStatus { idle, loading, ready, showing, verifying, rewarded, capped, error };
enum class AdRewardFailure {
    noAdsAvailable,
    network,
    timeout,
    consentRequired,
    notSignedIn,
    couldNotShow,
    creditsPending,
    unavailable
};

// Rewarded advertisements; built disabled on the desktop, where nothing is ever offered.
class AdRewardService : public QObject {
    Q_OBJECT
public:
    AdRewardService(AuthService&, AdsAvailability&, CreditsService&, QString, PetalAdsPlatform&) {}

    // The signed-in user's id.
    static std::optional<QString> currentUserIdOf(AuthService& auth);
    // Advertising is off on the desktop: completes at once.
    QCoro::Task<void> initialize();

    // Fixed per build: false on the desktop, so screens never offer an ad.
    bool enabled() const { return false; }
    AdRewardStatus status() const { return status_; }
    const std::optional<AdRewardFailure>& lastFailure() const { return lastFailure_; }
    // Loads an ad in the background when useful; nothing while disabled.
    void prepareAd() {}
    // The credits an ad gave, or none with the reason in `lastFailure` (`unavailable` while disabled).
    QCoro::Task<std::optional<qint64>> showAd();

Q_SIGNALS:
    void statusChanged(zt::AdRewardStatus status);

private:
    AdRewardStatus status_ = AdRewardStatus::idle;
    std::optional<AdRewardFailure> lastFailure_;
};

class AdMeasurement {
public:
    using LinkOpener = std::function<void(const QString& value)>;
    explicit AdMeasurement(LinkOpener opener) : opener_(std::move(opener)) {}

private:
    LinkOpener opener_;
};

}  // namespace zt

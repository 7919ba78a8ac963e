#pragma once
// Credits, rewards, the theme shop, store purchases and advertisements as the shell builds, starts
// and resets them. On the desktop store purchases and advertisements are off: their starts complete
// at once. The balance, store purchases and advertisements live in core/services (credits_service.h,
// iap_service.h, ad_reward_service.h, ads/), the measurement in core/analytics, the rewards client in
// features/rewards; until the theme shop fills in there is no owned paid theme.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/analytics/ad_measurement.h"
#include "core/services/ad_reward_service.h"
#include "core/services/ads/ads_availability.h"
#include "core/services/ads/petal_ads.h"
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

}  // namespace zt

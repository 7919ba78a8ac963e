#include "features/shop/commerce_services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "core/models/websocket_response.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_service.h"
#include "core/services/http_service.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

namespace zt {

ThemeShopService::ThemeShopService(ThemeCatalog catalog, CreditsService&, HttpService&, prefs::Preferences&,
                                   ThemeCubit&, QObject* parent)
    : QObject(parent), catalog_(std::move(catalog)) {}

bool ThemeShopService::isOwned(const QString& themeId) const {
    const ThemeSpec* spec = catalog_.byId(themeId);
    if (!spec) {
        return false;
    }
    return spec->isFree() || owned_.contains(themeId);
}

QCoro::Task<void> ThemeShopService::reconcile() {
    co_return;
}

void ThemeShopService::signedOut() {
    if (owned_.isEmpty()) {
        return;
    }
    owned_.clear();
    Q_EMIT ownedThemesChanged();
}

}  // namespace zt

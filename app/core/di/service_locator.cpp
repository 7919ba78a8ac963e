#include "core/di/service_locator.h"

#include <QUrl>

#include "core/cosmetics/cosmetic_pace.h"
#include "core/performance/low_end_mode.h"
#include "core/platform/google_services.h"
#include "core/storage/preferences_store.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

#ifndef ZT_APP_CONFIG_URL
#define ZT_APP_CONFIG_URL ""
#endif

namespace zt {

namespace {

QString appConfigUrl() {
    const QString configured = dotenv::env().get(QStringLiteral("APP_CONFIG_URL"), QString());
    return configured.isEmpty() ? QStringLiteral(ZT_APP_CONFIG_URL) : configured;
}

}  // namespace

QCoro::Task<void> setupServiceLocator() {
    auto& registry = locator::locator();

    // Core settings.
    std::shared_ptr<prefs::Preferences> preferences = preferencesStore();
    registry.registerSingleton<prefs::Preferences>(preferences);

    // Frame-time judges. The build string keeps a verdict for one build; until the build's
    // version is known here the verdicts hold for the current run only.
    const QString build;
    auto pace = std::make_shared<CosmeticPace>(build, preferences.get());
    pace->watch();
    registry.registerSingleton<CosmeticPace>(pace);
    auto lowEnd = std::make_shared<LowEndMode>(&pace->capped(), build, preferences.get());
    lowEnd->watch();
    registry.registerSingleton<LowEndMode>(lowEnd);

    // Remote configuration.
    auto google = std::make_shared<GoogleServices>(QUrl(appConfigUrl()), preferences.get());
    registry.registerSingleton<GoogleServices>(google);
    GoogleServices::setCurrent(google.get());
    co_return;
}

}  // namespace zt

#include "core/cosmetics/cosmetic_services.h"

namespace zt {

QCoro::Task<CosmeticsCatalog> loadCosmeticsCatalog() {
    co_return CosmeticsCatalog{};
}

QCoro::Task<void> CosmeticsShopService::refresh() {
    co_return;
}

AppearanceService::AppearanceService(BalanceRefresher refreshBalance, QString profileBase, HttpService&,
                                     prefs::Preferences&)
    : refreshBalance_(std::move(refreshBalance)), profileBase_(std::move(profileBase)) {}

QCoro::Task<std::optional<PublicProfile>> AppearanceService::profile(QString) {
    co_return std::nullopt;
}

QCoro::Task<void> AppearanceService::loadMine(QString) {
    co_return;
}

}  // namespace zt

#include "core/cosmetics/cosmetic_services.h"

#include "core/cosmetics/art_items.h"

namespace zt {

QCoro::Task<std::shared_ptr<CosmeticsCatalog>> loadCosmeticsCatalog() {
    QCoro::Task<void> art = ArtItems::load();
    QCoro::Task<std::shared_ptr<CosmeticsCatalog>> catalog = CosmeticsCatalog::load();
    co_await std::move(art);
    std::shared_ptr<CosmeticsCatalog> loaded = co_await std::move(catalog);
    co_return loaded;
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

/*
 * Both loads are started before either is awaited, so they can overlap, and the catalogue is
 * returned only once the art index has finished.
 */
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

}  // namespace zt

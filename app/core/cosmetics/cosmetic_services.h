#pragma once
// The cosmetics services the shell builds, loads and resets: the motion and effects settings, the
// cosmetics shop, users' appearances, and the start-up load of the cosmetics catalogue.

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"

namespace zt {

// The cosmetics catalogue, with the picture cosmetics' index read beside it: after the published
// content is open. A failed catalogue load throws (start-up fails with it); the index never does.
QCoro::Task<std::shared_ptr<CosmeticsCatalog>> loadCosmeticsCatalog();

}  // namespace zt

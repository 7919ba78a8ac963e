/*
 * Turns signals of the shop service and its catalogue into new listings for one callback. The
 * public constructors end in the private one, which connects the signals to schedule() and then
 * calls rebuild() directly. Without a service nothing is connected and the callback still gets an
 * empty listing.
 */
#include "features/shop/presentation/shop_listing_builder.h"

#include <QPointer>
#include <QTimer>

#include "libs/locator/locator.h"

namespace zt {

CosmeticsShopService* ShopListingBuilder::shopOrNull() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<CosmeticsShopService>() ? &registry.get<CosmeticsShopService>() : nullptr;
}

ShopListingBuilder::ShopListingBuilder(QObject* parent, Build build)
    : ShopListingBuilder(shopOrNull(), parent, std::move(build)) {}

ShopListingBuilder::ShopListingBuilder(CosmeticsShopService& shop, QObject* parent, Build build)
    : ShopListingBuilder(&shop, parent, std::move(build)) {}

ShopListingBuilder::ShopListingBuilder(CosmeticsShopService* shop, QObject* parent, Build build)
    : QObject(parent), shop_(shop), build_(std::move(build)) {
    if (shop_) {
        connect(shop_, &CosmeticsShopService::shopChanged, this, &ShopListingBuilder::schedule);
        connect(shop_, &CosmeticsShopService::ownedChanged, this, &ShopListingBuilder::schedule);
        connect(shop_, &CosmeticsShopService::pricesChanged, this, &ShopListingBuilder::schedule);
        connect(&shop_->catalog(), &CosmeticsCatalog::revisionChanged, this, &ShopListingBuilder::schedule);
    }
    // Calls the callback before the owner's `builder_ = new ...` has been assigned, so the
    // callback must work from the listing it is passed.
    rebuild();
}

void ShopListingBuilder::rebuild() {
    // Cleared before the callback runs, so a change signalled during it can queue another rebuild.
    // A timer left over from before a direct call finds false and does nothing.
    pending_ = false;
    if (shop_) {
        CosmeticsShopService* shop = shop_;
        listing_ = ShopListing::build(
            shop->catalog(), shop->owned(), [shop](const QString& id) { return shop->priceOf(id); },
            shop->shop());
    } else {
        listing_ = ShopListing();
    }
    if (build_) {
        build_(listing_);
    }
}

void ShopListingBuilder::schedule() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_) {
            rebuild();
        }
    });
}

}  // namespace zt

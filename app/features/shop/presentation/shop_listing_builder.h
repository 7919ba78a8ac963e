#pragma once
// Keeps a shop screen's listing current: one listener over the shop answer, the owned set, the
// offered prices and the catalogue revision of `CosmeticsShopService`; each change builds a new
// listing (today read anew) and hands it to the screen's build function.
//
//     builder_ = new ShopListingBuilder(shop, this, [this](const ShopListing& listing) { rebuild(listing);
//     });
//
// The first listing is built and handed over in the constructor. Changes that arrive together (a
// refresh announces the answer, the owned set and the prices one after another) give one rebuild,
// on the next turn of the event loop. Lives as a child of its screen; UI thread only.

#include <QObject>
#include <functional>

#include "features/shop/domain/shop_listing.h"

namespace zt {

class ShopListingBuilder : public QObject {
    Q_OBJECT

public:
    using Build = std::function<void(const ShopListing&)>;

    ShopListingBuilder(CosmeticsShopService& shop, QObject* parent, Build build);
    // The service from the locator; none registered gives empty listings.
    ShopListingBuilder(QObject* parent, Build build);

    const ShopListing& listing() const { return listing_; }
    // Builds and hands over a new listing now.
    void rebuild();

    // The locator's shop service, or null.
    static CosmeticsShopService* shopOrNull();

private:
    ShopListingBuilder(CosmeticsShopService* shop, QObject* parent, Build build);
    void schedule();

    CosmeticsShopService* shop_;
    Build build_;
    ShopListing listing_;
    bool pending_ = false;
};

}  // namespace zt

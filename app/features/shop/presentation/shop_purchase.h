#pragma once
// Buying from the shop with credits: one listed item, or the missing pieces of a listed pack.
//
//     const bool bought = co_await buyShopItem(this, entry);  // the screen rebuilds from the listing anyway
//
// Both check the balance first (the paywall when it is short), call the shop service, offer the
// paywall once more when the service still finds the balance short (a second shortfall ends
// quietly) and tell the outcome in a top snackbar. A pack whose price changed on the service's side
// is offered again at the new price for as long as the service keeps changing it and the user keeps
// accepting; a declined price refreshes the shop. After every wait the operation checks that
// `context` is still there; when it is gone it ends at once and shows nothing (true only when the
// purchase had already gone through). Only the two unlock exceptions are caught.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>

#include "features/shop/domain/shop_listing.h"

namespace zt {

class CreditsService;

struct ShopPurchaseServices {
    CosmeticsShopService* shop = nullptr;
    CreditsService* credits = nullptr;
    // The paywall (default: showInsufficientCreditsDialog).
    std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)> paywall;
    // The new-price dialog (default: the "shop-price-changed" dialog).
    std::function<QCoro::Task<bool>(QWidget* context, int credits)> askNewPrice;

    static ShopPurchaseServices fromLocator();
};

QCoro::Task<bool> buyShopItem(QWidget* context, ShopItemEntry entry);
QCoro::Task<bool> buyShopItem(QWidget* context, ShopItemEntry entry, ShopPurchaseServices services);
QCoro::Task<bool> buyShopPack(QWidget* context, ShopPackEntry entry);
QCoro::Task<bool> buyShopPack(QWidget* context, ShopPackEntry entry, ShopPurchaseServices services);

// The dialog offering the pack at its new price: true when the user buys at it.
QCoro::Task<bool> askNewShopPrice(QWidget* context, int credits);

}  // namespace zt

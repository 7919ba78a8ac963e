#pragma once
// The stand-in's cosmetics shop on the credits interface: what is offered, the packs, what each
// account owns and each account's balance. One instance per service (`service.state<CosmeticsState>()`);
// the seed fills it (seedCosmetics) and it lasts in the state folder ("cosmetics").
//
//   GET  base::credits/cosmetics                      → 200 {"shop", "offers", "packs", "owned", "balance"}
//   POST base::credits/cosmetics/<id>/unlock          → 200 {"owned", "new_balance", "credits_spent"};
//                                                       402 {"error"} short of credits; 404 not offered;
//                                                       409 already owned
//   POST base::credits/cosmetics/packs/<id>/unlock    {"expected_cost"} → 200 {"owned", "granted",
//                                                       "new_balance", "credits_spent"}; 402; 404;
//                                                       409 {"code": "price_changed", "credits"} (also
//                                                       without "credits", a knob); 409
//                                                       {"code": "nothing_missing"} when all is owned
//   GET  base::credits/balance                        → 200 {"balance"}
//
// A pack's price for an account is its single prices of the missing pieces, discounted and rounded
// to a multiple of 5.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

class FakeService;

struct CosmeticsState {
    bool shopOpen = true;
    QJsonArray offers;                     // {"id", "credits", "kind", "name", …}
    QJsonArray packs;                      // {"id", "name", "items", "discount_percent", "until"}
    std::map<QString, QStringList> owned;  // user id → item ids
    std::map<QString, qint64> balances;    // user id → credits
    qint64 startingBalance = 500;          // of an account the state does not know yet
    // Test knobs: every pack costs this much more than its computed price (a price changed on the
    // service's side); every pack unlock answers 409 "price_changed" without "credits".
    int packSurcharge = 0;
    bool priceChangedWithoutCredits = false;

    qint64 balanceOf(const QString& userId) const {
        const auto it = balances.find(userId);
        return it == balances.end() ? startingBalance : it->second;
    }
};

// Offers of the shipped catalogue's items and of a picture item, a pack, items the demo account
// owns and its balance.
void seedCosmetics(FakeService& service);

}  // namespace zt::fake

#pragma once
// The stand-in's credits interface (CREDITS_API_URL, base::credits): the packs for sale, card
// checkouts with a loopback payment page, store receipt verification and the history. One instance per
// service (`service.state<CreditsState>()`). The balance itself is each account's in CosmeticsState
// (GET /balance is served there), so whatever spends or adds credits moves the one balance; the
// history is one list (the demo account's).
//
//   GET  /products                    {"products": [{"productId", "baseCredits", "bonusCredits",
//                                     "totalCredits", "firstPurchaseEligible", "priceUsd"}]}
//   GET  /purchase/checkout           {"available": cardAvailable}
//   POST /purchase/checkout           {"product_id", "lang", "client"} → {"sessionId", "url"}; 400 for an
//                                     unknown product
//   GET  /purchase/checkout/<id>      {"status"}; a paid one also has "creditsAdded", "bonusCredits",
//                                     "newBalance", "transactionId", "firstPurchase". Each request takes
//                                     the next status of the session's "script" (the last one stays).
//   GET  /checkout-page/<id>          the payment page; its Pay button posts to …/pay
//   POST /checkout-page/<id>/pay      marks the session paid, credits it and sends "creditsChanged"
//                                     {"balance", "reason": "purchase"} on every socket
//   POST /purchase/verify             {"platform", "receipt", "product_id"} → `verifyStatus`; 200 credits
//                                     the product once per receipt (409 for a receipt seen before)
//   GET  /transactions?limit&next_token  newest first, pages of `limit` (30 at most); the token holds
//                                     "+" and "/" as the hosted service's do
//
// Scripted steps of the service come first (500s, hangs, non-JSON bodies). A paid checkout adds the
// pack's credits, ends the first-purchase offer and adds a "purchase" transaction.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace zt::fake {

class FakeService;

struct CreditsState {
    bool firstPurchaseDone = false;
    bool cardAvailable = true;
    // Test knob: a product without "priceUsd" is added to the list.
    bool malformedProduct = false;
    // Test knob: the statuses every new session answers in turn (the last one stays); empty: "open"
    // until the page's Pay button is pressed.
    QStringList checkoutScript;
    // Test knob: the status of POST /purchase/verify (200 credits the product).
    int verifyStatus = 200;

    // Session id → {"product_id", "user", "status", "script": [statuses], "credited": bool, "result"}.
    std::map<QString, QJsonObject> checkouts;
    // Receipts credited by verification.
    QStringList verifiedReceipts;
    // Transaction rows in the service's form, newest first.
    QJsonArray transactions;
    int nextId = 1;
};

// The five packs ("credits_100" … "credits_5000") as the service sells them now.
QJsonArray creditProducts(const CreditsState& state);

// Seeds the demo account's history from seed/credits.json: {"transactions": rows, newest first, whose
// "created_ago_min" becomes "created_at"}.
void seedCredits(FakeService& service, const QJsonObject& seed);

}  // namespace zt::fake

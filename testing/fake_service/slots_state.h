#pragma once
// Slot purchases as the stand-in sells them, shared by the chat, character and sticker interfaces:
// stepped prices (each pack of one purchase costs "price_step" more than the one before), a limited
// number of stepped packs ("packs_left"), the maximum, and the price check against "expected_cost".
// The sticker interface's own report lives here (`service.state<SlotsState>()`).
//
//   GET  <base>/…/slots   the kind's report {"used", "limit", "pack_size", "pack_cost_credits",
//                         "price_step", "max", "packs_left"?}
//   POST <base>/…/slots   {"packs", "expected_cost"} → 201 {"limit", "added", "credits_spent",
//                         "new_balance"}; 400 for fewer than one pack; 409 at the maximum, for a price
//                         that differs from the stepped cost, or once after `changeBeforeBuy`; 402 when
//                         the balance is short. Other statuses (401, 403, 404, 429) come from scripts.

#include <QJsonObject>
#include <QString>
#include <map>

#include "testing/fake_service/routing.h"

namespace zt::fake {

struct SlotsState {
    // GET|POST base::sticker + "/emojis/slots".
    QJsonObject emojis{{"used", 10},       {"limit", 10}, {"pack_size", 5}, {"pack_cost_credits", 30},
                       {"price_step", 10}, {"max", 50},   {"packs_left", 4}};
    // Test knob: kind ("chats", "characters", "images", "emojis") → keys merged into that kind's report
    // by its next purchase, which then answers 409 (the price or limit changed meanwhile).
    std::map<QString, QJsonObject> changeBeforeBuy;
    // Test knob: kind → how many reads after that kind's next purchase still answer the report as it
    // stood before it (a service that has not caught up yet).
    std::map<QString, int> staleReadsAfterBuy;
    // The report before the purchase, kept while its stale reads last.
    std::map<QString, QJsonObject> beforeBuy;
};

// What a read of the kind answers: `current`, or the report before the last purchase while the
// stale reads of `staleReadsAfterBuy` last ("used" is always the current one).
QJsonObject answeredSlotReport(SlotsState& slots, const QString& kind, QJsonObject current);

// The price of `packs` packs of `report` in one purchase.
qint64 slotPacksCost(const QJsonObject& report, int packs);

// Answers a purchase of the kind `kind` against `report`, charging `balance`; on success the report
// holds the new limit, the next pack's price and the packs left.
Reply buySlotPacks(SlotsState& slots, const QString& kind, QJsonObject& report, qint64& balance,
                   const Request& request);

}  // namespace zt::fake

#pragma once
// The slot gate: before something that takes a slot is made (a chat, a character), the slot report is
// read; with a slot free the gate answers yes at once, and with none it offers to buy a pack and
// answers yes only when one was bought. A failed report answers yes (the service has the last word).
//
//     const bool go = co_await ensureFreeSlot(this, chatSlotCopy(), query, purchase);

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

#include "core/purchases/slot_purchase.h"

class QWidget;

namespace zt {

class AppLocalizations;

// The texts of one kind of slot offer.
struct SlotCopy {
    std::function<QString(const AppLocalizations&)> title;
    // limit, used, pack size, limit after the purchase
    std::function<QString(const AppLocalizations&, int, int, int, int)> body;
    std::function<QString(const AppLocalizations&, int)> added;  // the new limit
};

SlotCopy chatSlotCopy();

using SlotQuery = std::function<QCoro::Task<SlotInfo>()>;
using SlotPurchase = std::function<QCoro::Task<SlotPurchaseResult>(int expectedCost, int packs)>;

QCoro::Task<bool> ensureFreeSlot(QWidget* context, SlotCopy copy, SlotQuery query, SlotPurchase purchase);

}  // namespace zt

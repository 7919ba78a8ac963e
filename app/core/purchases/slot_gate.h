#pragma once
// The slot gate: every flow that makes something taking a slot (a chat, a character, a character
// image, an emoji) asks it first. With a slot free the gate answers yes at once; with none it offers
// more in the purchase sheet and answers yes only when slots were bought. A failed report answers yes
// (the service has the last word), a kind at its maximum answers no after the maximum notice.
//
//     const bool go = co_await ensureFreeSlot(this, chatSlotCopy(), load, buy);
//
// Everything runs on the UI thread; each call reads the report afresh and keeps nothing.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "core/purchases/slot_purchase.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/widgets/glyphs.h"

class QWidget;

namespace zt {

class AppLocalizations;

// What differs between the slot kinds in the gate and the sheet.
struct SlotCopy {
    Glyph icon = Glyph::forumOutline;
    std::function<QString(const AppLocalizations&, const SlotInfo&)> title;
    // The report and the slots the chosen packs add.
    std::function<QString(const AppLocalizations&, const SlotInfo&, int added)> body;
    std::function<QString(const AppLocalizations&, const SlotPurchaseResult&)> success;
    int packsPerPurchase = 10;
};

SlotCopy chatSlotCopy();
SlotCopy imageSlotCopy(const QString& characterName);
SlotCopy characterSlotCopy();
SlotCopy emojiSlotCopy();

// Whether the caller may go on creating.
QCoro::Task<bool> ensureFreeSlot(QWidget* context, SlotCopy copy, SlotQuery load, SlotPurchase buy);
QCoro::Task<bool> ensureFreeSlot(QWidget* context, SlotCopy copy, SlotQuery load, SlotPurchase buy,
                                 SlotSheetServices services);

// The sheet for `info` (or the maximum notice); the result, none when nothing was bought. Tells
// the user how it went: the copy's success text, or the partial text when fewer slots came than asked.
QCoro::Task<std::optional<SlotPurchaseResult>> offerSlotPurchase(QWidget* context, SlotCopy copy,
                                                                 SlotInfo info, SlotQuery load,
                                                                 SlotPurchase buy,
                                                                 SlotSheetServices services);

}  // namespace zt

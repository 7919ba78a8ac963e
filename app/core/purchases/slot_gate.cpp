#include "core/purchases/slot_gate.h"

#include <QPointer>
#include <QWidget>

#include "core/utils/top_snackbar.h"
#include "core/widgets/choice_dialog.h"
#include "l10n/app_localizations.h"

namespace zt {

SlotCopy chatSlotCopy() {
    SlotCopy copy;
    copy.title = [](const AppLocalizations& texts) { return texts.slotsChatsSheetTitle(); };
    copy.body = [](const AppLocalizations& texts, int limit, int used, int pack, int after) {
        return texts.slotsChatsSheetBody(limit, used, pack, after);
    };
    copy.added = [](const AppLocalizations& texts, int limit) { return texts.slotsChatsAdded(limit); };
    return copy;
}

QCoro::Task<bool> ensureFreeSlot(QWidget* context, SlotCopy copy, SlotQuery query, SlotPurchase purchase) {
    const QPointer<QWidget> guard(context);
    std::optional<SlotInfo> info;
    try {
        info = co_await query();
    } catch (...) {
        co_return static_cast<bool>(guard);
    }
    if (!guard) {
        co_return false;
    }
    if (info->used < info->limit) {
        co_return true;
    }
    const AppLocalizations& texts = AppLocalizations::of(guard.data());
    const int pack = std::max(1, info->packSize);
    const QString body = copy.body(texts, info->limit, info->used, pack, info->limit + pack);
    const async::SharedResult<QVariant> shown =
        showChoiceDialog(guard, copy.title(texts), body,
                         {{texts.cancel(), false},
                          {texts.slotsSheetConfirm(pack, info->packCost), true, ChoiceTone::plain,
                           QStringLiteral("slot-gate-buy")}},
                         QStringLiteral("slot-gate"));
    const QVariant answer = co_await shown;
    if (!answer.toBool() || !guard) {
        co_return false;
    }
    std::optional<SlotPurchaseResult> bought;
    try {
        bought = co_await purchase(info->packCost, 1);
    } catch (...) {
    }
    if (!guard) {
        co_return false;
    }
    if (!bought) {
        showTopErrorSnackBar(guard, texts.slotsAddFailed());
        co_return false;
    }
    showTopSuccessSnackBar(guard, copy.added(texts, bought->limit));
    co_return true;
}

}  // namespace zt

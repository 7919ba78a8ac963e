/*
 * Decides whether a caller may create something that takes a slot, and offers more slots when none
 * is free. The gate loads a report and answers yes itself while used is below the limit; otherwise
 * it hands the report, the copy and the callbacks to the offer and turns its result into yes or
 * no. The offer binds the copy's texts to the widget's catalogue, runs the sheet and tells the
 * user the outcome. Both can be suspended for as long as the service or the user takes, so they
 * hold the widget through a QPointer and test it before using it again.
 */
#include "core/purchases/slot_gate.h"

#include <QPointer>
#include <QWidget>

#include "core/utils/top_snackbar.h"
#include "l10n/app_localizations.h"

namespace zt {

SlotCopy chatSlotCopy() {
    SlotCopy copy;
    copy.icon = Glyph::forumOutline;
    copy.title = [](const AppLocalizations& texts, const SlotInfo&) { return texts.slotsChatsSheetTitle(); };
    copy.body = [](const AppLocalizations& texts, const SlotInfo& info, int added) {
        // The last argument is the new total: a limit of 3 with 3 added reads as 6.
        return texts.slotsChatsSheetBody(info.limit, info.used, added, info.limit + added);
    };
    copy.success = [](const AppLocalizations& texts, const SlotPurchaseResult& result) {
        return texts.slotsChatsAdded(result.limit);
    };
    copy.packsPerPurchase = 20;
    return copy;
}

SlotCopy imageSlotCopy(const QString& characterName) {
    SlotCopy copy;
    copy.icon = Glyph::photoLibraryOutline;
    copy.title = [](const AppLocalizations& texts, const SlotInfo&) { return texts.slotsImagesSheetTitle(); };
    // The name is captured by value, because the closure lives on in the copy after the caller's
    // reference may be gone.
    copy.body = [characterName](const AppLocalizations& texts, const SlotInfo& info, int added) {
        return texts.slotsImagesSheetBody(characterName, info.limit, info.used, added, info.limit + added);
    };
    copy.success = [characterName](const AppLocalizations& texts, const SlotPurchaseResult& result) {
        return texts.slotsImagesAdded(characterName, result.limit);
    };
    copy.packsPerPurchase = 10;
    return copy;
}

SlotCopy characterSlotCopy() {
    SlotCopy copy;
    copy.icon = Glyph::peopleOutline;
    copy.title = [](const AppLocalizations& texts, const SlotInfo&) {
        return texts.slotsCharactersSheetTitle();
    };
    copy.body = [](const AppLocalizations& texts, const SlotInfo& info, int added) {
        return texts.slotsCharactersSheetBody(info.limit, info.used, added, info.limit + added);
    };
    copy.success = [](const AppLocalizations& texts, const SlotPurchaseResult& result) {
        return texts.slotsCharactersAdded(result.limit);
    };
    copy.packsPerPurchase = 10;
    return copy;
}

SlotCopy emojiSlotCopy() {
    SlotCopy copy;
    copy.icon = Glyph::emojiEmotionsOutline;
    copy.title = [](const AppLocalizations& texts, const SlotInfo&) { return texts.slotsEmojisSheetTitle(); };
    copy.body = [](const AppLocalizations& texts, const SlotInfo& info, int added) {
        return texts.slotsEmojisSheetBody(info.limit, info.used, added, info.limit + added);
    };
    copy.success = [](const AppLocalizations& texts, const SlotPurchaseResult& result) {
        return texts.slotsEmojisAdded(result.limit);
    };
    copy.packsPerPurchase = 10;
    return copy;
}

QCoro::Task<bool> ensureFreeSlot(QWidget* context, SlotCopy copy, SlotQuery load, SlotPurchase buy) {
    const bool go = co_await ensureFreeSlot(context, std::move(copy), std::move(load), std::move(buy),
                                            SlotSheetServices::fromLocator());
    co_return go;
}

QCoro::Task<bool> ensureFreeSlot(QWidget* context, SlotCopy copy, SlotQuery load, SlotPurchase buy,
                                 SlotSheetServices services) {
    // The widget can be destroyed while a co_await is suspended; the guard then turns null where
    // the raw pointer would dangle.
    const QPointer<QWidget> guard(context);
    std::optional<SlotInfo> info;
    try {
        info = co_await load();
    } catch (...) {
        // The service enforces the limit itself.
        co_return true;
    }
    // With the widget gone there is nothing to show a sheet on, and the flow that asked must not
    // go on.
    if (!guard) {
        co_return false;
    }
    // A report of 2 used with a limit of 3 passes here; 3 of 3, or more used than the limit, goes
    // on to the offer.
    if (info->used < info->limit) {
        co_return true;
    }
    // The query is moved away only now that its own call has finished; the sheet needs it to
    // reload the report when the price changes.
    QCoro::Task<std::optional<SlotPurchaseResult>> offer = offerSlotPurchase(
        guard.data(), std::move(copy), *info, std::move(load), std::move(buy), std::move(services));
    const std::optional<SlotPurchaseResult> bought = co_await std::move(offer);
    // Any purchase counts, even a partial one: 2 slots added of 6 asked still answers yes.
    co_return bought.has_value();
}

QCoro::Task<std::optional<SlotPurchaseResult>> offerSlotPurchase(QWidget* context, SlotCopy copy,
                                                                 SlotInfo info, SlotQuery load,
                                                                 SlotPurchase buy,
                                                                 SlotSheetServices services) {
    const QPointer<QWidget> guard(context);
    std::optional<SlotPurchaseResult> none;
    if (!guard) {
        co_return none;
    }
    const AppLocalizations& texts = AppLocalizations::of(guard.data());
    if (info.isAtMax()) {
        showTopInfoSnackBar(guard.data(), texts.slotsMaxReached(info.max));
        co_return none;
    }
    SlotSheetInputs inputs;
    inputs.icon = copy.icon;
    // The closures keep a pointer to the catalogue and not a copy, so it must outlive the sheet.
    const AppLocalizations* catalogue = &texts;
    // Only the title and body are copied out of the copy, since its success text is still needed
    // after the sheet closes.
    inputs.title = [catalogue, title = copy.title](const SlotInfo& report) {
        return title(*catalogue, report);
    };
    inputs.body = [catalogue, body = copy.body](const SlotInfo& report, int added) {
        return body(*catalogue, report, added);
    };
    inputs.info = info;
    inputs.packsPerPurchase = copy.packsPerPurchase;
    inputs.load = std::move(load);
    inputs.buy = std::move(buy);
    QCoro::Task<std::optional<SlotPurchaseResult>> sheet =
        SlotPurchaseSheet::show(guard.data(), std::move(inputs), std::move(services));
    const std::optional<SlotPurchaseResult> result = co_await std::move(sheet);
    // Closing without a purchase says nothing. If the widget is gone the notice is skipped, but
    // the result still reaches the caller.
    if (result && guard) {
        // Looked up again after the wait, so the notice uses the catalogue the widget has now.
        const AppLocalizations& now = AppLocalizations::of(guard.data());
        // Without a requested count there is nothing to compare, and the success text is shown.
        // With 6 requested and 2 added the partial text is shown; with 2 of 2, the success text.
        if (result->requested && result->added < *result->requested) {
            showTopErrorSnackBar(guard.data(), now.slotsSheetPartial(result->added, *result->requested));
        } else {
            showTopSuccessSnackBar(guard.data(), copy.success(now, *result));
        }
    }
    co_return result;
}

}  // namespace zt
